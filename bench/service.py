"""A lean stand-in of the text-sharing service, and a CONNECT proxy, for the
end-to-end benchmark (bench/e2e.py starts them; they are not meant for tests).

    service.py serve --cert C --key K [--http1-only] [--port N]
    service.py proxy --target PORT

Each prints "ready PORT" on standard output once it listens on 127.0.0.1.

The service answers every POST with 200 and {"code": C}, where C is the
first 16 hex digits of the SHA-256 of the body it received, so the caller
can check every run's body without the service keeping any of it.  It
receives a body at the speed of TLS: the bytes go straight into place and
nothing is copied twice, so a 64 MiB body costs the service tens of
milliseconds, not seconds, and the clients' own costs show.  The tests'
stand-in (tests/fixture) is built to record every request whole for the
tests to inspect, which over many 64 MiB runs is neither fast nor small.
"""

import argparse
import hashlib
import os
import signal
import socket
import ssl
import sys
import threading

RECEIVE = 1 << 18


def _listen(port):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(64)
    return listener


def _serve_forever(listener, handle):
    print(f"ready {listener.getsockname()[1]}", flush=True)
    while True:
        sock, _ = listener.accept()
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        threading.Thread(target=handle, args=(sock,), daemon=True).start()


def _reply_body(digest):
    return b'{"code":"' + digest.hexdigest()[:16].encode() + b'"}'


# --- the service -------------------------------------------------------------

def _serve_http1(tls):
    pending = bytearray()
    while True:
        end = pending.find(b"\r\n\r\n")
        while end < 0:
            chunk = tls.recv(RECEIVE)
            if not chunk:
                return
            pending += chunk
            end = pending.find(b"\r\n\r\n")
        lines = bytes(pending[:end]).split(b"\r\n")
        del pending[:end + 4]
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(b":")
            headers[name.strip().lower()] = value.strip()
        length = int(headers.get(b"content-length", b"0"))
        if headers.get(b"expect", b"").lower() == b"100-continue":
            tls.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
        digest = hashlib.sha256()
        taken = min(length, len(pending))
        digest.update(pending[:taken])
        del pending[:taken]
        left = length - taken
        buffer = memoryview(bytearray(RECEIVE))
        while left > 0:
            got = tls.recv_into(buffer, min(left, RECEIVE))
            if got == 0:
                return
            digest.update(buffer[:got])
            left -= got
        body = _reply_body(digest)
        tls.sendall(b"HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ncontent-length: %d\r\n\r\n%s"
                    % (len(body), body))


def _serve_http2(tls):
    import h2.config
    import h2.connection
    import h2.events
    import h2.settings

    connection = h2.connection.H2Connection(h2.config.H2Configuration(client_side=False, header_encoding=None))
    connection.initiate_connection()
    # Windows wide enough that a whole body flows without waiting for us.
    connection.update_settings({h2.settings.SettingCodes.INITIAL_WINDOW_SIZE: (1 << 31) - 1})
    connection.increment_flow_control_window((1 << 31) - 1 - 65535)
    tls.sendall(connection.data_to_send())
    digests = {}
    while True:
        data = tls.recv(RECEIVE)
        if not data:
            return
        for event in connection.receive_data(data):
            if isinstance(event, h2.events.RequestReceived):
                digests[event.stream_id] = hashlib.sha256()
            elif isinstance(event, h2.events.DataReceived):
                digests[event.stream_id].update(event.data)
                connection.acknowledge_received_data(event.flow_controlled_length, event.stream_id)
            elif isinstance(event, h2.events.StreamEnded):
                body = _reply_body(digests.pop(event.stream_id))
                connection.send_headers(event.stream_id, [(b":status", b"200"),
                                                          (b"content-type", b"application/json"),
                                                          (b"content-length", str(len(body)).encode())])
                connection.send_data(event.stream_id, body, end_stream=True)
            elif isinstance(event, h2.events.ConnectionTerminated):
                return
        out = connection.data_to_send()
        if out:
            tls.sendall(out)


def serve(options):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(options.cert, options.key)
    context.set_alpn_protocols(["http/1.1"] if options.http1_only else ["h2", "http/1.1"])

    def handle(sock):
        try:
            with context.wrap_socket(sock, server_side=True) as tls:
                if tls.selected_alpn_protocol() == "h2":
                    _serve_http2(tls)
                else:
                    _serve_http1(tls)
        except (OSError, ValueError) as e:
            print(f"service: {type(e).__name__}: {e}", file=sys.stderr, flush=True)

    _serve_forever(_listen(options.port), handle)


# --- the proxy -----------------------------------------------------------------

def _pump(source, target):
    buffer = memoryview(bytearray(RECEIVE))
    try:
        while True:
            got = source.recv_into(buffer)
            if got == 0:
                break
            target.sendall(buffer[:got])
    except OSError:
        pass
    try:
        target.shutdown(socket.SHUT_WR)
    except OSError:
        pass


def proxy(options):
    def handle(client):
        with client:
            head = b""
            while b"\r\n\r\n" not in head:
                chunk = client.recv(4096)
                if not chunk:
                    return
                head += chunk
            head, _, rest = head.partition(b"\r\n\r\n")
            request = head.split(b"\r\n")[0].split(b" ")
            if len(request) < 2 or request[0] != b"CONNECT" or request[1] != options.authority.encode():
                client.sendall(b"HTTP/1.1 403 Forbidden\r\ncontent-length: 0\r\n\r\n")
                return
            with socket.create_connection(("127.0.0.1", options.target)) as upstream:
                upstream.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
                if rest:
                    upstream.sendall(rest)
                back = threading.Thread(target=_pump, args=(upstream, client), daemon=True)
                back.start()
                _pump(client, upstream)
                back.join()

    _serve_forever(_listen(options.port), handle)


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    serving = commands.add_parser("serve")
    serving.add_argument("--cert", required=True)
    serving.add_argument("--key", required=True)
    serving.add_argument("--http1-only", action="store_true")
    serving.add_argument("--port", type=int, default=0)
    proxying = commands.add_parser("proxy")
    proxying.add_argument("--target", type=int, required=True, help="the service's port on 127.0.0.1")
    proxying.add_argument("--authority", default="tepsil.example:443", help="the only CONNECT target allowed")
    proxying.add_argument("--port", type=int, default=0)
    options = parser.parse_args(arguments)
    # Nothing to clean up: every connection thread may just stop.
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    (serve if options.command == "serve" else proxy)(options)


if __name__ == "__main__":
    main(sys.argv[1:])

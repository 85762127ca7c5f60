# e2e-modes: plain proxy-h1 proxy-h2 direct-h1 direct-h2
"""Server certificates: checked against the trusted roots loaded when the
client is created, with the host name; no roots at all is an internal
failure at creation."""

import os
import re
import shutil
import socket
import ssl
import struct
import tempfile
import threading
import unittest

from harness import SERVICE_MODES, E2ETestCase, certificates, modes
from proxy import ConnectProxy
from replies import code_reply


def connect_failure(url, cause):
    return ("Error: Failed to send request to tepsil API\n\n"
            "Caused by:\n"
            f"    0: error sending request for url ({url})\n"
            "    1: client error (Connect)\n"
            f"    2: {cause}\n").encode()


class Certificates(E2ETestCase):
    MODES = SERVICE_MODES

    def test_certificates_that_are_refused(self):
        cases = [
            ("untrusted", "SSL certificate problem: unable to get local issuer certificate"),
            ("wrong_host", f"SSL: no alternative certificate subject name matches target host name '{self.host}'"),
        ]
        for certificate, cause in cases:
            with self.subTest(certificate):
                service = self.start_service([code_reply("never")], certificate=certificate)
                outcome = self.run_tepsil(b"text\n")
                self.assertOutcome(outcome, 1, stderr=connect_failure(self.endpoint_url, cause))
                self.assertEqual(service.requests, [])

    def test_roots_from_a_directory(self):
        # SSL_CERT_DIR alone: the file list is then empty, the directory read.
        directory = tempfile.mkdtemp(prefix="tepsil-roots-")
        self.addCleanup(shutil.rmtree, directory)
        shutil.copy(certificates().ca, os.path.join(directory, "run-ca.pem"))
        self.start_service([code_reply("dir")])
        outcome = self.run_tepsil(b"text\n", env={"SSL_CERT_FILE": None, "SSL_CERT_DIR": directory})
        self.assertOutcome(outcome, 0, self.link("dir"))

    def test_the_system_roots_do_not_trust_the_run_ca(self):
        # With the variables unset the system's store is used, and the
        # stand-in's CA is not in it.
        self.start_service([code_reply("never")])
        outcome = self.run_tepsil(b"text\n", env={"SSL_CERT_FILE": None})
        self.assertOutcome(outcome, 1, stderr=connect_failure(
            self.endpoint_url, "SSL certificate problem: unable to get local issuer certificate"))


def client_hello_extensions(message):
    """{type: data} of the extensions of a ClientHello handshake message."""
    assert message[0] == 1, "not a ClientHello"
    at = 4 + 2 + 32  # handshake header, legacy version, random
    at += 1 + message[at]  # session id
    at += 2 + struct.unpack_from("!H", message, at)[0]  # cipher suites
    at += 1 + message[at]  # compression methods
    end = at + 2 + struct.unpack_from("!H", message, at)[0]
    at += 2
    extensions = {}
    while at < end:
        kind, length = struct.unpack_from("!HH", message, at)
        extensions[kind] = message[at + 4:at + 4 + length]
        at += 4 + length
    return extensions


class HelloRecorder:
    """A one-shot HTTPS server on loopback that keeps the client's
    ClientHello and answers one HTTP/1.1 request with a code."""

    def __init__(self):
        self.hello = None
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*certificates().pair("origin"))
        context.set_alpn_protocols(["http/1.1"])

        def keep(connection, direction, version, content_type, message_type, data):
            if direction == "read" and content_type == 22 and data[:1] == b"\x01":  # handshake, ClientHello
                self.hello = bytes(data)
        context._msg_callback = keep
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.thread = threading.Thread(target=self.serve, args=(context,), daemon=True)
        self.thread.start()

    def serve(self, context):
        sock, _ = self.listener.accept()
        with context.wrap_socket(sock, server_side=True) as secure:
            received = b""
            while b"\r\n\r\n" not in received or not received.endswith(b"}"):
                received += secure.recv(65536)
            body = b'{"code":"hello"}'
            secure.sendall(b"HTTP/1.1 200 OK\r\ncontent-length: %d\r\n\r\n%s" % (len(body), body))

    def stop(self):
        self.listener.close()


class Handshake(E2ETestCase):
    MODES = ("proxy-h1",)

    def test_client_hello_offers_sni_h2_first_and_tls_1_3_and_1_2_only(self):
        server = HelloRecorder()
        self.addCleanup(server.stop)
        proxy = ConnectProxy(server.port)
        self.addCleanup(proxy.stop)
        outcome = self.run_tepsil(b"text\n", env={"HTTPS_PROXY": proxy.url})
        self.assertOutcome(outcome, 0, self.link("hello"))
        extensions = client_hello_extensions(server.hello)
        host = self.host.encode()
        # server_name: list length, type host_name, name length, name
        self.assertEqual(extensions[0], struct.pack("!HBH", len(host) + 3, 0, len(host)) + host)
        self.assertEqual(extensions[16], b"\x00\x0c\x02h2\x08http/1.1")
        self.assertEqual(extensions[43], b"\x04\x03\x04\x03\x03")


class NoRoots(E2ETestCase):
    MODES = ("plain",)

    def test_not_one_root_is_an_internal_failure_at_creation(self):
        empty = tempfile.mkdtemp(prefix="tepsil-no-roots-")
        self.addCleanup(shutil.rmtree, empty)
        cases = [
            ({"SSL_CERT_FILE": ""}, "[]"),
            ({"SSL_CERT_FILE": "/nonexistent/roots.pem"}, '["/nonexistent/roots.pem"]'),
            ({"SSL_CERT_FILE": None, "SSL_CERT_DIR": empty}, f'["{empty}"]'),
        ]
        for env, searched in cases:
            with self.subTest(env=env):
                outcome = self.run_tepsil(b"text\n", env=env)
                self.assertEqual((outcome.status, outcome.stdout), (101, b""))
                self.assertRegex(outcome.stderr.decode(), re.compile(
                    r"\A\nthread 'main' \(\d+\) panicked at client/http/client\.cc:\d+:\d+:\n"
                    r"failed to create the HTTP client: NoTrustedRoots \{ searched: "
                    + re.escape(searched) + r" \}\n[^\n]+\n\Z"))


if __name__ == "__main__":
    unittest.main()

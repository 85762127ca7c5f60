# e2e-modes: proxy-h1 proxy-h2 direct-h1 direct-h2
"""A whole run against the stand-in: what goes on the wire, what comes
out for each kind of answer, and an unreachable service."""

import unittest

from harness import SERVICE_MODES, E2ETestCase
from replies import NO_REASON, Reply, code_reply, json_reply
from reports import parse_failure, send_failure

# (input, exact request body)
TEXTS_AND_BODIES = [
    (b"hello world\n", b'{"text":"hello world\\n"}'),
    (b'a"b\\c\td\x01e', b'{"text":"a\\"b\\\\c\\td\\u0001e"}'),
    # Only white space is still text; nothing is trimmed or changed.
    (b"\n", b'{"text":"\\n"}'),
    (b"  \r\n\t", b'{"text":"  \\r\\n\\t"}'),
    # A byte-order mark, non-ASCII text, U+2028, DEL and "/" travel unescaped.
    ("\ufeffé\u2028\x7f/".encode(), '{"text":"\ufeffé\u2028\x7f/"}'.encode()),
]


def escaped(text):
    """The JSON string body of `text` as the service must receive it: the
    two-character escapes, \\u00XX for other control bytes, all else raw."""
    short = {0x08: b"\\b", 0x09: b"\\t", 0x0A: b"\\n", 0x0C: b"\\f", 0x0D: b"\\r", 0x22: b'\\"', 0x5C: b"\\\\"}
    return b"".join(short.get(b, b"\\u%04x" % b if b < 0x20 else bytes([b])) for b in text)


class Success(E2ETestCase):
    MODES = SERVICE_MODES

    def expected_h1_head(self, length):
        return (b"POST /api/tepsil HTTP/1.1\r\n"
                b"content-type: application/json\r\n"
                b"content-length: %d\r\n"
                b"accept: */*\r\n"
                b"host: %s\r\n\r\n" % (length, self.host.encode()))

    def expected_h2_headers(self, length):
        return [(":method", "POST"), (":path", "/api/tepsil"), (":scheme", "https"),
                (":authority", self.host), ("content-type", "application/json"),
                ("content-length", str(length)), ("accept", "*/*")]

    def test_request_on_the_wire_is_exact(self):
        for text, body in TEXTS_AND_BODIES:
            with self.subTest(text=text):
                service = self.start_service([code_reply("Ab3dE")])
                outcome = self.run_tepsil(text)
                self.assertOutcome(outcome, 0, self.link("Ab3dE"))
                [request] = service.requests
                self.assertEqual(request.body, body)
                if self.http2:
                    self.assertEqual(request.protocol, "h2")
                    self.assertEqual(request.headers, self.expected_h2_headers(len(body)))
                else:
                    self.assertEqual(request.protocol, "http/1.1")
                    self.assertEqual(request.head, self.expected_h1_head(len(body)))
                self.assertEqual(service.connection_count, 1)
                if self.via_proxy:
                    [connect] = self.proxy.requests
                    self.assertEqual((connect.method, connect.target), ("CONNECT", f"{self.host}:443"))
                    self.assertIsNone(connect.header("proxy-authorization"))

    def test_large_input_travels_whole_in_one_request(self):
        # Every ASCII byte and characters of two, three and four bytes, over a
        # few MiB: no size limit, no "expect" handshake, no chunked upload.
        unit = bytes(range(0x80)) + "é€\u2028😀".encode()
        copies = 20000
        body = b'{"text":"' + escaped(unit) * copies + b'"}'
        service = self.start_service([code_reply("big")])
        outcome = self.run_tepsil(unit * copies)
        self.assertOutcome(outcome, 0, self.link("big"))
        [request] = service.requests
        self.assertEqual(len(request.body), len(body))
        self.assertTrue(request.body == body, "the body differs from the escaped input")
        if self.http2:
            self.assertEqual(request.headers, self.expected_h2_headers(len(body)))
        else:
            self.assertEqual(request.head, self.expected_h1_head(len(body)))

    def test_response_forms(self):
        cases = [
            ("object", json_reply({"code": "x1"}), b"x1"),
            ("object with other members", Reply(body=b' {"other":[1,{"code":2}],"code":"x2","n":null} '), b"x2"),
            ("array", json_reply(["x3"]), b"x3"),
            ("escapes", Reply(body=b'{"code":"\\u00e9\\/z"}'), "é/z".encode()),
            ("empty code", code_reply(""), b""),
            ("code holding a line feed", code_reply("a\nb"), b"a\nb"),
            ("code longer than any line buffer", code_reply("c" * 3000), b"c" * 3000),
            ("201 with any content type", Reply(201, headers=[("content-type", "text/html")],
                                                body=b'{"code":"x4"}'), b"x4"),
        ]
        for name, reply, code in cases:
            with self.subTest(name):
                self.start_service([reply])
                self.assertOutcome(self.run_tepsil(b"some text\n"), 0, self.link(code))


class StatusFailures(E2ETestCase):
    MODES = SERVICE_MODES

    def test_status_outside_success_fails_with_its_table_phrase(self):
        cases = [
            (Reply(404), "404 Not Found"),
            (Reply(404, reason="Gone Fishing"), "404 Not Found"),
            (Reply(404, reason=NO_REASON), "404 Not Found"),
            (Reply(404, reason=""), "404 Not Found"),
            (json_reply({"code": "never-read"}, status=404), "404 Not Found"),
            (Reply(302), "302 Found"),  # no Location: not followed
            (Reply(418), "418 I'm a teapot"),
            (Reply(599, reason="Whatever"), "599 <unknown status code>"),
        ]
        for reply, status_text in cases:
            with self.subTest(status_text, reason=reply.reason):
                self.start_service([reply])
                outcome = self.run_tepsil(b"text\n")
                self.assertOutcome(outcome, 1, stderr=f"Error: API request failed with status: {status_text}\n".encode())

    def test_failure_body_is_not_waited_for(self):
        self.start_service([Reply(500, body=b"partial", endless=True)])
        outcome = self.run_tepsil(b"text\n")
        self.assertOutcome(outcome, 1, stderr=b"Error: API request failed with status: 500 Internal Server Error\n")
        self.assertLess(outcome.seconds, 20)  # far below the 30 s a wait for the body would take


class BodyFailures(E2ETestCase):
    MODES = SERVICE_MODES

    def test_malformed_body_reports_the_whole_chain(self):
        self.start_service([Reply(body=b"{}")])
        outcome = self.run_tepsil(b"text\n")
        self.assertOutcome(outcome, 1, stderr=parse_failure("missing field `code` at line 1 column 2"))


class Unreachable(E2ETestCase):
    MODES = SERVICE_MODES

    def test_nothing_listening(self):
        self.start_nothing()
        outcome = self.run_tepsil(b"text\n")
        self.assertEqual((outcome.status, outcome.stdout), (1, b""))
        head = send_failure(self.endpoint_url, "client error (Connect)")
        self.assertEqual(outcome.stderr[:len(head)], head, outcome.stderr)
        # Whatever lower causes the connection layers add are numbered lines.
        rest = outcome.stderr[len(head):].decode()
        self.assertRegex(rest, r"\A(    \d+: [^\n]*\n(       [^\n]*\n)*)*\Z")


if __name__ == "__main__":
    unittest.main()

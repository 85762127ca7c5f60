# e2e-modes: proxy-h1 proxy-h2 direct-h1 direct-h2
"""Redirects, followed by the client itself: how each status changes the
request, the limit of ten, how awkward Locations are read, and the Locations
that are not followed."""

import unittest

from harness import SERVICE_MODES, E2ETestCase, modes
from replies import Reply, code_reply, redirects
from reports import SEND_FAILED, report, send_failure

BODY = b'{"text":"text\\n"}'


def raw(text):
    """The UTF-8 bytes of `text` as the stand-in sends a header value."""
    return text.encode().decode("latin-1")


class Redirects(E2ETestCase):
    MODES = SERVICE_MODES

    def expected_request(self, method, path, body):
        """The exact head of a request (HTTP/1.1), or its header list (HTTP/2)."""
        if self.http2:
            headers = [(":method", method), (":path", path), (":scheme", "https"), (":authority", self.host)]
            if body:
                headers += [("content-type", "application/json"), ("content-length", str(len(body)))]
            return headers + [("accept", "*/*")]
        head = f"{method} {path} HTTP/1.1\r\n"
        if body:
            head += f"content-type: application/json\r\ncontent-length: {len(body)}\r\n"
        return (head + f"accept: */*\r\nhost: {self.host}\r\n\r\n").encode()

    def received(self, request):
        return request.headers if self.http2 else request.head

    def test_each_status_changes_the_request_its_own_way(self):
        cases = [(301, "GET", b""), (302, "GET", b""), (303, "GET", b""), (307, "POST", BODY), (308, "POST", BODY)]
        for status, method, body in cases:
            with self.subTest(status=status):
                # The cookie must not come back: the client keeps none.
                service = self.start_service([Reply(status, headers=[("location", "/next"), ("set-cookie", "k=v")]),
                                              code_reply("c1")])
                self.assertOutcome(self.run_tepsil(b"text\n"), 0, self.link("c1"))
                first, second = service.requests
                self.assertEqual(self.received(second), self.expected_request(method, "/next", body))
                self.assertEqual(second.body, body)
                # The connection of the first hop serves the second.
                self.assertEqual(service.connection_count, 1)

    def test_ten_redirects_then_success(self):
        service = self.start_service([*redirects(10, 302, "/hop"), code_reply("ten")])
        self.assertOutcome(self.run_tepsil(b"text\n"), 0, self.link("ten"))
        self.assertEqual([r.method for r in service.requests], ["POST"] + ["GET"] * 10)
        self.assertEqual(service.connection_count, 1)

    def test_an_eleventh_redirect_fails_naming_the_endpoint(self):
        service = self.start_service([*redirects(5, 307, "/a"), *redirects(6, 308, "/b"), code_reply("never")])
        outcome = self.run_tepsil(b"text\n")
        self.assertOutcome(outcome, 1, stderr=report(
            SEND_FAILED, f"error following redirect for url ({self.endpoint_url})", "too many redirects"))
        self.assertEqual(len(service.requests), 11)
        self.assertEqual({r.body for r in service.requests}, {BODY})

    def test_relative_locations_resolve_against_the_current_url(self):
        service = self.start_service([Reply(307, headers=[("location", "next?x=1")]),
                                      Reply(308, headers=[("location", "../up")]),
                                      Reply(302, headers=[("location", f"//{self.host}/over")]),
                                      code_reply("rel")])
        self.assertOutcome(self.run_tepsil(b"text\n"), 0, self.link("rel"))
        self.assertEqual([r.path for r in service.requests], ["/api/tepsil", "/api/next?x=1", "/up", "/over"])

    def test_awkward_locations_are_followed_escaped_and_without_credentials(self):
        # Location values travel as bytes; raw() gives the UTF-8 bytes of a text.
        host = self.host
        cases = [
            ("/next#a b", "/next"),
            (f"https://us er@{host}/next", "/next"),
            (f"https://alice:secret@{host}/next", "/next"),
            (raw("/café"), "/caf%C3%A9"),
            (raw("/a b/\"<>`{}?q= \"<>`{}'é"), "/a%20b/%22%3C%3E%60%7B%7D?q=%20%22%3C%3E`{}%27%C3%A9"),
            (f"\\\\{host.upper()}:443\\x\\..\\y", "/y"),
        ]
        for location, path in cases:
            with self.subTest(location=location):
                service = self.start_service([Reply(302, headers=[("location", location)]), code_reply("odd")])
                self.assertOutcome(self.run_tepsil(b"text\n"), 0, self.link("odd"))
                first, second = service.requests
                # Exactly the usual head: no authorization, the path escaped.
                self.assertEqual(self.received(second), self.expected_request("GET", path, b""))

    def test_a_location_with_another_scheme_fails(self):
        for location in ("ftp://files.example/x", "mailto:someone@tepsil.example"):
            with self.subTest(location):
                service = self.start_service([Reply(302, headers=[("location", location)]), code_reply("never")])
                outcome = self.run_tepsil(b"text\n")
                self.assertOutcome(outcome, 1, stderr=report(
                    SEND_FAILED, f"builder error for url ({self.endpoint_url})", "URL scheme is not allowed"))
                self.assertEqual(len(service.requests), 1)

    def test_a_redirect_without_a_usable_location_is_the_final_answer(self):
        unusable = ["http://", "https://bad host/", raw("https://café.example/"), f"https://{self.host}:65536/"]
        for headers in ([], *([("location", location)] for location in unusable)):
            with self.subTest(headers=headers):
                service = self.start_service([Reply(307, headers=headers), code_reply("never")])
                outcome = self.run_tepsil(b"text\n")
                self.assertOutcome(outcome, 1,
                                   stderr=b"Error: API request failed with status: 307 Temporary Redirect\n")
                self.assertEqual(len(service.requests), 1)

    @modes("direct-h1", "direct-h2")
    def test_a_host_that_cannot_be_resolved(self):
        # Inside the namespace the resolver names a loopback address where
        # nothing answers, and the hosts file knows only the origin.
        self.start_service([Reply(302, headers=[("location", "https://unknown.example/x")])])
        outcome = self.run_tepsil(b"text\n")
        self.assertOutcome(outcome, 1, stderr=send_failure(self.endpoint_url, "client error (Connect)",
                                                           "Could not resolve host: unknown.example"))


if __name__ == "__main__":
    unittest.main()

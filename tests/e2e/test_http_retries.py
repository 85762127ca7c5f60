# e2e-modes: proxy-h1 proxy-h2 direct-h1 direct-h2
"""A request goes out again only over HTTP/2, at most twice, and only when
the server refused the stream or went away before handling it."""

import unittest

from harness import H1_MODES, H2_MODES, E2ETestCase, modes
from replies import Reply, code_reply
from reports import send_failure


class Retries(E2ETestCase):
    MODES = H2_MODES

    def test_sent_again_at_most_twice(self):
        for how in ("refuse_stream", "goaway"):
            with self.subTest(how):
                service = self.start_service([Reply(**{how: True}), Reply(**{how: True}), code_reply("r3")])
                self.assertOutcome(self.run_tepsil(b"text\n"), 0, self.link("r3"))
                self.assertEqual(len(service.requests), 3)
                self.assertEqual({r.body for r in service.requests}, {b'{"text":"text\\n"}'})

    def test_a_third_refusal_is_the_failure(self):
        cases = [("refuse_stream", "the server refused the stream (REFUSED_STREAM)"),
                 ("goaway", "the server went away (GOAWAY) before handling the request")]
        for how, cause in cases:
            with self.subTest(how):
                service = self.start_service([Reply(**{how: True})] * 3 + [code_reply("never")])
                outcome = self.run_tepsil(b"text\n")
                self.assertOutcome(outcome, 1, stderr=send_failure(self.endpoint_url, "client error (SendRequest)",
                                                                   cause))
                self.assertEqual(len(service.requests), 3)

    def test_the_budget_spans_redirects(self):
        service = self.start_service([Reply(refuse_stream=True), Reply(307, headers=[("location", "/again")]),
                                      Reply(goaway=True), Reply(refuse_stream=True), code_reply("never")])
        outcome = self.run_tepsil(b"text\n")
        self.assertOutcome(outcome, 1, stderr=send_failure(self.endpoint_url, "client error (SendRequest)",
                                                           "the server refused the stream (REFUSED_STREAM)"))
        self.assertEqual([r.path for r in service.requests], ["/api/tepsil"] * 2 + ["/again"] * 2)

    def test_nothing_else_is_sent_again(self):
        cases = [Reply(close_before_head=True), Reply(close_after_body_bytes=0), Reply(503)]
        for reply in cases:
            with self.subTest(reply=reply):
                service = self.start_service([reply, code_reply("never")])
                outcome = self.run_tepsil(b"text\n")
                self.assertEqual(outcome.status, 1, outcome.stderr)
                self.assertEqual(len(service.requests), 1)


class NoRetriesOverHttp1(E2ETestCase):
    MODES = H1_MODES

    def test_a_closed_connection_is_not_tried_again(self):
        service = self.start_service([Reply(close_before_head=True), code_reply("never")])
        outcome = self.run_tepsil(b"text\n")
        self.assertOutcome(outcome, 1, stderr=send_failure(self.endpoint_url, "client error (SendRequest)",
                                                           "Empty reply from server"))
        self.assertEqual(len(service.requests), 1)

    def test_a_reused_connection_that_dies_is_not_tried_again(self):
        service = self.start_service([Reply(307, headers=[("location", "/again")]), Reply(close_before_head=True),
                                      code_reply("never")])
        outcome = self.run_tepsil(b"text\n")
        self.assertOutcome(outcome, 1, stderr=send_failure(self.endpoint_url, "client error (SendRequest)",
                                                           "connection closed before message completed"))
        self.assertEqual([r.connection for r in service.requests], [0, 0])


if __name__ == "__main__":
    unittest.main()

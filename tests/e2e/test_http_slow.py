# e2e-modes: proxy-h1 proxy-h2 direct-h1 direct-h2
# e2e-slow
"""The two waits and their 30-second limits: one for the head of the final
answer, over every hop, and a fresh one for the body.  Only outcomes are
asserted, with a generous window around the limit."""

import socket
import unittest

from harness import SERVICE_MODES, E2ETestCase, modes
from replies import Reply, code_reply
from reports import parse_failure, send_failure


class TimeLimits(E2ETestCase):
    MODES = SERVICE_MODES

    def test_head_after_25_s_and_body_25_s_later_succeeds(self):
        self.start_service([code_reply("slow", head_delay=25, chunk_delay=25)])
        outcome = self.run_tepsil(b"text\n", timeout=90)
        self.assertOutcome(outcome, 0, self.link("slow"))
        self.assertGreater(outcome.seconds, 49)

    def test_a_body_taking_more_than_30_s_fails(self):
        self.start_service([Reply(body=[b'{"code"', b':"late"}'], chunk_delay=20)])
        outcome = self.run_tepsil(b"text\n", timeout=90)
        self.assertOutcome(outcome, 1, stderr=parse_failure("operation timed out"))
        self.assertGreater(outcome.seconds, 28)
        self.assertLess(outcome.seconds, 45)

    def test_the_head_limit_covers_every_hop(self):
        service = self.start_service([Reply(307, headers=[("location", "/next")], head_delay=20),
                                      code_reply("never", head_delay=20)])
        outcome = self.run_tepsil(b"text\n", timeout=90)
        self.assertOutcome(outcome, 1, stderr=send_failure(self.endpoint_url, "operation timed out"))
        self.assertGreater(outcome.seconds, 28)
        self.assertLess(outcome.seconds, 38)
        self.assertEqual(len(service.requests), 2)


    @modes("direct-h1")
    def test_releasing_the_client_waits_for_a_hanging_lookup(self):
        # Inside the namespace a name server on loopback that never answers,
        # and the resolver told to try twice for 20 s: the lookup of the
        # redirect's host outlasts the 30-second limit, and the report comes
        # only once it has ended.
        silent = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        silent.bind(("127.0.0.1", 53))
        self.addCleanup(silent.close)
        self.start_service([Reply(302, headers=[("location", "https://hanging.example/x")])])
        outcome = self.run_tepsil(b"text\n", env={"RES_OPTIONS": "timeout:20 attempts:2"}, timeout=120)
        self.assertOutcome(outcome, 1, stderr=send_failure(self.endpoint_url, "operation timed out"))
        self.assertGreater(outcome.seconds, 38)


if __name__ == "__main__":
    unittest.main()

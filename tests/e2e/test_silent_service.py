# e2e-modes: proxy-h1 proxy-h2 direct-h1 direct-h2
# e2e-slow
"""Waits that run into the 30-second limit.  Only the outcome is asserted,
with a generous window around the limit."""

import unittest

from harness import SERVICE_MODES, E2ETestCase
from replies import Reply
from reports import send_failure


class NeverAnswers(E2ETestCase):
    MODES = SERVICE_MODES

    def test_server_that_never_starts_tls_times_out(self):
        # The limit covers the connection and the handshake, not only the answer.
        service = self.start_service(silent=True)
        outcome = self.run_tepsil(b"text\n", timeout=90)
        self.assertOutcome(outcome, 1, stderr=send_failure(self.endpoint_url, "operation timed out"))
        self.assertGreater(outcome.seconds, 28)
        self.assertLess(outcome.seconds, 60)
        self.assertEqual(service.connection_count, 1)

    def test_server_that_never_answers_times_out(self):
        service = self.start_service([Reply(never_answer=True)])
        outcome = self.run_tepsil(b"text\n", timeout=90)
        self.assertOutcome(outcome, 1, stderr=send_failure(self.endpoint_url, "operation timed out"))
        self.assertGreater(outcome.seconds, 28)
        self.assertLess(outcome.seconds, 60)
        self.assertEqual(len(service.requests), 1)


if __name__ == "__main__":
    unittest.main()

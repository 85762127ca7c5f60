# e2e-modes: proxy-h1 direct-h1
"""Input that is refused before any network work, and the standard streams
in odd states around a real exchange."""

import os
import tempfile
import unittest

from harness import BROKEN_PIPE, CLOSED, H1_MODES, WRITES, E2ETestCase
from replies import Reply, code_reply

READ_FAILURE = b"Error: Failed to read from stdin\n\nCaused by:\n    "


class RefusedInput(E2ETestCase):
    """Nothing is sent for these: no connection, no tunnel, no lookup."""

    MODES = H1_MODES

    def test_refused_before_sending(self):
        directory = tempfile.mkdtemp(prefix="tepsil-stdin-dir-")
        self.addCleanup(os.rmdir, directory)
        cases = [
            ("empty", b"", b"Error: No input provided\n"),
            ("closed", CLOSED, b"Error: No input provided\n"),
            ("invalid UTF-8 at the end", b"valid text\xff", READ_FAILURE + b"stream did not contain valid UTF-8\n"),
            ("lone continuation byte", b"\x80abc", READ_FAILURE + b"stream did not contain valid UTF-8\n"),
            ("a directory", directory, READ_FAILURE + b"Is a directory (os error 21)\n"),
        ]
        for name, stdin, stderr in cases:
            with self.subTest(name):
                self.start_service([code_reply("never")])
                outcome = self.run_tepsil(stdin)
                self.assertOutcome(outcome, 1, stderr=stderr)
                self.assertNothingSent()

    def test_arguments_are_ignored_on_refusal(self):
        self.start_service([code_reply("never")])
        outcome = self.run_tepsil(b"", args=("--help", "-v", "https://elsewhere.invalid/"))
        self.assertOutcome(outcome, 1, stderr=b"Error: No input provided\n")
        self.assertNothingSent()


class Streams(E2ETestCase):
    MODES = H1_MODES

    def test_arguments_are_ignored_on_success(self):
        service = self.start_service([code_reply("args")])
        outcome = self.run_tepsil(b"text\n", args=("--help", "-X", "GET", "https://elsewhere.invalid/"))
        self.assertOutcome(outcome, 0, self.link("args"))
        self.assertEqual(service.requests[0].body, b'{"text":"text\\n"}')

    def test_link_goes_out_as_a_line_buffer_hands_it_on(self):
        # The system writes, one by one: the whole line at once when it fits
        # the 1024-byte buffer, else up to each line feed and wherever the
        # buffer runs out of room.
        prefix = self.link("")[:-1]
        long_code = b"c" * 3000
        cases = [
            ("a line that fits", b"abc", [prefix + b"abc\n"]),
            ("a code holding line feeds", b"a\nb\nc", [prefix + b"a\nb\n", b"c\n"]),
            ("a line longer than the buffer", long_code, [prefix, long_code, b"\n"]),
        ]
        for name, code, writes in cases:
            with self.subTest(name):
                self.start_service([code_reply(code.decode())])
                outcome = self.run_tepsil(b"text\n", stdout=WRITES)
                self.assertOutcome(outcome, 0, self.link(code))
                self.assertEqual(list(outcome.stdout_writes), writes)

    def test_stdout_reader_gone_is_an_internal_failure(self):
        service = self.start_service([code_reply("lost")])
        outcome = self.run_tepsil(b"text\n", stdout=BROKEN_PIPE)
        self.assertEqual(outcome.status, 101, outcome.stderr)
        # The head of the report, then the one-line note on backtraces.
        self.assertRegex(outcome.stderr.decode(),
                         r"\A\nthread 'main' \(\d+\) panicked at [^\n]+:\d+:\d+:\n"
                         r"failed printing to stdout: Broken pipe \(os error 32\)\n[^\n]+\n\Z")
        self.assertEqual(len(service.requests), 1)  # the entry was made; only the link is lost

    def test_closed_stdout_discards_the_link(self):
        self.start_service([code_reply("gone")])
        self.assertOutcome(self.run_tepsil(b"text\n", stdout=CLOSED), 0)

    def test_closed_stderr_hides_the_report(self):
        self.start_service([Reply(404)])
        self.assertOutcome(self.run_tepsil(b"text\n", stderr=CLOSED), 1)

    def test_stderr_reader_gone_still_exits_1(self):
        self.start_service([Reply(404)])
        self.assertOutcome(self.run_tepsil(b"text\n", stderr=BROKEN_PIPE), 1)


if __name__ == "__main__":
    unittest.main()

# e2e-modes: proxy-h1 proxy-h2 direct-h1 direct-h2
"""The exchange itself, over both protocols: interim answers, bodies taken
as they come (no decompression, no size limit), and answers cut off."""

import gzip
import unittest

from harness import SERVICE_MODES, E2ETestCase
from replies import Reply, code_reply, json_reply
from reports import parse_failure, send_failure


class Exchange(E2ETestCase):
    MODES = SERVICE_MODES

    def test_interim_answers_are_not_the_final_one(self):
        self.start_service([code_reply("after-1xx", interim=[100, (103, [("link", "</style.css>")]), 102])])
        self.assertOutcome(self.run_tepsil(b"text\n"), 0, self.link("after-1xx"))

    def test_a_compressed_body_is_not_decompressed(self):
        packed = gzip.compress(b'{"code":"zipped"}')
        self.start_service([Reply(headers=[("content-encoding", "gzip"), ("content-type", "application/json")],
                                  body=packed)])
        outcome = self.run_tepsil(b"text\n")
        self.assertOutcome(outcome, 1, stderr=parse_failure("expected value at line 1 column 1"))

    def test_a_large_body_in_many_chunks(self):
        code = "c" * (8 << 20)
        body = b'{"pad":"' + b"p" * (4 << 20) + b'","code":"' + code.encode() + b'"}'
        chunks = [body[i:i + 65536] for i in range(0, len(body), 65536)]
        self.start_service([Reply(body=chunks)])
        self.assertOutcome(self.run_tepsil(b"text\n"), 0, self.link(code))

    def test_a_large_request_goes_out_whole(self):
        # Over HTTP/1.1 without "Expect: 100-continue"; over HTTP/2 through
        # flow control.
        text = b"t" * (5 << 20)
        service = self.start_service([code_reply("big")])
        self.assertOutcome(self.run_tepsil(text), 0, self.link("big"))
        [request] = service.requests
        self.assertEqual(request.body, b'{"text":"' + text + b'"}')
        self.assertIsNone(request.header("expect"))

    def test_answers_cut_off(self):
        # (reply, the step that fails, its causes)
        if self.http2:
            cut = "HTTP/2 stream 1 was not closed cleanly before end of the underlying stream"
            cases = [
                (Reply(close_before_head=True), "send", cut),
                (Reply(body=b'{"code":"cut"}', close_after_body_bytes=5), "body", cut),
            ]
        else:
            cases = [
                (Reply(close_before_head=True), "send", "Empty reply from server"),
                (Reply(body=b'{"code":"cut"}', close_after_body_bytes=5), "body",
                 "transfer closed with 9 bytes remaining to read"),
            ]
        for reply, step, cause in cases:
            with self.subTest(reply=reply):
                self.start_service([reply])
                outcome = self.run_tepsil(b"text\n")
                if step == "send":
                    stderr = send_failure(self.endpoint_url, "client error (SendRequest)", cause)
                else:
                    stderr = parse_failure("error reading a body from connection", cause)
                self.assertOutcome(outcome, 1, stderr=stderr)


if __name__ == "__main__":
    unittest.main()

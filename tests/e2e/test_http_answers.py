# e2e-modes: proxy-h1 proxy-h2 direct-h1 direct-h2
"""Answers a server can send, each with its exact outcome: empty bodies, a
switch of protocols, and connections reset by the peer."""

import unittest

from harness import SERVICE_MODES, E2ETestCase
from replies import Reply
from reports import parse_failure, send_failure

RESET = "Connection reset by peer (os error 104)"


class Answers(E2ETestCase):
    MODES = SERVICE_MODES

    def send_request_failure(self, *causes):
        return send_failure(self.endpoint_url, "client error (SendRequest)", *causes)

    def test_an_empty_body_is_an_empty_document(self):
        empty = parse_failure("EOF while parsing a value at line 1 column 0")
        cases = [
            (Reply(), empty),
            (Reply(201, headers=[("content-length", "0")]), empty),
            (Reply(close_delimited=True), empty),
            (Reply(204), empty),
            (Reply(204, headers=[("content-length", "0")]), empty),
            # HTTP/1.1 frames no body for a 204, whatever its length says;
            # HTTP/2 takes any length but 0 for a malformed answer.
            (Reply(204, headers=[("content-length", "5")]),
             self.send_request_failure("HTTP/2 stream 1 was not closed cleanly: PROTOCOL_ERROR (err 1)") if self.http2
             else empty),
        ]
        for reply, stderr in cases:
            with self.subTest(reply=reply):
                self.start_service([reply])
                self.assertOutcome(self.run_tepsil(b"text\n"), 1, stderr=stderr)

    def test_a_switch_of_protocols_is_the_final_answer(self):
        # HTTP/2 has no switch: a 101 there breaks its rules.
        stderr = (self.send_request_failure("HTTP/2 stream 1 was not closed cleanly: PROTOCOL_ERROR (err 1)")
                  if self.http2 else b"Error: API request failed with status: 101 Switching Protocols\n")
        cases = [
            Reply(101),
            Reply(101, interim=[100]),
            Reply(101, headers=[("upgrade", "websocket"), ("connection", "upgrade")], body=b"\x81\x05hello"),
        ]
        for reply in cases:
            with self.subTest(reply=reply):
                service = self.start_service([reply])
                self.assertOutcome(self.run_tepsil(b"text\n"), 1, stderr=stderr)
                self.assertEqual(len(service.requests), 1)

    def test_a_reset_connection_names_the_system_error(self):
        # libcurl meets a reset in whichever call it makes first, a read or
        # a write.  Over HTTP/2 it writes frames of its own as it reads, and
        # may meet a reset that follows the head before it has handed the
        # head over.
        def forms(*stderrs):
            return {form for stderr in stderrs
                    for form in (stderr, stderr.replace(b"Recv failure: ", b"Send failure: "))}

        before_head = self.send_request_failure("Recv failure: Connection reset by peer", RESET)
        in_body = parse_failure("error reading a body from connection", "Recv failure: Connection reset by peer", RESET)
        cases = [
            (Reply(close_before_head=True, reset=True), forms(before_head)),
            (Reply(body=b'{"code":"cut"}', close_after_body_bytes=5, reset=True),
             forms(in_body, before_head) if self.http2 else {in_body}),
        ]
        for reply, stderrs in cases:
            with self.subTest(reply=reply):
                self.start_service([reply])
                outcome = self.run_tepsil(b"text\n")
                self.assertOutcome(outcome, 1, stderr=outcome.stderr if outcome.stderr in stderrs else min(stderrs))


if __name__ == "__main__":
    unittest.main()

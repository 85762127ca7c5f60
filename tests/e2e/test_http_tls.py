# e2e-modes: plain proxy-h1 proxy-h2 direct-h1 direct-h2
"""Server certificates: checked against the trusted roots loaded when the
client is created, with the host name; no roots at all is an internal
failure at creation."""

import os
import re
import shutil
import tempfile
import unittest

from harness import SERVICE_MODES, E2ETestCase, certificates, modes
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

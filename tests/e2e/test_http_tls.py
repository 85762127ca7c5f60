# e2e-modes: plain proxy-h1 proxy-h2 direct-h1 direct-h2
"""TLS: server certificates checked against the trusted roots loaded when
the client is created, with the host name in their subjectAltName; no
roots at all is an internal failure at creation.  Only the program's own
cryptography is offered and accepted, to the origin and to an https://
proxy alike, whatever the environment says."""

import os
import re
import shutil
import socket
import ssl
import tempfile
import unittest

from harness import SERVICE_MODES, E2ETestCase, certificates
from proxy import ConnectProxy
from replies import code_reply
from reports import send_failure
from tls_front import TlsFront


def connect_failure(url, cause):
    return send_failure(url, "client error (Connect)", cause)


# Server certificates (certs.CHAINS) whose chain holds a signature outside
# the program's list: its algorithm, its parameters or the signer's key.
UNLISTED_SIGNATURES = (
    "by_ed448", "by_ecdsa_sha224", "by_brainpool", "by_rsa_pss_long_salt", "by_rsa_pss_mgf1_sha512",
    "by_rsa_pss_key",
    # The intermediate's signature by the root.
    "under_sha224_ca",
)
# And those signed with algorithms on the list.
LISTED_SIGNATURES = ("by_rsa_pkcs1", "by_rsa_pss", "by_rsa_pss_sha512", "by_p521", "by_ed25519")


def any_security_level(context):
    """A server setting: certificates with weak signatures may be served."""
    context.set_ciphers("DEFAULT:@SECLEVEL=0")


class Certificates(E2ETestCase):
    MODES = SERVICE_MODES

    def test_certificates_that_are_refused(self):
        cases = [
            ("untrusted", "SSL certificate problem: unable to get local issuer certificate"),
            ("wrong_host", f"SSL: no alternative certificate subject name matches target host name '{self.host}'"),
            # The subject's common name does not count.
            ("name_in_common_name", "SSL certificate problem: hostname mismatch"),
            *((name, "SSL certificate problem: Cannot find certificate signature algorithm")
              for name in UNLISTED_SIGNATURES),
            # OpenSSL's own refusal comes first.
            ("by_rsa_sha1", "SSL certificate problem: CA signature digest algorithm too weak"),
            ("by_rsa_pss_sha1", "SSL certificate problem: CA signature digest algorithm too weak"),
        ]
        for certificate, cause in cases:
            with self.subTest(certificate):
                # The server itself takes any certificate: the refusals are the client's.
                service = self.start_service([code_reply("never")], certificate=certificate, tls=any_security_level)
                outcome = self.run_tepsil(b"text\n")
                self.assertOutcome(outcome, 1, stderr=connect_failure(self.endpoint_url, cause))
                self.assertEqual(service.requests, [])

    def test_chains_signed_with_the_listed_algorithms(self):
        # The trust anchor's own signature is never checked: roots
        # self-signed with SHA-1 are still common.
        cases = [(name, {}) for name in LISTED_SIGNATURES]
        cases.append(("under_sha1_root", {"SSL_CERT_FILE": certificates().sha1_root}))
        for certificate, env in cases:
            with self.subTest(certificate):
                self.start_service([code_reply("chain")], certificate=certificate)
                self.assertOutcome(self.run_tepsil(b"text\n", env=env), 0, self.link("chain"))

    def test_roots_from_a_directory(self):
        # SSL_CERT_DIR alone: the file list is then empty, the directory read.
        directory = tempfile.mkdtemp(prefix="tepsil-roots-")
        self.addCleanup(shutil.rmtree, directory)
        shutil.copy(certificates().ca, os.path.join(directory, "run-ca.pem"))
        self.start_service([code_reply("dir")])
        outcome = self.run_tepsil(b"text\n", env={"SSL_CERT_FILE": None, "SSL_CERT_DIR": directory})
        self.assertOutcome(outcome, 0, self.link("dir"))

    def test_without_either_variable_the_system_store_is_read(self):
        # The store is one the test mounts over this machine's (each case
        # on top of the one before).
        cases = [
            ("the run's CA", certificates().ca, 0, self.link("sys"), b""),
            ("another CA only", certificates().other_ca, 1, b"", connect_failure(
                self.endpoint_url, "SSL certificate problem: unable to get local issuer certificate")),
        ]
        for name, root, status, stdout, stderr in cases:
            with self.subTest(name):
                self.use_system_roots(root)
                self.start_service([code_reply("sys")])
                outcome = self.run_tepsil(b"text\n", env={"SSL_CERT_FILE": None})
                self.assertOutcome(outcome, status, stdout, stderr)


def tls12(ciphers=None, curve=None):
    """A server setting: TLS 1.2 at most, with these suites and this ECDHE
    group only (None: the default ones)."""
    def configure(context):
        context.maximum_version = ssl.TLSVersion.TLSv1_2
        if ciphers:
            context.set_ciphers(ciphers)
        if curve:
            context.set_ecdh_curve(curve)
    return configure


def tls13(curve):
    """A server setting: TLS 1.3, with this key-agreement group only."""
    def configure(context):
        context.minimum_version = ssl.TLSVersion.TLSv1_3
        context.set_ecdh_curve(curve)
    return configure


# (what the server allows, its key, whether the client connects)
SERVER_CRYPTOGRAPHY = [
    ("TLS 1.2, CBC suites only", "ec", tls12("ECDHE-ECDSA-AES128-SHA:ECDHE-ECDSA-AES256-SHA384"), False),
    ("TLS 1.2, CBC suites only, RSA", "rsa", tls12("ECDHE-RSA-AES128-SHA:ECDHE-RSA-AES256-SHA384"), False),
    ("TLS 1.2, RSA key transport only", "rsa", tls12("AES128-SHA:AES128-GCM-SHA256:AES256-GCM-SHA384"), False),
    ("TLS 1.2, P-521 only", "ec", tls12(curve="secp521r1"), False),
    ("TLS 1.3, P-521 only", "ec", tls13("secp521r1"), False),
    ("TLS 1.2, ChaCha20-Poly1305", "ec", tls12("ECDHE-ECDSA-CHACHA20-POLY1305"), True),
    ("TLS 1.2, ChaCha20-Poly1305, RSA", "rsa", tls12("ECDHE-RSA-CHACHA20-POLY1305"), True),
    ("TLS 1.2, AES-256-GCM", "ec", tls12("ECDHE-ECDSA-AES256-GCM-SHA384"), True),
    ("TLS 1.2, AES-256-GCM, RSA", "rsa", tls12("ECDHE-RSA-AES256-GCM-SHA384"), True),
    ("TLS 1.2, P-384", "ec", tls12(curve="secp384r1"), True),
    ("TLS 1.3, P-384", "ec", tls13("secp384r1"), True),
    ("TLS 1.3, RSA", "rsa", tls13("prime256v1"), True),
]

# What the client offers, whatever the server and the environment.
OFFERED_SUITES = (
    "TLS_AES_256_GCM_SHA384", "TLS_CHACHA20_POLY1305_SHA256", "TLS_AES_128_GCM_SHA256",
    "TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384", "TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384",
    "TLS_ECDHE_ECDSA_WITH_CHACHA20_POLY1305_SHA256", "TLS_ECDHE_RSA_WITH_CHACHA20_POLY1305_SHA256",
    "TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256", "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256",
    "TLS_EMPTY_RENEGOTIATION_INFO_SCSV",
)
OFFERED_GROUPS = ("x25519", "secp256r1", "secp384r1")
OFFERED_SIGNATURE_SCHEMES = (
    "ecdsa_secp256r1_sha256", "ecdsa_secp384r1_sha384", "ecdsa_secp521r1_sha512", "ed25519",
    "rsa_pss_rsae_sha256", "rsa_pss_rsae_sha384", "rsa_pss_rsae_sha512",
    "rsa_pkcs1_sha256", "rsa_pkcs1_sha384", "rsa_pkcs1_sha512",
)

OFFERED_EXTENSIONS = (
    "server_name", "ec_point_formats", "supported_groups", "application_layer_protocol_negotiation",
    "encrypt_then_mac", "extended_master_secret", "post_handshake_auth", "signature_algorithms",
    "supported_versions", "psk_key_exchange_modes", "key_share",
)

# The connect failure of a handshake that found nothing in common, with
# OpenSSL's text (its version and error code vary) as the last cause.
HANDSHAKE_REFUSED = (r"\AError: Failed to send request to tepsil API\n\n"
                     r"Caused by:\n"
                     r"    0: error sending request for url \(%s\)\n"
                     r"    1: client error \(Connect\)\n"
                     r"    2: OpenSSL/[0-9.]+: error:[0-9A-F]+:SSL routines::sslv3 alert handshake failure\n\Z")

# A configuration file that would take encrypt_then_mac out of the
# ClientHello, were it read.
OPENSSL_CONFIGURATION = """\
openssl_conf = tepsil_test
[tepsil_test]
ssl_conf = ssl_section
[ssl_section]
system_default = system_default_section
[system_default_section]
Options = -EncryptThenMac
"""


class Cryptography(E2ETestCase):
    MODES = SERVICE_MODES

    def assertOffer(self, hello, server_name, alpn):
        """The ClientHello offers exactly the program's cryptography."""
        self.assertEqual(hello.server_name, server_name)
        self.assertEqual(hello.alpn, alpn)
        self.assertEqual(hello.versions, ("TLSv1.3", "TLSv1.2"))
        self.assertEqual(hello.suites, OFFERED_SUITES)
        self.assertEqual(hello.groups, OFFERED_GROUPS)
        self.assertEqual(hello.key_shares, ("x25519",))
        self.assertEqual(hello.signature_schemes, OFFERED_SIGNATURE_SCHEMES)

    def assertServerAccepts(self, port, name):
        """OpenSSL's own defaults, roughly what the client offered before,
        connect to the server at `port` as `name`: its refusal of the
        client comes from what the client offers, not from a broken
        setting."""
        context = ssl.create_default_context(cafile=certificates().ca)
        context.set_ciphers("DEFAULT")
        with socket.create_connection(("127.0.0.1", port)) as sock:
            with context.wrap_socket(sock, server_hostname=name):
                pass

    def https_proxy(self, certificate, tls=None):
        """An https:// proxy on 127.0.0.1 (named by its address) that leads
        to the stand-in; returns (front, proxy URL)."""
        tunnel = self.proxy or ConnectProxy(self.service.port)
        if self.proxy is None:
            self.addCleanup(tunnel.stop)
        front = TlsFront(tunnel.port, certificate, tls=tls)
        self.addCleanup(front.stop)
        return front, f"https://127.0.0.1:{front.port}"

    def test_the_client_hello_offers_only_the_listed_cryptography(self):
        scratch = tempfile.mkdtemp(prefix="tepsil-tls-")
        self.addCleanup(shutil.rmtree, scratch)
        configuration = os.path.join(scratch, "openssl.cnf")
        with open(configuration, "w", encoding="ascii") as f:
            f.write(OPENSSL_CONFIGURATION)
        key_log = os.path.join(scratch, "keys.log")
        # Neither OpenSSL's configuration nor a key log is taken from the
        # environment.
        for env in [{}, {"OPENSSL_CONF": configuration, "SSLKEYLOGFILE": key_log}]:
            with self.subTest(env=env):
                service = self.start_service([code_reply("hello")])
                outcome = self.run_tepsil(b"text\n", env=env)
                self.assertOutcome(outcome, 0, self.link("hello"))
                self.assertFalse(os.path.exists(key_log))
                [hello] = service.client_hellos
                self.assertOffer(hello, self.host.encode(), ("h2", "http/1.1"))
                self.assertEqual(hello.extensions, OFFERED_EXTENSIONS)

    def test_the_client_hello_to_an_https_proxy(self):
        self.start_service([code_reply("hello")])
        front, url = self.https_proxy("ip")
        outcome = self.run_tepsil(b"text\n", env={"HTTPS_PROXY": url})
        self.assertOutcome(outcome, 0, self.link("hello"))
        [hello] = front.client_hellos
        # No server name for an IP literal.
        self.assertOffer(hello, None, ("http/1.1",))

    def check_each_server(self, start):
        """Runs the client against each server of SERVER_CRYPTOGRAPHY, as
        `start(key, configure)` sets it up and returns (environment, port
        and name of the TLS server): those outside the list are refused
        before anything is sent."""
        for label, key, configure, accepted in SERVER_CRYPTOGRAPHY:
            with self.subTest(label):
                env, port, name = start(key, configure)
                outcome = self.run_tepsil(b"text\n", env=env)
                if accepted:
                    self.assertOutcome(outcome, 0, self.link("tls"))
                    continue
                self.assertEqual((outcome.status, outcome.stdout), (1, b""))
                self.assertRegex(outcome.stderr.decode(), HANDSHAKE_REFUSED % re.escape(self.endpoint_url))
                self.assertEqual(self.service.requests, [])
                self.assertServerAccepts(port, name)

    def test_servers_outside_the_list_are_refused(self):
        def start(key, configure):
            service = self.start_service([code_reply("tls")], certificate="rsa" if key == "rsa" else "origin",
                                         tls=configure)
            return {}, service.port, self.host
        self.check_each_server(start)

    def test_https_proxies_outside_the_list_are_refused(self):
        def start(key, configure):
            self.start_service([code_reply("tls")])
            front, url = self.https_proxy("rsa" if key == "rsa" else "ip", tls=configure)
            return {"HTTPS_PROXY": url}, front.port, "127.0.0.1"
        self.check_each_server(start)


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

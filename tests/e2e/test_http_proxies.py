# e2e-modes: direct-h1 direct-h2
"""Proxies from the environment, wired into the client: which variable
names the proxy, the exceptions, the CGI guard, and credentials that are
used but never shown.

Every test runs inside the private namespace with a proxy of its own, so
that a request that wrongly goes direct still finds only the stand-in and
never a real name server."""

import base64
import socket
import unittest

from harness import E2ETestCase
from proxy import REFUSE, ConnectProxy, ProxyAnswer
from replies import code_reply
from reports import send_failure
from tls_front import TlsFront


def dead_proxy_url():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return f"http://127.0.0.1:{s.getsockname()[1]}"


class ProxyVariables(E2ETestCase):
    MODES = ("direct-h1", "direct-h2")

    def start_proxy(self, **options):
        proxy = ConnectProxy(self.service.port, **options)
        self.addCleanup(proxy.stop)
        return proxy

    def test_which_variable_names_the_proxy(self):
        # (variables, whether the tunnel is used)
        cases = [
            ({"HTTPS_PROXY": "{proxy}"}, True),
            ({"https_proxy": "{proxy}"}, True),
            ({"ALL_PROXY": "{proxy}"}, True),
            ({"all_proxy": "{proxy}"}, True),
            ({"HTTPS_PROXY": "", "ALL_PROXY": "{proxy}"}, True),
            ({"HTTPS_PROXY": "not a proxy", "ALL_PROXY": "{proxy}"}, True),
            # Plain-http variables do not serve the https origin.
            ({"HTTP_PROXY": "{dead}", "http_proxy": "{dead}"}, False),
            ({"HTTPS_PROXY": "{dead}", "NO_PROXY": f"other.example, {self.host}"}, False),
            ({"HTTPS_PROXY": "{dead}", "no_proxy": "*"}, False),
            ({"HTTPS_PROXY": "{proxy}", "NO_PROXY": "other.example"}, True),
            # Under CGI every proxy variable is ignored.
            ({"HTTPS_PROXY": "{dead}", "ALL_PROXY": "{dead}", "REQUEST_METHOD": "POST"}, False),
            ({"https_proxy": "{dead}", "REQUEST_METHOD": ""}, False),
        ]
        for variables, tunnelled in cases:
            with self.subTest(variables=variables):
                service = self.start_service([code_reply("px")])
                proxy = self.start_proxy()
                dead = dead_proxy_url()
                env = {name: value.format(proxy=proxy.url, dead=dead) for name, value in variables.items()}
                self.assertOutcome(self.run_tepsil(b"text\n", env=env), 0, self.link("px"))
                self.assertEqual(len(service.requests), 1)
                self.assertEqual(proxy.tunnel_count, 1 if tunnelled else 0)

    def test_proxy_failures_are_connect_failures(self):
        cases = [
            (ProxyAnswer(407, "Proxy Authentication Required"), "CONNECT tunnel failed, response 407"),
            (ProxyAnswer(403, "Forbidden"), "CONNECT tunnel failed, response 403"),
            (REFUSE, "Proxy CONNECT aborted"),
        ]
        for answer, cause in cases:
            with self.subTest(answer=answer):
                service = self.start_service([code_reply("never")])
                proxy = self.start_proxy(answer=answer)
                outcome = self.run_tepsil(b"text\n", env={"HTTPS_PROXY": proxy.url})
                self.assertOutcome(outcome, 1, stderr=send_failure(self.endpoint_url, "client error (Connect)", cause))
                self.assertEqual(service.requests, [])

    def test_credentials_are_used_but_never_shown(self):
        user, password = "tepsil-user", "pa55:w@rd"
        credentials = "tepsil-user:pa55%3Aw%40rd"
        expected_header = "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode()
        for answer in (None, ProxyAnswer(407, "Proxy Authentication Required"), REFUSE, "dead"):
            with self.subTest(answer=answer):
                service = self.start_service([code_reply("cred")], certificate="wrong_host")
                if answer == "dead":
                    proxy, url = None, dead_proxy_url()
                else:
                    proxy = self.start_proxy(answer=answer)
                    url = proxy.url
                url = url.replace("http://", f"http://{credentials}@")
                outcome = self.run_tepsil(b"text\n", env={"HTTPS_PROXY": url})
                self.assertEqual(outcome.status, 1)
                for secret in (user, password, "pa55", "w%40rd", credentials, expected_header[6:]):
                    self.assertNotIn(secret.encode(), outcome.stderr)
                if proxy is not None:
                    self.assertEqual([r.header("proxy-authorization") for r in proxy.requests], [expected_header])
                self.assertEqual(service.requests, [])


    def test_a_tls_proxy_is_checked_against_the_same_roots(self):
        # The origin's name leads to loopback inside the namespace; a proxy
        # named by its address is checked against the addresses in its
        # certificate.  Neither counts in the subject's common name.
        host, address = self.host, "127.0.0.1"
        mismatch = f"SSL: no alternative certificate subject name matches target host name '{host}'"
        cases = [(host, "origin", None),
                 (host, "untrusted", "SSL certificate problem: unable to get local issuer certificate"),
                 (host, "wrong_host", mismatch),
                 (host, "name_in_common_name", "SSL certificate problem: hostname mismatch"),
                 (host, "by_ed448", "SSL certificate problem: Cannot find certificate signature algorithm"),
                 (address, "ip", None),
                 (address, "ip_in_common_name", "SSL certificate problem: IP address mismatch"),
                 (address, "origin", "SSL certificate problem: IP address mismatch")]
        for proxy_host, name, cause in cases:
            with self.subTest(proxy_host=proxy_host, certificate=name):
                service = self.start_service([code_reply("tls-proxy")])
                proxy = self.start_proxy()
                front = TlsFront(proxy.port, name)
                self.addCleanup(front.stop)
                outcome = self.run_tepsil(b"text\n", env={"HTTPS_PROXY": f"https://{proxy_host}:{front.port}"})
                if cause is None:
                    self.assertOutcome(outcome, 0, self.link("tls-proxy"))
                    self.assertEqual(proxy.tunnel_count, 1)
                else:
                    self.assertOutcome(outcome, 1, stderr=send_failure(self.endpoint_url, "client error (Connect)",
                                                                       cause))
                    self.assertEqual(service.requests, [])

if __name__ == "__main__":
    unittest.main()

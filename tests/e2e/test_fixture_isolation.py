# e2e-modes: plain proxy-h1 proxy-h2 direct-h1 direct-h2
"""The private namespace every mode runs in: the origin's host resolves to
loopback in direct modes and nowhere otherwise, and no lookup can leave."""

import socket
import unittest

from harness import ALL_MODES, E2ETestCase


class Isolation(E2ETestCase):
    MODES = ALL_MODES

    def test_no_mount_passes_changes_back_to_the_machine(self):
        # The name files are bind mounts: a shared mount would show them
        # to every process outside as well.
        with open("/proc/self/mountinfo", encoding="utf-8") as f:
            shared = [line.split()[4] for line in f if "shared:" in line.split(" - ")[0]]
        self.assertEqual(shared, [])

    def test_only_loopback_exists(self):
        self.assertEqual([name for _, name in socket.if_nameindex()], ["lo"])

    def test_the_resolver_named_is_loopback(self):
        with open("/etc/resolv.conf", encoding="ascii") as f:
            servers = [line.split()[1] for line in f if line.startswith("nameserver")]
        self.assertEqual(servers, ["127.0.0.1"])

    def test_the_origin_resolves_to_loopback_only_in_direct_modes(self):
        try:
            found = {info[4][0] for info in socket.getaddrinfo(self.host, 443, proto=socket.IPPROTO_TCP)}
        except socket.gaierror:
            found = set()
        self.assertEqual(found, {"127.0.0.1"} if self.mode.startswith("direct") else set())

    def test_other_names_do_not_resolve(self):
        with self.assertRaises(socket.gaierror):
            socket.getaddrinfo("example.org", 443)


if __name__ == "__main__":
    unittest.main()

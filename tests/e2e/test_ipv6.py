"""IPv6: zolv-headless to ngircd listening on [::1] only."""

import unittest

from ircharness import Headless, Ngircd, TestCertificates, basic_ini, ipv6_loopback_works

WELCOME = r"^\[Status Window\] .*Welcome to the Internet Relay Network zolvbot"


@unittest.skipUnless(ipv6_loopback_works(), "this machine has no IPv6 loopback")
class Ipv6(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.certs = TestCertificates()
        cls.server = Ngircd(listen="::1", tls=cls.certs.good).start()

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        cls.certs.close()

    def test_literal_in_brackets(self):
        zolv = Headless(["-s", f"[::1]:{self.server.port}"], basic_ini())
        self.addCleanup(zolv.kill)
        zolv.expect(r"^\[Status Window\] \*\*\* Connecting to ::1 \(%d\)$" % self.server.port)
        zolv.expect(WELCOME)
        zolv.type("/join #six")
        zolv.expect(r"^\[#six\] \*\*\* Now talking in #six$")

    def test_tls_over_ipv6_checks_the_address(self):
        zolv = Headless(["-s", f"[::1]:+{self.server.tls_port}"],
                        basic_ini(extra=f"[Security]\n::1.cafile={self.certs.ca}\n"))
        self.addCleanup(zolv.kill)
        zolv.expect(r"^\[Status Window\] \*\*\* TLS connection established")
        zolv.expect(WELCOME)


if __name__ == "__main__":
    unittest.main()

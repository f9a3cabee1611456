"""The server connection through a real SOCKS 4 firewall (danted) on 127.0.0.1."""

import re
import unittest

from ircharness import Danted, Headless, IrcClient, Ngircd, basic_ini

ESC = re.escape


def socks_ini(port, user_id="zolvuser"):
    return basic_ini() + f"[Socks]\nEnabled=yes\nHostName=127.0.0.1\nPort={port}\nUserID={user_id}\n"


class SocksFirewall(unittest.TestCase):
    def setUp(self):
        self.server = Ngircd().start()
        self.addCleanup(self.server.close)

    def run_zolv(self, socks_port):
        zolv = Headless(["-s", f"127.0.0.1:{self.server.port}"], socks_ini(socks_port))
        self.addCleanup(zolv.kill)
        return zolv

    def test_connects_through_the_firewall_and_talks(self):
        with Danted() as proxy:
            zolv = self.run_zolv(proxy.port)
            zolv.expect(r"^\[Status Window\] " + ESC("*** SOCKS access granted, connecting...") + "$")
            zolv.expect(r"^\[Status Window\] .*Welcome to the Internet Relay Network zolvbot")
            other = IrcClient(self.server.port, "tester")
            self.addCleanup(other.close)
            other.send("PRIVMSG zolvbot :through the wall")
            zolv.expect(r"^\[tester\] <tester> through the wall$")
            zolv.type("and back", window="tester")
            other.expect(r"^:zolvbot!\S+ PRIVMSG tester :and back$")

    def test_a_refusing_firewall_ends_the_attempt(self):
        with Danted(refuse=True) as proxy:
            zolv = self.run_zolv(proxy.port)
            zolv.expect(r"^\[Status Window\] " + ESC("*** SOCKS: Rejected/Failed") + "$")
            # Never retried, and never connected around the firewall.
            later = zolv.drain(1.5)
            self.assertFalse(any("Welcome to the Internet" in line for line in later), later)
            self.assertFalse(any("Rejected/Failed" in line for line in later), later)

    def test_a_stopped_firewall_cannot_be_reached(self):
        proxy = Danted().start()
        port = proxy.port
        proxy.close()
        zolv = self.run_zolv(port)
        zolv.expect(r"^\[Status Window\] " + ESC("*** Unable to connect to SOCKS host") + "$")
        later = zolv.drain(1.0)
        self.assertFalse(any("Welcome to the Internet" in line for line in later), later)


if __name__ == "__main__":
    unittest.main()

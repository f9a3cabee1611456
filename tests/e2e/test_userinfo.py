"""The user information dialog in zolv-headless: the WHOIS of a real client, line by line."""

import unittest

from ircharness import Headless, IrcClient, Ngircd, basic_ini


class UserInfo(unittest.TestCase):
    def test_whois_lines_come_as_lines_of_the_dialog(self):
        with Ngircd() as server:
            bob = IrcClient(server.port, "bob", user="bobby", real="Bob Example")
            zolv = Headless(["-s", f"127.0.0.1:{server.port}"], basic_ini())
            try:
                zolv.expect(r"^\[Status Window\] .*Welcome to the Internet Relay Network zolvbot")
                bob.send("AWAY :gone fishing")
                bob.expect(r" 306 ")
                zolv.type("/uwho bob", "Status Window")
                zolv.expect(r"^\[Status Window\] .*\* Retrieving bob user info\.\.\.$")
                zolv.expect(r"^\[Dialog userinfo\] \{OK\|Cancel\}$")
                zolv.expect(r"^\[Dialog userinfo\] Nick: bob$")
                zolv.expect(r"^\[Dialog userinfo\] Name: Bob Example$")
                zolv.expect(r"^\[Dialog userinfo\] Machine: ~?bobby@\S+$")
                zolv.expect(r"^\[Dialog userinfo\] Server: irc\.zolv\.test ")
                zolv.expect(r"^\[Dialog userinfo\] Away: gone fishing$")
                zolv.type("[Dialog userinfo] OK")
                # Closed: the next /uwho asks again.
                zolv.type("/uwho bob", "Status Window")
                zolv.expect(r"^\[Dialog userinfo\] Nick: bob$")
            finally:
                bob.close()
                zolv.kill()


if __name__ == "__main__":
    unittest.main()

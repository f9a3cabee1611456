"""IRCv3 capabilities against InspIRCd 3: negotiation, tags, server-time, multi-prefix, away-notify."""

import unittest

from ircharness import Headless, Inspircd, IrcClient, basic_ini

WELCOME = r"^\[Status Window\] .*Welcome to the ZolvTest IRC Network zolvbot"


class Ircv3(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Inspircd().start()
        cls.zolv = Headless(["-s", f"127.0.0.1:{cls.server.port}"],
                            basic_ini(extra="[Security]\n127.0.0.1.caps=1\n"))
        cls.zolv.expect(r"^\[Status Window\] \*\*\* Capabilities: account-notify away-notify cap-notify chghost "
                        r"extended-join invite-notify message-tags multi-prefix server-time$")
        cls.zolv.expect(WELCOME)
        cls.other = IrcClient(cls.server.port, "tester")

    @classmethod
    def tearDownClass(cls):
        cls.other.close()
        cls.zolv.kill()
        cls.server.close()

    def test_1_tagged_lines_read_as_plain_ones(self):
        self.zolv.type("/join #v3")
        self.zolv.expect(r"^\[#v3\] \*\*\* Now talking in #v3$")
        self.other.send("JOIN #v3")
        self.zolv.expect(r"^\[#v3\] \*\*\* tester \(\S+\) has joined #v3$")
        # server-time and msgid tags come with every message now.
        self.other.send("@+draft/typing=active PRIVMSG #v3 :tagged hello")
        self.zolv.expect(r"^\[#v3\] <tester> tagged hello$")

    def test_2_multi_prefix_names(self):
        self.zolv.type("/mode #v3 +v zolvbot", window="#v3")
        self.zolv.expect(r"^\[#v3\] \*\*\* zolvbot sets mode: \+v zolvbot$")
        self.zolv.type("/names #v3")
        self.zolv.expect(r"^\[Status Window\] #v3 @\+zolvbot tester$")

    def test_3_away_notify_is_quiet(self):
        self.other.send("AWAY :out for lunch")
        self.other.send("PRIVMSG #v3 :after away")
        self.zolv.expect(r"^\[#v3\] <tester> after away$")
        self.assertFalse([l for l in self.zolv.seen if "AWAY" in l or "out for lunch" in l], self.zolv.seen[-10:])


if __name__ == "__main__":
    unittest.main()

"""IRCv3 capabilities against InspIRCd 3: negotiation, tags, server-time, multi-prefix, away-notify, chghost."""

import unittest

from ircharness import Headless, Inspircd, IrcClient, basic_ini

WELCOME = r"^\[Status Window\] .*Welcome to the ZolvTest IRC Network zolvbot"
# The default options with the internal address list kept (position 22).
KEEP_ADDRESSES = "[Options]\noptions4=500,0,0,0,0,0,1,1,1,0,0,1,0,0,0,0,0,1,0,1,0,0,1,0,1,1,0,0,0\n"


class Ircv3(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Inspircd().start()
        cls.zolv = Headless(["-s", f"127.0.0.1:{cls.server.port}"],
                            basic_ini(extra="[Security]\n127.0.0.1.caps=1\n" + KEEP_ADDRESSES))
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

    def test_4_chghost_moves_the_address_and_keeps_the_member(self):
        self.zolv.type("/echo address $address(tester)", window="#v3")
        self.zolv.expect(r"^\[#v3\] address tester!~?tester@127\.0\.0\.1$")
        oper = IrcClient(self.server.port, "opernick")
        self.addCleanup(oper.close)
        oper.send("OPER %s %s" % Inspircd.OPER)
        oper.expect(r" 381 ")
        mark = len(self.zolv.seen)
        oper.send("CHGHOST tester moved.zolv.test")
        # The server handles the oper's lines in order: the change reached
        # zolv before this message.
        oper.send("PRIVMSG zolvbot :host changed")
        self.zolv.expect(r"<opernick> host changed$")
        self.zolv.type("/echo address $address(tester) members $nick(0,#v3) second $nick(2,#v3)", window="#v3")
        self.zolv.expect(r"^\[#v3\] address tester!~?tester@moved\.zolv\.test members 2 second tester$")
        # Seen as the same person: no quit, no join, nothing shown for the change.
        shown = [l for l in self.zolv.seen[mark:] if "tester" in l and not l.startswith("[#v3] address ")]
        self.assertEqual(shown, [], self.zolv.seen[mark:])


if __name__ == "__main__":
    unittest.main()

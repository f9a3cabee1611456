"""Connect and talk: zolv-headless against a real ngircd and a second client."""

import re
import time
import unittest

from ircharness import Headless, IrcClient, Ngircd, basic_ini

ESC = re.escape


class ConnectAndTalk(unittest.TestCase):
    """One server, one zolv-headless and one test client for the whole story."""

    @classmethod
    def setUpClass(cls):
        cls.server = Ngircd().start()
        cls.zolv = Headless(["-s", f"127.0.0.1:{cls.server.port}"], basic_ini())
        cls.zolv.expect(r"^\[Status Window\] .*Welcome to the Internet Relay Network zolvbot")
        cls.other = None

    @classmethod
    def tearDownClass(cls):
        if cls.other:
            cls.other.close()
        cls.zolv.kill()
        cls.server.close()

    def test_1_join_and_names(self):
        self.zolv.type("/join #zolv")
        self.zolv.expect(r"^\[#zolv\] \*\*\* Now talking in #zolv$")
        # The NAMES reply of our own join lists us as the channel operator.
        self.zolv.expect(r"^\[Status Window\] #zolv @zolvbot$")
        type(self).other = IrcClient(self.server.port, "tester")
        self.other.send("JOIN #zolv")
        self.zolv.expect(r"^\[#zolv\] \*\*\* tester \(~tester@127\.0\.0\.1\) has joined #zolv$")

    def test_2_messages_both_ways(self):
        self.other.send("PRIVMSG #zolv :hello  there")
        self.zolv.expect(r"^\[#zolv\] <tester> hello  there$")
        self.zolv.type("hi from zolv", window="#zolv")
        self.other.expect(r"^:zolvbot!\S+ PRIVMSG #zolv :hi from zolv$")

    def test_3_private_message_opens_query(self):
        self.other.send("PRIVMSG zolvbot :psst")
        self.zolv.expect(r"^\[tester\] <tester> psst$")

    def test_4_nick_topic_mode_kick(self):
        self.other.send("NICK tester2")
        self.zolv.expect(r"^\[#zolv\] \*\*\* tester is now known as tester2$")
        # The query of test 3 follows the new nick: its lines and what is typed into it.
        self.other.send("PRIVMSG zolvbot :renamed")
        self.zolv.expect(r"^\[tester2\] <tester2> renamed$")
        self.zolv.type("still with you", window="tester2")
        self.other.expect(r"^:zolvbot!\S+ PRIVMSG tester2 :still with you$")
        self.zolv.type("/topic #zolv a new topic", window="#zolv")
        self.zolv.expect(r'^\[#zolv\] \*\*\* zolvbot changes topic to "a new topic"$')
        self.zolv.type("/mode #zolv +o tester2", window="#zolv")
        self.zolv.expect(r"^\[#zolv\] \*\*\* zolvbot sets mode: \+o tester2$")
        self.zolv.type("/mode #zolv -o tester2", window="#zolv")
        self.zolv.expect(r"^\[#zolv\] \*\*\* zolvbot sets mode: -o tester2$")
        self.zolv.type("/kick #zolv tester2 go away", window="#zolv")
        self.zolv.expect(r"^\[#zolv\] \*\*\* tester2 was kicked by zolvbot \(go away\)$")
        self.other.expect(r" KICK #zolv tester2 :go away$")

    def test_5_whois(self):
        self.zolv.type("/whois tester2")
        self.zolv.expect(r"^\[Status Window\] tester2 is ~tester@127\.0\.0\.1 \* Test Client$")
        self.zolv.expect(r"^\[Status Window\] tester2 using irc\.zolv\.test")

    def test_6_quit_of_the_other(self):
        self.other.send("JOIN #zolv")
        self.zolv.expect(r"^\[#zolv\] \*\*\* tester2 .*has joined #zolv$")
        self.other.send("QUIT :gone fishing")
        self.zolv.expect(r"^\[#zolv\] \*\*\* tester2 has quit IRC \(.*gone fishing.*\)$")
        self.zolv.expect(r"^\[Status Window\] \*\*\* tester2 \(~tester@127\.0\.0\.1\) Quit \(.*gone fishing.*\)$")
        type(self).other = None


class PingAndReconnect(unittest.TestCase):
    def test_ping_is_answered_and_reconnect_follows_a_restart(self):
        server = Ngircd(ping_timeout=3)
        try:
            server.start()
            ini = basic_ini(extra="[Options]\noptions4=500,0,0,0,1\noptions5=800,0,1,1,0,0,999,0,0,0,1,0,1,0,1,20,10\n")
            zolv = Headless(["-s", f"127.0.0.1:{server.port}"], ini)
            try:
                zolv.expect(r"^\[Status Window\] .*Welcome to the Internet Relay Network zolvbot")
                # ngircd pings an idle client; the client must answer to stay.
                zolv.expect(r"^\[Status Window\] PING\? PONG!$", timeout=20)
                zolv.expect(r"^\[Status Window\] PING\? PONG!$", timeout=20)
                server.stop()
                zolv.expect(r"^\[Status Window\] \*\*\* Disconnected$")
                time.sleep(0.5)
                server.start()
                zolv.expect(r"^\[Status Window\] .*Welcome to the Internet Relay Network zolvbot", timeout=30)
            finally:
                zolv.kill()
        finally:
            server.close()


class EndOfInput(unittest.TestCase):
    def test_end_of_input_quits_once_and_saves(self):
        with Ngircd() as server:
            watcher = IrcClient(server.port, "watcher")
            try:
                watcher.send("JOIN #bye")
                watcher.expect(r"^:watcher!\S+ JOIN :?#bye")
                zolv = Headless(["-s", f"127.0.0.1:{server.port}", "-j", "#bye"], basic_ini())
                zolv.expect(r"^\[#bye\] \*\*\* Now talking in #bye$")
                watcher.expect(r"zolvbot\S* JOIN :?#bye")
                self.assertEqual(zolv.close(), 0)
                watcher.expect(r"^:zolvbot!\S+ QUIT :")
                saved = zolv.settings()
                self.assertIn("[Options]", saved)
                self.assertIn("nick=zolvbot", saved)
            finally:
                watcher.close()


if __name__ == "__main__":
    unittest.main()

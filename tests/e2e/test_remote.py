"""Remote scripting against a real server: definitions answer, auto-op after its delay, ignores."""

import os
import time
import unittest

from ircharness import Headless, IrcClient, Ngircd, basic_ini

REMOTE_FILE = (
    "[Users]\n"
    "u0=10:friend!*@*\n"
    "[Events]\n"
    "e0=10:ON TEXT:*hello*:#:/msg $chan hi $nick, you are level $level\n"
    "e1=10:ON JOIN:#remote:/notice $nick welcome back\n"
    "e2=1:ON TEXT:*secret*:#remote:!\n"
)


class RemoteScripting(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Ngircd().start()
        cls.zolv = Headless(["-s", f"127.0.0.1:{cls.server.port}"], basic_ini(), files={"remote.ini": REMOTE_FILE})
        cls.zolv.expect(r"^\[Status Window\] .*Welcome to the Internet Relay Network zolvbot")
        cls.zolv.type("/events on")
        cls.zolv.expect(r"^\[Status Window\] \*\*\* Events are on$")
        cls.zolv.type("/join #remote")
        cls.zolv.expect(r"^\[#remote\] \*\*\* Now talking in #remote$")

    @classmethod
    def tearDownClass(cls):
        cls.zolv.kill()
        cls.server.close()

    def test_on_text_answers_the_listed_user_only(self):
        stranger = IrcClient(self.server.port, "stranger")
        friend = IrcClient(self.server.port, "friend")
        try:
            for client in (stranger, friend):
                client.send("JOIN #remote")
                client.expect(r" 366 ")
            stranger.send("PRIVMSG #remote :hello everyone")
            friend.send("PRIVMSG #remote :hello there")
            friend.expect(r"^:zolvbot!\S+ PRIVMSG #remote :hi friend, you are level 10$")
            # The stranger's greeting came first: had it been answered, the
            # answer would have arrived before the friend's.
            for line in friend.seen:
                self.assertNotIn("hi stranger", line)
        finally:
            stranger.close()
            friend.close()

    def test_a_bang_definition_hides_a_channel_line(self):
        talker = IrcClient(self.server.port, "talker")
        try:
            talker.send("JOIN #remote")
            talker.expect(r" 366 ")
            talker.send("PRIVMSG #remote :the secret word")
            talker.send("PRIVMSG #remote :plain words")
            self.zolv.expect(r"^\[#remote\] .*<talker> plain words$")
            for line in self.zolv.seen:
                self.assertNotIn("secret word", line)
        finally:
            talker.close()

    def test_auto_op_after_the_delay(self):
        self.zolv.type("/auto friend #remote")
        self.zolv.expect(r"^\[Status Window\] \*\*\* Added friend!\*@\* to auto-op list$")
        friend = IrcClient(self.server.port, "friend")
        try:
            joined = time.monotonic()
            friend.send("JOIN #remote")
            friend.expect(r"^:zolvbot!\S+ NOTICE friend :welcome back$")
            friend.expect(r"^:zolvbot!\S+ MODE #remote \+o friend$", timeout=20)
            self.assertGreaterEqual(time.monotonic() - joined, 1.5, "the op waits at least two seconds")
        finally:
            friend.close()
            self.zolv.type("/auto -r friend")

    def test_an_ignored_user_never_shows(self):
        self.zolv.type("/ignore pest")
        self.zolv.expect(r"^\[Status Window\] \*\*\* Added pest!\*@\* to ignore list$")
        pest = IrcClient(self.server.port, "pest")
        other = IrcClient(self.server.port, "other")
        try:
            for client in (pest, other):
                client.send("JOIN #remote")
                client.expect(r" 366 ")
            pest.send("PRIVMSG #remote :buy my stuff")
            pest.send("PRIVMSG zolvbot :psst, buy my stuff")
            pest.send("NOTICE zolvbot :stuff for sale")
            other.send("PRIVMSG #remote :marker after the pest")
            self.zolv.expect(r"^\[#remote\] <other> marker after the pest$")
            time.sleep(0.3)
            for line in self.zolv.seen + self.zolv.drain():
                self.assertNotIn("stuff", line)
        finally:
            pest.close()
            other.close()


class RemoteFiles(unittest.TestCase):
    def test_headless_writes_changed_sections_back(self):
        with Ngircd() as server:
            zolv = Headless(["-s", f"127.0.0.1:{server.port}"], basic_ini(), files={"remote.ini": REMOTE_FILE})
            try:
                zolv.expect(r"^\[Status Window\] .*Welcome to the Internet Relay Network zolvbot")
                zolv.type("/auser 5 newcomer!*@*")
                zolv.expect(r"^\[Status Window\] \* Added newcomer!\*@\* to user list$")
                zolv.type("/dlevel 3")
                zolv.expect(r"^\[Status Window\] \* Remote default user level is set to 3$")
                self.assertEqual(zolv.close(), 0)
            finally:
                zolv.kill()
            with open(os.path.join(zolv.base, "remote.ini")) as f:
                text = f.read()
            self.assertIn("u0=10:friend!*@*\n", text)
            self.assertIn("u1=5:newcomer!*@*\n", text)
            self.assertIn("e1=10:ON JOIN:#remote:/notice $nick welcome back\n", text)


if __name__ == "__main__":
    unittest.main()

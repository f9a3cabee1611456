"""Channel commands, timers, logging and /run against a real server and a second raw client."""

import os
import re
import tempfile
import time
import unittest

from ircharness import Headless, IrcClient, Ngircd, basic_ini


class ChannelCommands(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Ngircd().start()
        cls.zolv = Headless(["-s", f"127.0.0.1:{cls.server.port}"], basic_ini())
        cls.zolv.expect(r"^\[Status Window\] .*Welcome to the Internet Relay Network zolvbot")
        # The first to join is the channel's operator.
        cls.zolv.type("/join #ops")
        cls.zolv.expect(r"^\[#ops\] \*\*\* Now talking in #ops$")
        cls.other = IrcClient(cls.server.port, "peer", user="peeruser")
        cls.other.send("JOIN #ops")
        cls.zolv.expect(r"^\[#ops\] \*\*\* peer .*has joined #ops$")
        cls.other.expect(r"^:\S+ 366 peer #ops ")

    @classmethod
    def tearDownClass(cls):
        cls.other.close()
        cls.zolv.kill()
        cls.server.close()

    def test_mode_topic_ban_and_kick_reach_the_other_client(self):
        self.zolv.type("/mode #ops +v peer", window="#ops")
        self.other.expect(r"^:zolvbot!\S+ MODE #ops \+v :?peer$")
        self.zolv.type("/topic #ops the topic of the day", window="#ops")
        self.other.expect(r"^:zolvbot!\S+ TOPIC #ops :the topic of the day$")
        self.zolv.type("/ban #ops peer 2", window="#ops")
        self.other.expect(r"^:zolvbot!\S+ MODE #ops \+b :?\*!\*@\S+$")
        self.zolv.type("/kick #ops peer out you go", window="#ops")
        self.other.expect(r"^:zolvbot!\S+ KICK #ops peer :out you go$")
        self.other.send("JOIN #ops")

    def test_part_message_of_several_words_reaches_the_other_client(self):
        self.zolv.type("/join #bye")
        self.zolv.expect(r"^\[#bye\] \*\*\* Now talking in #bye$")
        self.other.send("JOIN #bye")
        self.zolv.expect(r"^\[#bye\] \*\*\* peer .*has joined #bye$")
        self.zolv.type("/part #bye see you all", window="#bye")
        self.other.expect(r"^:zolvbot!\S+ PART #bye :see you all$")
        self.zolv.type("/join #bye")
        self.zolv.expect(r"^\[#bye\] \*\*\* Now talking in #bye$")
        self.zolv.type("/part later then", window="#bye")
        self.other.expect(r"^:zolvbot!\S+ PART #bye :later then$")

    def test_invite_reaches_the_other_client(self):
        self.zolv.type("/join #invited")
        self.zolv.expect(r"^\[#invited\] \*\*\* Now talking in #invited$")
        self.zolv.type("/invite peer #invited", window="#invited")
        self.other.expect(r"^:zolvbot!\S+ INVITE peer :?#invited$")

    def test_timer_sends_three_lines_a_second_apart(self):
        self.zolv.type("/timer 3 1 /msg peer tick", window="Status Window")
        self.zolv.expect(r"^\[Status Window\] \* Timer\d+ activated$")
        times = []
        for _ in range(3):
            self.other.expect(r"^:zolvbot!\S+ PRIVMSG peer :tick$", timeout=5)
            times.append(time.monotonic())
        self.zolv.expect(r"^\[Status Window\] \* Timer\d+ halted$")
        for earlier, later in zip(times, times[1:]):
            self.assertGreater(later - earlier, 0.6)
            self.assertLess(later - earlier, 1.6)
        # Exactly three: nothing follows the halt.
        self.assertFalse(any(re.search(r"PRIVMSG peer :tick$", l) for l in self.other.drain(settle=1.5)))


class LoggedChannel(unittest.TestCase):
    def test_the_log_holds_what_the_window_showed(self):
        with Ngircd() as server:
            zolv = Headless(["-s", f"127.0.0.1:{server.port}"], basic_ini())
            other = IrcClient(server.port, "peer")
            try:
                zolv.expect(r"^\[Status Window\] .*Welcome to the Internet Relay Network zolvbot")
                zolv.type("/join #logged")
                zolv.expect(r"^\[#logged\] \*\*\* Now talking in #logged$")
                zolv.type("/log on", window="#logged")
                zolv.expect(r"^\[#logged\] \* Logging #logged to: \[#logged\.log\]$")
                other.send("JOIN #logged")
                for i in range(5):
                    other.send(f"PRIVMSG #logged :line number {i}")
                zolv.expect(r"^\[#logged\] <peer> line number 4$")
                zolv.type("and one of my own", window="#logged")
                zolv.expect(r"^\[#logged\] <zolvbot> and one of my own$")
                self.assertEqual(zolv.close(), 0)
            finally:
                other.close()
                zolv.kill()
            shown = [l[len("[#logged] "):] for l in zolv.seen if l.startswith("[#logged] ")]
            with open(os.path.join(zolv.base, "#logged.log"), encoding="utf-8") as f:
                logged = f.read().splitlines()
            self.assertTrue(logged[0].startswith("Session Start: "), logged[0])
            self.assertTrue(logged[-1].startswith("Session Close: "), logged[-1])
            body = logged[1:-1]
            start = shown.index(body[0])
            self.assertEqual(body, shown[start:start + len(body)])
            self.assertIn("<peer> line number 4", body)
            self.assertIn("<zolvbot> and one of my own", body)


class RunCommand(unittest.TestCase):
    def test_no_shell_ever_reads_the_words(self):
        work = tempfile.mkdtemp(prefix="zolv-run-")
        marker = os.path.join(work, "marker")
        zolv = Headless([], basic_ini())
        try:
            hostile = [
                f"/run touch {work}/a;touch${{IFS}}{marker}",
                f"/run touch {work}/b|touch${{IFS}}{marker}",
                f"/run \"{work}/c;touch {marker}\"",
                f"/run touch {work}/d`touch${{IFS}}{marker}`",
                f"/run touch {work}/e$(touch${{IFS}}{marker})",
            ]
            for line in hostile:
                zolv.type(line, window="Status Window")
            zolv.type(f"/run touch {work}/plain", window="Status Window")
            deadline = time.monotonic() + 5
            while not os.path.exists(os.path.join(work, "plain")) and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertTrue(os.path.exists(os.path.join(work, "plain")), "a plain /run starts its program")
            time.sleep(0.5)
            self.assertFalse(os.path.exists(marker), os.listdir(work))
        finally:
            zolv.kill()


if __name__ == "__main__":
    unittest.main()

"""A hostile server: NUL bytes, empty names, floods, a reader that stops, half lines, a trickle."""

import ctypes
import os
import re
import subprocess
import time
import unittest

from ircharness import Headless, ScriptedServer, basic_ini

NICK = "zh"


def start(server, *args, env=None, ini=None):
    zolv = Headless(["-s", f"127.0.0.1:{server.port}", *args], ini or basic_ini(nick=NICK, anick="zh_"), env=env)
    server.accept()
    zolv.expect(r"^\[Status Window\] .*Welcome zh")
    return zolv


def pong_after(server, token, timeout):
    """Sends a PING and returns the seconds until its PONG came."""
    began = time.monotonic()
    server.send(f"PING :{token}")
    server.expect(rf"^PONG :{token}$", timeout=timeout)
    return time.monotonic() - began


class Registered(unittest.TestCase):
    """Each test starts with zolv-headless registered on its own scripted server."""

    def setUp(self):
        self.server = ScriptedServer(NICK)
        self.zolv = start(self.server)

    def tearDown(self):
        self.zolv.kill()
        self.server.close()


class HostileLines(Registered):

    def test_nul_ends_the_line_everywhere(self):
        self.server.send_raw(b":zh!u@h JOIN #nul\0evil\r\n")
        self.zolv.expect(r"^\[#nul\] \*\*\* Now talking in #nul$")
        self.server.send_raw(b":alice!a@h PRIVMSG #nul :he\0llo\r\n")
        self.zolv.expect(r"^\[#nul\] <alice> he$")
        self.zolv.type("/notice alice hi")
        pong_after(self.server, "nul", 10)
        self.zolv.close()
        sent = self.server.seen + self.server.drain()
        self.assertIn("MODE #nul", sent)
        for line in sent:
            self.assertNotIn("\0", line)
            self.assertNotIn("evil", line)
        for line in self.zolv.seen + self.zolv.drain():
            self.assertNotIn("\0", line)
            self.assertNotIn("llo", line)

    def test_empty_targets_and_senders_open_nothing(self):
        for line in ("PRIVMSG :", ":x PRIVMSG :", ":x!u@h PRIVMSG :hi", ": PRIVMSG zh :hi", ":x!u@h NOTICE :n", ": JOIN #e"):
            self.server.send(line)
        pong_after(self.server, "empty", 10)
        self.server.send(":bob!b@h PRIVMSG zh :real")
        self.zolv.expect(r"^\[bob\] <bob> real$")
        for line in self.zolv.seen:
            self.assertFalse(line.startswith("[] "), line)
            self.assertNotIn("<>", line)

    def test_quit_is_the_last_line_sent(self):
        self.server.send(":zh!u@h JOIN :#last")
        self.zolv.expect(r"^\[#last\] \*\*\* Now talking in #last$")
        self.zolv.close()
        got = self.server.seen + self.server.drain(settle=0.5)
        self.assertTrue(got[-1].startswith("QUIT "), got[-5:])
        self.assertNotIn("PART #last", got)


class Floods(Registered):
    """Bulk the client must take in time; the limits hold with a sanitizer build."""

    def test_100k_distinct_senders(self):
        senders = 100_000
        burst = b"".join(b":s%d!u@h PRIVMSG zh :hello %d\r\n" % (i, i) for i in range(senders))
        self.server.send_raw(burst)
        took = pong_after(self.server, "senders", 20)
        self.zolv.expect(rf"^\[s{senders - 1}\] <s{senders - 1}> hello {senders - 1}$", timeout=10)
        print(f"\n100k senders: PONG {took:.2f} s after the last line")

    def test_200k_names(self):
        self.server.send(":zh!u@h JOIN :#big")
        self.zolv.expect(r"^\[#big\] \*\*\* Now talking in #big$")
        total = 200_000
        lines = []
        for first in range(0, total, 40):
            nicks = " ".join(("@" if i % 97 == 0 else "") + f"n{i}" for i in range(first, min(first + 40, total)))
            lines.append(f":hostile.test 353 zh = #big :{nicks}\r\n".encode())
        lines.append(b":hostile.test 366 zh #big :End of /NAMES list.\r\n")
        self.server.send_raw(b"".join(lines))
        took = pong_after(self.server, "names", 20)
        print(f"\n200k NAMES: PONG {took:.2f} s after the last line")
        # The list is whole: a nick from the start and one from the end act on it.
        self.server.send(":n0!u@h PART #big")
        self.zolv.expect(r"^\[#big\] \*\*\* n0 .*has left #big")
        self.server.send(f":n{total - 1}!u@h PRIVMSG #big :still here")
        self.zolv.expect(rf"^\[#big\] <n{total - 1}> still here$")


class BrokenPeers(unittest.TestCase):
    def setUp(self):
        self.server = ScriptedServer(NICK)

    def tearDown(self):
        self.zolv.kill()
        self.server.close()

    def test_server_that_stops_reading(self):
        self.zolv = Headless(["-s", f"127.0.0.1:{self.server.port}"], basic_ini(nick=NICK, anick="zh_"))
        conn = self.server.accept(welcome=False, read=False)
        conn.sendall(b":hostile.test 001 zh :Welcome zh\r\n:hostile.test 376 zh :End\r\n")
        self.zolv.expect(r"^\[Status Window\] .*Welcome zh")
        # Far more than the socket buffers hold, then the client must still
        # answer its user and end when asked.
        line = "/privmsg nobody :" + "x" * 400
        for _ in range(20000):
            self.zolv.type(line)
        self.zolv.type("/alias")
        self.zolv.expect(r"\* /alias: insufficient parameters$", timeout=30)
        self.assertEqual(self.zolv.close(timeout=30), 0)

    def test_server_that_closes_mid_line(self):
        ini = basic_ini(nick=NICK, anick="zh_", extra="[Options]\noptions4=500,0,0,0,1\n")
        self.zolv = Headless(["-s", f"127.0.0.1:{self.server.port}"], ini)
        self.server.accept()
        self.zolv.expect(r"^\[Status Window\] .*Welcome zh")
        self.server.send_raw(b":hostile.test NOTICE zh :first half of a li")
        time.sleep(0.2)
        self.server.drop()
        self.zolv.expect(r"^\[Status Window\] \*\*\* Disconnected$")
        # The next connection starts clean: the half line is not glued to its first line.
        self.server.accept()
        self.zolv.expect(r"^\[Status Window\] .*Welcome zh")
        self.assertFalse(any("first half" in line for line in self.zolv.seen), self.zolv.seen[-10:])
        pong_after(self.server, "again", 10)

    def test_server_that_sends_a_byte_every_50ms(self):
        self.zolv = start(self.server)
        text = b":bob!b@h PRIVMSG zh :slow\r\nPING :trickle\r\n"
        began = time.monotonic()
        echoed = False
        for i, byte in enumerate(text):
            self.server.send_raw(bytes([byte]))
            time.sleep(0.05)
            if i == 10:
                # The loop never waits on the server: typed lines go on meanwhile.
                self.zolv.type("/alias")
                self.zolv.expect(r"\* /alias: insufficient parameters$", timeout=2)
                echoed = True
        self.server.expect(r"^PONG :trickle$", timeout=5)
        self.assertTrue(echoed)
        self.assertLess(time.monotonic() - began, 10)
        self.zolv.expect(r"^\[bob\] <bob> slow$")


def own_host_name(name):
    """A preexec_fn: the child gets a host name of its own (a new UTS namespace)."""
    libc = ctypes.CDLL(None, use_errno=True)
    clone_newuts = 0x04000000

    def apply():
        if libc.unshare(clone_newuts) != 0 or libc.sethostname(name.encode(), len(name)) != 0:
            os._exit(77)

    return apply


def can_rename_host():
    try:
        return subprocess.run(["true"], preexec_fn=own_host_name("zolv-probe.invalid")).returncode == 0
    except (OSError, subprocess.SubprocessError):
        return False


class LocalHost(unittest.TestCase):
    @unittest.skipUnless(can_rename_host(), "no UTS namespace of our own here")
    def test_machine_whose_own_name_resolves_nowhere(self):
        # The real look-up of the machine's name, in a namespace whose name no
        # resolver knows; the machine itself keeps its name.
        with ScriptedServer(NICK) as server:
            zolv = Headless(["-s", f"127.0.0.1:{server.port}"], basic_ini(nick=NICK, anick="zh_"),
                            preexec=own_host_name("zolv-nowhere.invalid"))
            try:
                server.accept()
                zolv.expect(r"^\[Status Window\] .*Welcome zh")
                self.assertIn("[Status Window] Local host: zolv-nowhere.invalid (unknown)", zolv.seen)
                pong_after(server, "nowhere", 10)
            finally:
                zolv.kill()

    def test_host_name_that_does_not_resolve(self):
        with ScriptedServer(NICK) as server:
            env = {"ZOLV_TEST_LOCAL_HOST": "zolv-unresolvable.invalid"}
            zolv = Headless(["-s", f"127.0.0.1:{server.port}"], basic_ini(nick=NICK, anick="zh_"), env=env)
            try:
                server.accept()
                zolv.expect(r"^\[Status Window\] .*Welcome zh")
                self.assertIn("USER zolv \"zolv-unresolvable.invalid\" \"127.0.0.1\" :Zolv Test", server.seen)
                shown = "\n".join(zolv.seen)
                self.assertIn("[Status Window] Local host: zolv-unresolvable.invalid (unknown)", shown)
                self.assertNotIn("Unable to resolve local host", shown)
                self.assertNotIn("Connect cancelled", shown)
                pong_after(server, "local", 10)
            finally:
                zolv.kill()


class SaveUnderKill(unittest.TestCase):
    """kill -9 at any moment of a save: the file is the whole old or the whole new one."""

    def test_kill_during_saves(self):
        big = "".join(f"n{i}=watched{i}\n" for i in range(60_000))
        old = basic_ini(nick=NICK, anick="zh_") + "[Notify]\n" + big
        home = None
        zolv = Headless([], old)
        home = zolv.home
        zolv.close()
        new = zolv.settings()
        self.assertNotEqual(new, old)
        ini = zolv.ini
        base = os.path.dirname(ini)
        trials = 12
        for trial in range(trials):
            with open(ini, "w") as f:
                f.write(old)
            zolv = Headless([], home=home)
            zolv.proc.stdin.close()
            # Spread the kills over the start and the whole save.
            time.sleep(0.02 * trial)
            zolv.kill()
            self.assertIn(zolv.settings(), (old, new), f"trial {trial}: a torn settings file")
        # A temporary file a killed save left, and two that are not ours.
        planted = os.path.join(base, ".zolv.ini.Ab12Cd")
        for name in (planted, os.path.join(base, ".zolv.ini.bak"), os.path.join(base, "zolv.ini.Ab12Cd")):
            with open(name, "w") as f:
                f.write("[Zolv]\n")
        zolv = Headless([], home=home)
        zolv.type("/alias")
        zolv.expect(r"\* /alias: insufficient parameters$")
        left = sorted(n for n in os.listdir(base) if re.fullmatch(r"\.zolv\.ini\.[A-Za-z0-9]{6}", n))
        self.assertEqual(left, [])
        self.assertTrue(os.path.exists(os.path.join(base, ".zolv.ini.bak")))
        self.assertTrue(os.path.exists(os.path.join(base, "zolv.ini.Ab12Cd")))
        self.assertEqual(zolv.close(), 0)


if __name__ == "__main__":
    unittest.main()

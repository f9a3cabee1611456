"""The program's service on a session bus of the test's own: gdbus asks for
every request topic and sends the pokes; a second program with the same
service name runs without one."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from ircharness import Headless, IrcClient, Ngircd, basic_ini

ESC = re.escape
SERVICE = "ZolvTest"
BUS_NAME = "org.zolv.Dde.zolvtest"  # letters lower-cased


class SessionBus:
    """A dbus-daemon of its own, so no desktop bus is needed or touched."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="zolv-bus-")
        self.proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                                      f"--address=unix:path={self.dir}/bus"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.address = self.proc.stdout.readline().decode().strip()

    def env(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.address}

    def close(self):
        self.proc.terminate()
        self.proc.wait(5)
        shutil.rmtree(self.dir, ignore_errors=True)


@unittest.skipUnless(shutil.which("dbus-daemon") and shutil.which("gdbus"), "needs dbus-daemon and gdbus")
class DdeService(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bus = SessionBus()
        cls.server = Ngircd().start()
        ini = basic_ini() + f"[DDE]\nServiceName={SERVICE}\nServerStatus=on\n"
        cls.zolv = Headless(["-s", f"127.0.0.1:{cls.server.port}"], ini, env=cls.bus.env())
        cls.zolv.expect(r"^\[Status Window\] .*Welcome to the Internet Relay Network zolvbot")
        cls.zolv.expect(r"^\[Status Window\] .*End of MOTD")

    @classmethod
    def tearDownClass(cls):
        cls.zolv.kill()
        cls.server.close()
        cls.bus.close()

    def gdbus(self, method, *args, dest=BUS_NAME):
        env = dict(os.environ)
        env.update(self.bus.env())
        out = subprocess.run(["gdbus", "call", "--session", "--dest", dest, "--object-path", "/",
                              "--method", f"org.zolv.Dde1.{method}", *args],
                             capture_output=True, text=True, env=env, timeout=10)
        return out.returncode, out.stdout.strip(), out.stderr.strip()

    def request(self, topic, item=""):
        code, out, err = self.gdbus("Request", topic, item)
        if code != 0:
            return None
        m = re.fullmatch(r"\('(.*)',\)", out)
        self.assertIsNotNone(m, out)
        return m.group(1)

    def test_1_request_topics(self):
        self.assertEqual(self.request("VERSION"), "Zolv16 4.52")
        self.assertEqual(self.request("trout"), "WHOP! THWACK! SLAP!")
        self.assertEqual(self.request("INIFILE"), self.zolv.ini)
        self.assertTrue(self.request("EXENAME").endswith("zolv-headless"))
        self.assertEqual(self.request("NICKNAME"), "zolvbot")
        self.assertEqual(self.request("SERVER"), "127.0.0.1")
        self.assertEqual(self.request("PORT"), str(self.server.port))
        self.assertEqual(self.request("SERVERPORT"), f"127.0.0.1:{self.server.port}")
        self.assertEqual(self.request("CONNECTED"), "connected")
        self.assertIsNone(self.request("NOSUCHTOPIC"))
        code, _, err = self.gdbus("Request", "NOSUCHTOPIC", "")
        self.assertIn("org.zolv.Dde1.NoData", err)

    def test_2_command_poke_and_channels(self):
        code, out, err = self.gdbus("Poke", "COMMAND", "", "/join #one")
        self.assertEqual((code, out), (0, "(true,)"), err)
        self.zolv.expect(r"^\[#one\] \*\*\* Now talking in #one$")
        self.gdbus("Poke", "COMMAND", "", "/join #two")
        self.zolv.expect(r"^\[#two\] \*\*\* Now talking in #two$")
        self.gdbus("Poke", "COMMAND", "", "/join #three")
        self.zolv.expect(r"^\[#three\] \*\*\* Now talking in #three$")
        self.zolv.type("/window #two")  # best effort; the active window is checked below
        deadline = time.monotonic() + 5
        channels = self.request("CHANNELS")
        while time.monotonic() < deadline and channels.replace("*", "").split() != ["#one", "#two", "#three"]:
            time.sleep(0.1)
            channels = self.request("CHANNELS")
        self.assertEqual(channels.replace("*", "").split(), ["#one", "#two", "#three"])
        self.assertEqual(channels.count("*"), 1, channels)
        self.assertEqual(self.request("USERS", "#one"), "#one @zolvbot")
        self.assertIsNone(self.request("USERS", "nochannel"))

    def test_3_connect_poke_joins_on_the_current_server(self):
        code, out, _ = self.gdbus("Poke", "CONNECT", "", f"127.0.0.1, #four, {self.server.port}, 0")
        self.assertEqual(out, "(true,)")
        self.zolv.expect(r"^\[#four\] \*\*\* Now talking in #four$")

    def test_4_dde_command_and_dde_identifier(self):
        ini = basic_ini(nick="other") + "[DDE]\nServiceName=Other\n"
        other = Headless(["-s", f"127.0.0.1:{self.server.port}"], ini, env=self.bus.env())
        self.addCleanup(other.kill)
        other.expect(r"^\[Status Window\] .*End of MOTD")
        # Two pokes through the paced queue reach the other program in order.
        self.zolv.type("/dde Other COMMAND ITEM /join #five")
        self.zolv.type("/dde Other COMMAND ITEM /join #six")
        other.expect(r"^\[#five\] \*\*\* Now talking in #five$")
        other.expect(r"^\[#six\] \*\*\* Now talking in #six$")
        self.zolv.type("/dde Other")
        self.zolv.expect(r"^\[Status Window\] " + ESC("* /dde: insufficient parameters") + "$")
        # $dde of our own service is answered without the bus.
        self.zolv.type(f"/echo $dde {SERVICE} NICKNAME x")
        self.zolv.expect(r"^\[[^]]+\] zolvbot$")
        # $dde of the other program goes over the bus and waits for its answer.
        self.zolv.type("/echo got < $+ $dde Other NICKNAME x $+ >")
        self.zolv.expect(r"^\[[^]]+\] got <other>$")
        self.zolv.type("/echo got < $+ $dde Other NOSUCHTOPIC x $+ >")
        self.zolv.expect(r"^\[[^]]+\] got <>$")
        # A program that does not answer (stopped) costs the time-out, one second, and no more.
        os.kill(other.proc.pid, signal.SIGSTOP)
        try:
            started = time.monotonic()
            self.zolv.type("/echo got < $+ $dde Other VERSION x $+ >")
            self.zolv.expect(r"^\[[^]]+\] got <>$")
            waited = time.monotonic() - started
        finally:
            os.kill(other.proc.pid, signal.SIGCONT)
        self.assertGreaterEqual(waited, 0.9)
        self.assertLess(waited, 5)
        # Nobody owns the name: the bus says so at once.
        started = time.monotonic()
        self.zolv.type("/echo got < $+ $dde Nobody VERSION x $+ >")
        self.zolv.expect(r"^\[[^]]+\] got <>$")
        self.assertLess(time.monotonic() - started, 0.9)
        self.zolv.type(f"/echo $dde {SERVICE} NICKNAME x")
        self.zolv.expect(r"^\[[^]]+\] zolvbot$")

    def test_5_second_program_with_the_same_name(self):
        ini = basic_ini(nick="second") + f"[DDE]\nServiceName={SERVICE}\n"
        second = Headless([], ini, env=self.bus.env())
        self.addCleanup(second.kill)
        # Taken at start-up: off without a word; asked for by hand: the warning.
        second.type("/ddeserver on")
        second.expect(r"^\[Status Window\] " + ESC(f'*** Warning: DDE name "{SERVICE}" is being used by another application') + "$")
        second.expect(r"^\[Status Window\] " + ESC("*** DDE Server is OFF") + "$")
        # The first still answers.
        self.assertEqual(self.request("NICKNAME"), "zolvbot")

    def test_6_server_off_and_on(self):
        self.zolv.type("/ddeserver off")
        self.zolv.expect(r"^\[Status Window\] " + ESC("*** DDE Server is OFF") + "$")
        self.assertIsNone(self.request("VERSION"))
        self.zolv.type("/ddeserver on")
        self.zolv.expect(r"^\[Status Window\] " + ESC(f"*** DDE Server is ON ({SERVICE})") + "$")
        self.assertEqual(self.request("VERSION"), "Zolv16 4.52")


if __name__ == "__main__":
    unittest.main()

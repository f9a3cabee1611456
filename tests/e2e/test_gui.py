"""The GUI (offscreen) against a real ngircd: it connects, joins from the
command line, talks, and a SIGTERM closes it like the frame's close, with
exactly one QUIT and its settings saved."""

import os
import signal
import subprocess
import tempfile
import time
import unittest

from ircharness import IrcClient, Ngircd, basic_ini


def gui_path():
    path = os.environ.get("ZOLV_GUI")
    if not path:
        build = os.environ.get("ZOLV_BUILD_DIR", os.path.join(os.path.dirname(__file__), "../../build"))
        path = os.path.join(build, "src/gui/zolv")
    return path


@unittest.skipUnless(os.path.exists(gui_path()), "the GUI is not built")
class GuiAgainstServer(unittest.TestCase):
    def test_joins_talks_and_quits_once_on_sigterm(self):
        with Ngircd() as server:
            watcher = IrcClient(server.port, "watcher")
            home = tempfile.mkdtemp(prefix="zolv-gui-")
            ini = os.path.join(home, "zolv.ini")
            with open(ini, "w") as f:
                f.write(basic_ini(nick="guibot", anick="guibot_", extra="[Options]\noptions3=0,0\n"))
            # The watcher is in the channel before the program starts, so
            # the program's JOIN always reaches it.
            watcher.send("JOIN #gui")
            watcher.expect(r"^:watcher!\S+ JOIN :?#gui")
            env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(home, "config"), HOME=home,
                       XDG_RUNTIME_DIR=home, QT_QPA_PLATFORM="offscreen")
            proc = subprocess.Popen([gui_path(), "-i", ini, "-s", f"127.0.0.1:{server.port}", "-j", "#gui"],
                                    env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                watcher.expect(r"^:guibot!\S+ JOIN :?#gui", timeout=20)
                watcher.send("PRIVMSG #gui :hello gui")
                proc.send_signal(signal.SIGTERM)
                self.assertEqual(proc.wait(20), 0)
                watcher.expect(r"^:guibot!\S+ QUIT :")
                quits = [line for line in watcher.drain(0.5) if " QUIT " in line and line.startswith(":guibot!")]
                self.assertEqual(quits, [])
                with open(ini) as f:
                    saved = f.read()
                self.assertIn("[Options]", saved)
                self.assertIn("host=127.0.0.1SERVER:127.0.0.1:", saved)
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait(5)
                watcher.close()


@unittest.skipUnless(os.path.exists(gui_path()), "the GUI is not built")
class GuiInstances(unittest.TestCase):
    def test_one_instance_per_settings_file(self):
        home = tempfile.mkdtemp(prefix="zolv-gui-")
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(home, "config"), HOME=home,
                   XDG_RUNTIME_DIR=home, QT_QPA_PLATFORM="offscreen")
        inis = []
        for name in ("default.ini", "work.ini"):
            inis.append(os.path.join(home, name))
            with open(inis[-1], "w") as f:
                f.write(basic_ini(nick=name.split(".")[0]))
        running = []
        try:
            for ini in inis:
                running.append(subprocess.Popen([gui_path(), "-i", ini], env=env, stdout=subprocess.DEVNULL,
                                                 stderr=subprocess.DEVNULL))
                # Each holds its guard before the next starts.
                deadline = time.monotonic() + 20
                while len([n for n in os.listdir(home) if n.endswith(".socket")]) < len(running):
                    self.assertIsNone(running[-1].poll(), f"the instance on {ini} ended")
                    self.assertLess(time.monotonic(), deadline, "no instance guard appeared")
                    time.sleep(0.1)
            for proc in running:
                self.assertIsNone(proc.poll())
            # The same file under another spelling only raises the first and ends.
            again = subprocess.run([gui_path(), "-i", os.path.join(home, ".", "work.ini")], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
            self.assertEqual(again.returncode, 0)
            for proc in running:
                self.assertIsNone(proc.poll())
        finally:
            for proc in running:
                if proc.poll() is None:
                    proc.send_signal(signal.SIGTERM)
                    try:
                        proc.wait(20)
                    except subprocess.TimeoutExpired:
                        proc.kill()
                        proc.wait(5)


if __name__ == "__main__":
    unittest.main()

"""The GUI (offscreen) with a desktop secret store (scripts/with-keyring)
against an ngircd that wants a password: a clear password in an old
settings file moves into the store and out of the file, and the next start
still registers with it."""

import os
import signal
import subprocess
import tempfile
import unittest

from ircharness import IrcClient, Ngircd, basic_ini
from test_gui import gui_path

PASSWORD = "open-sesame"


@unittest.skipUnless(os.environ.get("ZOLV_KEYRING") == "1", "no secret store of its own (scripts/with-keyring)")
@unittest.skipUnless(os.path.exists(gui_path()), "the GUI is not built")
class PasswordsInTheDesktopStore(unittest.TestCase):
    def run_until_joined(self, server, watcher, ini, home):
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(home, "config"), HOME=home,
                   XDG_RUNTIME_DIR=home, QT_QPA_PLATFORM="offscreen")
        proc = subprocess.Popen([gui_path(), "-i", ini, "-j", "#vault"], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            watcher.expect(r"^:pwbot!\S+ JOIN :?#vault", timeout=20)
            proc.send_signal(signal.SIGTERM)
            self.assertEqual(proc.wait(20), 0)
            watcher.expect(r"^:pwbot!\S+ QUIT :")
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait(5)

    def test_clear_password_moves_into_the_store_and_still_registers(self):
        with Ngircd(password=PASSWORD) as server:
            watcher = IrcClient(server.port, "watcher", password=PASSWORD)
            try:
                watcher.send("JOIN #vault")
                watcher.expect(r"^:watcher!\S+ JOIN :?#vault")
                home = tempfile.mkdtemp(prefix="zolv-vault-")
                ini = os.path.join(home, "zolv.ini")
                entry = f"LocalSERVER:127.0.0.1:{server.port}"
                with open(ini, "w") as f:
                    f.write(basic_ini(nick="pwbot", anick="pwbot_",
                                      extra=f"host={entry}:{PASSWORD}\n[Servers]\nsv0={entry}:{PASSWORD}\n"
                                            "[Options]\noptions=1\noptions3=0,0\n"))

                self.run_until_joined(server, watcher, ini, home)
                with open(ini) as f:
                    saved = f.read()
                self.assertNotIn(PASSWORD, saved)
                self.assertIn(f"sv0={entry}\n", saved)

                # Nothing in the file now: the password comes from the store.
                self.run_until_joined(server, watcher, ini, home)
                with open(ini) as f:
                    self.assertNotIn(PASSWORD, f.read())
            finally:
                watcher.close()


if __name__ == "__main__":
    unittest.main()

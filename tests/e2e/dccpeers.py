"""dccpeers: weechat-headless and irssi as DCC partners on 127.0.0.1.

Both run in folders of their own, connect to the test's ngircd and take
commands from the test; received files land in their download folder.
"""

import os
import pty
import shutil
import subprocess
import tempfile
import threading
import time

from ircharness import LOOPBACK, DEFAULT_TIMEOUT


def wait_until(check, timeout=DEFAULT_TIMEOUT, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if check():
            return
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


class Peer:
    """What both partners share: a folder of their own, a download folder, a stop."""

    program = ""

    def __init__(self, nick):
        if shutil.which(self.program) is None:
            raise RuntimeError(f"{self.program} is not installed (scripts/setup installs it)")
        self.nick = nick
        self.dir = tempfile.mkdtemp(prefix=f"zolv-{self.program}-")
        self.downloads = os.path.join(self.dir, "downloads")
        os.makedirs(self.downloads)

    def stop(self, quit_command):
        """Asks the program to quit, then ends it if it did not."""
        if self.proc.poll() is None:
            try:
                quit_command()
                self.proc.wait(5)
            except Exception:
                pass
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(5)


class Weechat(Peer):
    """weechat-headless driven through its command pipe."""

    # A file being received carries this suffix until it is complete.
    partial_suffix = ".part"

    program = "weechat-headless"

    def __init__(self, port, nick, fast_send=True, auto_resume=True):
        super().__init__(nick)
        self.fifo = os.path.join(self.dir, "fifo")
        commands = [
            "/set fifo.file.enabled on",
            f"/set fifo.file.path {self.fifo}",
            f"/set xfer.file.download_path {self.downloads}",
            "/set xfer.file.auto_accept_files on",
            "/set xfer.file.auto_accept_chats on",
            f"/set xfer.file.auto_resume {'on' if auto_resume else 'off'}",
            "/set xfer.file.auto_rename off",
            "/set xfer.file.use_nick_in_filename off",
            "/set logger.file.flush_delay 0",
            f"/set logger.file.path {os.path.join(self.dir, 'logs')}",
            f"/set xfer.network.fast_send {'on' if fast_send else 'off'}",
            "/set xfer.network.own_ip 127.0.0.1",
            "/set irc.server_default.autojoin \"\"",
            f"/server add test {LOOPBACK}/{port} -notls",
            f"/set irc.server.test.nicks {nick}",
            "/set irc.server.test.sasl_mechanism plain",
            "/connect test",
        ]
        self.log = open(os.path.join(self.dir, "stdout.log"), "w")
        self.proc = subprocess.Popen(
            ["weechat-headless", "--dir", self.dir, "-r", ";".join(commands)],
            stdin=subprocess.DEVNULL,
            stdout=self.log,
            stderr=subprocess.STDOUT,
        )
        wait_until(lambda: os.path.exists(self.fifo), what="the weechat command pipe")

    def chat_log(self, partner):
        """What weechat's log of the DCC chat with `partner` holds so far."""
        logs = os.path.join(self.dir, "logs")
        text = ""
        for name in os.listdir(logs) if os.path.isdir(logs) else []:
            if partner.lower() in name.lower() and "dcc" in name.lower():
                with open(os.path.join(logs, name), errors="replace") as f:
                    text += f.read()
        return text

    def command(self, line, buffer="irc.server.test"):
        with open(self.fifo, "w") as f:
            f.write(f"{buffer} *{line}\n")

    def close(self):
        self.stop(lambda: self.command("/quit", buffer="core.weechat"))
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class Irssi(Peer):
    """irssi on a pseudo terminal of its own; commands are typed into it."""

    partial_suffix = ""

    program = "irssi"

    def __init__(self, port, nick, auto_resume=True):
        super().__init__(nick)
        with open(os.path.join(self.dir, "config"), "w") as f:
            f.write(
                "settings = {\n"
                "  core = { real_name = \"Irssi Peer\"; user_name = \"irssi\"; nick = \"%s\"; };\n"
                "  \"irc/dcc\" = { dcc_download_path = \"%s\"; dcc_autoget = \"yes\";"
                " dcc_autochat_masks = \"*\"; dcc_autoresume = \"%s\"; dcc_own_ip = \"127.0.0.1\";"
                " dcc_autorename = \"no\"; dcc_file_create_mode = \"644\"; };\n"
                "  \"fe-common/core\" = { autolog = \"yes\"; autolog_path = \"%s/logs/$0.log\"; };\n"
                "};\n" % (nick, self.downloads, "yes" if auto_resume else "no", self.dir)
            )
        self.output = []
        master, slave = pty.openpty()
        env = dict(os.environ, TERM="xterm", HOME=self.dir)
        self.proc = subprocess.Popen(
            ["irssi", "--home", self.dir, "-n", nick, "-c", LOOPBACK, "-p", str(port)],
            stdin=slave,
            stdout=slave,
            stderr=slave,
            env=env,
            close_fds=True,
        )
        os.close(slave)
        self.master = master
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        while True:
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            self.output.append(data)

    def command(self, line):
        os.write(self.master, line.encode("utf-8") + b"\r")

    def shown(self):
        """Everything irssi wrote to its terminal and its logs so far."""
        text = b"".join(self.output).decode("utf-8", "replace")
        logs = os.path.join(self.dir, "logs")
        for name in os.listdir(logs) if os.path.isdir(logs) else []:
            with open(os.path.join(logs, name), errors="replace") as f:
                text += f.read()
        return text

    def close(self):
        self.stop(lambda: self.command("/quit"))
        try:
            os.close(self.master)
        except OSError:
            pass
        shutil.rmtree(self.dir, ignore_errors=True)

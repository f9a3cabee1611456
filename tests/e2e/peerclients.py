"""peerclients: third-party IRC clients and servers as test peers on 127.0.0.1.

weechat-headless takes commands through its FIFO and writes what its buffers
show into log files; irssi runs on a pseudo-terminal and logs everything to a
file it is told to open. Both logs are followed like a stream of lines. A
line relay between a client and the server records every line the client
sends, so a test can check the exact bytes on the wire.
"""

import glob
import os
import pty
import shutil
import socket
import subprocess
import tempfile
import threading
import time

from ircharness import LOOPBACK, LineReader


class LineRelay(LineReader):
    """Forwards one TCP connection to `port`; the lines the client sends are collected."""

    def __init__(self, port):
        super().__init__()
        self.target = port
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind((LOOPBACK, 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.sockets = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.create_connection((LOOPBACK, self.target))
            self.sockets += [client, server]
            threading.Thread(target=self._pump, args=(client, server, True), daemon=True).start()
            threading.Thread(target=self._pump, args=(server, client, False), daemon=True).start()

    def _pump(self, src, dst, record):
        buf = b""
        while True:
            try:
                data = src.recv(65536)
            except OSError:
                data = b""
            if not data:
                try:
                    dst.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
                return
            try:
                dst.sendall(data)
            except OSError:
                return
            if record:
                buf += data
                while b"\n" in buf:
                    raw, buf = buf.split(b"\n", 1)
                    self.feed(raw.rstrip(b"\r").decode("utf-8", "replace"))

    def close(self):
        for s in [self.listener] + self.sockets:
            try:
                s.close()
            except OSError:
                pass


class LogFollower(LineReader):
    """Follows every file matching a glob pattern, feeding new lines as they are written."""

    def __init__(self, pattern):
        super().__init__()
        self.pattern = pattern
        self.offsets = {}
        self.running = True
        threading.Thread(target=self._follow, daemon=True).start()

    def _follow(self):
        partial = {}
        while self.running:
            for path in glob.glob(self.pattern):
                try:
                    with open(path, "rb") as f:
                        f.seek(self.offsets.get(path, 0))
                        data = f.read()
                except OSError:
                    continue
                if not data:
                    continue
                self.offsets[path] = self.offsets.get(path, 0) + len(data)
                text = partial.get(path, b"") + data
                *lines, rest = text.split(b"\n")
                partial[path] = rest
                for line in lines:
                    self.feed(line.decode("utf-8", "replace"))
            time.sleep(0.05)

    def stop(self):
        self.running = False


class Weechat(LogFollower):
    """weechat-headless connected to the server as `nick`; commands go in through its FIFO."""

    def __init__(self, port, nick):
        self.dir = tempfile.mkdtemp(prefix="zolv-weechat-")
        super().__init__(os.path.join(self.dir, "logs", "*.weechatlog"))
        self.nick = nick
        commands = ";".join([
            "/set logger.file.flush_delay 0",
            "/set irc.look.smart_filter off",
            f"/server add zt {LOOPBACK}/{port} -notls",
            f"/set irc.server.zt.nicks {nick}",
            "/set irc.server.zt.anti_flood_prio_high 0",
            "/set irc.server.zt.anti_flood_prio_low 0",
            "/connect zt",
        ])
        self.proc = subprocess.Popen(["weechat-headless", "-d", self.dir, "-r", commands],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     stdin=subprocess.DEVNULL)
        self.fifo = None
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and not self.fifo:
            found = glob.glob(os.path.join(self.dir, "weechat_fifo_*"))
            self.fifo = found[0] if found else None
            time.sleep(0.05)
        if not self.fifo:
            raise RuntimeError("weechat-headless made no FIFO")
        self.expect(r"Welcome to the Internet Relay Network", 15)

    def command(self, line, buffer="irc.server.zt"):
        """Runs a command line (or says text) in the named buffer."""
        with open(self.fifo, "w") as f:
            f.write(f"{buffer} *{line}\n")

    def close(self):
        self.stop()
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(5)
        shutil.rmtree(self.dir, ignore_errors=True)


class Irssi(LogFollower):
    """irssi on a pseudo-terminal, connected as `nick`, logging everything it shows."""

    def __init__(self, port, nick):
        self.home = tempfile.mkdtemp(prefix="zolv-irssi-")
        self.log = os.path.join(self.home, "all.log")
        super().__init__(self.log)
        with open(os.path.join(self.home, "config"), "w") as f:
            # irssi holds back its own lines (CTCP replies among them) to
            # spare the server; a test peer answers at once. The connection
            # takes these when it is made, so they live in the file.
            f.write('settings = { core = { real_name = "Irssi Peer"; user_name = "%s"; nick = "%s"; }; '
                    '"irc/core" = { cmd_queue_speed = "0msec"; cmds_max_at_once = "1000"; '
                    'max_ctcp_queue = "100"; }; };\n' % (nick, nick))
        self.nick = nick
        master, slave = pty.openpty()
        self.master = master
        env = dict(os.environ, TERM="xterm", HOME=self.home)
        self.proc = subprocess.Popen(
            ["irssi", f"--home={self.home}", "-c", LOOPBACK, "-p", str(port), "-n", nick],
            stdin=slave, stdout=slave, stderr=slave, env=env, close_fds=True)
        os.close(slave)
        threading.Thread(target=self._drain_terminal, daemon=True).start()
        self.command(f"/log open {self.log} ALL")
        self.expect(r"Welcome to the Internet Relay Network", 15)

    def _drain_terminal(self):
        while True:
            try:
                if not os.read(self.master, 65536):
                    return
            except OSError:
                return

    def command(self, line):
        os.write(self.master, line.encode("utf-8") + b"\r")

    def close(self):
        self.stop()
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(5)
        try:
            os.close(self.master)
        except OSError:
            pass
        shutil.rmtree(self.home, ignore_errors=True)

"""The file server on loopback: a raw DCC chat client (a socket of the test's
own) browses a served directory, fetches a 1 MB file as a DCC send and
compares it by sha256, leaves with quit, and an idle session is ended by the
time-out."""

import hashlib
import os
import re
import shutil
import socket
import struct
import tempfile
import time
import unittest

from ircharness import DEFAULT_TIMEOUT, Headless, IrcClient, Ngircd, basic_ini

IDLE_TIMEOUT = 15  # seconds; at most 30, so no warning comes before the end
SETTINGS = (
    "[FileServer]\nWarning=Off\n"
    "[Options]\n"
    f"options3=0,0,0,1,1,0,0,1,0,60,120,0,0,0,1,0,0,0,0,{IDLE_TIMEOUT},20,10,0,0,0\n"
)
OFFER = re.compile(r"PRIVMSG (\S+) :\x01DCC (CHAT chat|SEND (\S+)) (\d+) (\d+)(?: (\d+))?\x01")
MARKER = b"OUTSIDE-MARKER-5517"


def address(number):
    return socket.inet_ntoa(struct.pack("!I", int(number)))


class ChatClient:
    """One DCC chat connection, read line by line."""

    def __init__(self, host, port):
        self.sock = socket.create_connection((host, port), timeout=DEFAULT_TIMEOUT)
        self.buf = b""
        self.received = b""

    def send(self, line):
        self.sock.sendall(line.encode() + b"\n")

    def line(self, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while b"\n" not in self.buf:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"no line within {timeout}s; have {self.buf!r}")
            self.sock.settimeout(left)
            data = self.sock.recv(65536)
            if not data:
                raise AssertionError(f"closed; have {self.buf!r}")
            self.buf += data
            self.received += data
        raw, self.buf = self.buf.split(b"\n", 1)
        return raw.decode("utf-8", "replace")

    def lines_until(self, last):
        out = []
        while True:
            out.append(self.line())
            if out[-1] == last:
                return out

    def closed(self, timeout):
        """True when the other side closes within `timeout` seconds."""
        self.sock.settimeout(timeout)
        try:
            while True:
                data = self.sock.recv(65536)
                if not data:
                    return True
                self.received += data
        except socket.timeout:
            return False

    def close(self):
        self.sock.close()


def receive_send(host, port, size):
    """Takes a DCC send: every byte, acknowledged as it comes; the sha256."""
    digest = hashlib.sha256()
    got = 0
    with socket.create_connection((host, port), timeout=DEFAULT_TIMEOUT) as s:
        while got < size:
            data = s.recv(65536)
            if not data:
                break
            got += len(data)
            digest.update(data)
            s.sendall(struct.pack("!I", got & 0xFFFFFFFF))
    return got, digest.hexdigest()


class FileServer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Ngircd().start()
        cls.root = tempfile.mkdtemp(prefix="zolv-served-")
        cls.home = os.path.join(cls.root, "files")
        os.makedirs(os.path.join(cls.home, "sub"))
        with open(os.path.join(cls.root, "secret.txt"), "wb") as f:
            f.write(MARKER + b"\n")
        os.symlink(os.path.join(cls.root, "secret.txt"), os.path.join(cls.home, "link.txt"))
        with open(os.path.join(cls.home, "sub", "dirinfo.srv"), "w") as f:
            f.write("The sub folder\n")
        cls.data = os.urandom(1024 * 1024)
        with open(os.path.join(cls.home, "sub", "big.bin"), "wb") as f:
            f.write(cls.data)
        with open(os.path.join(cls.home, "readme.txt"), "w") as f:
            f.write("Read me first\n")
        cls.zolv = Headless(["-s", f"127.0.0.1:{cls.server.port}"], basic_ini(nick="fsrv", anick="fsrv_", extra=SETTINGS))
        cls.zolv.expect(r"^\[Status Window\] .*End of MOTD")
        cls.bob = IrcClient(cls.server.port, "fsbob")

    @classmethod
    def tearDownClass(cls):
        cls.bob.close()
        cls.zolv.kill()
        cls.server.close()
        shutil.rmtree(cls.root, ignore_errors=True)

    def offered(self, kind):
        m = self.bob.expect(r"PRIVMSG fsbob :\x01DCC " + kind + " ")
        m = OFFER.search(m.string)
        self.assertIsNotNone(m)
        return address(m.group(4)), int(m.group(5)), m

    def open_session(self):
        self.zolv.type(f"/fserve fsbob 2 {self.home}")
        self.bob.expect(r"NOTICE fsbob :DCC Chat \(127\.0\.0\.1\)")
        host, port, _ = self.offered("CHAT")
        chat = ChatClient(host, port)
        self.addCleanup(chat.close)
        self.assertEqual(chat.line(), "Zolv16 v4.52 File Server Quorral")
        self.assertEqual(chat.line(), "Use: cd dir ls get read help quit")
        self.assertEqual(chat.line(), f"[{self.home}]")
        return chat

    def test_a_session_end_to_end(self):
        chat = self.open_session()
        chat.send("dir")
        self.assertEqual(chat.lines_until("End of list."), [
            f"[{self.home}/*.*]", "sub", "readme.txt  ".ljust(20) + "14b", "End of list."])
        chat.send("cd ..")
        self.assertEqual(chat.line(), f"[{self.home}]")
        for line, answer in [("get ../secret.txt", "Invalid filename."), ("get link.txt", "Invalid filename."),
                             ("read link.txt", "Unable to access specified file."),
                             ("cd ../../", "[" + self.home + "]"), ("cd /tmp", "Invalid format.")]:
            with self.subTest(line=line):
                chat.send(line)
                self.assertEqual(chat.line(), answer)
        chat.send("cd SUB")
        self.assertEqual(chat.line(), "The sub folder")
        self.assertEqual(chat.line(), f"[{self.home}/sub]")
        chat.send("get big.bin")
        host, port, m = self.offered("SEND")
        self.assertEqual(m.group(3), "big.bin")
        self.assertEqual(int(m.group(6)), len(self.data))
        got, digest = receive_send(host, port, len(self.data))
        self.assertEqual(got, len(self.data))
        self.assertEqual(digest, hashlib.sha256(self.data).hexdigest())
        self.zolv.expect(r"^\[Send fsbob big\.bin\] DCC Send completed$")
        chat.send("quit")
        self.assertTrue(chat.closed(DEFAULT_TIMEOUT))
        self.assertNotIn(MARKER, chat.received)

    def test_b_idle_session_times_out(self):
        chat = self.open_session()
        started = time.monotonic()
        self.assertTrue(chat.closed(IDLE_TIMEOUT + 5))
        self.assertGreaterEqual(time.monotonic() - started, IDLE_TIMEOUT - 1)
        self.zolv.expect(r"^\[Status Window\] Fileserver to fsbob timed out\.\.\.$")

    def test_c_the_warning_asks_first(self):
        z = Headless(["-s", f"127.0.0.1:{self.server.port}"], basic_ini(nick="fsrv2", anick="fsrv2_"))
        self.addCleanup(z.kill)
        z.expect(r"^\[Status Window\] .*End of MOTD")
        z.type(f"/fserve fsbob 2 {self.home}")
        m = z.expect(r"^\[Dialog Zolv FileServer Warning!\] WARNING! .* fsbob .*"
                     r"\{No! Don't let this person access my computer!\|Yes, I know and trust this person\}$")
        self.assertIn(self.home, m.string)
        z.type('[Dialog Zolv FileServer Warning!] "No! Don\'t let this person access my computer!"')
        z.expect(r"^\[Status Window\] \*\*\* Fileserver session cancelled$")
        z.type(f"/fserve fsbob 2 {self.home}")
        z.expect(r"^\[Dialog Zolv FileServer Warning!\] ")
        z.type('[Dialog Zolv FileServer Warning!] "Yes, I know and trust this person" always=0')
        self.bob.expect(r"^:fsrv2!\S+ NOTICE fsbob :DCC Chat \(127\.0\.0\.1\)")
        host, port, _ = self.offered("CHAT")
        chat = ChatClient(host, port)
        self.addCleanup(chat.close)
        self.assertEqual(chat.line(), "Zolv16 v4.52 File Server Quorral")
        self.assertEqual(z.close(), 0)
        self.assertIn("[FileServer]\nWarning=Off", z.settings())


if __name__ == "__main__":
    unittest.main()

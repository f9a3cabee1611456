"""DCC on loopback: Zolv with weechat, irssi and another Zolv, files compared by sha256.

The 1 GiB cases run only when ZOLV_E2E_LARGE=1 asks for them.
"""

import hashlib
import os
import time
import unittest

from dccpeers import Irssi, Weechat, wait_until
from ircharness import Headless, IrcClient, Ngircd, basic_ini

MIB = 1024 * 1024
SIZES = [0, 1, 4097, 10_000_000]
LARGE = os.environ.get("ZOLV_E2E_LARGE") == "1"
if LARGE:
    SIZES.append(1024 * MIB)
TRANSFER_TIMEOUT = 120 if LARGE else 40

# Send and chat requests accepted at once, fast send on, no Setup at start.
AUTO_OPTIONS = (
    "[Options]\n"
    "options=0,1,0,0,0,0,200,0,0,0,1,1,0,0,1,0,1,1,0,0,4096,0,1,1,0,0\n"
    "options3=0,0,0,1,1,0,0,1,0,60,120,0,0,0,1,0,0,0,0,120,20,10,0,0,0\n"
    "options4=500,0,0,0,0,0,1,1,1,1,0,1,0,0,0,0,0,1,0,1,0,0,0,0,1,1,{resume},0,0\n"
)


def zolv_ini(nick, auto_resume=False, extra=""):
    return basic_ini(nick=nick, anick=nick + "_", extra=AUTO_OPTIONS.format(resume=1 if auto_resume else 0) + extra)


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(MIB), b""):
            h.update(block)
    return h.hexdigest()


def write_file(path, size):
    # Random blocks repeated: every byte position matters, and large files are cheap.
    block = os.urandom(min(size, MIB)) if size else b""
    with open(path, "wb") as f:
        left = size
        while left > 0:
            f.write(block[:left])
            left -= len(block[:left])
    return sha256(path)


def file_complete(path, size):
    return lambda: os.path.exists(path) and os.path.getsize(path) == size


class DccPeers(unittest.TestCase):
    """One server; each test brings the partners it needs."""

    @classmethod
    def setUpClass(cls):
        cls.server = Ngircd().start()

    @classmethod
    def tearDownClass(cls):
        cls.server.close()

    def zolv(self, nick, auto_resume=False, extra=""):
        z = Headless(["-s", f"127.0.0.1:{self.server.port}"], zolv_ini(nick, auto_resume, extra))
        self.addCleanup(z.kill)
        z.expect(rf"^\[Status Window\] .*Welcome to the Internet Relay Network {nick}", timeout=20)
        return z

    def weechat(self, nick, **kw):
        w = Weechat(self.server.port, nick, **kw)
        self.addCleanup(w.close)
        self.wait_for_nick(nick)
        return w

    def irssi(self, nick, **kw):
        i = Irssi(self.server.port, nick, **kw)
        self.addCleanup(i.close)
        self.wait_for_nick(nick)
        return i

    def wait_for_nick(self, nick):
        watcher = IrcClient(self.server.port, f"w{int(time.monotonic() * 1000) % 100000}")
        try:
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline:
                watcher.send(f"ISON {nick}")
                try:
                    watcher.expect(rf" 303 \S+ :{nick}\s*$", timeout=0.5)
                    return
                except AssertionError:
                    pass
            raise AssertionError(f"{nick} never came on the server")
        finally:
            watcher.close()

    def zolv_file(self, z, name, size):
        path = os.path.join(z.base, name)
        return path, write_file(path, size)

    def zolv_got(self, z, sender, name, size, digest):
        z.expect(rf"^\[Get {sender} {name}\] DCC Get completed$", timeout=TRANSFER_TIMEOUT)
        path = os.path.join(z.base, "downloads", name)
        self.assertEqual(os.path.getsize(path), size)
        self.assertEqual(sha256(path), digest)

    # ---------------------------------------------------------------- Zolv sends

    def check_zolv_sends(self, peer, name="f.bin", sent_as=None):
        z = self.zolv("zsend")
        for size in SIZES:
            with self.subTest(size=size):
                fname = f"{size}-{name}"
                path, digest = self.zolv_file(z, fname, size)
                arg = f'"{path}"' if " " in path else path
                z.type(f"/dcc send {peer.nick} {arg}")
                got = os.path.join(peer.downloads, (sent_as or fname).replace(" ", "_"))
                wait_until(file_complete(got, size), TRANSFER_TIMEOUT, f"{got} of {size} bytes")
                z.expect(rf"^\[Send {peer.nick} {fname}\] DCC Send completed$", timeout=TRANSFER_TIMEOUT)
                self.assertEqual(sha256(got), digest)

    def test_zolv_to_weechat(self):
        self.check_zolv_sends(self.weechat("weeget"))

    def test_zolv_to_irssi(self):
        self.check_zolv_sends(self.irssi("irget"))

    def test_zolv_to_weechat_and_irssi_a_name_with_spaces(self):
        z = self.zolv("zspace")
        for peer in (self.weechat("weesp"), self.irssi("irsp")):
            with self.subTest(peer=peer.nick):
                path, digest = self.zolv_file(z, "my file.bin", 4097)
                z.type(f'/dcc send {peer.nick} "{path}"')
                got = os.path.join(peer.downloads, "my_file.bin")
                wait_until(file_complete(got, 4097), TRANSFER_TIMEOUT, got)
                self.assertEqual(sha256(got), digest)

    # ---------------------------------------------------------------- Zolv gets

    def check_zolv_gets(self, peer, spaces=False):
        z = self.zolv("zget")
        for size in SIZES:
            with self.subTest(size=size):
                name = f"{size} file.bin" if spaces else f"{size}.bin"
                path = os.path.join(peer.dir, name)
                digest = write_file(path, size)
                peer.command(f'/dcc send zget "{path}"' if spaces else f"/dcc send zget {path}")
                self.zolv_got(z, peer.nick, name if not spaces or isinstance(peer, Irssi) else name.replace(" ", "_"),
                              size, digest)

    def test_weechat_to_zolv(self):
        self.check_zolv_gets(self.weechat("weesend"))

    def test_irssi_to_zolv(self):
        self.check_zolv_gets(self.irssi("irsend"))

    def test_irssi_to_zolv_a_name_with_spaces(self):
        peer = self.irssi("irspace")
        z = self.zolv("zgetsp")
        path = os.path.join(peer.dir, "my file.bin")
        digest = write_file(path, 4097)
        peer.command(f'/dcc send zgetsp "{path}"')
        self.zolv_got(z, peer.nick, "my file.bin", 4097, digest)

    # ---------------------------------------------------------------- Zolv and Zolv

    def test_zolv_to_zolv(self):
        sender = self.zolv("zone")
        receiver = self.zolv("ztwo")
        for size in SIZES:
            with self.subTest(size=size):
                name = f"{size} z.bin"
                path, digest = self.zolv_file(sender, name, size)
                sender.type(f'/dcc send ztwo "{path}"')
                self.zolv_got(receiver, "zone", name.replace(" ", "_"), size, digest)

    def test_zolv_asks_through_its_dialogs(self):
        sender = self.zolv("zask1")
        receiver = self.zolv("zask2", extra="")
        receiver.type("/sreq ask")
        receiver.expect(r"^\[Status Window\] \*\*\* DCC Send requests popup a dialog$")
        path, digest = self.zolv_file(sender, "asked.bin", 5000)
        # zolv-headless asks for the send in its one-line form.
        sender.type("/dcc send")
        sender.expect(r"^\[Dialog Zolv DCC Send\] Send files to: nick=\S* files=\S* packetsize=\d+ minimize=[01] "
                      r"fastsend=[01] \{Send\|Cancel\}$", timeout=20)
        sender.type(f"[Dialog Zolv DCC Send] nick=zask2 files={path} Send")
        receiver.expect(r"^\[Dialog DCC Get\] zask1 wants to send you: File: asked.bin Size: 5000 bytes path=\S+ "
                        r"minimize=0 \{Get\|Cancel\}$", timeout=20)
        target = os.path.join(receiver.base, "elsewhere.bin")
        receiver.type(f"[Dialog DCC Get] path={target} Get")
        receiver.expect(r"^\[Get zask1 elsewhere.bin\] DCC Get completed$", timeout=TRANSFER_TIMEOUT)
        self.assertEqual(sha256(target), digest)

    # ---------------------------------------------------------------- resume

    def check_resume_to_peer(self, peer):
        z = self.zolv("zres")
        path, digest = self.zolv_file(z, "resume.bin", 3_000_000)
        partial = os.path.join(peer.downloads, "resume.bin" + peer.partial_suffix)
        with open(path, "rb") as f, open(partial, "wb") as part:
            part.write(f.read(1_000_000))
        z.type(f"/dcc send {peer.nick} {path}")
        z.expect(rf"^\[Send {peer.nick} resume.bin\] Resuming at 1000000 bytes$", timeout=20)
        z.expect(rf"^\[Send {peer.nick} resume.bin\] DCC Send completed$", timeout=TRANSFER_TIMEOUT)
        got = os.path.join(peer.downloads, "resume.bin")
        wait_until(file_complete(got, 3_000_000), TRANSFER_TIMEOUT, got)
        self.assertEqual(sha256(got), digest)

    def check_resume_from_peer(self, peer):
        z = self.zolv("zresget", auto_resume=True)
        path = os.path.join(peer.dir, "back.bin")
        digest = write_file(path, 3_000_000)
        with open(path, "rb") as f, open(os.path.join(z.base, "downloads", "back.bin"), "wb") as part:
            part.write(f.read(1_000_000))
        peer.command(f"/dcc send zresget {path}")
        z.expect(rf"^\[Get {peer.nick} back.bin\] Requesting resume at 1000000 bytes...$", timeout=20)
        self.zolv_got(z, peer.nick, "back.bin", 3_000_000, digest)

    def test_resume_zolv_to_weechat(self):
        self.check_resume_to_peer(self.weechat("weeres"))

    def test_resume_zolv_to_irssi(self):
        self.check_resume_to_peer(self.irssi("irres"))

    def test_resume_weechat_to_zolv(self):
        self.check_resume_from_peer(self.weechat("weeback"))

    def test_resume_irssi_to_zolv(self):
        self.check_resume_from_peer(self.irssi("irback"))

    # ---------------------------------------------------------------- chat

    def test_chat_with_weechat_both_ways(self):
        peer = self.weechat("weechat1")
        z = self.zolv("zchat1")
        z.type("/dcc chat weechat1")
        z.expect(r"^\[Chat with weechat1\] DCC Chat connection established$", timeout=20)
        z.type("hello from zolv", window="Chat with weechat1")
        wait_until(lambda: "hello from zolv" in peer.chat_log("zchat1"), 20, "the line in weechat's chat")
        peer.command("hello from weechat", buffer="xfer.irc_dcc.test.zchat1")
        z.expect(r"^\[Chat with weechat1\] <weechat1> hello from weechat$", timeout=20)
        peer.command("/close", buffer="xfer.irc_dcc.test.zchat1")
        z.expect(r"^\[Chat with weechat1\] DCC session closed$", timeout=20)

        peer.command("/dcc chat zchat1")
        z.expect(r"^\[Chat with weechat1\] DCC Chat connection established$", timeout=20)

    def test_chat_with_irssi_both_ways(self):
        peer = self.irssi("irssi1")
        z = self.zolv("zchat2")
        peer.command("/dcc chat zchat2")
        z.expect(r"^\[Chat with irssi1\] DCC Chat connection established$", timeout=20)
        peer.command("/msg =zchat2 hello from irssi")
        z.expect(r"^\[Chat with irssi1\] <irssi1> hello from irssi$", timeout=20)
        z.type("hello from zolv", window="Chat with irssi1")
        wait_until(lambda: "hello from zolv" in peer.shown(), 20, "the line in irssi")
        peer.command("/dcc close chat zchat2")
        z.expect(r"^\[Chat with irssi1\] DCC session closed$", timeout=20)

        z.type("/dcc chat irssi1")
        z.expect(r"^\[Chat with irssi1\] DCC Chat connection established$", timeout=20)
        z.type("second line", window="Chat with irssi1")
        wait_until(lambda: "second line" in peer.shown(), 20, "the second line in irssi")

    # ---------------------------------------------------------------- hostile offers

    def test_hostile_offers_write_nothing_outside(self):
        z = self.zolv("zvictim")
        attacker = IrcClient(self.server.port, "attacker")
        self.addCleanup(attacker.close)
        downloads = os.path.join(z.base, "downloads")
        offers = [
            ("../../x", "x"),
            ("/etc/passwd", "passwd"),
            ("n" * 300, None),
        ]
        for name, _ in offers:
            attacker.send(f"PRIVMSG zvictim :\x01DCC SEND {name} 2130706433 9 5\x01")
        attacker.send("PRIVMSG zvictim :\x01DCC SEND x 2130706433 0 5\x01")
        z.expect(r"^\[Status Window\] DCC Send from attacker rejected \(invalid parameters\)$", timeout=20)
        attacker.send("PRIVMSG zvictim :\x01DCC SEND x 2130706433 5000 lots\x01")
        z.expect(r"^\[Status Window\] DCC Send from attacker rejected \(invalid parameters\)$", timeout=20)
        for i in range(1000):
            attacker.send(f"PRIVMSG zvictim :\x01DCC SEND flood{i} 2130706433 9 5\x01")
        # Still answering afterwards, and nothing written outside the downloads.
        z.type("/dcc packetsize 2048")
        z.expect(r"^\[Status Window\] \* DCC Packet Size is 2048$", timeout=30)
        for root, _, files in os.walk(z.home):
            for f in files:
                full = os.path.join(root, f)
                self.assertTrue(full.startswith(downloads) or f in ("zolv.ini",) or root.startswith(z.base),
                                full)
        self.assertFalse(os.path.exists(os.path.join(z.home, "x")))


if __name__ == "__main__":
    unittest.main()

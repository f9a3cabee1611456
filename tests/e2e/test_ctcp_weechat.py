"""CTCP and actions between zolv-headless and weechat; the shared cases of every peer."""

import re
import unittest

from ircharness import Headless, IrcClient, Ngircd, basic_ini
from peerclients import LineRelay, Weechat

CHANNEL = "#interop"
TIMEOUT = 20


def wire(text):
    """A regex for a line with \\001 bytes, everything else literal except `(?P...)` parts."""
    return "^" + text.replace("\x01", "\\x01") + "$"


# What each request gets back from zolv: the request word, the exact NOTICE body
# (a regex), and the bracketed line zolv shows.
ANSWERS = [
    ("VERSION", re.escape("VERSION Zolv16 v4.52 IRC Client Quorral")),
    ("TIME", r"TIME \w{3} \w{3} \d\d \d\d:\d\d:\d\d \d{4}"),
    ("CLIENTINFO", re.escape(
        "CLIENTINFO ACCEPT ACTION CLIENTINFO DCC ECHO FINGER PING RESUME SOUND TIME USERINFO UTC VERSION")),
    ("USERINFO", re.escape("USERINFO Zolv Test (zolv@zolv.invalid) Idle ") + r"\d+" + re.escape(" seconds")),
    ("FINGER", re.escape("FINGER Zolv Test (zolv@zolv.invalid) Idle ") + r"\d+" + re.escape(" seconds")),
]


class PeerCase(unittest.TestCase):
    """zolv-headless behind a line relay and one third-party client, both in CHANNEL."""

    PEER = None  # the peer's class: Weechat or Irssi
    NICK = None

    @classmethod
    def setUpClass(cls):
        cls.server = Ngircd().start()
        cls.relay = LineRelay(cls.server.port)
        cls.zolv = Headless(["-s", f"127.0.0.1:{cls.relay.port}"], basic_ini())
        cls.peer = None
        try:
            cls.zolv.expect(r"^\[Status Window\] .*Welcome to the Internet Relay Network zolvbot", TIMEOUT)
            cls.zolv.type(f"/join {CHANNEL}")
            cls.zolv.expect(rf"^\[{CHANNEL}\] \*\*\* Now talking in {CHANNEL}$", TIMEOUT)
            cls.peer = cls.PEER(cls.server.port, cls.NICK)
            cls.peer.command(f"/join {CHANNEL}")
            cls.zolv.expect(rf"^\[{CHANNEL}\] \*\*\* {cls.NICK} .*has joined {CHANNEL}$", TIMEOUT)
        except Exception:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        for closing in (cls.peer.close if cls.peer else None, cls.zolv.kill, cls.relay.close, cls.server.close):
            try:
                if closing:
                    closing()
            except Exception:
                pass

    def answered(self, body, shown):
        """zolv sent exactly this NOTICE to the peer and showed the request."""
        self.relay.expect("^" + re.escape(f"NOTICE {self.NICK} :\x01") + body + "\x01$", TIMEOUT)
        self.zolv.expect("^" + re.escape(f"[Status Window] [{self.NICK} {shown}]") + "$", TIMEOUT)

    def zolv_queries(self, version):
        """zolv's /ctcp VERSION and PING to the peer show the replies, the PING with its round trip."""
        nick = self.NICK
        self.zolv.type(f"/ctcp {nick} VERSION", window="Status Window")
        self.zolv.expect(rf"^\[Status Window\] -> \[{nick}\] VERSION$", TIMEOUT)
        self.zolv.expect(rf"^\[Status Window\] \[{nick} VERSION reply\]: .*{version}", TIMEOUT)
        self.zolv.type(f"/ctcp {nick} PING", window="Status Window")
        self.zolv.expect(rf"^\[Status Window\] -> \[{nick}\] PING$", TIMEOUT)
        self.zolv.expect(rf"^\[Status Window\] \[{nick} PING reply\]: \d+ secs$", TIMEOUT)


class WeechatPeer(PeerCase):
    PEER = Weechat
    NICK = "wee"

    def test_requests_get_the_exact_answers(self):
        for word, body in ANSWERS:
            with self.subTest(word):
                self.peer.command(f"/ctcp zolvbot {word}")
                self.answered(body, word)
                self.peer.expect(rf"CTCP reply from zolvbot: {word}\b", TIMEOUT)
        self.peer.command("/ctcp zolvbot ECHO hello from weechat")
        self.answered(re.escape("ECHO hello from weechat"), "ECHO hello from weechat")
        # weechat's PING carries seconds and microseconds: both come back.
        self.peer.command("/ctcp zolvbot PING")
        self.answered(r"PING \d+ \d+", "PING")
        self.peer.expect(r"CTCP reply from zolvbot: PING", TIMEOUT)

    def test_zolv_queries_show_the_replies(self):
        self.zolv_queries(r"WeeChat 3\.8")

    def test_actions_show_in_channel_and_query(self):
        self.peer.command("/me waves from weechat", buffer=f"irc.zt.{CHANNEL}")
        self.zolv.expect(rf"^\[{CHANNEL}\] \* wee waves from weechat$", TIMEOUT)
        self.peer.command("/query zolvbot")
        self.peer.command("/me smiles privately", buffer="irc.zt.zolvbot")
        self.zolv.expect(r"^\[wee\] \* wee smiles privately$", TIMEOUT)


class BadRequests(unittest.TestCase):
    def test_a_flood_of_requests_leaves_zolv_answering(self):
        with Ngircd() as server:
            zolv = Headless(["-s", f"127.0.0.1:{server.port}"], basic_ini())
            flooder = IrcClient(server.port, "flooder")
            try:
                zolv.expect(r"^\[Status Window\] .*Welcome to the Internet Relay Network zolvbot", TIMEOUT)
                bad = ["\x01VERSION", "\x01\x01", "\x01", "\x01PING " + "x" * 440 + "\x01",
                       "\x01ECHO " + "y" * 440, "\x01NOSUCH a b c\x01"]
                for text in bad:
                    flooder.send(f"PRIVMSG zolvbot :{text}")
                zolv.expect(r"^\[Status Window\] \[flooder NOSUCH\] a b c$", TIMEOUT)
                flooder.send("PRIVMSG zolvbot :\x01VERSION\x01")
                flooder.expect(wire(":zolvbot!\\S+ NOTICE flooder :\x01VERSION Zolv16 v4\\.52 IRC Client Quorral\x01"),
                               TIMEOUT)
            finally:
                flooder.close()
                zolv.kill()


if __name__ == "__main__":
    unittest.main()

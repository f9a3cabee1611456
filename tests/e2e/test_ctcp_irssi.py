"""CTCP and actions between zolv-headless and irssi."""

import re
import unittest

from peerclients import Irssi
from test_ctcp_weechat import ANSWERS, CHANNEL, TIMEOUT, PeerCase


class IrssiPeer(PeerCase):
    PEER = Irssi
    NICK = "irsi"

    def test_requests_get_the_exact_answers(self):
        for word, body in ANSWERS:
            with self.subTest(word):
                self.peer.command(f"/ctcp zolvbot {word}")
                self.answered(body, word)
        self.peer.expect(r"CTCP VERSION reply from zolvbot: Zolv16 v4\.52 IRC Client Quorral", TIMEOUT)
        self.peer.command("/ctcp zolvbot ECHO hello from irssi")
        self.answered(re.escape("ECHO hello from irssi"), "ECHO hello from irssi")
        self.peer.command("/ping zolvbot")
        self.answered(r"PING \d+ \d+", "PING")
        self.peer.expect(r"CTCP PING reply from zolvbot: \d+\.\d+ seconds", TIMEOUT)

    def test_zolv_queries_show_the_replies(self):
        self.zolv_queries(r"irssi v1\.4")

    def test_actions_show_in_channel_and_query(self):
        self.peer.command(f"/action {CHANNEL} waves from irssi")
        self.zolv.expect(rf"^\[{CHANNEL}\] \* irsi waves from irssi$", TIMEOUT)
        self.peer.command("/action zolvbot nods privately")
        self.zolv.expect(r"^\[irsi\] \* irsi nods privately$", TIMEOUT)


if __name__ == "__main__":
    unittest.main()

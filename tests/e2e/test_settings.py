"""zolv-headless reads a crafted settings file and, at the end of its input,
writes every group back with the clamps, corrections and migrations applied."""

import re
import time
import unittest

from ircharness import Headless

CRAFTED = (
    "; a comment the user wrote\n"
    "[Zolv]\nuser=Crafted User\nemail=c@zolv.invalid\nnick=crafted\n"
    "[Options]\n"
    "options=0,1,0,0,0,0,200,0,0,0,1,1,0,0,0,0,1,0,1,0,9000\n"
    "options2=5,-7,0,0,1,2,60\n"
    "options3=0,1,0,1,1,0,0,0,0,1,1,0,0,0,1,9\n"
    "options4=50\n"
    "options5=800,0,0\n"
    "options6=1,1,1,1,1,1,1,1,1,1,500\n"
    "[Text]\nhosts=irc.a.test:6667 irc.b.test:7000 nocolon\nnicks=bob carol\nlinesep=none\n"
    "[Servers]\nsv0=Old ServerSERVER:irc.old.test:6669\nsv1=legacy.test:6667\nsv2=\n"
    "[Unknown]\nkeep=me\n"
)


def option(saved, name):
    m = re.search(rf"^{name}=([-0-9,]*)$", saved, re.M)
    return [int(v) for v in m.group(1).rstrip(",").split(",")] if m else None


class SettingsRoundTrip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        zolv = Headless([], CRAFTED)
        time.sleep(0.5)  # nothing is printed before a connection; let it start
        cls.code = zolv.close()
        cls.saved = zolv.settings()

    def test_ends_cleanly(self):
        self.assertEqual(self.code, 0)

    def test_option_clamps_and_corrections(self):
        o, o2, o3, o4, o5, o6 = (option(self.saved, n) for n in
                                 ("options", "options2", "options3", "options4", "options5", "options6"))
        self.assertEqual(o[20], 4096)          # DCC packet size at most 4096
        self.assertEqual(o[18], 0)             # perform on connect needs [Perform] entries
        self.assertEqual(o2[1], 0)             # a negative beep delay becomes 0
        self.assertEqual(o2[4:7], [0, 0, 0])   # minutes or seconds above 59 reset the timer
        self.assertEqual(o3[7], 1)             # the default user level is at least 1
        self.assertEqual(o3[9], 60)            # dialog time-outs below 5 become their defaults
        self.assertEqual(o3[10], 120)
        self.assertEqual(o3[15], 0)            # a position not used is written as 0
        self.assertEqual(o4[0], 200)           # scroll-back at least 200
        self.assertEqual(o4[1:3], [0, 0])      # a short list keeps the other defaults
        self.assertEqual(o5[2], 1)             # Fill Spaces is always on after loading
        self.assertEqual(o6[10], 100)          # maxdepth at most 100
        self.assertEqual(len(o), 26)

    def test_old_keys_are_migrated(self):
        self.assertNotRegex(self.saved, r"(?m)^hosts=")
        self.assertNotRegex(self.saved, r"(?m)^nicks=")
        self.assertIn("irc.a.testSERVER:irc.a.test:6667", self.saved)
        self.assertIn("irc.b.testSERVER:irc.b.test:7000", self.saved)
        self.assertNotIn("nocolon", self.saved)
        self.assertIn("legacy.testSERVER:legacy.test:6667", self.saved)
        self.assertIn("Old ServerSERVER:irc.old.test:6669", self.saved)
        self.assertRegex(self.saved, r"(?m)^\[DCCNicks\]\nn0=bob\nn1=carol$")
        self.assertRegex(self.saved, r"(?m)^linesep=none$")

    def test_unknown_lines_survive(self):
        self.assertIn("; a comment the user wrote", self.saved)
        self.assertRegex(self.saved, r"(?m)^\[Unknown\]\nkeep=me$")

    def test_groups_in_shut_down_order(self):
        order = [self.saved.index(h) for h in ("[Options]", "[Text]", "[Files]", "[Dirs]")]
        self.assertEqual(order, sorted(order))


if __name__ == "__main__":
    unittest.main()

"""Formatting codes end to end: zolv-headless shows lines exactly as they came."""

import re
import unittest

from ircharness import Headless, IrcClient, Ngircd, basic_ini

ESC = re.escape
CODED = "\x02bold\x02 \x0304,12red on blue\x03 \x1ditalic\x1d \x1funder\x1f \x16rev\x16 \x1estrike\x1e \x11mono\x11\x0f end"


class FormattingCodes(unittest.TestCase):
    """Codes reach the stream as sent, even with the text area told to drop them."""

    @classmethod
    def setUpClass(cls):
        cls.server = Ngircd().start()
        # The text area's option is off: the stream is not the text area.
        cls.zolv = Headless(["-s", f"127.0.0.1:{cls.server.port}"],
                            basic_ini(extra="[Text]\nformatcodes=off\n"))
        cls.zolv.expect(r"^\[Status Window\] .*Welcome to the Internet Relay Network zolvbot")
        cls.zolv.type("/join #fmt")
        cls.zolv.expect(r"^\[#fmt\] \*\*\* Now talking in #fmt$")
        cls.other = IrcClient(cls.server.port, "tester")
        cls.other.send("JOIN #fmt")
        cls.zolv.expect(r"^\[#fmt\] \*\*\* tester \(~tester@127\.0\.0\.1\) has joined #fmt$")

    @classmethod
    def tearDownClass(cls):
        cls.other.close()
        cls.zolv.kill()
        cls.server.close()

    def test_received_codes_are_printed_as_they_came(self):
        self.other.send(f"PRIVMSG #fmt :{CODED}")
        self.zolv.expect("^" + ESC(f"[#fmt] <tester> {CODED}") + "$")

    def test_typed_codes_go_out_as_typed(self):
        self.zolv.type("\x02hi\x02 \x0303green", window="#fmt")
        self.other.expect("^:zolvbot!\\S+ PRIVMSG #fmt :" + ESC("\x02hi\x02 \x0303green") + "$")


if __name__ == "__main__":
    unittest.main()

"""zolv-headless answers /help with the address of the manual's page, one line each."""

import os
import unittest

from ircharness import Headless, basic_ini

MANUAL = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "doc", "manual")


class HeadlessHelp(unittest.TestCase):
    def setUp(self):
        # No server: help needs none.
        self.zolv = Headless([], basic_ini(), env={"ZOLV_MANUAL": MANUAL})

    def tearDown(self):
        self.zolv.close()

    def test_help_on_a_command_prints_its_section(self):
        self.zolv.type("/help join", window="Status Window")
        self.zolv.expect(r"^\[Help\] file://.*/doc/manual/commands\.html#cmd-join$")

    def test_help_on_an_identifier_prints_its_section(self):
        self.zolv.type("/help $nick", window="Status Window")
        self.zolv.expect(r"^\[Help\] file://.*/doc/manual/identifiers\.html#id-nick$")

    def test_help_without_a_topic_prints_the_commands_page(self):
        self.zolv.type("/help", window="Status Window")
        self.zolv.expect(r"^\[Help\] file://.*/doc/manual/commands\.html$")

    def test_other_words_list_the_sections_found(self):
        self.zolv.type("/help resume", window="Status Window")
        self.zolv.expect(r"^\[Help\] file://.*/doc/manual/dcc\.html#resume DCC: Resume a transfer$")
        # The program goes on answering.
        self.zolv.type("/echo still here", window="Status Window")
        self.zolv.expect(r"^\[Status Window\] still here$")


if __name__ == "__main__":
    unittest.main()

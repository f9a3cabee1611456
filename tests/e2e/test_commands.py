"""The command language against a real server: messaging commands and aliases."""

import os
import re
import shutil
import tempfile
import unittest

from ircharness import Headless, IrcClient, Ngircd, basic_ini


class MessagingCommands(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Ngircd().start()
        cls.zolv = Headless(["-s", f"127.0.0.1:{cls.server.port}"], basic_ini())
        cls.zolv.expect(r"^\[Status Window\] .*Welcome to the Internet Relay Network zolvbot")
        cls.other = IrcClient(cls.server.port, "peer")
        cls.zolv.type("/join #cmds")
        cls.zolv.expect(r"^\[#cmds\] \*\*\* Now talking in #cmds$")
        cls.other.send("JOIN #cmds")
        cls.zolv.expect(r"^\[#cmds\] \*\*\* peer .*has joined #cmds$")

    @classmethod
    def tearDownClass(cls):
        cls.other.close()
        cls.zolv.kill()
        cls.server.close()

    def test_msg_reaches_the_other_client(self):
        self.zolv.type("/msg peer are you there?", window="Status Window")
        self.other.expect(r"^:zolvbot!\S+ PRIVMSG peer :are you there\?$")
        self.zolv.expect(r"^\[Status Window\] -> \*peer\* are you there\?$")

    def test_notice_reaches_the_other_client(self):
        self.zolv.type("/notice peer a quiet word", window="Status Window")
        self.other.expect(r"^:zolvbot!\S+ NOTICE peer :a quiet word$")
        self.zolv.expect(r"^\[Status Window\] -> -peer- a quiet word$")

    def test_me_in_a_channel_is_an_action(self):
        self.zolv.type("/me waves at everyone", window="#cmds")
        self.other.expect("^:zolvbot!\\S+ PRIVMSG #cmds :\x01ACTION waves at everyone\x01$")
        self.zolv.expect(r"^\[#cmds\] \* zolvbot waves at everyone$")

    def test_describe_sends_an_action_to_a_nick(self):
        self.zolv.type("/describe peer nods")
        self.other.expect("^:zolvbot!\\S+ PRIVMSG peer :\x01ACTION nods\x01$")

    def test_query_opens_a_window_and_sends(self):
        self.zolv.type("/query peer hello in private")
        self.other.expect(r"^:zolvbot!\S+ PRIVMSG peer :hello in private$")
        self.zolv.expect(r"^\[peer\] <zolvbot> hello in private$")
        self.zolv.type("and typed into the query", window="peer")
        self.other.expect(r"^:zolvbot!\S+ PRIVMSG peer :and typed into the query$")

    def test_the_other_clients_message_opens_a_query_window(self):
        self.other.send("PRIVMSG zolvbot :knock knock")
        self.zolv.expect(r"^\[peer\] <peer> knock knock$")

    def test_typed_channel_text_arrives_as_privmsg(self):
        self.zolv.type("plain words in the channel", window="#cmds")
        self.other.expect(r"^:zolvbot!\S+ PRIVMSG #cmds :plain words in the channel$")
        self.zolv.expect(r"^\[#cmds\] <zolvbot> plain words in the channel$")


class Aliases(unittest.TestCase):
    def test_an_alias_joins_a_channel_and_greets_it(self):
        with Ngircd() as server:
            watcher = IrcClient(server.port, "watcher")
            try:
                watcher.send("JOIN #greet")
                watcher.expect(r"^:watcher!\S+ JOIN :?#greet")
                zolv = Headless(["-s", f"127.0.0.1:{server.port}"], basic_ini(extra="[Files]\naliases=aliases.ini\n"),
                                files={"aliases.ini": "[Aliases]\nalias0=/hi /join $1 | /msg $1 hello $1, I am $me\n"})
                try:
                    zolv.expect(r"^\[Status Window\] .*Welcome to the Internet Relay Network zolvbot")
                    zolv.type("/hi #greet", window="Status Window")
                    zolv.expect(r"^\[#greet\] \*\*\* Now talking in #greet$")
                    watcher.expect(r"^:zolvbot!\S+ PRIVMSG #greet :hello #greet, I am zolvbot$")
                finally:
                    zolv.kill()
            finally:
                watcher.close()


class FileDialogIdentifiers(unittest.TestCase):
    """$file asks through the dialog lines and waits for the answer; what is
    typed into the windows meanwhile runs after it, as behind a modal dialog."""

    def setUp(self):
        self.server = Ngircd().start()
        self.addCleanup(self.server.close)
        self.zolv = Headless(["-s", f"127.0.0.1:{self.server.port}"], basic_ini())
        self.addCleanup(self.zolv.kill)
        self.zolv.expect(r"^\[Status Window\] .*Welcome to the Internet Relay Network zolvbot")
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        with open(os.path.join(self.dir, "pick me.txt"), "w") as f:
            f.write("x\n")

    def test_chosen_file_is_the_value_and_later_lines_wait(self):
        start = os.path.join(self.dir, "*.txt")
        self.zolv.type(f'/echo chosen $file="Pick one" {start}', window="Status Window")
        self.zolv.type("/echo typed meanwhile", window="Status Window")
        self.zolv.expect(r"^\[Dialog Pick one\] file=" + re.escape(start) + r" \{OK\|Cancel\}$")
        self.zolv.type('[Dialog Pick one] file="pick me.txt" OK')
        self.zolv.expect(r"^\[Status Window\] chosen " + re.escape(os.path.join(self.dir, "pick me.txt")) + "$")
        self.zolv.expect(r"^\[Status Window\] typed meanwhile$")

    def test_end_of_input_cancels_it_and_the_held_lines_still_run(self):
        self.zolv.type(f"/echo first $file {self.dir} end", window="Status Window")
        self.zolv.type("/echo second", window="Status Window")
        self.zolv.type(f"/echo third $file {self.dir} end", window="Status Window")
        self.zolv.expect(r"^\[Dialog Zolv Select file\] file=")
        self.zolv.close()
        self.zolv.expect(r"^\[Status Window\] first end$")
        self.zolv.expect(r"^\[Status Window\] second$")
        self.zolv.expect(r"^\[Status Window\] third end$")

    def test_cancel_or_a_missing_file_gives_nothing(self):
        for answer in ("Cancel", "file=/no/such/file OK"):
            with self.subTest(answer=answer):
                self.zolv.type(f"/echo got $dir {self.dir} end", window="Status Window")
                self.zolv.expect(r"^\[Dialog Zolv Select file\] file=")
                self.zolv.type(f"[Dialog Zolv Select file] {answer}")
                self.zolv.expect(r"^\[Status Window\] got end$")


if __name__ == "__main__":
    unittest.main()

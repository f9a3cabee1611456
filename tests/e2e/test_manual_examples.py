"""The manual's examples whose result it states, run in zolv-headless on a real server.

An example is a <pre> block followed by a paragraph that says what it
does: 'prints "abc".', 'Then <code>/size 50</code> prints "medium".' or
'... says "Hello anna".'. A block whose lines all begin with "/" is typed into
a channel window line by line; any other block is alias-editor text and is
loaded as the aliases file. The stated command (if any) is typed after it, and
each quoted text must then appear in the channel window, printed ("prints")
or said by the user ("says"), in the order given.
"""

import html
import os
import re
import unittest

from ircharness import Headless, Ngircd, basic_ini

MANUAL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "doc", "manual")
PAGES = ("commands.html", "identifiers.html")
CHANNEL = "#zolv"
NICK = "zolvbot"

EXAMPLE = re.compile(
    r"<pre>(?P<block>[^<]*)</pre>\s*<p>(?:Then <code>(?P<then>[^<]*)</code>(?: in #zolv)? |The first line )?"
    r"(?P<verb>prints|says) (?P<result>\"[^<]*?\")\.?</p>",
    re.S,
)


def examples():
    """(page, block lines, command typed after, verb, expected texts) for every stated example."""
    found = []
    for page in PAGES:
        with open(os.path.join(MANUAL, page), encoding="utf-8") as f:
            text = f.read()
        for m in EXAMPLE.finditer(text):
            lines = [html.unescape(line) for line in m.group("block").strip().split("\n")]
            then = html.unescape(m.group("then")) if m.group("then") else None
            # A quoted text may run over a line break of the page.
            results = [" ".join(html.unescape(r).split()) for r in re.findall(r'"([^"]*)"', m.group("result"))]
            found.append((page, lines, then, m.group("verb"), results))
    return found


def alias_file(blocks):
    """The [Aliases] section holding every alias-editor block, in order."""
    lines = [line for block in blocks for line in block]
    return "[Aliases]\n" + "".join(f"alias{i}={line}\n" for i, line in enumerate(lines))


class ManualExamples(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.examples = examples()
        blocks = [lines for _, lines, *_ in cls.examples if not all(line.startswith("/") for line in lines)]
        cls.server = Ngircd().start()
        cls.zolv = Headless(["-s", f"127.0.0.1:{cls.server.port}"], basic_ini(nick=NICK),
                            files={"aliases.ini": alias_file(blocks)})
        cls.zolv.expect(rf"^\[Status Window\] .*Welcome to the Internet Relay Network {NICK}")
        cls.zolv.type(f"/join {CHANNEL}")
        cls.zolv.expect(rf"^\[{CHANNEL}\] \*\*\* Now talking in {CHANNEL}$")

    @classmethod
    def tearDownClass(cls):
        cls.zolv.kill()
        cls.server.close()

    def test_the_manual_states_results_to_check(self):
        # The pattern above must keep finding the examples as the pages are written.
        self.assertGreaterEqual(len({page for page, *_ in self.examples}), len(PAGES))

    def test_each_stated_result_is_what_the_program_does(self):
        for page, lines, then, verb, results in self.examples:
            # Alias-editor text was loaded at the start; typed lines are typed now.
            typed = list(lines) if all(line.startswith("/") for line in lines) else []
            typed += [then] if then else []
            with self.subTest(page=page, example=typed):
                for line in typed:
                    self.zolv.type(line, window=CHANNEL)
                for text in results:
                    shown = f"<{NICK}> {text}" if verb == "says" else text
                    self.zolv.expect(rf"^\[{re.escape(CHANNEL)}\] {re.escape(shown)}$", timeout=5)


if __name__ == "__main__":
    unittest.main()

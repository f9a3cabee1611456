// InterpreterTest.cpp: text or command, " | ", comments, the line cut, aliases, server commands, $*, goto, breaks.
#include <gtest/gtest.h>

#include "ScriptFixture.h"

namespace zolv::test {
namespace {

using Interpreter = ScriptFixture;

// Runs one line per row and checks that it ended up in exactly one of two places: recorded by
// "echo" as a command, or passed on as text. The rows show that "/" starts a typed command even
// when another character is configured, that plain text mode takes "/" literally, and that script
// and remote lines are commands without any prefix.
TEST_F(Interpreter, DecidesTextOrCommandByModeAndFirstCharacter) {
    const struct {
        std::string_view name;
        RunMode mode;
        // Matters to typed lines only; the script row with "." configured still accepts "/echo".
        char commandChar;
        std::string_view line;
        std::string_view echo;  // empty: the line is said as text
        std::string_view said;
    } cases[] = {
        {"TypedSlash", RunMode::Typed, '/', "/echo hi", "hi", ""},
        {"TypedText", RunMode::Typed, '/', "hello there", "", "hello there"},
        {"TypedLeadingSpaces", RunMode::Typed, '/', "   /echo hi", "hi", ""},
        {"TypedOwnCharacter", RunMode::Typed, '.', ".echo hi", "hi", ""},
        {"TypedSlashWithOwnCharacter", RunMode::Typed, '.', "/echo hi", "hi", ""},
        {"TypedSlashTextWithOwnCharacter", RunMode::Typed, '.', "echo hi", "", "echo hi"},
        {"PlainTextSlash", RunMode::PlainText, '/', "/echo hi", "", "/echo hi"},
        {"ScriptWithoutSlash", RunMode::Script, '/', "echo hi", "hi", ""},
        {"ScriptWithSlash", RunMode::Script, '.', "/echo hi", "hi", ""},
        {"RemoteWithoutSlash", RunMode::Remote, '/', "echo hi", "hi", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        echoed.clear();
        said.clear();
        // The host lives through all rows, so each row sets its own character and none inherits
        // the one before.
        host.commandChar = c.commandChar;
        EXPECT_EQ(Run(c.line, c.mode), kRunCompleted);
        if (c.echo.empty()) {
            EXPECT_TRUE(echoed.empty());
            ASSERT_EQ(said.size(), 1u);
            EXPECT_EQ(said[0].text, c.said);
            EXPECT_EQ(said[0].window, channel);
        } else {
            EXPECT_EQ(echoed, std::vector<std::string>{std::string(c.echo)});
            EXPECT_TRUE(said.empty());
        }
    }
    echoed.clear();
    said.clear();
    // A typed line of blanks is neither a command nor text: it reports kRunStopped and leaves no
    // trace.
    EXPECT_EQ(Run("    ", RunMode::Typed), kRunStopped);
    EXPECT_TRUE(said.empty() && echoed.empty());
}

// A bar separates commands only with a space on both sides. "a|b" has none and "c |d" has one on
// the left only, so both stay part of the echoed text.
TEST_F(Interpreter, SplitsAtSpacedBarsOnly) {
    Run("echo a | echo b");
    EXPECT_EQ(echoed, (std::vector<std::string>{"a", "b"}));
    echoed.clear();
    Run("echo a|b | echo c |d");
    EXPECT_EQ(echoed, (std::vector<std::string>{"a|b", "c |d"}));
}

TEST_F(Interpreter, SkipsComments) {
    EXPECT_EQ(Run("; echo x"), kRunCompleted);
    Run("rem echo x");
    Run("REM");
    // The comment takes the rest of the line, bars included, so the echo behind the bar is not a
    // command of its own.
    Run("  /rem | echo not split");
    EXPECT_TRUE(echoed.empty());
    EXPECT_TRUE(host.sent.empty());
    // "rem" has to be the whole word. "remark" is an unknown command and goes to the server with
    // its first word in capitals.
    Run("remark here");
    EXPECT_EQ(host.sent, std::vector<std::string>{"REMARK here\n"});
}

TEST_F(Interpreter, CutsTheExpandedLineAtTheLastWholeToken) {
    interpreter.Vars().Set("%w", std::string(100, 'w'), VariableChange::Set);
    Run("echo %w %w %w %w %w %w %w");  // 4 + 7 * 101 bytes: the seventh does not fit
    ASSERT_EQ(echoed.size(), 1u);
    // Six words with their spaces make 4 + 606 = 610 bytes, and a seventh would make 711, past the
    // limit. The echoed text lacks "echo" and the space after it, which leaves 605 bytes.
    EXPECT_EQ(echoed[0].size(), 6u * 101 - 1);
}

// Values are held to 1 through 100. The rows depend on their order: the bare "maxdepth" only
// reports, so it shows the 7 that the row before it set.
TEST_F(Interpreter, MaxDepthClampsAndReports) {
    const struct {
        std::string_view line;
        int depth;
        std::string_view message;
    } cases[] = {
        {"maxdepth 0", 1, "* Max depth is 1"},  {"maxdepth 500", 100, "* Max depth is 100"},
        {"maxdepth 7", 7, "* Max depth is 7"},  {"maxdepth", 7, "* Max depth is 7"},
        {"maxdepth -3", 1, "* Max depth is 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        host.printed.clear();
        EXPECT_EQ(Run(c.line), kRunCompleted);
        EXPECT_EQ(host.maxDepth, c.depth);
        EXPECT_EQ(host.Lines(channel), std::vector<std::string>{std::string(c.message)});
    }
}

// At the depth limit the name is no longer expanded as an alias, so the innermost call is treated
// as an unknown command and sent once. The run still counts as completed.
TEST_F(Interpreter, SelfCallingAliasStopsAtTheDepthLimit) {
    aliases.lines = {"/loop /loop $1"};
    EXPECT_EQ(Run("/loop x", RunMode::Typed), kRunCompleted);
    EXPECT_EQ(host.sent, std::vector<std::string>{"LOOP x\n"});
    host.sent.clear();
    // With the lowest limit the outcome is the same: one line reaches the server and the recursion
    // ends.
    host.maxDepth = 1;
    Run("loop y");
    EXPECT_EQ(host.sent, std::vector<std::string>{"LOOP y\n"});
}

// Covers aliases that span lines in braces, and those that fit on one. The closing brace ends
// "greet", so the "after" line that follows it is an alias of its own and does not run.
TEST_F(Interpreter, RunsAliasesWithParametersBlocksAndResults) {
    aliases.lines = {"greet {",
                     "  echo hi $1",
                     "  echo { braces gone } *2",
                     "}",
                     "after echo never",
                     "five return 5",
                     "stop halt",
                     "same echo first",
                     "same echo second",
                     "one echo $1 | echo $2"};
    EXPECT_EQ(Run("greet bob and carol"), kRunCompleted);
    // "$1" is "bob" and "*2" is everything from the second parameter on, "and carol". The braces
    // inside the echo are dropped.
    EXPECT_EQ(echoed, (std::vector<std::string>{"hi bob", "braces gone and carol"}));
    echoed.clear();
    // The value given to "return" outlives the alias, and the next command on the caller's line
    // reads it through $result.
    Run("five | echo $result");
    EXPECT_EQ(echoed, std::vector<std::string>{"5"});
    echoed.clear();
    // "halt" reaches beyond its alias: the caller's line ends too, and the result says halted
    // instead of stopped.
    EXPECT_EQ(Run("stop | echo x"), kRunHalted);
    EXPECT_TRUE(echoed.empty());
    // Of two aliases with the same name the first one runs.
    Run("same | one a b");
    EXPECT_EQ(echoed, (std::vector<std::string>{"first", "a", "b"}));
}

// Where the colon goes depends on the command: "kick" puts it before the third parameter, "mode"
// before the sixth, so "d e" travels as one, while "away" and "whois" get none. Runs of spaces
// shrink to one, and each line ends in a newline.
TEST_F(Interpreter, SendsUnknownCommandsInTheirWireForm) {
    const struct {
        std::string_view line, wire;
    } cases[] = {
        {"kick #c bob reason words", "KICK #c bob :reason words\n"},
        {"topic #c new text", "TOPIC #c :new text\n"},
        {"whois bob", "WHOIS bob\n"},
        {"hello", "HELLO\n"},
        {"privmsg bob hi  there", "PRIVMSG bob :hi there\n"},
        {"invite bob #c", "INVITE bob :#c\n"},
        {"mode #c +oo a b c d e", "MODE #c +oo a b c :d e\n"},
        {"user a b c real name", "USER a b c :real name\n"},
        {"oper a b", "OPER a b\n"},
        {"connect a b c d", "CONNECT a b :c d\n"},
        {"away gone for a while", "AWAY gone for a while\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        host.sent.clear();
        EXPECT_EQ(Run(c.line), kRunCompleted);
        EXPECT_EQ(host.sent, std::vector<std::string>{std::string(c.wire)});
    }
    Run("ping x", RunMode::Remote);
    EXPECT_TRUE(host.sentCounted.back());  // lines of remote handlers count for the flood check
    Run("/ping x", RunMode::Typed);
    EXPECT_FALSE(host.sentCounted.back());
    // Without a connection nothing is sent, the notice goes to the status window, and the rest of
    // the line is dropped.
    host.connected = false;
    host.sent.clear();
    EXPECT_EQ(Run("hello | echo after"), kRunStopped);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_TRUE(echoed.empty());
    EXPECT_EQ(host.StatusLines(), std::vector<std::string>{"*** Not connected to server"});
}

// The command holding "$*" is run again for each parameter, and then the line stops, which is why
// "after" shows up in none of the results.
TEST_F(Interpreter, RunsAStarCommandOncePerParameterAndStops) {
    EXPECT_EQ(Run("echo join $* | echo after", RunMode::Script, "#a #b"), kRunStopped);
    EXPECT_EQ(echoed, (std::vector<std::string>{"join #a", "join #b"}));
    echoed.clear();
    // The "#" is put in front of "a" but not of "&b", which already starts with a channel
    // character.
    EXPECT_EQ(Run("echo #$* | echo after", RunMode::Script, "a &b"), kRunStopped);
    EXPECT_EQ(echoed, (std::vector<std::string>{"#a", "&b"}));
    echoed.clear();
    // No parameters means no runs, yet the line still stops there.
    EXPECT_EQ(Run("echo $* | echo after"), kRunStopped);
    EXPECT_TRUE(echoed.empty());
    aliases.lines = {"each echo $* | echo after"};
    // The stop inside the alias carries over to the line that called it, so "caller" is not
    // echoed.
    Run("each x y | echo caller");
    EXPECT_EQ(echoed, (std::vector<std::string>{"x", "y"}));
}

TEST_F(Interpreter, JumpsToLabels) {
    Run("goto end | echo skipped | :end | echo reached");
    EXPECT_EQ(echoed, std::vector<std::string>{"reached"});

    // A loop back to a label already passed, ended by a test command.
    interpreter.RegisterCommand("again", [this](CommandCall& call) {
        // Returning kRunGoto makes the interpreter jump to the label named in the first word after
        // the command. At "3" the command completes and the line goes on behind it.
        std::string value;
        interpreter.Vars().Get("%i", value);
        return value == "3" ? kRunCompleted : (call.Word(1).empty() ? kRunStopped : kRunGoto);
    });
    echoed.clear();
    // %i becomes 1, 2 and 3 with an echo each time; the third "again" does not jump, so "done"
    // follows.
    EXPECT_EQ(Run("set %i 0 | :top | inc %i | echo %i | again top | echo done"), kRunCompleted);
    EXPECT_EQ(echoed, (std::vector<std::string>{"1", "2", "3", "done"}));

    echoed.clear();
    EXPECT_EQ(Run("goto nowhere | echo x"), kRunStopped);
    EXPECT_TRUE(echoed.empty());
    EXPECT_EQ(host.StatusLines(), std::vector<std::string>{"* /goto: \"nowhere\" not found"});

    host.printed.clear();
    // This message goes to the window the line ran in, whereas an unknown label is reported in the
    // status window.
    EXPECT_EQ(Run("goto"), kRunStopped);
    EXPECT_EQ(host.Lines(channel), std::vector<std::string>{"* /goto: insufficient parameters"});

    host.printed.clear();
    // Labels ignore letter case, so these two are duplicates. The single beep counted below also
    // shows that the two errors before it made no sound.
    EXPECT_EQ(Run(":a | :A"), kRunStopped);
    EXPECT_EQ(host.StatusLines(), std::vector<std::string>{"* /goto: error duplicate \"A\" found"});
    EXPECT_EQ(host.beeps, 1);

    // A label is expanded before it is compared, and only its first word counts: ":%target"
    // becomes ":there now" and answers to "there".
    interpreter.Vars().Set("%target", "there now", VariableChange::Set);
    echoed.clear();
    Run("goto there | echo no | :%target | echo yes");
    EXPECT_EQ(echoed, std::vector<std::string>{"yes"});
}

TEST_F(Interpreter, EndsRunawayLoopsWithTheBreakMessage) {
    // The loop has no way out of its own, so a small budget is what ends it, and quickly.
    interpreter.SetStepBudget(5000);
    EXPECT_EQ(Run(":a | goto a | echo never"), kRunStopped);
    EXPECT_EQ(host.StatusLines(), std::vector<std::string>{"* Break: command halted!"});
    EXPECT_EQ(host.beeps, 1);

    // The chord ends it long before the budget, also from inside an alias.
    interpreter.SetStepBudget(1'000'000'000);
    aliases.lines = {"spin { :b | goto b }"};
    host.breakHeld = true;
    host.printed.clear();
    // A break inside the alias ends the caller's line as well, so "after" does not appear.
    EXPECT_EQ(Run("spin | echo after"), kRunStopped);
    EXPECT_EQ(host.StatusLines(), std::vector<std::string>{"* Break: command halted!"});
    EXPECT_TRUE(echoed.empty());
}

TEST_F(Interpreter, ExitHelpAndTimerWords) {
    EXPECT_EQ(Run("exit | echo x"), kRunStopped);
    EXPECT_TRUE(host.exitRequested);
    EXPECT_TRUE(echoed.empty());

    host.helpCommand = "join";
    // While a help command is set, the matching command opens help on its parameters instead of
    // running. The rest of the line is skipped although the result is kRunCompleted.
    EXPECT_EQ(Run("join #a | echo x"), kRunCompleted);
    EXPECT_EQ(host.helpOpened, std::vector<std::string>{"#a"});
    EXPECT_TRUE(host.sent.empty());
    EXPECT_TRUE(echoed.empty());
    // A remote handler's command runs; it never opens help.
    EXPECT_EQ(Run("join #b", RunMode::Remote), kRunCompleted);
    EXPECT_EQ(host.helpOpened, std::vector<std::string>{"#a"});
    EXPECT_EQ(host.sent, std::vector<std::string>{"JOIN #b\n"});
    host.sent.clear();

    std::vector<std::string> timers;
    interpreter.RegisterCommand("timer", [&](CommandCall& call) {
        // Word 0 is the command as written. One "timer" handler receives every word that begins
        // with those letters, in either case, and can read the remainder from here; "time" is too
        // short and goes to the server.
        timers.emplace_back(call.Word(0));
        return kRunCompleted;
    });
    Run("timer1 5 | TIMERx | time");
    EXPECT_EQ(timers, (std::vector<std::string>{"timer1", "TIMERx"}));
    EXPECT_EQ(host.sent, std::vector<std::string>{"TIME\n"});
}

// The braces within the second line are balanced and keep the block open. The lone "}" closes it,
// so "outside" is not reached.
TEST_F(Interpreter, RunsMultiLineHandlersAsABlock) {
    const std::string_view lines[] = {"echo one", "echo two { x }", "}", "echo outside"};
    EXPECT_EQ(interpreter.RunLines(channel, lines, "p", RunMode::Remote, true), kRunCompleted);
    EXPECT_EQ(echoed, (std::vector<std::string>{"one", "two x"}));
}

// Checks no exact output, only that each line comes back with an ordinary result and that nothing
// echoed exceeds kMaxExpandedLine. Echoing nothing at all is acceptable too.
TEST_F(Interpreter, SurvivesBadInput) {
    // These braces are left open to the end of the list, so "open" runs a block without a proper
    // close.
    aliases.lines = {"open { { {", "echo inside", "lost {"};
    const struct {
        std::string_view name;
        // Owns its text because several rows build it on the spot, and a view would outlive it.
        // The row with the NUL passes its length, 8, since the text would otherwise end at that
        // byte.
        std::string line;
    } cases[] = {
        {"Long", "echo " + std::string(10000, 'x')},
        {"LongWords",
         [] {
             std::string s = "echo";
             for (int i = 0; i < 5000; ++i) s += " w";
             return s;
         }()},
        {"OnlyBar", "|"},
        {"Bars", "| | | |"},
        {"UnbalancedBraces", "open"},
        {"ClosingBrace", "} } }"},
        {"EmptyLabel", ":"},
        {"LabelThenSpace", ": x"},
        {"Nul", std::string("echo a\0b", 8)},
        {"InvalidUtf8", "echo \xff\xfe\xc3 $left(2,\xc3\xa9\xc3\xa9)"},
        {"UnterminatedLeft", "echo $left("},
        {"NestedBrackets",
         [] {
             std::string s = "echo";
             for (int i = 0; i < 100; ++i) s += " [";
             s += " x";
             for (int i = 0; i < 100; ++i) s += " ]";
             return s;
         }()},
        {"LongVariableName", "set %" + std::string(10000, 'v') + " 1"},
        {"StarRange", "echo *99999999999999999999-"},
        {"HugeParameter", "echo $99999999999999999999"},
        {"Operators", "echo $+ $+ $+"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        echoed.clear();
        // Two parameters are passed so that the oversized "$" and "*" numbers have a real list to
        // point beyond.
        const int result = Run(c.line, RunMode::Script, "a b");
        EXPECT_TRUE(result == kRunStopped || result == kRunCompleted) << result;
        for (const std::string& e : echoed) EXPECT_LE(e.size(), kMaxExpandedLine);
    }
    EXPECT_EQ(Run(std::string(10000, 'y'), RunMode::Typed), kRunCompleted);
    // Typed text is cut before it reaches the say handler, which records just what it is given.
    EXPECT_EQ(said.back().text.size(), kMaxSaidText);
}

}  // namespace
}  // namespace zolv::test

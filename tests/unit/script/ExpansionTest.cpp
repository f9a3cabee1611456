// ExpansionTest.cpp: each parameter and identifier form, the word model, brackets, $+ and the pass limit.
#include <gtest/gtest.h>

#include "ScriptFixture.h"

namespace zolv::test {
namespace {

using Expansion = ScriptFixture;

// Lines are expanded by the interpreter and the resulting text is compared with what is wanted.
// The fixture's Echo gives back the expanded text, or "<halted>" when the line was stopped before
// it could echo. This table holds the cases that need no setup beyond an active channel; later
// tests set variables, queued answers, a remote event or files first. Many texts start with "x" so
// that a value that vanishes can be seen to take its space with it.
const struct {
    // The parameters are what $1, $2 and *1 read, and the name only labels a failure. In
    // $token(2,44,a,b,c) the 44 is the character code of the comma, and the last argument keeps
    // its own commas, so the second token is b. In $1a2b the suffix starts after the last digit,
    // which gives abc followed by b.
    std::string_view name, text, parameters, want;
} kExpansionCases[] = {
    {"FirstParameter", "$1", "abc def", "abc"},
    {"SecondParameter", "$2", "abc def", "def"},
    {"MissingParameterVanishes", "x $3 y", "abc def", "x y"},
    {"ParameterSuffix", "$1's", "abc", "abc's"},
    {"ParameterSuffixAfterLastDigit", "$1a2b", "abc", "abcb"},
    {"ZeroParameterIsNull", "$0", "abc", ""},
    {"ChannelPrefixAdded", "#$1", "test", "#test"},
    {"ChannelPrefixKept", "#$1", "#test", "#test"},
    {"AmpersandChannelKept", "#$1", "&x", "&x"},
    {"RangeToEnd", "*1", "a b c", "a b c"},
    {"RangeFromSecond", "*2", "a b c", "b c"},
    {"RangeBounded", "*1-2", "a b c", "a b"},
    {"RangePastEnd", "x *4", "a b c", "x"},
    {"RangeZero", "x *0", "a b c", "x"},
    {"StarAlone", "*", "a", "*"},
    {"StarWithText", "*x", "a", "*x"},
    {"RunsOfSpacesInParameters", "$2", "a    b", "b"},
    {"Left", "$left(3,abcdef)", "", "abc"},
    {"LeftOfParameter", "$left(3,$1)", "abcdef", "abc"},
    {"LeftZero", "x $left(0,abc)", "", "x"},
    {"Mid", "$mid(2,3,abcdef)", "", "bcd"},
    {"MidPastEnd", "x $mid(9,3,abc)", "", "x"},
    {"Right", "$right(2,abcdef)", "", "ef"},
    {"RightAll", "$right(9,abc)", "", "abc"},
    {"TokenKeepsLastCommas", "$token(2,44,a,b,c)", "", "b"},
    {"TokenCount", "$token(0,44,a,b,c)", "", "3"},
    {"Pos", "$pos(Hello,LL)", "", "3"},
    {"PosAbsent", "x $pos(Hello,z)", "", "x"},
    {"Replace", "$replace(aXbx,x,y)", "", "ayby"},
    {"Remove", "$remove(aXbx,x)", "", "ab"},
    {"Upper", "$upper(abc)", "", "ABC"},
    {"Lower", "$lower(AbC)", "", "abc"},
    {"Len", "$len(hello)", "", "5"},
    {"Abs", "$abs(-5)", "", "5"},
    {"Chr", "$chr(65)", "", "A"},
    {"Asc", "$asc(A)", "", "65"},
    {"Str", "$str(3,ab)", "", "ababab"},
    {"StrStopsAt650", "$len($str(1000,a))", "", "650"},
    {"ArgumentsOverWords", "$left(7, hello world)", "", "hello w"},
    {"NestedFunctions", "$upper($left(2,$1))", "abc", "AB"},
    {"NullArgumentGivesNull", "x $len($3)", "a", "x"},
    {"FunctionSuffix", "$upper(ab)cd", "", "ABcd"},
    {"RandomSameBounds", "$r(1,1)", "", "1"},
    {"RandomLetter", "$r(a,c)", "", "a"},
    {"RandomReversed", "$rand(5,2)", "", "5"},
    {"Join", "a $+ b", "", "ab"},
    {"JoinChain", "a $+ b $+ c", "", "abc"},
    {"JoinOfValues", "$1 $+ .txt", "file", "file.txt"},
    {"JoinAtEndRemoved", "a $+", "", "a"},
    {"Brackets", "[ $1 ] $2", "a b", "a b"},
    {"DoubleBracketsAreText", "[[ x ]]", "", "[ x ]"},
    {"UnclosedBracketStays", "[ x", "", "[ x"},
    {"OwnNickSuffix", "$me's", "", "alice's"},
    {"CrNotAlone", "$crx", "", "$crx"},
    {"PortNotAlone", "$portx", "", "$portx"},
    {"Port", "$port", "", "6667"},
    {"Server", "$server", "", "irc.test"},
    {"HostUnknown", "$host", "", "[unknown]"},
    {"UnknownStays", "$nosuchthing", "", "$nosuchthing"},
    {"LiteralDollar", "$", "", "$"},
    {"BangName", "$!nick", "", "$nick"},
    {"BangRequired", "$$!nick", "", "$$nick"},
    {"BangWithoutAnswer", "x $!", "", "x"},
    {"ActiveChannel", "#", "", "#zolv"},
    {"OtherHashWord", "#other", "", "#other"},
    {"Chan", "$chan", "", "#zolv"},
    {"FirstSelectedNick", "$nick", "", "carol"},
    {"NickOfList", "$nick(1,#zolv)", "", "bob"},
    {"NickCount", "$nick(0,#zolv)", "", "3"},
    {"OpNick", "$opnick(1,#zolv)", "", "bob"},
    {"NonOpNick", "$nopnick(2,#zolv)", "", "dave"},
    {"SelectedCount", "$snick(0,#zolv)", "", "2"},
    {"NickOfUnknownChannel", "x $nick(1,#none)", "", "x"},
    {"Snicks", "$snicks", "", "carol,dave"},
    {"Channel", "$channel(1)", "", "#zolv"},
    {"ChannelCount", "$channel(0)", "", "1"},
    {"QueryWindow", "$query(1)", "", "erin"},
    {"Result", "$result", "", "0"},
    {"Time", "$time", "", "12:00:00"},
    {"Date", "$date", "", "1/01/126"},
    {"Adate", "$adate", "", "1/01/126"},
    {"Day", "$day", "", "Thursday"},
    {"Ctime", "$ctime", "", "1767268800"},
    {"Fulldate", "$fulldate", "", "Thu Jan  1 12:00:00 2026"},
    {"Asctime", "$asctime(0)", "", "Thu Jan  1 00:00:00 1970"},
    {"Away", "$away", "", "$false"},
    {"BracesOutsideBlockStay", "{ a }", "", "{ a }"},
};

TEST_F(Expansion, GivesEachValue) {
    // The fake host reports the status window as active until this is set, and a bare # is
    // expected to give #zolv.
    host.active = channel;
    for (const auto& c : kExpansionCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Echo(c.text, c.parameters), c.want);
    }
}

TEST_F(Expansion, RequiredValueHaltsSilently) {
    // A required value that is missing stops the run with neither output nor an error message,
    // unlike the faulty calls tested further down.
    EXPECT_EQ(Run("echo $$1"), kRunStopped);
    EXPECT_TRUE(echoed.empty());
    EXPECT_TRUE(host.printed.empty());
    EXPECT_EQ(Echo("$$1", "x"), "x");
}

TEST_F(Expansion, VariablesExpandAndNamesAfterVariableCommandsStay) {
    // The values are stored directly, so the first checks depend on expansion alone and not on the
    // set command.
    interpreter.Vars().Set("%x", "5", VariableChange::Set);
    interpreter.Vars().Set("%y", "7", VariableChange::Set);
    interpreter.Vars().Set("%q", "\"\"", VariableChange::Set);
    EXPECT_EQ(Echo("%x"), "5");
    EXPECT_EQ(Echo("a %missing b"), "a b");
    EXPECT_EQ(Echo("a %q b"), "a  b");  // "" is one space
    EXPECT_EQ(Echo("%"), "%");

    Run("set %x %y");  // %x is the name, %y its new value
    std::string value;
    EXPECT_TRUE(interpreter.Vars().Get("%x", value));
    EXPECT_EQ(value, "7");
    // The name must be kept as written even after a switch; %y goes from 7 to 8.
    Run("inc -q %y");
    // A leading command character makes no difference to keeping the name; %x goes from 7 to 5.
    Run("/dec %x 2");
    EXPECT_EQ(Echo("%x %y"), "5 8");
    // Both names must survive here. If they were expanded, the command would receive 5 and 8 and
    // remove neither variable.
    Run("unset %x %y");
    EXPECT_FALSE(interpreter.Vars().Exists("%x"));
    EXPECT_FALSE(interpreter.Vars().Exists("%y"));
}

TEST_F(Expansion, JoinAtTheLineStartIsRemoved) {
    // Left in place, the $+ would be the first word and so be taken for the command.
    Run("$+ echo a");
    EXPECT_EQ(echoed, std::vector<std::string>{"a"});
}

TEST_F(Expansion, AssignmentForm) {
    // With an operator between numbers the assignment stores the sum, 8; the text assigned below
    // has none and is stored as it is.
    Run("%x = 5 + 3");
    EXPECT_EQ(Echo("%x"), "8");
    Run("%x = two words");
    EXPECT_EQ(Echo("%x"), "two words");
}

TEST_F(Expansion, ErrorsHaltWithTheirMessage) {
    // The status flag says where the message belongs: true for the status window, false for the
    // window the line ran in. Messages about a call's arguments repeat the call as it was written.
    const struct {
        std::string_view name, text, message;
        bool status;
    } cases[] = {
        {"Unterminated", "$left(3,abc", "* Bracket mismatch in $left", false},
        {"TooFewArguments", "$left(3)", "* Missing parameters: $left(3)", false},
        {"EmptyArgument", "$mid(1,,abc)", "* Missing parameters: $mid(1,,abc)", false},
        {"JoinBesideJoin", "a $+ $+ b", "*** Error evaluating command line!", true},
        {"FileWithoutWords", "$file", "* $file: insufficient parameters", false},
        {"DdeWithoutWords", "$dde a b", "* $dde: insufficient parameters", false},
        {"ReadWithoutFile", "$read", "* $read: no filename specified", false},
        {"ReadBadSwitch", "$read -x f", "* $read: invalid switch \"-x\"", false},
        {"ReadiniShort", "$readini a b", "* $readini: insufficient parameters", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.printed.clear();
        EXPECT_EQ(Echo(c.text), "<halted>");
        // This has to be an ASSERT because the next lines read the first element.
        ASSERT_EQ(host.printed.size(), 1u);
        EXPECT_EQ(host.printed[0].text, c.message);
        EXPECT_EQ(host.printed[0].window, c.status ? host.StatusWindow() : channel);
    }
}

TEST_F(Expansion, DeepNestingIsRefused) {
    std::string text;
    // 110 nested calls must be refused and 20 must work. The exact limit is not pinned down, only
    // that it lies between the two.
    for (int i = 0; i < 110; ++i) text += "$len(";
    text += "x";
    for (int i = 0; i < 110; ++i) text += ")";
    EXPECT_EQ(Echo(text), "<halted>");
    EXPECT_EQ(host.StatusLines(), std::vector<std::string>{"*** Error evaluating command line!"});

    text.clear();
    for (int i = 0; i < 20; ++i) text += "$upper(";
    text += "x";
    for (int i = 0; i < 20; ++i) text += ")";
    EXPECT_EQ(Echo(text), "X");
}

TEST_F(Expansion, PromptsAndTheirAnswer) {
    // The fake host hands out these answers one per prompt, from the front.
    host.answers = {std::string("bob")};
    // One question is asked and $! repeats its answer, so a single queued answer fills both
    // places.
    EXPECT_EQ(Echo("$?=\"Whose nick?\" and $!"), "bob and bob");
    EXPECT_EQ(host.prompts, std::vector<std::string>{"Whose nick?"});

    host.answers = {std::string("test")};
    // This runs in the query window, and the # before $? is joined to the answer as a channel
    // prefix.
    EXPECT_EQ(Echo("#$?", {}, RunMode::Script, query), "#test");
    EXPECT_EQ(Echo("$?#"), "#zolv");  // a channel window answers without asking
    // The count is still two, which proves that $?# took the channel's name without a prompt.
    EXPECT_EQ(host.prompts.size(), 2u);
    // $?1 takes the first parameter when there is one and would ask only without it.
    EXPECT_EQ(Echo("$?1", "given"), "given");
    EXPECT_EQ(host.prompts.size(), 2u);
    host.answers = {std::string("#asked")};
    EXPECT_EQ(Echo("$?# $!", {}, RunMode::Script, query), "#asked #asked");  // elsewhere it asks
    EXPECT_EQ(host.prompts.back(), "Enter channel name:");

    host.answers = {std::nullopt};
    EXPECT_EQ(Echo("x $?"), "x");  // cancelled: null
    // The same cancelled prompt that merely leaves a gap after $? stops the line after $$?,
    // because a value is required there.
    host.answers = {std::nullopt};
    EXPECT_EQ(Echo("x $$?"), "<halted>");
    // An empty answer counts as no value, just like cancelling.
    host.answers = {std::string("")};
    EXPECT_EQ(Echo("x $$?"), "<halted>");
}

TEST_F(Expansion, RemoteModeNeverAsksAndReadsTheEvent) {
    // From here on the host reports a current event, but only runs in remote mode may read it, as
    // the last check of this test shows.
    host.event = RemoteEvent{.nick = "carol",
                             .address = "u@h.net",
                             .chan = "#ev",
                             .level = 5,
                             .second = "*!*@bad",
                             .parms = {"a", "b", "c"}};
    // $site is the part of the address after the @. $nick alone is the event's nick, while
    // $nick(1,#zolv) still reads the channel's member list. An unknown identifier vanishes in
    // remote mode, whereas in script mode it stays as text.
    const struct {
        std::string_view text, want;
    } cases[] = {
        {"$nick", "carol"}, {"$nick's", "carol's"}, {"$address", "u@h.net"},   {"$site", "h.net"},
        {"$chan", "#ev"},   {"$level", "5"},        {"$knick", "*!*@bad"},     {"$parms", "a b c"},
        {"$parm2", "b"},    {"$parm2*", "b c"},     {"$parm2-", "b c"},        {"$parm1-2", "a b"},
        {"x $parm9", "x"},  {"x $unknown", "x"},    {"$nick(1,#zolv)", "bob"}, {"$upper($nick)", "CAROL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Echo(c.text, {}, RunMode::Remote), c.want);
    }
    // A prompt in remote mode stops the line. The check on prompts below proves that the user was
    // not asked.
    EXPECT_EQ(Echo("$?", {}, RunMode::Remote), "<halted>");
    EXPECT_EQ(Echo("$file c:", {}, RunMode::Remote), "<halted>");
    EXPECT_TRUE(host.prompts.empty());
    EXPECT_EQ(Echo("$site"), "$site");  // no remote values outside a handler
}

TEST_F(Expansion, ARunStartedInsideADialogKeepsTheOuterLine) {
    // The fake host runs this inside AskText, before it hands over the answer, so a second line
    // with its own $1 is expanded while the outer one is half done.
    host.duringAsk = [this] { interpreter.RunCommandLine(channel, "echo inner $1 $upper(y)", RunMode::Script, "p"); };
    host.answers = {std::string("answer")};
    EXPECT_EQ(Run("echo $upper(a) $? $1 $left(1,zz)", RunMode::Script, "outer"), kRunCompleted);
    // The inner echo comes first because the outer one has to wait for its whole line. The outer
    // $1 must still be "outer", not "p", after the nested run, and the text computed before the
    // prompt must be intact.
    EXPECT_EQ(echoed, (std::vector<std::string>{"inner p Y", "A answer outer z"}));
}

TEST_F(Expansion, ReadsLinesOfFiles) {
    // The directory and file names are joined without a separator, so this path has to end in one.
    const std::string dir = ::testing::TempDir();
    host.baseDirectory = dir;
    {
        // Binary mode writes the line ends exactly as given on every platform.
        std::FILE* f = std::fopen((dir + "lines.txt").c_str(), "wb");
        std::fputs("3\nfirst line\n\nkey rest of it\necho queued | echo also\n", f);
        std::fclose(f);
        f = std::fopen((dir + "set.ini").c_str(), "wb");
        std::fputs("[Other]\nname=no\n[Zolv]\n name = value here \n", f);
        std::fclose(f);
    }
    EXPECT_EQ(Echo("$read -l1 lines.txt"), "first line");
    EXPECT_EQ(Echo("$read -skey lines.txt"), "rest of it");
    EXPECT_EQ(Echo("$read -l3 lines.txt"), "key rest of it");
    // The fake picks low plus offset, so a range of 1 to 3 gives 2. The blank line is passed over
    // in a random read.
    host.randomOffset = 1;
    EXPECT_EQ(Echo("$read lines.txt"), "key rest of it");  // the second non-empty line
    EXPECT_EQ(host.randomCalls.back(), (std::pair<int, int>{1, 3}));
    // Section and key match without case, the spaces around key and value are dropped, and the
    // same key in [Other] must not be found first.
    EXPECT_EQ(Echo("$readini set.ini zolv NAME"), "value here");
    EXPECT_EQ(Echo("x $readini set.ini zolv other"), "x");
    EXPECT_EQ(Echo("$lines(lines.txt)"), "4");

    echoed.clear();
    Run("echo $read -l4 lines.txt");
    // The bar inside the file's text splits the line into two commands: the first echoes "echo
    // queued" and the second runs as "echo also".
    EXPECT_EQ(echoed, (std::vector<std::string>{"echo queued", "also"}));

    host.printed.clear();
    EXPECT_EQ(Echo("x $read -l9 lines.txt", {}, RunMode::Typed), "<halted>");  // typed: "echo" is text
    // A typed line needs the command character before the command, so this one does run and
    // reports the missing line.
    Run("/echo x $read -l9 lines.txt", RunMode::Typed);
    EXPECT_EQ(host.Lines(channel), std::vector<std::string>{"* $read: line not found in lines.txt"});
    EXPECT_EQ(Echo("$read nosuch.txt"), "<halted>");
    EXPECT_EQ(host.Lines(channel).back(), "* $read: error opening file nosuch.txt");
}

}  // namespace
}  // namespace zolv::test

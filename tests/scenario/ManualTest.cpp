// ManualTest.cpp: the manual against the program: a section for every command
// and identifier, its worked examples run as they are printed, and the help
// topics of /help and F1.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "Scenario.h"
#include "commands/HelpTopics.h"
#include "script/Identifiers.h"

namespace zolv::test {
namespace {

// Holds the HTML manual and the running program against each other. ReadPage loads a page, Missing
// looks in it for a section id per command or identifier, and PreBlock cuts out a printed example
// so that it runs exactly as the reader sees it. ExampleScenario puts remote examples into the
// core's remote file, and its tests then feed server lines and compare what the client sent since
// the last Mark. The help tests type /help or press F1 and read the simulated help's record of
// what it opened.
const std::string kManual = std::string(ZOLV_TEST_DATA_DIR) + "/../../doc/manual/";

// Gives an empty string for a page that can't be opened. The section test asserts on that first,
// so a wrong path is reported as such and not as a long list of missing sections.
std::string ReadPage(const std::string& name) {
    std::ifstream in(kManual + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of <pre id="id">...</pre> on a page, its entities decoded.
std::string PreBlock(const std::string& page, std::string_view id) {
    const std::string html = ReadPage(page);
    // The tag is matched literally, so an example's pre element must have the id as its only
    // attribute, in double quotes.
    const std::string open = "<pre id=\"" + std::string(id) + "\">";
    const std::size_t begin = html.find(open);
    // An unknown id returns an empty string. A block that exists is never empty, thanks to the
    // newline added at the end, so callers can tell the two apart.
    if (begin == std::string::npos) return {};
    const std::size_t from = begin + open.size();
    const std::string raw = html.substr(from, html.find("</pre>", from) - from);
    std::string text;
    // Entities are decoded in a single pass over the raw text and the output isn't scanned again:
    // "&amp;lt;" becomes "&lt;" and not "<".
    for (std::size_t i = 0; i < raw.size(); ++i) {
        bool replaced = false;
        for (const auto& [entity, c] : {std::pair{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}}) {
            const std::string_view e = entity;
            if (raw.compare(i, e.size(), e) == 0) {
                text += c;
                // Steps to the entity's last character, as the loop's own increment does the rest:
                // "&lt;" at index 10 moves i to 13, and the next round starts at 14.
                i += e.size() - 1;
                replaced = true;
                break;
            }
        }
        if (!replaced) text += raw[i];
    }
    // The closing newline keeps the last line of one block apart from the first line of the next
    // when several are joined into one file.
    return text + "\n";
}

// Empty lines are dropped because the caller types each line as a command. A last line without a
// newline is kept.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// Names whose section the reference page lacks.
template <class Names>
std::vector<std::string> Missing(const Names& names, const std::string& page, std::string_view prefix) {
    const std::string html = ReadPage(page);
    std::vector<std::string> missing;
    // The search includes the closing quote, so a section with id="cmd-join" doesn't count as one
    // for a command named "jo".
    for (const auto& name : names)
        if (html.find("id=\"" + std::string(prefix) + std::string(name) + "\"") == std::string::npos)
            missing.emplace_back(name);
    return missing;
}

// Puts a space before each name, so the result can follow the colon in a failure message directly.
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += " " + name;
    return text;
}

// A new command or identifier without its section in the manual fails here.
TEST(Manual, EveryCommandAndIdentifierHasASection) {
    Scenario s;
    const std::vector<std::string> commands = HelpCommandNames(s.core->Interpreter());
    // Without this an empty command list would pass the comparison below with nothing checked.
    ASSERT_FALSE(commands.empty());
    // The set folds repeated names together, so an identifier with several entries is looked up
    // and reported once.
    std::set<std::string> identifiers;
    for (const IdentifierName& entry : IdentifierNames()) identifiers.emplace(entry.name);
    ASSERT_FALSE(ReadPage("commands.html").empty()) << "no commands.html in " << kManual;
    EXPECT_EQ(Missing(commands, "commands.html", "cmd-"), std::vector<std::string>{})
        << "commands without a section in commands.html:" << Joined(Missing(commands, "commands.html", "cmd-"));
    ASSERT_FALSE(ReadPage("identifiers.html").empty()) << "no identifiers.html in " << kManual;
    EXPECT_EQ(Missing(identifiers, "identifiers.html", "id-"), std::vector<std::string>{})
        << "identifiers without a section in identifiers.html:"
        << Joined(Missing(identifiers, "identifiers.html", "id-"));
}

// The remote examples as the manual prints them, in the remote file of a core
// that is on #zolv as an operator, with the remote sections listening.
class ExampleScenario : public Scenario {
public:
    // Prepares everything an example relies on, in order: the remote file is written before
    // Register, and the sections are switched on before alice joins. An empty list of blocks
    // leaves an empty remote file.
    explicit ExampleScenario(const std::vector<std::string>& blocks) {
        std::string remote;
        for (const std::string& id : blocks) {
            const std::string block = PreBlock("remote.html", id);
            EXPECT_FALSE(block.empty()) << "remote.html has no example " << id;
            remote += block;
        }
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the core goes on.
        std::ofstream(sim.BaseDirectory() + "remote.ini", std::ios::binary) << remote;
        Register();
        Type("Status Window", "/remote on");
        core->GetSettings().options[Opt::RemoteRaw] = 1;  // switched on in the editor
        Recv(":alice!a@h JOIN :#zolv");
        // The NAMES reply marks alice as an operator, which the examples that send MODE or KICK
        // depend on.
        Recv(":irc.test 353 alice = #zolv :@alice");
        Recv(":irc.test 366 alice #zolv :End of NAMES list");
        // Registration and the join have already sent lines, and marking here keeps them out of
        // the first NewlySent.
        Mark();
    }
    // Returns the lines sent after the baseline without moving it, so a second call repeats them
    // unless Mark comes between.
    std::vector<std::string> NewlySent() {
        const auto all = SentLines();
        return {all.begin() + static_cast<std::ptrdiff_t>(baseline), all.end()};
    }
    // Later NewlySent calls report only lines sent after this point.
    void Mark() { baseline = SentLines().size(); }
    // Number of lines that had been sent at the last Mark.
    std::size_t baseline = 0;
};

TEST(ManualExamples, GreetingByLevel) {
    ExampleScenario s({"example-levels"});
    s.Recv(":bob!b@pc.example.org JOIN :#zolv");
    EXPECT_EQ(s.NewlySent(), std::vector<std::string>{"NOTICE bob :Welcome to #zolv, bob!"});
    s.Mark();
    s.Recv(":amy!a@home.example.net JOIN :#zolv");
    EXPECT_EQ(s.NewlySent(), std::vector<std::string>{"MODE #zolv +o amy"});
    s.Mark();
    // Carol comes from the same host as bob but is not greeted, so the greeting depends on more
    // than the host.
    s.Recv(":carol!c@pc.example.org JOIN :#zolv");
    EXPECT_EQ(s.NewlySent(), std::vector<std::string>{});
}

TEST(ManualExamples, CtcpRequestsOfYourOwn) {
    ExampleScenario s({"example-commands"});
    // The \001 bytes at both ends make the message a CTCP request. An octal escape takes at most
    // three digits, so the H after it stays a letter.
    s.Recv(":dave!d@h PRIVMSG alice :\001HELLO\001");
    EXPECT_EQ(s.NewlySent(), std::vector<std::string>{"NOTICE dave :Hello dave, nice to meet you"});
    s.Mark();
    s.Recv(":dave!d@h PRIVMSG alice :\001FINGER\001");
    // With this example loaded, FINGER gets no answer at all, not even one from the client itself.
    EXPECT_EQ(s.NewlySent(), std::vector<std::string>{});
}

TEST(ManualExamples, RawReplyPrintsTheIdleTime) {
    ExampleScenario s({"example-raw-idle"});
    // The numeric carries the nick, the idle seconds and the signon time. The example sees it only
    // because the fixture switched raw events on.
    s.Recv(":irc.test 317 alice bob 120 1700000000 :seconds idle, signon time");
    EXPECT_TRUE(s.Shown("Status Window", "bob has been idle 120 seconds"));
}

TEST(ManualExamples, AwayGroupAndUnwantedAdverts) {
    ExampleScenario s({"example-away-group"});
    s.Recv(":dave!d@h PRIVMSG alice :are you there?");
    // The group starts disabled, so the same message is answered only after /enable.
    EXPECT_EQ(s.NewlySent(), std::vector<std::string>{});
    s.Type("Status Window", "/enable #away");
    s.Recv(":dave!d@h PRIVMSG alice :are you there?");
    EXPECT_EQ(s.NewlySent(), std::vector<std::string>{"NOTICE dave :I am away from the keyboard, back soon"});
    s.Mark();
    s.Recv(":eve!e@h PRIVMSG alice :buy cheap watches now");
    EXPECT_EQ(s.NewlySent(), std::vector<std::string>{});
    // The advert is swallowed completely: no reply and no query window. Once the group is
    // disabled, eve's next message opens one.
    EXPECT_EQ(s.core->Windows().FindWindowByName("eve"), nullptr);
    s.Type("Status Window", "/disable #away");
    s.Mark();
    s.Recv(":dave!d@h PRIVMSG alice :and now?");
    EXPECT_EQ(s.NewlySent(), std::vector<std::string>{});
    s.Recv(":eve!e@h PRIVMSG alice :nothing to buy");
    EXPECT_NE(s.core->Windows().FindWindowByName("eve"), nullptr);
}

TEST(ManualExamples, AutoOpProtectAndIgnoreLists) {
    ExampleScenario s({});
    // These examples are commands and not remote sections, so they are typed line by line into a
    // core whose remote file is empty.
    for (const std::string& line : Lines(PreBlock("remote.html", "example-lists"))) s.Type("Status Window", line);
    s.Mark();
    s.Recv(":amy!a@h JOIN :#zolv");
    s.Advance(std::chrono::seconds(11));  // auto-ops are delayed by a few seconds unless switched off
    EXPECT_EQ(s.NewlySent(), std::vector<std::string>{"MODE #zolv +o amy"});
    s.Recv(":bob!b@h JOIN :#zolv");
    // Marked after bob's join so that only the reaction to his kick is counted.
    s.Mark();
    s.Recv(":bob!b@h KICK #zolv amy :out");
    EXPECT_EQ(s.NewlySent(), std::vector<std::string>{"KICK #zolv bob"});
    s.Recv(":spammer!s@h PRIVMSG alice :buy now");
    EXPECT_EQ(s.core->Windows().FindWindowByName("spammer"), nullptr);
    // The ignore is temporary: spammer's first message opens no window, but one sent 61 seconds
    // later does.
    s.Advance(std::chrono::seconds(61));
    s.Recv(":spammer!s@h PRIVMSG alice :hello again");
    EXPECT_NE(s.core->Windows().FindWindowByName("spammer"), nullptr);
}

TEST(ManualExamples, AliasesAndPopups) {
    Scenario s;
    // Both files have to be in place before Register, so that the core finds them when it starts.
    std::ofstream(s.sim.BaseDirectory() + "aliases.ini", std::ios::binary) << PreBlock("files.html", "example-aliases");
    std::ofstream(s.sim.BaseDirectory() + "popups.ini", std::ios::binary) << PreBlock("files.html", "example-popups");
    s.Register();
    s.Type("Status Window", "/j zolv");
    EXPECT_TRUE(s.Sent("JOIN #zolv"));
    s.Recv(":alice!a@h JOIN :#zolv");
    s.Type("#zolv", "/hello bob");
    EXPECT_TRUE(s.Sent("PRIVMSG #zolv :hello bob, welcome to #zolv"));
    // All the words after the alias name must reach the action, not just the first.
    s.Type("#zolv", "/slap bob and carol");
    EXPECT_TRUE(s.Sent("PRIVMSG #zolv :\001ACTION slaps bob and carol with a large trout\001"));
    const auto lines = s.core->PopupMenus().Lines(PopupKind::NickList);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[4], ".Op:/mode # +o $1");
}

struct TopicCase {
    std::string_view name;
    std::string_view line;
    std::string_view shown;  // the help's record of what it showed; empty: nothing, a beep
};

// Part of a name is enough to find its section, as "jo" finds join. A word that is neither a
// command nor an identifier goes to the keyword search, which knows "colours" only because the
// test adds it.
const TopicCase kTopicCases[] = {
    {"Command", "/help join", "page commands.html#cmd-join"},
    {"CommandWithItsSlashInAnyCase", "/help /JOIN", "page commands.html#cmd-join"},
    {"PartOfACommandName", "/help jo", "page commands.html#cmd-join"},
    {"Identifier", "/help $nick", "page identifiers.html#id-nick"},
    {"IdentifierCall", "/help $left(abc,2)", "page identifiers.html#id-left"},
    {"PartOfAnIdentifier", "/help $ni", "page identifiers.html#id-nick"},
    {"AWordOfTheInterpreter", "/help if", "page commands.html#cmd-if"},
    {"OtherWordsAreSearched", "/help colours", "keyword colours"},
    {"NothingFound", "/help zzzz", ""},
    {"NoTopicOpensTheCommands", "/help", "context 19"},
};

TEST(HelpTopics, HelpOpensTheManualsSection) {
    for (const TopicCase& c : kTopicCases) {
        SCOPED_TRACE(c.name);
        Scenario s;
        s.sim.help.AddKeyword("colours");
        s.Start();
        const std::size_t before = s.sim.help.Shown().size();
        s.Type("Status Window", c.line);
        if (c.shown.empty()) {
            EXPECT_EQ(s.sim.help.Shown().size(), before);
        } else {
            ASSERT_EQ(s.sim.help.Shown().size(), before + 1);
            EXPECT_EQ(s.sim.help.Shown().back(), c.shown);
        }
    }
}

TEST(HelpTopics, TheUsersOwnPageComesFirst) {
    Scenario s;
    // A page in the user's own directory named after the topic wins over the manual. There is no
    // part.html, so the second request goes to the manual's section.
    std::ofstream(s.sim.BaseDirectory() + "join.html") << "<p>my join</p>";
    s.Start();
    s.Type("Status Window", "/help join");
    ASSERT_FALSE(s.sim.help.Shown().empty());
    EXPECT_EQ(s.sim.help.Shown().back(), "file " + s.sim.BaseDirectory() + "join.html");
    s.Type("Status Window", "/help part");
    EXPECT_EQ(s.sim.help.Shown().back(), "page commands.html#cmd-part");
}

TEST(HelpTopics, AManualWithoutTheSectionFallsBackToTheSearch) {
    Scenario s;
    // Once a page is listed, the simulated manual treats others as absent. The section is
    // therefore recorded as missed before the keyword search takes over.
    s.sim.help.AddPage("index.html");
    s.sim.help.AddKeyword("join");
    s.Start();
    s.Type("Status Window", "/help join");
    EXPECT_EQ(s.sim.help.Missed(), std::vector<std::string>{"page commands.html#cmd-join"});
    EXPECT_EQ(s.sim.help.Shown().back(), "keyword join");
}

// The cursor is an offset from the start of the text. In "/echo $len(abc)" 15 is the very end,
// just after the bracket, and still counts as the identifier. In "/join  #zolv" 6 lies between the
// two spaces and touches no word.
const struct {
    std::string_view name;
    std::string_view text;
    std::size_t cursor;
    std::string_view shown;
} kF1Cases[] = {
    {"InTheCommandWord", "/join #zolv", 3, "page commands.html#cmd-join"},
    {"RightAfterTheCommandWord", "/join", 5, "page commands.html#cmd-join"},
    {"InAnIdentifier", "/echo $nick is here", 8, "page identifiers.html#id-nick"},
    {"InAnIdentifierCall", "/echo $len(abc)", 15, "page identifiers.html#id-len"},
    {"OnAnArgument", "/join #zolv", 8, "contents"},
    {"InAChatLineThatSpellsACommand", "join me later", 2, "contents"},
    {"BetweenSpaces", "/join  #zolv", 6, "contents"},
    {"OnAnUnknownCommand", "/frobnicate", 3, "contents"},
};

TEST(HelpTopics, F1OnTheInputLineOpensTheWordsSection) {
    for (const auto& c : kF1Cases) {
        SCOPED_TRACE(c.name);
        Scenario s;
        s.Start();
        const WindowId status = s.core->Windows().StatusWindow();
        s.sim.ui.TypeInto(status, c.text, c.cursor);
        // The true result means that the core took the key itself.
        EXPECT_TRUE(s.core->KeyDown(status, Control::InputLine, KeyEvent{.key = Key::Function, .function = 1}));
        s.Settle();
        ASSERT_FALSE(s.sim.help.Shown().empty());
        EXPECT_EQ(s.sim.help.Shown().back(), c.shown);
    }
    // Elsewhere than on the input line F1 opens the contents.
    Scenario s;
    s.Start();
    const WindowId status = s.core->Windows().StatusWindow();
    s.sim.ui.TypeInto(status, "/join");
    EXPECT_TRUE(s.core->KeyDown(status, Control::TextArea, KeyEvent{.key = Key::Function, .function = 1}));
    EXPECT_EQ(s.sim.help.Shown().back(), "contents");
}

}  // namespace
}  // namespace zolv::test

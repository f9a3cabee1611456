// UtilityCommandsTest.cpp: echo, beep, clear, flood, run, timestamp, titlebar, url, uwho, write and writeini.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Scenario.h"

namespace zolv::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::string_view kStatus = "Status Window";

// Binary mode keeps the line ends as they were written, so the comparisons below are exact to the
// byte. A file that cannot be opened gives an empty string, so an empty result does not prove that
// the file exists.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(UtilityCommands, EchoPicksColourAndWindow) {
    Scenario s;
    s.Register();
    s.Recv(":alice!a@h JOIN :#zolv");
    // The last argument of Shown is the colour. The number typed is one higher: /echo 4 is checked
    // as 3. 9 is out of range and falls back to 0, the normal colour.
    s.Type(kStatus, "/echo 9 #zolv nine becomes normal");
    EXPECT_TRUE(s.Shown("#zolv", "nine becomes normal", 0));
    s.Type(kStatus, "/echo 4 highlighted");
    EXPECT_TRUE(s.Shown(kStatus, "highlighted", 3));
    // No window is called #nowhere, so the word is not taken as a target. It stays in the text,
    // which appears where the command was typed.
    s.Type(kStatus, "/echo #nowhere stays in the text");
    EXPECT_TRUE(s.Shown(kStatus, "#nowhere stays in the text", 1));
    // A lone number is read as the colour and leaves no text to show, so it fails just as an empty
    // /echo does. The count of 2 below covers both.
    s.Type("#zolv", "/echo 3");
    EXPECT_TRUE(s.Shown("#zolv", "* /echo: insufficient parameters"));
    s.Type("#zolv", "/echo");
    EXPECT_EQ(s.CountShown("#zolv", "* /echo: insufficient parameters"), 2);
}

TEST(UtilityCommands, BeepCountsAndSpacesItsBeeps) {
    Scenario s;
    s.Start();
    const int before = s.sim.ui.Beeps();
    s.Type(kStatus, "/beep 3 200");
    // Three beeps 200 ms apart are over by 400 ms if the first sounds at once, or by 600 ms if it
    // waits too. 650 ms covers both.
    s.Advance(milliseconds(650));
    EXPECT_EQ(s.sim.ui.Beeps(), before + 3);
}

TEST(UtilityCommands, ClearAllEmptiesTalkWindows) {
    Scenario s;
    s.Register();
    s.Recv(":alice!a@h JOIN :#zolv");
    // The two messages put text in the channel and open a private window for bob. /clearall is
    // typed in the channel but has to empty the status and private windows as well.
    s.Recv(":bob!b@h PRIVMSG #zolv :hi");
    s.Recv(":bob!b@h PRIVMSG alice :psst");
    s.Type("#zolv", "/clearall");
    for (std::string_view name : {"Status Window", "#zolv", "bob"})
        EXPECT_TRUE(s.core->Windows().FindWindowByName(name)->textBuffer.empty()) << name;
}

TEST(UtilityCommands, FloodSettings) {
    Scenario s;
    s.Start();
    // Refused while unconnected, and without keeping the numbers: after the connection is made,
    // the first /flood in the table still reports that checking is not active.
    s.Type(kStatus, "/flood 5 10 20");
    EXPECT_TRUE(s.Shown(kStatus, "*** Not connected to server"));
    s.core->RunMenuCommand(kCmdConnect);
    s.Settle();
    s.Recv(":irc.test 001 alice :Welcome");
    // The rows share one session and depend on their order. The second sets 5 lines, 10 seconds
    // and a pause of 20, and the third reads them back. A lone 5 lacks the other two numbers, but
    // a lone 0 is complete and turns checking off.
    const struct {
        std::string_view line, text;
    } kCases[] = {
        {"/flood", "* Flood checking is NOT active"},
        {"/flood 5 10 20", "* Flood checking for 5 lines in 10 secs pauses for 20 secs"},
        {"/flood", "* Flood of 5 lines in 10 secs pauses for 20 secs"},
        {"/flood 5", "* /flood: insufficient parameters"},
        {"/flood 0", "* Flood checking has been turned OFF"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        s.Type(kStatus, c.line);
        EXPECT_TRUE(s.Shown(kStatus, c.text));
    }
    EXPECT_FALSE(s.core->Connection().Flood().enabled);
}

TEST(UtilityCommands, RunPassesEachWordAsOneArgument) {
    Scenario s;
    s.Start();
    // The quotes hold "my tool" together as the program name and are then dropped; the rest is
    // split at blanks only. The semicolon, ${IFS}, the bar and $(id) must arrive as plain
    // characters, which would fail if a shell came in between.
    s.Type(kStatus, "/run \"my tool\" a;touch${IFS}x |cat $(id)");
    ASSERT_EQ(s.sim.launcher.Started().size(), 1u);
    EXPECT_EQ(s.sim.launcher.Started()[0].program, "my tool");
    EXPECT_EQ(s.sim.launcher.Started()[0].arguments, (std::vector<std::string>{"a;touch${IFS}x", "|cat", "$(id)"}));
    // Makes the launcher fail for this one name, to reach the error message.
    s.sim.launcher.Missing("nothere");
    s.Type(kStatus, "/run nothere");
    EXPECT_TRUE(s.Shown(kStatus, "* /run: Unable to run \"nothere\""));
    s.Type(kStatus, "/run");
    EXPECT_TRUE(s.Shown(kStatus, "* /run: No filename specified"));
}

TEST(UtilityCommands, SwitchesConfirmWhenTyped) {
    Scenario s;
    s.Start();
    s.Type(kStatus, "/timestamp on");
    EXPECT_TRUE(s.Shown(kStatus, "*** Time-stamp is ON"));
    EXPECT_EQ(s.core->GetSettings().options[Opt::TimestampEvents], 1);
    s.Type(kStatus, "/url off");
    EXPECT_TRUE(s.Shown(kStatus, "*** URL Catcher is OFF"));
    EXPECT_EQ(s.core->GetSettings().options[Opt::UrlCatcher], 0);
    s.core->Interpreter().RunCommandLine(s.core->Windows().StatusWindow(), "/url on", RunMode::Script);
    EXPECT_EQ(s.core->GetSettings().options[Opt::UrlCatcher], 1);
    EXPECT_EQ(s.CountShown(kStatus, "*** URL Catcher is ON"), 0) << "scripts change it silently";
    s.Type(kStatus, "/url");
    EXPECT_NE(s.core->Windows().FindWindowByName("URL List"), nullptr);
    s.Type(kStatus, "/url hide");
    EXPECT_EQ(s.core->Windows().FindWindowByName("URL List"), nullptr);
    // The text goes behind the program's name in the title. Without any text, the name stands
    // alone again.
    s.Type(kStatus, "/titlebar on the road");
    EXPECT_EQ(s.sim.ui.FrameTitle(), "Zolv on the road");
    s.Type(kStatus, "/titlebar");
    EXPECT_EQ(s.sim.ui.FrameTitle(), "Zolv");
}

TEST(UtilityCommands, ServerBoundOnesNeedAConnection) {
    for (std::string_view line : {"/flood 3 5 10", "/uwho bob", "/play bob a.txt", "/timer 1 1 /echo x"}) {
        SCOPED_TRACE(line);
        // Each command gets a session of its own, since the same refusal printed for an earlier
        // one would otherwise satisfy the check.
        Scenario s;
        s.Start();
        s.Type(kStatus, line);
        EXPECT_TRUE(s.Shown(kStatus, "*** Not connected to server"));
        EXPECT_EQ(s.SentLines().size(), 0u);
    }
    // /flushini, in contrast, does not ask for a connection first: it gets as far as looking for
    // its parameter and reports that as missing.
    Scenario s;
    s.Start();
    s.Type(kStatus, "/flushini");
    EXPECT_TRUE(s.Shown(kStatus, "* /flushini: insufficient parameters"));
}

TEST(UtilityCommands, UwhoAsksTheServer) {
    Scenario s;
    s.Register();
    s.Type(kStatus, "/uwho bob");
    EXPECT_TRUE(s.Sent("WHOIS bob"));
    EXPECT_TRUE(s.Shown(kStatus, "* Retrieving bob user info...", 2));
}

TEST(UtilityCommands, WriteEditsLines) {
    // Each row gives the file before, the command and the whole file after. -c empties the file
    // first, -l picks a line counted from 1, -i inserts before it, -d deletes and -s searches.
    // Past the end, -l3 on two lines appends while -dl3 changes nothing; -d alone takes the last
    // line. A search ignores case, so A finds "a 1", but matches whole words: nick does not find
    // "nickname x", and a replacement that finds nothing is appended.
    const struct {
        std::string_view name, before, line, after;
    } kCases[] = {
        {"Append", "one\ntwo\n", "/write f.txt three", "one\ntwo\nthree\n"},
        {"Clear", "one\ntwo\n", "/write -c f.txt fresh", "fresh\n"},
        {"ReplaceLine", "one\ntwo\n", "/write -l2 f.txt TWO", "one\nTWO\n"},
        {"PastTheEnd", "one\ntwo\n", "/write -l3 f.txt three", "one\ntwo\nthree\n"},
        {"DeletePastTheEnd", "one\ntwo\n", "/write -dl3 f.txt", "one\ntwo\n"},
        {"InsertBefore", "one\ntwo\n", "/write -il1 f.txt zero", "zero\none\ntwo\n"},
        {"DeleteLine", "one\ntwo\nthree\n", "/write -dl2 f.txt", "one\nthree\n"},
        {"DeleteLast", "one\ntwo\n", "/write -d f.txt", "one\n"},
        {"SearchReplaces", "nick bob\nnicks all\n", "/write -snicks f.txt nicks none", "nick bob\nnicks none\n"},
        {"SearchWholeWordOnly", "nickname x\n", "/write -snick f.txt nick y", "nickname x\nnick y\n"},
        {"SearchDelete", "a 1\nb 2\n", "/write -dsA f.txt", "b 2\n"},
        {"NewFile", "", "/write new.txt hello", "hello\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Scenario s;
        s.Start();
        const std::string dir = s.sim.BaseDirectory();
        // NewFile has nothing to start from, so no file is made here and /write has to create
        // new.txt itself.
        if (!c.before.empty()) std::ofstream(dir + "f.txt", std::ios::binary) << c.before;
        s.Type(kStatus, c.line);
        const std::string file = c.name == std::string_view("NewFile") ? "new.txt" : "f.txt";
        EXPECT_EQ(ReadFile(dir + file), c.after);
        // No .zolvtmp file may be left beside the result, not even where the command had nothing
        // to change, as in DeletePastTheEnd.
        EXPECT_FALSE(std::filesystem::exists(dir + file + ".zolvtmp"));
    }
}

TEST(UtilityCommands, WriteAndFilesReportFailures) {
    Scenario s;
    s.Start();
    s.Type(kStatus, "/write");
    EXPECT_TRUE(s.Shown(kStatus, "* /write: insufficient parameters"));
    // /write creates a missing file but not a missing directory.
    s.Type(kStatus, "/write nodir/f.txt text");
    EXPECT_TRUE(s.Shown(kStatus, "* /write: Unable to access nodir/f.txt"));
    s.Type(kStatus, "/remove");
    EXPECT_TRUE(s.Shown(kStatus, "* /remove: No filename specified"));
    s.Type(kStatus, "/writeini x.ini");
    EXPECT_TRUE(s.Shown(kStatus, "* /writeini: insufficient parameters"));
}

TEST(UtilityCommands, WriteIniAndRemove) {
    Scenario s;
    s.Start();
    const std::string dir = s.sim.BaseDirectory();
    // The file does not exist yet: the first command creates it with its section, and the second
    // adds its key to that section instead of starting another.
    s.Type(kStatus, "/writeini my.ini sect key some value");
    s.Type(kStatus, "/writeini my.ini sect other x");
    EXPECT_EQ(ReadFile(dir + "my.ini"), "[sect]\nkey=some value\nother=x\n");
    // Leaving the value out deletes the key, and leaving the key out as well deletes the whole
    // section. The other key must survive the first of these.
    s.Type(kStatus, "/writeini my.ini sect key");
    EXPECT_EQ(ReadFile(dir + "my.ini"), "[sect]\nother=x\n");
    s.Type(kStatus, "/writeini my.ini sect");
    EXPECT_EQ(ReadFile(dir + "my.ini").find("[sect]"), std::string::npos);
    s.Type(kStatus, "/remove my.ini");
    EXPECT_TRUE(s.Shown(kStatus, "*** Removed " + dir + "my.ini"));
    EXPECT_FALSE(std::filesystem::exists(dir + "my.ini"));
}

TEST(UtilityCommands, LoadAndSaveScriptFiles) {
    Scenario s;
    s.Start();
    const std::string dir = s.sim.BaseDirectory();
    std::ofstream(dir + "more.ini", std::ios::binary) << "[Aliases]\nn0=/greet /echo hello $1\n";
    // The bare name is looked up in the base directory. After loading, the settings point to this
    // file as the place of the aliases.
    s.Type(kStatus, "/load -a more.ini");
    EXPECT_TRUE(s.Shown(kStatus, "*** Loaded aliases from " + dir + "more.ini"));
    EXPECT_EQ(s.core->GetSettings().files.aliases, dir + "more.ini");
    // $1 stands for the first word after the alias, so "hello $1" becomes "hello world".
    s.Type(kStatus, "/greet world");
    EXPECT_TRUE(s.Shown(kStatus, "hello world"));

    s.Type(kStatus, "/set %colour blue");
    // The quotes let the file name contain a blank; they are not part of the name, as the message
    // below shows.
    s.Type(kStatus, "/save -v \"my vars.ini\"");
    EXPECT_TRUE(s.Shown(kStatus, "*** Saved variables to " + dir + "my vars.ini"));
    EXPECT_NE(ReadFile(dir + "my vars.ini").find("%colour blue"), std::string::npos) << ReadFile(dir + "my vars.ini");

    const struct {
        std::string_view line, text;
    } kCases[] = {
        {"/load -x more.ini", "* /load: invalid parameters"},
        {"/load -a", "* /load: invalid parameters"},
        {"/load -a \"open quote", "* /load: invalid filename specified"},
        {"/load -p missing.ini", "* /load Unable to open \""},
        {"/save -q x.ini", "* /save: insufficient parameters"},
        {"/save -a \"open", "* /save: Invalid filename specified"},
        {"/save -a nodir/x.ini", "* /save: Unable to open "},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        s.Type(kStatus, c.line);
        bool found = false;
        // Only the start of a line is compared, because messages such as "Unable to open" go on
        // with a path that the table leaves out.
        for (const auto& line : s.sim.ui.Find(kStatus)->printed) found = found || line.text.starts_with(c.text);
        EXPECT_TRUE(found) << s.sim.ui.Dump();
    }
}

TEST(UtilityCommands, LoadAndSaveEventsCarryTheRawHandlers) {
    Scenario s;
    s.Start();
    const std::string dir = s.sim.BaseDirectory();
    // Kept so that the test can show further down that loading the events really moved the path of
    // the raw handlers.
    const std::string before = s.core->GetSettings().files.raw;
    std::ofstream(dir + "ev.ini", std::ios::binary) << "[Events]\ne0=1:ON JOIN:#:/echo hi\n"
                                                    << "[Raw]\nr0=322:*:/echo listed\nr1=4*:*:/echo err\n";
    std::ofstream(dir + "only.ini", std::ios::binary) << "[Events]\ne0=1:ON PART:#:/echo bye\n";
    const auto& remote = s.core->RemoteScripts();

    s.Type(kStatus, "/load -e ev.ini");
    EXPECT_TRUE(s.Shown(kStatus, "*** Loaded events from " + dir + "ev.ini"));
    // The lines are kept without their e0= and r0= keys; those are added again, counted from 0,
    // when the lists are saved.
    EXPECT_EQ(remote.Lines(RemoteList::Events), (std::vector<std::string>{"1:ON JOIN:#:/echo hi"}));
    EXPECT_EQ(remote.Lines(RemoteList::Raw), (std::vector<std::string>{"322:*:/echo listed", "4*:*:/echo err"}));
    // ev.ini has a [Raw] section, so one /load -e replaces both lists and makes this file the
    // place of the raw handlers too.
    EXPECT_EQ(s.core->GetSettings().files.raw, dir + "ev.ini");
    EXPECT_NE(before, dir + "ev.ini");

    // A file of events alone keeps the raw handlers loaded before.
    s.Type(kStatus, "/load -e only.ini");
    // The new file replaces the events instead of adding to them: the JOIN line is gone.
    EXPECT_EQ(remote.Lines(RemoteList::Events), (std::vector<std::string>{"1:ON PART:#:/echo bye"}));
    EXPECT_EQ(remote.Lines(RemoteList::Raw).size(), 2u);
    // only.ini brought no raw handlers, so their path stays on the file they came from.
    EXPECT_EQ(s.core->GetSettings().files.raw, dir + "ev.ini");

    s.Type(kStatus, "/save -e both.ini");
    EXPECT_TRUE(s.Shown(kStatus, "*** Saved events to " + dir + "both.ini"));
    const std::string saved = ReadFile(dir + "both.ini");
    EXPECT_NE(saved.find("[Events]\ne0=1:ON PART:#:/echo bye\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[Raw]\nr0=322:*:/echo listed\nr1=4*:*:/echo err\n"), std::string::npos) << saved;
    // Saving the events writes the raw handlers into the same file, so their path follows it.
    EXPECT_EQ(s.core->GetSettings().files.raw, dir + "both.ini");
}

TEST(UtilityCommands, FlushDropsNickOnlyUsersOffEveryChannel) {
    Scenario s;
    s.Register();
    const std::string dir = s.sim.BaseDirectory();
    // The number before each nick is its level: carol and dave have 5, bob and erin 1. The comment
    // and the address mask are there to show that /flush leaves lines alone that are not plain
    // nicks.
    std::ofstream(dir + "users.ini", std::ios::binary)
        << "[Users]\nu0=; a comment\nu1=1:bob\nu2=5:carol\nu3=1:*!*@host.test\nu4=5:=dave\nu5=1:erin\n";
    s.Type(kStatus, "/load -u users.ini");
    EXPECT_TRUE(s.Shown(kStatus, "*** Loaded users from " + dir + "users.ini"));
    s.Recv(":alice!a@h JOIN :#zolv");
    // The NAMES reply puts erin in the channel, which is what keeps her in the list when level 1
    // is flushed.
    s.Recv(":irc.test 353 alice = #zolv :alice erin");
    s.Recv(":irc.test 366 alice #zolv :End of NAMES");
    // Given a level, /flush looks only at that one. carol and =dave are at 5 and in no channel, so
    // two go; bob is absent too but stays for now because he is at 1.
    s.Type(kStatus, "/flush 5");
    EXPECT_TRUE(s.Shown(kStatus, "*** Flushed 2 nicks"));
    const auto& lines = s.core->RemoteScripts().Lines(RemoteList::Users);
    EXPECT_EQ(lines, (std::vector<std::string>{"; a comment", "1:bob", "1:*!*@host.test", "1:erin"}));
    s.Type(kStatus, "/flush");
    EXPECT_TRUE(s.Shown(kStatus, "*** Flushed 1 nicks")) << "bob is on no channel; erin is in #zolv";
    // What is left is the comment, the mask and erin, who is in a channel, so a further /flush
    // finds nothing to drop.
    s.Type(kStatus, "/flush");
    EXPECT_TRUE(s.Shown(kStatus, "*** No nicks needed to be flushed"));
    s.Type(kStatus, "/save -u saved.ini");
    EXPECT_NE(ReadFile(dir + "saved.ini").find("1:erin"), std::string::npos) << ReadFile(dir + "saved.ini");
}

}  // namespace
}  // namespace zolv::test

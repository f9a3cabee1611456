// ShellTest.cpp: what the program does around the connection and the
// interpreter: help pages of the user's own, the server group on the command
// line, a new connection's clean slate, the own nick and the event beep.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Scenario.h"

namespace zolv::test {
namespace {

// Exercises the shell by preparing files or settings, starting a Scenario, and comparing windows,
// sent lines, stored settings and beeps with what is expected. Files and simulated hosts are put
// in place before the step that looks for them. Checks on beeps, help pages and sent lines often
// take a count first and compare the difference, because one Scenario carries its state through a
// whole test.
void WriteFile(const std::string& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

// Only "<command>.html" in the base directory makes a command a help
// request: every other command runs, whatever the program's help knows.
TEST(CommandHelp, OnlyACommandWithAPageOfItsOwnOpensHelp) {
    Scenario s;
    // These words are known to the simulated help, yet /join below must still reach the server: a
    // keyword alone opens nothing.
    s.sim.help.AddKeyword("join");
    s.sim.help.AddKeyword("quit");
    s.sim.help.AddKeyword("channel");
    const std::string base = s.sim.env.BaseDirectory();
    WriteFile(base + "Away.html", "<p>away</p>");
    // The name matches a command but lacks the .html ending, so /part is still sent.
    WriteFile(base + "part", "no page");
    s.Register();
    const struct {
        std::string_view line;
        std::string_view sent;  // empty: nothing reaches the server
        bool help;
    } cases[] = {
        {"/join #a", "JOIN #a", false},
        {"/msg c hi", "PRIVMSG c :hi", false},
        {"/part #a", "PART #a", false},
        {"/away gone", "", true},  // its own page, in another case
        {"/AWAY", "", true},
        {"/../away x", "../AWAY x", false},
    };
    // All cases share one connection, so each is measured against the counts taken just before its
    // line is typed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::size_t before = s.SentLines().size();
        const std::size_t shownBefore = s.sim.help.Shown().size();
        s.Type("Status Window", c.line);
        const auto sent = s.SentLines();
        if (c.sent.empty()) {
            EXPECT_EQ(sent.size(), before);
        } else {
            // Fatal, because back() on the next line needs at least one element.
            ASSERT_EQ(sent.size(), before + 1);
            EXPECT_EQ(sent.back(), c.sent);
        }
        ASSERT_EQ(s.sim.help.Shown().size(), shownBefore + (c.help ? 1 : 0));
        if (c.help) {
            // Both /away and /AWAY must open the file under its name on disk, "Away.html", not
            // under the spelling typed.
            EXPECT_EQ(s.sim.help.Shown().back(), "file " + base + "Away.html");
        }
    }
}

TEST(CommandHelp, HelpMenuListsTheUsersPagesAndOpensThem) {
    Scenario s;
    const std::string base = s.sim.env.BaseDirectory();
    WriteFile(base + "scripts.HTML", "<p>my scripts</p>");
    WriteFile(base + "zolv.html", "<p>never listed</p>");
    WriteFile(base + "readme.txt", "read me");
    s.Start();
    const std::vector<MenuItem> items = s.core->HelpMenuAdditions();
    ASSERT_EQ(items.size(), 4u);
    // The menu text is tidied, "scripts.HTML" becoming "Scripts.html", while the command further
    // down must still open the file by its real name.
    EXPECT_EQ(items[0].text, "Scripts.html");
    EXPECT_EQ(items[1].command, 0);  // separator
    EXPECT_EQ(items[2].text, "readme.txt");
    s.core->RunMenuCommand(items[0].command);
    ASSERT_FALSE(s.sim.help.Shown().empty());
    EXPECT_EQ(s.sim.help.Shown().back(), "file " + base + "scripts.HTML");
    const int beeps = s.sim.ui.Beeps();
    // The menu entries were built while the files existed, so the same command now points at a
    // missing page and must answer with one beep.
    std::filesystem::remove(base + "scripts.HTML");
    std::filesystem::remove(base + "readme.txt");
    s.core->RunMenuCommand(items[0].command);  // gone since the menu opened
    EXPECT_EQ(s.sim.ui.Beeps(), beeps + 1);
}

// The group is matched without regard to case: "Net" on the command line takes in sv0 (Net) and
// sv1 (net), but not sv2 (else). The first attempt therefore goes to irc.test and the first retry
// to zolvhost.
TEST(CommandLineServer, AGroupNamePicksItsFirstServerAndRetriesWalkIt) {
    Scenario s(std::string(kIdentity) +
                   "[Servers]\nsv0=OneSERVER:irc.test:6667GROUP:Net\nsv1=TwoSERVER:zolvhost:7000GROUP:net\n"
                   "sv2=OtherSERVER:irc.test:6000GROUP:else\n[Options]\noptions=1\n"
                   "options5=800,0,1,1,0,0,999,0,0,0,1,0,1,0,1,2,10,0,0,1\n",  // retry twice
               {"-s", "Net"});
    // Replaces the accepting default set by the constructor; only a refused attempt leads on to
    // the retry. It has to come before Start, since no connect command is run here.
    s.sim.net.SetDefaultAnswer(sim::ConnectAnswer::Refuse);
    s.Start();
    s.Settle();
    EXPECT_TRUE(s.Shown("Status Window", "*** Connecting to irc.test (6667)"));
    // Virtual time, so the wait for the retry costs the test no real delay.
    s.Advance(std::chrono::milliseconds(1600));
    EXPECT_TRUE(s.Shown("Status Window", "*** Connect retry #1 (zolvhost)"));

    // With a name that fits no group, the error is expected in colour 1.
    Scenario missing(std::string(kIdentity) + "[Options]\noptions=1\n", {"-s", "nowhere"});
    missing.Start();
    missing.Settle();
    EXPECT_TRUE(missing.Shown("Status Window", "*** No such server group", 1));
}

TEST(NewConnection, ClosesEveryChannelWindowWithoutAPart) {
    Scenario s;
    s.Register();
    s.Recv(":alice!a@h JOIN :#a");
    s.Recv(":alice!a@h JOIN :#b");
    // A private message opens a query window, the kind that must survive the reconnect.
    s.Recv(":bob!b@h PRIVMSG alice :hi");
    s.Server()->Close();
    s.Settle();
    s.core->RunMenuCommand(kCmdConnect);
    s.Settle();
    EXPECT_EQ(s.core->Windows().FindWindowByName("#a"), nullptr);
    EXPECT_EQ(s.core->Windows().FindWindowByName("#b"), nullptr);
    EXPECT_NE(s.core->Windows().FindWindowByName("bob"), nullptr) << "queries stay";
    // The channels belonged to the closed connection, so the new server has nothing to be told
    // about them.
    EXPECT_EQ(s.CountSent("PART"), 0);
}

TEST(OwnNick, ANewNickOnTheAlternateBecomesTheMainNick) {
    Scenario s;
    // Register is not used because it welcomes "alice" at once; here the first nick has to be
    // refused before the welcome.
    s.Start();
    s.core->RunMenuCommand(kCmdConnect);
    s.Settle();
    s.Recv(":irc.test 433 * alice :Nickname is already in use");
    EXPECT_TRUE(s.Sent("NICK :alice_"));
    s.Recv(":irc.test 001 alice_ :Welcome alice_");
    // The prefix carries the nick in use, alice_, which marks this as the user's own change. The
    // main nick is overwritten although the alternate was the one in use.
    s.Recv(":alice_!a@h NICK :carol");
    EXPECT_TRUE(s.Shown("Status Window", "*** Your nick is now carol"));
    EXPECT_EQ(s.core->GetSettings().nick, "carol");
    EXPECT_EQ(s.core->GetSettings().anick, "alice_") << "the alternate stays";
    s.Recv(":carol!a@h NICK :dave");  // the nick in use is the main one now
    EXPECT_EQ(s.core->GetSettings().nick, "dave");
    EXPECT_EQ(s.core->GetSettings().anick, "alice_");
}

TEST(Dns, TheResultWrapsAtTheWindowWidth) {
    Scenario s;
    s.sim.resolver.AddHost("www.example.test", {sim::Ipv4(127, 0, 0, 9)});
    s.Register();
    s.Type("Status Window", "/dns www.example.test");
    ASSERT_TRUE(s.Shown("Status Window", "*** Resolved www.example.test to 127.0.0.9", 5));
    const TextBuffer& lines = s.core->Windows().FindWindowByName("Status Window")->textBuffer;
    // Gives the wrap column of the first line with exactly this text, or -1 if there is none,
    // which cannot be mistaken for the 0 expected below.
    auto wrapOf = [&](std::string_view text) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].Text() == text) return lines[i].WrapColumns();
        return -1;
    };
    // Zero stands for no fixed column, so the line follows the window's width; the connection line
    // keeps a fixed 85.
    EXPECT_EQ(wrapOf("*** Resolved www.example.test to 127.0.0.9"), 0);
    EXPECT_EQ(wrapOf("*** Connecting to irc.test (6667)"), 85);  // the connection's other lines
}

TEST(EventBeep, AQueryBeepsTheConfiguredSequence) {
    Scenario s(std::string(kIdentity) + "[Options]\noptions2=3,100\n");
    s.Register();
    // Taken after registration so that only beeps caused by the message count.
    const int before = s.sim.ui.Beeps();
    s.Recv(":bob!b@h PRIVMSG alice :psst");
    // The beeps are spread over virtual time, so the clock has to move before all three have
    // sounded.
    s.Advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(s.sim.ui.Beeps() - before, 3);
}

}  // namespace
}  // namespace zolv::test

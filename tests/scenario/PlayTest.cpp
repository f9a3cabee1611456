// PlayTest.cpp: /play on the virtual clock: pace, queue, modes, limits and the stop on disconnect.
#include <gtest/gtest.h>

#include <fstream>

#include "Scenario.h"

namespace zolv::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::string_view kStatus = "Status Window";

// The stream is a temporary, so the file is flushed and closed at the end of this statement,
// before a later /play reads it. Binary mode keeps \r\n and bare \n as the test wrote them. The
// name is appended straight to the base directory, which therefore has to end in a separator.
void WriteFile(Scenario& s, std::string_view name, std::string_view text) {
    std::ofstream(s.sim.BaseDirectory() + std::string(name), std::ios::binary) << text;
}

TEST(Play, PlaysOneLinePerSecondIntoTheChannel) {
    Scenario s;
    s.Register();
    s.Recv(":alice!a@h JOIN :#zolv");
    // Four lines at 1000 ms each: "first" goes out at 1 s, the empty one uses up 2 s, "second"
    // follows at 3 s and "third" at 4 s. The end is reported one tick later, at 5 s, with the list
    // empty.
    WriteFile(s, "poem.txt", "first\r\n\nsecond\nthird\n");
    s.Type("#zolv", "/play poem.txt");
    const std::string path = s.sim.BaseDirectory() + "poem.txt";
    EXPECT_TRUE(s.Shown("#zolv", "* Playing " + path + " to #zolv with 1000ms delay", 2));
    s.Advance(milliseconds(1000));
    EXPECT_TRUE(s.Sent("PRIVMSG #zolv :first"));
    EXPECT_EQ(s.CountSent("PRIVMSG #zolv"), 1);
    s.Advance(milliseconds(1000));  // the empty line takes its second
    EXPECT_EQ(s.CountSent("PRIVMSG #zolv"), 1);
    s.Advance(milliseconds(2000));
    EXPECT_TRUE(s.Sent("PRIVMSG #zolv :third"));
    s.Advance(milliseconds(1000));
    EXPECT_TRUE(s.Shown("#zolv", "* Playback of " + path + " complete", 2));
    EXPECT_EQ(s.core->PlayList().Size(), 0u);
}

TEST(Play, QueuesStopsAndListsRequests) {
    Scenario s;
    s.Register();
    s.Recv(":alice!a@h JOIN :#zolv");
    WriteFile(s, "a.txt", "1\n2\n3\n4\n");
    s.Type("#zolv", "/play bob a.txt 500");
    // Bob's request runs at its own 500 ms; this one waits behind it with the default 1000 ms.
    s.Type("#zolv", "/play -r carol a.txt");
    const std::string path = s.sim.BaseDirectory() + "a.txt";
    EXPECT_TRUE(s.Shown("#zolv", "* Queued " + path + " to carol with 1000ms delay", 2));
    s.Advance(milliseconds(500));
    EXPECT_TRUE(s.Sent("PRIVMSG bob :1"));
    s.Type("#zolv", "/play");
    EXPECT_TRUE(s.Shown("#zolv", "* Random line from " + path + " to carol", 2));
    s.Type("#zolv", "/play stop");
    EXPECT_TRUE(s.Shown("#zolv", "* Play queue has been cleared"));
    // Bob's other three lines would need 1.5 s at his pace, so five quiet seconds show that stop
    // ended the running request as well as the queued one.
    s.Advance(seconds(5));
    EXPECT_EQ(s.CountSent("PRIVMSG bob"), 1);
    s.Type("#zolv", "/play");
    EXPECT_TRUE(s.Shown("#zolv", "* Play list is empty"));
}

TEST(Play, TopicAndLineModes) {
    Scenario s;
    s.Register();
    // -tHELP finds [Help] in spite of the case and ends at the next heading, so "other" stays out.
    // If the leading "2" counted as a line, -l2 would send "line one" instead.
    WriteFile(s, "faq.txt", "2\nline one\nline two\n[Help]\nhelp a\nhelp b\n[Other]\nother\n");
    s.Type(kStatus, "/play -tHELP bob faq.txt 100");
    s.Advance(milliseconds(1000));
    EXPECT_TRUE(s.Sent("PRIVMSG bob :help a"));
    EXPECT_TRUE(s.Sent("PRIVMSG bob :help b"));
    EXPECT_EQ(s.CountSent("PRIVMSG bob :other"), 0);
    s.Type(kStatus, "/play -l2 carol faq.txt 100");
    s.Advance(milliseconds(1000));
    EXPECT_TRUE(s.Sent("PRIVMSG carol :line two")) << "the count line is skipped";
    EXPECT_EQ(s.CountSent("PRIVMSG carol"), 1);
    s.Type(kStatus, "/play -tnone dave faq.txt");
    EXPECT_TRUE(s.Shown(kStatus, "* Requested topic [none] not found in " + s.sim.BaseDirectory() + "faq.txt"));
}

TEST(Play, RemoteLimitsAndRefusals) {
    Scenario s;
    s.Register();
    s.Recv(":alice!a@h JOIN :#zolv");
    WriteFile(s, "a.txt", "x\n");
    const WindowId zolv = s.core->Windows().FindWindowByName("#zolv")->id;
    auto remote = [&](std::string_view line) { s.core->Interpreter().RunCommandLine(zolv, line, RunMode::Remote); };
    remote("/play bob a.txt");
    remote("/play bob a.txt");
    // Bob has two requests by now: more than the limit of 1 here, but not more than the 2 given
    // next, so that one becomes the third entry.
    remote("/play -m1 bob a.txt");
    EXPECT_TRUE(s.Shown("#zolv", "* User exceeded play request limit of 1"));
    remote("/play -m2 bob a.txt");
    EXPECT_EQ(s.core->PlayList().Size(), 3u);
    remote("/play -q2 carol a.txt");
    EXPECT_TRUE(s.Shown("#zolv", "* Play queue at max. size of 2"));
    s.Type(kStatus, "/play x.wav");
    EXPECT_TRUE(s.Shown(kStatus, "* /play: use /wavplay to play a wave file :)"));
    s.Type(kStatus, "/play a.txt");
    EXPECT_TRUE(s.Shown(kStatus, "* Cannot play to this window"));
    s.Type(kStatus, "/play bob");
    EXPECT_TRUE(s.Shown(kStatus, "* Invalid /play parameters"));
}

TEST(Play, StopsOnDisconnectAndForAMissingNick) {
    Scenario s;
    s.Register();
    WriteFile(s, "a.txt", "1\n2\n3\n");
    s.Type(kStatus, "/play bob a.txt");
    s.Type(kStatus, "/play carol a.txt");
    // The 401 names bob, so his request goes and carol's stays until the connection closes.
    s.Recv(":irc.test 401 alice bob :No such nick/channel");
    EXPECT_EQ(s.core->PlayList().Size(), 1u);
    s.core->Connection().CloseServerConnection();
    EXPECT_EQ(s.core->PlayList().Size(), 0u);
    s.Start();
    s.Type(kStatus, "/play carol a.txt");
    EXPECT_TRUE(s.Shown(kStatus, "*** Not connected to server"));
}

}  // namespace
}  // namespace zolv::test

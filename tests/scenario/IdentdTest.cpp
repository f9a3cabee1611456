// IdentdTest.cpp: the identification server on the simulated network.
#include <cerrno>
#include <string>

#include "Scenario.h"

namespace zolv::test {
namespace {

constexpr std::uint16_t kPort = 11300;
const Endpoint kServer{sim::Ipv4(127, 0, 0, 1), 40000};

// Settings for an enabled server with user joe. The port can be changed for the test in which
// listening fails.
std::string IdentIni(std::string_view port = "11300", std::string_view options = "0,1,0,1") {
    return std::string(kIdentity) + "[Ident]\nactive=yes\nuserid=joe\nsystem=UNIX\nport=" + std::string(port) +
           "\n[Options]\noptions=" + std::string(options) + "\n";
}

// A port that is no number or lies outside 1 to 65535 is reported as 0, and the other one is kept:
// "70000,22" gives "0, 22" with INVALID-PORT. A line without a comma gets no reply at all. Blanks
// around the numbers and text after them are ignored, and the reply always has one blank after the
// comma.
const struct {
    std::string_view name;
    std::string_view query;
    std::string_view reply;  // empty: closed without a reply
} kQueries[] = {
    {"Plain", "6667, 1025\r\n", "6667, 1025 : USERID : UNIX : joe\r\n"},
    {"LeadingBlanksAndTrailingText", "  6667 ,  1025 junk\r\n", "6667, 1025 : USERID : UNIX : joe\r\n"},
    {"AnyPorts", "1,65535\n", "1, 65535 : USERID : UNIX : joe\r\n"},
    {"NoComma", "6667 1025\r\n", ""},
    {"NotNumbers", "abc,def\r\n", "0, 0 : ERROR : INVALID-PORT\r\n"},
    {"OutOfRange", "70000,22\r\n", "0, 22 : ERROR : INVALID-PORT\r\n"},
    {"Empty", "\r\n", ""},
};

TEST(Identd, AnswersEachQueryAndCloses) {
    for (const auto& c : kQueries) {
        SCOPED_TRACE(c.name);
        // Each case has its own scenario, so no query can be affected by the one before it.
        Scenario s(IdentIni());
        s.Start();
        sim::FakePeer* query = s.sim.net.Incoming(kPort, kServer);
        ASSERT_NE(query, nullptr);
        s.Settle();
        query->Push(c.query);
        s.Settle();
        EXPECT_EQ(query->Sent(), c.reply);
        EXPECT_TRUE(query->ClosedByClient());
        // Only the query's connection is closed; the listener stays for the next one.
        EXPECT_TRUE(s.core->Identd().Listening());
    }
}

TEST(Identd, WaitsForTheWholeLineAndShowsRequests) {
    Scenario s(IdentIni());
    s.Start();
    sim::FakePeer* query = s.sim.net.Incoming(kPort, kServer);
    s.Settle();
    EXPECT_TRUE(s.Shown("Status Window", "*** Identd request from 127.0.0.1", 5));
    // The first part already holds a number and the comma, but without the line end nothing may be
    // answered.
    query->Push("6667, ");
    s.Settle();
    EXPECT_EQ(query->Sent(), "");
    query->Push("1025\r\n");
    s.Settle();
    EXPECT_EQ(query->Sent(), "6667, 1025 : USERID : UNIX : joe\r\n");
    EXPECT_TRUE(s.Shown("Status Window", "*** Identd replied: 6667, 1025 : USERID : UNIX : joe", 5));
}

TEST(Identd, OneQueryAtATimeAndSilentOnesTimeOut) {
    Scenario s(IdentIni());
    s.Start();
    sim::FakePeer* first = s.sim.net.Incoming(kPort, kServer);
    s.Settle();
    sim::FakePeer* second = s.sim.net.Incoming(kPort, Endpoint{kServer.address, 40001});
    s.Settle();
    second->Push("1,2\r\n");
    s.Settle();
    EXPECT_EQ(second->Sent(), "");  // still in the backlog
    // The first query's time runs out at 40 seconds: it is still open after 39. Its closing lets
    // the second be accepted, and the line sent long before is then answered.
    s.Advance(std::chrono::seconds(39));
    EXPECT_FALSE(first->ClosedByClient());
    s.Advance(std::chrono::seconds(1));
    EXPECT_TRUE(first->ClosedByClient());
    s.Settle();
    EXPECT_EQ(second->Sent(), "1, 2 : USERID : UNIX : joe\r\n");
}

TEST(Identd, AnUnlistenablePortIsSaidOnceAndTheConnectionGoesOn) {
    Scenario s(IdentIni("113"));
    // The failure is set before Start(), which already tries to listen, and is set again ahead of
    // each later connection attempt.
    s.sim.net.FailListen(113, EACCES);
    s.Start();
    EXPECT_EQ(s.CountShown("Status Window", "*** Identd server unable to listen on port 113 (Permission denied)"), 1);
    EXPECT_FALSE(s.core->Identd().Listening());
    // Each attempt tries again, quietly.
    s.sim.net.FailListen(113, EACCES);
    s.core->RunMenuCommand(kCmdConnect);
    s.Settle();
    ASSERT_NE(s.Server(), nullptr);
    s.Recv(":irc.test 001 alice :Welcome");
    EXPECT_FALSE(s.core->Identd().Listening());
    s.sim.net.FailListen(113, EACCES);
    s.Server()->Close();
    s.Settle();
    s.core->RunMenuCommand(kCmdConnect);
    s.Settle();
    // Three attempts to listen have failed by now, but the message was printed once.
    EXPECT_EQ(s.CountPrinted("*** Identd server unable to listen on port 113 (Permission denied)"), 1);
    EXPECT_TRUE(s.Sent("NICK alice"));
}

TEST(Identd, OffWithoutUserId) {
    // The [Ident] section is active and has a port, but without a userid the server does not
    // listen.
    Scenario s(std::string(kIdentity) + "[Ident]\nactive=yes\nport=11300\n");
    s.Start();
    EXPECT_FALSE(s.core->Identd().Listening());
    EXPECT_EQ(s.sim.net.ListenerOn(kPort), nullptr);
}

}  // namespace
}  // namespace zolv::test

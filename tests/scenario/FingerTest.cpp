// FingerTest.cpp: the finger client and server on the simulated network.
#include <filesystem>
#include <fstream>
#include <string>

#include "Scenario.h"

namespace zolv::test {
namespace {

const std::uint32_t kHostAddress = sim::Ipv4(10, 0, 0, 5);

// Gives each test a registered client and two host names that lead to the same address, so a
// single lookup finds the finger connection whichever name was asked for.
class Finger : public testing::Test {
protected:
    void SetUp() override {
        s.sim.resolver.AddHost("host.test", {kHostAddress});
        s.sim.resolver.AddHost("peer.test", {kHostAddress});
        s.Register();
        // Taken before any query starts, for the reason given at Recv, and used from then on to
        // speak as the IRC server.
        irc = s.Server();
    }
    // The server's lines: once a finger socket exists, it is the newest peer.
    void Recv(std::string_view line) {
        irc->PushLine(line);
        s.Settle();
    }
    // The newest connection to the finger port, 79, or null while none has been made. After
    // several queries it is the last one, so a test that wants an earlier peer has to keep the
    // pointer.
    sim::FakePeer* FingerPeer() { return s.sim.net.LastPeerTo(Endpoint{kHostAddress, 79}); }
    Scenario s;
    sim::FakePeer* irc = nullptr;
};

TEST_F(Finger, AsksForTheUserAndShowsTheAnswer) {
    s.Type("Status Window", "/finger joe@host.test");
    sim::FakePeer* peer = FingerPeer();
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->Sent(), "joe\r\n");
    EXPECT_TRUE(s.Shown("Finger Window", "Trying host.test", 2));
    EXPECT_TRUE(s.Shown("Finger Window", "Attempting to finger joe@host.test", 2));
    // One answer covers the awkward cases: an empty line, tabs, a line ended by a line feed alone,
    // and a last line without an end, which can be shown only once the peer closes.
    peer->Push("Login: joe\r\n\r\nab\tc\r\n\tTabbed\nno line end");
    peer->Close();
    s.Settle();
    EXPECT_TRUE(s.Shown("Finger Window", "Login: joe", 0));
    // The empty line of the answer is shown as a single blank.
    EXPECT_TRUE(s.Shown("Finger Window", " "));
    // Tabs run to the next multiple of eight columns: after the two letters "ab" that takes six
    // blanks, and at the start of a line all eight.
    EXPECT_TRUE(s.Shown("Finger Window", "ab      c"));
    EXPECT_TRUE(s.Shown("Finger Window", "        Tabbed"));
    EXPECT_TRUE(s.Shown("Finger Window", "no line end"));
    EXPECT_TRUE(s.Shown("Finger Window", "End of finger session", 2));
    EXPECT_FALSE(s.core->Finger().Running());
}

TEST_F(Finger, AHostAloneGetsAnEmptyRequest) {
    s.Type("Status Window", "/finger @host.test");
    ASSERT_NE(FingerPeer(), nullptr);
    // With no user before the '@' the request is just the line end.
    EXPECT_EQ(FingerPeer()->Sent(), "\r\n");
    EXPECT_TRUE(s.Shown("Finger Window", "Attempting to finger @host.test"));
}

TEST_F(Finger, ANickIsLookedUpWithWhois) {
    s.Type("Status Window", "/finger bob");
    // Without an '@' after a name the argument is a nick, so nothing is connected until the server
    // has told its host.
    EXPECT_TRUE(s.Sent("WHOIS bob"));
    EXPECT_EQ(FingerPeer(), nullptr);
    Recv(":irc.test 311 alice bob ~bobby peer.test * :Bob Example");
    Recv(":irc.test 312 alice bob irc.test :Test server");
    Recv(":irc.test 318 alice bob :End of WHOIS list");
    // The replies belong to the finger query and are kept out of the status window.
    EXPECT_EQ(s.CountShown("Status Window", "bob is ~bobby@peer.test Bob Example"), 0);
    ASSERT_NE(FingerPeer(), nullptr);
    // The user name comes from the WHOIS reply with its leading '~' removed.
    EXPECT_EQ(FingerPeer()->Sent(), "bobby\r\n");

    // After '@' only the nick's host is fingered.
    FingerPeer()->Close();
    s.Settle();
    s.Type("Status Window", "/finger @bob");
    Recv(":irc.test 311 alice bob ~bobby peer.test * :Bob Example");
    Recv(":irc.test 318 alice bob :End of WHOIS list");
    // FingerPeer() now returns the second connection, which got the bare line end and not the user
    // name.
    EXPECT_EQ(FingerPeer()->Sent(), "\r\n");
}

TEST_F(Finger, NoSuchNickEndsTheWait) {
    s.Type("Status Window", "/finger ghost");
    Recv(":irc.test 401 alice ghost :No such nick/channel");
    // The end of the WHOIS must not start a query after the 401 has already ended it.
    Recv(":irc.test 318 alice ghost :End of WHOIS list");
    EXPECT_EQ(FingerPeer(), nullptr);
    EXPECT_FALSE(s.core->Finger().Running());
}

TEST_F(Finger, FailuresAreSaidInTheFingerWindow) {
    s.Type("Status Window", "/finger joe@nowhere.test");
    EXPECT_TRUE(s.Shown("Finger Window", "Unable to resolve specified address", 3));
    // The name now resolves but the port refuses, so the two failures are told apart by their
    // messages.
    s.sim.net.Answer(Endpoint{kHostAddress, 79}, sim::ConnectAnswer::Refuse);
    s.Type("Status Window", "/finger joe@host.test");
    EXPECT_TRUE(s.Shown("Finger Window", "Unable to connect to specified address", 3));
    EXPECT_FALSE(s.core->Finger().Running());
}

TEST_F(Finger, ARunningQueryIsCancelled) {
    // Leaving the connection unanswered keeps the query running. A bare /finger then cancels it.
    s.sim.net.Answer(Endpoint{kHostAddress, 79}, sim::ConnectAnswer::Wait);
    s.Type("Status Window", "/finger joe@host.test");
    EXPECT_TRUE(s.core->Finger().Running());
    s.Type("Status Window", "/finger");
    EXPECT_TRUE(s.Shown("Finger Window", "Finger Cancelled", 3));
    EXPECT_FALSE(s.core->Finger().Running());
}

TEST_F(Finger, HistoryKeepsTheNewestFirstWithoutDuplicates) {
    s.Type("Status Window", "/finger a@host.test");
    FingerPeer()->Close();
    s.Settle();
    s.Type("Status Window", "/finger b@host.test");
    FingerPeer()->Close();
    s.Settle();
    ASSERT_EQ(s.core->GetSettings().finger.size(), 2u);
    EXPECT_EQ(s.core->GetSettings().finger[0].text, "b@host.test");
    // Targets are compared without regard to case. The list was b, a; the new spelling replaces
    // the old entry and moves to the front, which gives A, b and still two entries.
    s.Type("Status Window", "/finger A@host.test");
    ASSERT_EQ(s.core->GetSettings().finger.size(), 2u);
    EXPECT_EQ(s.core->GetSettings().finger[0].text, "A@host.test");
    EXPECT_NE(s.SettingsText().find("[Finger]\nf0=A@host.test\nf1=b@host.test\n"), std::string::npos)
        << s.SettingsText();
}

TEST_F(Finger, MenuListsTheLatestFiveAndFollowsTheQuery) {
    // Reads the menu afresh on each call, as "command text", so the command numbers are checked
    // along with the order.
    auto texts = [&] {
        std::vector<std::string> out;
        for (const PopupItem& item : s.sim.ui.fingerMenu) out.push_back(std::to_string(item.command) + " " + item.text);
        return out;
    };
    // With an empty history the menu holds only its fixed entry.
    EXPECT_EQ(texts(), (std::vector<std::string>{"3631 Fin&ger...\tAlt+G"}));
    for (const char* target :
         {"a@host.test", "b@host.test", "c@host.test", "d@host.test", "e@host.test", "f@host.test"}) {
        s.Type("Status Window", std::string("/finger ") + target);
        FingerPeer()->Close();
        s.Settle();
    }
    EXPECT_EQ(texts(), (std::vector<std::string>{"3631 Fin&ger...\tAlt+G", "3632 f@host.test", "3633 e@host.test",
                                                 "3634 d@host.test", "3635 c@host.test", "3636 b@host.test"}));

    // An entry fingers its target again; while it runs the first entry and
    // the toolbar button offer the cancel.
    s.sim.net.Answer(Endpoint{kHostAddress, 79}, sim::ConnectAnswer::Wait);
    s.core->RunMenuCommand(3635);
    s.Settle();
    EXPECT_TRUE(s.core->Finger().Running());
    EXPECT_EQ(texts().front(), "3631 Cancel Fin&ger\tAlt+G");
    EXPECT_EQ(texts()[1], "3632 c@host.test");
    EXPECT_EQ(s.sim.ui.toolbar.at(16).tooltip, "Cancel Finger");
    EXPECT_EQ(s.sim.ui.toolbar.at(16).image, 17);
    // The first entry keeps its number while its meaning changes: during a query 3631 cancels.
    s.core->RunMenuCommand(3631);
    s.Settle();
    EXPECT_FALSE(s.core->Finger().Running());
    EXPECT_TRUE(s.Shown("Finger Window", "Finger Cancelled", 3));
    EXPECT_EQ(texts().front(), "3631 Fin&ger...\tAlt+G");
    EXPECT_EQ(s.sim.ui.toolbar.at(16).tooltip, "Finger an address");
    EXPECT_EQ(s.sim.ui.toolbar.at(16).image, 16);
}

// The server: its file has a section for joe and a default one.
constexpr std::uint16_t kServerPort = 7900;
// The line ends are mixed on purpose of the checks below: the answer carries the section's bytes
// unchanged, with both kinds of line end.
constexpr std::string_view kFingerFile = "[joe]\nJoe is out.\r\nBack soon.\n[default]\nNobody by that name.\n";

// The file name is relative, and the tests write fingers.txt to the base directory, where it is
// looked up. Without withFile the entry that names it is left out.
std::string ServerIni(bool withFile = true) {
    return std::string(kIdentity) +
           "[Options]\noptions4=500,0,0,0,0,0,1,1,1,0,0,1,0,0,0,0,0,1,0,1,0,0,0,0,1,1,0,0,1\n[FingerServer]\nport="
           "7900\n" +
           (withFile ? "[Files]\nfinger=fingers.txt\n" : "");
}

// Makes one whole query as a client. The markers "(not listening)" and "(open)" are added to the
// result, so comparing with the plain answer also checks that the server listened and then closed
// the connection.
std::string Ask(Scenario& s, std::string_view query) {
    sim::FakePeer* peer = s.sim.net.Incoming(kServerPort, Endpoint{sim::Ipv4(127, 0, 0, 2), 5000});
    if (!peer) return "(not listening)";
    s.Settle();
    peer->Push(query);
    s.Settle();
    return peer->ClosedByClient() ? peer->Sent() : peer->Sent() + "(open)";
}

TEST(FingerServer, AnswersWithTheSectionOrTheDefault) {
    Scenario s(ServerIni());
    std::ofstream(s.sim.BaseDirectory() + "fingers.txt", std::ios::binary) << kFingerFile;
    s.Start();
    EXPECT_EQ(Ask(s, "joe\r\n"), "Joe is out.\r\nBack soon.\n");
    EXPECT_TRUE(s.Shown("Status Window", "* Finger server query [joe] by 127.0.0.2", 3));
    // Section names match without regard to case. An unknown user and an empty query both fall
    // back to [default].
    EXPECT_EQ(Ask(s, "JOE\r\n"), "Joe is out.\r\nBack soon.\n");
    EXPECT_EQ(Ask(s, "ann\r\n"), "Nobody by that name.\n");
    EXPECT_EQ(Ask(s, "\r\n"), "Nobody by that name.\n");
    // The file is replaced while the server runs and the next answer already follows it, so a
    // query does not rely on contents read earlier.
    std::ofstream(s.sim.BaseDirectory() + "fingers.txt", std::ios::binary) << "[joe]\nJoe.\n";
    EXPECT_EQ(Ask(s, "ann\r\n"), "No such user!\r\n");
    std::filesystem::remove(s.sim.BaseDirectory() + "fingers.txt");
    EXPECT_EQ(Ask(s, "joe\r\n"), "Error accessing finger file!\r\n");
    EXPECT_TRUE(s.Shown("Status Window", "* Finger server query [joe] by 127.0.0.2 (unable to open " +
                                             s.sim.BaseDirectory() + "fingers.txt)"));
}

TEST(FingerServer, ABigSectionGoesOutAsTheSocketTakesIt) {
    Scenario s(ServerIni());
    std::string big = "[joe]\n";
    // With its line end each row is 100 bytes. The section grows to at least 10 MiB, far more than
    // the 64 KiB the socket will take at first.
    const std::string row(99, 'x');
    while (big.size() < 10 * 1024 * 1024) big += row + "\n";
    std::ofstream(s.sim.BaseDirectory() + "fingers.txt", std::ios::binary) << big;
    s.Start();
    sim::FakePeer* peer = s.sim.net.Incoming(kServerPort, Endpoint{sim::Ipv4(127, 0, 0, 2), 5000});
    s.Settle();
    // The limit has to be set before the query is pushed, or the answer could go out in full.
    peer->LimitSend(64 * 1024);
    peer->Push("joe\r\n");
    s.Settle();
    EXPECT_EQ(peer->Sent().size(), 64u * 1024);
    // The rest of the answer is still waiting, so the server must not close yet.
    EXPECT_FALSE(peer->ClosedByClient());
    peer->Drain();
    s.Settle();
    // The six bytes taken off are the "[joe]" header and its line end, which are not part of the
    // answer.
    EXPECT_EQ(peer->Sent().size(), big.size() - 6);
    EXPECT_TRUE(peer->ClosedByClient());
}

TEST(FingerServer, ASilentClientIsDroppedAndTheNextOneServed) {
    Scenario s(ServerIni());
    std::ofstream(s.sim.BaseDirectory() + "fingers.txt", std::ios::binary) << kFingerFile;
    s.Start();
    sim::FakePeer* silent = s.sim.net.Incoming(kServerPort, Endpoint{sim::Ipv4(127, 0, 0, 2), 5000});
    s.Settle();
    sim::FakePeer* next = s.sim.net.Incoming(kServerPort, Endpoint{sim::Ipv4(127, 0, 0, 3), 5001});
    // The second client's query is sent while the silent one still holds the server. It waits
    // there and is answered once the first has been dropped, without being sent again.
    next->Push("joe\r\n");
    s.Settle();
    EXPECT_EQ(next->Sent(), "");
    s.Advance(std::chrono::seconds(61));
    EXPECT_TRUE(silent->ClosedByClient());
    EXPECT_EQ(next->Sent(), "Joe is out.\r\nBack soon.\n");
}

TEST(FingerServer, OffUnlessEnabled) {
    Scenario s;
    s.Start();
    EXPECT_FALSE(s.core->FingerService().Listening());
}

}  // namespace
}  // namespace zolv::test

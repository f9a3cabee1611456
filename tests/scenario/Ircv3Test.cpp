// Ircv3Test.cpp: a TLS entry with capabilities, SASL and tagged lines through the whole core.
#include <gtest/gtest.h>

#include "Scenario.h"
#include "protocol/Formats.h"

namespace zolv::test {
namespace {

constexpr std::string_view kTlsIdentity =
    "[Zolv]\nuser=Alice Example\nemail=alice@example.test\nnick=alice\nanick=alice_\n"
    "host=TestSERVER:irc.test:+6697\n"
    "[Options]\noptions5=0,0,0,0,0,0,0,0,0,0,0,1\n"
    "[Security]\nirc.test.sasl=EXTERNAL\nirc.test.cert=/home/alice/alice.pem\n";

TEST(Ircv3, TlsEntryNegotiatesAndReadsTaggedLines) {
    Scenario s(kTlsIdentity);
    s.sim.net.SetTlsAnswer(sim::TlsAnswer::Wait);
    s.Start();
    s.core->RunMenuCommand(kCmdConnect);
    s.Settle();
    sim::FakePeer* server = s.Server();
    ASSERT_NE(server, nullptr);
    ASSERT_EQ(server->TlsPhase(), sim::FakePeer::Tls::Handshaking);
    EXPECT_EQ(server->remote().port, 6697);
    EXPECT_EQ(server->TlsAsked().clientCertFile, "/home/alice/alice.pem");
    EXPECT_TRUE(server->SentLines().empty());
    server->CompleteTls();
    s.Settle();
    EXPECT_EQ(s.SentLines().front(), "CAP LS 302");

    s.Recv(":irc.test CAP * LS :multi-prefix server-time sasl=EXTERNAL");
    EXPECT_TRUE(s.Sent("CAP REQ :multi-prefix server-time sasl"));
    s.Recv(":irc.test CAP alice ACK :multi-prefix server-time sasl");
    EXPECT_TRUE(s.Sent("AUTHENTICATE EXTERNAL"));
    s.Recv("AUTHENTICATE +");
    EXPECT_TRUE(s.Sent("AUTHENTICATE +"));
    s.Recv(":irc.test 903 alice :SASL authentication successful");
    EXPECT_TRUE(s.Sent("CAP END"));
    EXPECT_TRUE(s.Shown("Status Window", "*** SASL authentication successful"));
    s.Recv("@time=2024-01-02T03:04:05.000Z :irc.test 001 alice :Welcome to the test network alice");
    s.Recv(":irc.test 376 alice :End of MOTD command");
    EXPECT_TRUE(s.core->Connection().Registered());

    // A join replayed with its original time, and a multi-prefix NAMES list.
    s.Recv("@time=2024-01-02T03:04:05.000Z;msgid=1 :alice!a@h JOIN :#zolv");
    const std::string then = TimeStamp(s.sim.clock.ToLocal(1704164645));
    EXPECT_TRUE(s.Shown("#zolv", then + "*** Now talking in #zolv"));
    s.Recv("@msgid=2 :irc.test 353 alice = #zolv :@+alice +%bob carol");
    s.Recv(":irc.test 366 alice #zolv :End of NAMES list");
    const WindowId channel = s.core->Windows().FindWindowByName("#zolv")->id;
    std::vector<std::string> rows;
    for (int i = 0; i < s.core->ListRowCount(channel); ++i) rows.push_back(s.core->ListRowText(channel, i));
    EXPECT_EQ(rows, (std::vector<std::string>{"@alice", "+bob", "carol"}));
}

}  // namespace
}  // namespace zolv::test

// Ircv3Test.cpp: a TLS entry with capabilities, SASL and tagged lines through the whole core.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Scenario.h"
#include "config/SecretVault.h"
#include "config/ServerList.h"
#include "protocol/Formats.h"

namespace zolv::test {
namespace {

// Connects a whole core to a simulated server and checks capability negotiation and SASL login up
// to registration. Each test builds a Scenario from identity text, starts it, connects, and then
// feeds server lines through Recv, checking the client's answers among the sent lines. The order
// of the fed lines matters, because each one moves the negotiation to its next step. The first
// test logs in with EXTERNAL over TLS and goes on to tagged channel lines. The second uses a PLAIN
// password from the credential store and compares the raw log with the lines received.
constexpr std::string_view kTlsIdentity =
    "[Zolv]\nuser=Alice Example\nemail=alice@example.test\nnick=alice\nanick=alice_\n"
    "host=TestSERVER:irc.test:+6697\n"
    "[Options]\noptions5=0,0,0,0,0,0,0,0,0,0,0,1\n"
    "[Security]\nirc.test.sasl=EXTERNAL\nirc.test.cert=/home/alice/alice.pem\n";

TEST(Ircv3, TlsEntryNegotiatesAndReadsTaggedLines) {
    Scenario s(kTlsIdentity);
    // Wait holds the handshake open, so the test can check that no IRC line leaves before
    // CompleteTls.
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
    // The server offers sasl=EXTERNAL, but the request names the capability alone, without its
    // value.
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
    // 1704164645 is 2024-01-02 03:04:05 UTC, the instant in the tag. The expected stamp is in
    // local time, so the check holds in any time zone.
    const std::string then = TimeStamp(s.sim.clock.ToLocal(1704164645));
    EXPECT_TRUE(s.Shown("#zolv", then + "*** Now talking in #zolv"));
    s.Recv("@msgid=2 :irc.test 353 alice = #zolv :@+alice +%bob carol");
    s.Recv(":irc.test 366 alice #zolv :End of NAMES list");
    const WindowId channel = s.core->Windows().FindWindowByName("#zolv")->id;
    std::vector<std::string> rows;
    for (int i = 0; i < s.core->ListRowCount(channel); ++i) rows.push_back(s.core->ListRowText(channel, i));
    // Rows keep only the first prefix of each name: @+alice becomes @alice and +%bob becomes +bob.
    EXPECT_EQ(rows, (std::vector<std::string>{"@alice", "+bob", "carol"}));
}

// The raw log holds the negotiation's lines as the server sent them, in their
// place among the others; the PLAIN payload the client sends never appears.
TEST(Ircv3, NegotiationLinesReachTheRawLogWithoutTheSaslPayload) {
    Scenario s(
        "[Zolv]\nuser=Alice Example\nemail=alice@example.test\nnick=alice\nanick=alice_\n"
        "host=TestSERVER:irc.test:6667\n"
        "[Security]\nirc.test.sasl=PLAIN\nirc.test.account=alice-acct\n");
    // The password is filed under a key derived from the same entry text as the host line above,
    // which lets the core find it for this server.
    s.sim.credentials.Store(kSecretVaultKey,
                            EncodeSecrets({{ServerSecretKey(ParseServerEntry("TestSERVER:irc.test:6667")), "hunter2"}}),
                            {});
    s.sim.RunPending();
    s.Start();
    // Debugging has to be on before the connect, since the log is expected to begin with the
    // server's very first line.
    s.Type("Status Window", "/debug on");
    s.core->RunMenuCommand(kCmdConnect);
    s.Settle();
    ASSERT_NE(s.Server(), nullptr);
    const std::vector<std::string> received = {
        ":irc.test NOTICE * :*** Looking up your hostname...",
        ":irc.test CAP * LS :multi-prefix sasl=PLAIN",
        ":irc.test CAP * ACK :multi-prefix sasl",
        "AUTHENTICATE +",
        ":irc.test 900 alice alice!a@h alice-acct :You are now logged in as alice-acct",
        ":irc.test 903 alice :SASL authentication successful",
        ":irc.test 001 alice :Welcome to the test network alice",
    };
    for (const std::string& line : received) s.Recv(line);
    // "alice-acct\0alice-acct\0hunter2"
    const std::string payload = "YWxpY2UtYWNjdABhbGljZS1hY2N0AGh1bnRlcjI=";
    EXPECT_TRUE(s.Sent("AUTHENTICATE " + payload));
    EXPECT_TRUE(s.Sent("CAP END"));

    std::ifstream file(s.sim.BaseDirectory() + "raw.log");
    std::stringstream text;
    text << file.rdbuf();
    std::string expected;
    for (const std::string& line : received) expected += line + "\n";
    // Full equality also shows that none of the client's own lines, such as CAP END, were written
    // between the received ones.
    EXPECT_EQ(text.str(), expected);
    EXPECT_EQ(text.str().find(payload), std::string::npos);
    EXPECT_EQ(text.str().find("hunter2"), std::string::npos);
}

}  // namespace
}  // namespace zolv::test

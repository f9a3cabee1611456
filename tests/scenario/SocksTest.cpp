// SocksTest.cpp: the server connection through a SOCKS 4 firewall on the
// simulated network: the request on the wire, every answer and failure.
#include <string>

#include "Scenario.h"
#include "net/SocksFirewall.h"

namespace zolv::test {
namespace {

// Plays the proxy's side of the SOCKS 4 exchange by hand. Apart from the check of the request
// bytes alone, each test writes firewall settings, starts a Scenario and runs the connect command.
// Where a proxy answers, the test takes the peer the core reached and pushes a binary reply or
// ends the connection. The outcome is read from the status text, the connection state and the
// number of peers.
constexpr Endpoint kProxy{sim::Ipv4(127, 0, 0, 9), 1080};

// An empty host leaves the setting blank, which the last test uses to reach the fallbacks. The
// password is there so that a test can show it never enters the request.
std::string SocksIni(std::string_view host = "127.0.0.9", std::string_view userId = "tenletters") {
    return std::string(kIdentity) + "[Socks]\nEnabled=yes\nHostName=" + std::string(host) +
           "\nPort=1080\nUserID=" + std::string(userId) + "\nPassword=hunter2\n";
}

// Eight bytes with the result code in the second. The brace list keeps the zero bytes, where a
// string built from a C literal would end at the first one.
std::string Reply(char code) { return std::string{0, code, 0, 0, 0, 0, 0, 0}; }

TEST(SocksRequest, CarriesPortAddressAndUserId) {
    const std::string request = BuildSocks4Request(Endpoint{sim::Ipv4(10, 1, 2, 3), 6667}, "tenletters");
    // 8 fixed bytes, 10 letters of user ID and the closing zero byte make 19.
    ASSERT_EQ(request.size(), 19u);
    // The port goes high byte first: 6667 is 26 * 256 + 11, so the bytes are 26 and 11.
    EXPECT_EQ(request.substr(0, 8), (std::string{4, 1, char(6667 >> 8), char(6667 & 0xFF), 10, 1, 2, 3}));
    EXPECT_EQ(request.substr(8), std::string("tenletters") + '\0');
    // An empty user ID still needs its closing zero, giving 9 bytes.
    EXPECT_EQ(BuildSocks4Request(Endpoint{sim::Ipv4(1, 2, 3, 4), 1}, ""), (std::string{4, 1, 0, 1, 1, 2, 3, 4, 0}));
}

TEST(Socks, GrantedConnectionRegistersThroughTheProxy) {
    Scenario s(SocksIni());
    s.Start();
    s.core->RunMenuCommand(kCmdConnect);
    s.Settle();
    sim::FakePeer* proxy = s.sim.net.LastPeer();
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->remote(), kProxy);
    const std::string request = proxy->Sent();
    ASSERT_EQ(request.size(), 19u);
    // Skips the version and command bytes. The target is the address irc.test resolved to, because
    // a SOCKS 4 request carries an address and not a name.
    EXPECT_EQ(request.substr(2, 6), (std::string{char(6667 >> 8), char(6667 & 0xFF), 127, 0, 0, 1}));
    EXPECT_EQ(request.find("hunter2"), std::string::npos);
    // Drops the binary request, which has no line ending, so that the sent lines checked below
    // hold only what follows the grant.
    proxy->ClearSent();
    // The answer and the server's first line arrive together: the line is not lost.
    proxy->Push(Reply(90) + ":irc.test NOTICE * :*** Looking up your hostname\r\n");
    s.Settle();
    EXPECT_TRUE(s.Shown("Status Window", "*** SOCKS access granted, connecting...", 1));
    EXPECT_TRUE(s.Sent("NICK alice"));
    EXPECT_TRUE(s.Shown("Status Window", "-irc.test- *** Looking up your hostname"));
    s.Recv(":irc.test 001 alice :Welcome to the test network alice");
    EXPECT_TRUE(s.core->Connection().Registered());
    EXPECT_EQ(s.sim.net.Peers().size(), 1u);  // never a direct connection besides
}

TEST(Socks, EveryFailureEndsTheAttemptWithItsText) {
    struct Case {
        std::string name;
        std::function<void(sim::FakePeer&)> answer;
        std::string text;
    };
    // Four cases send a complete reply with a different code; 'A' is 65, outside the known codes
    // 90 to 93. The last two end the connection without a reply, and an orderly close must read
    // differently from a reset.
    const Case cases[] = {
        {"rejected", [](sim::FakePeer& p) { p.Push(Reply(91)); }, "*** SOCKS: Rejected/Failed"},
        {"no identd", [](sim::FakePeer& p) { p.Push(Reply(92)); }, "*** SOCKS: No Identd"},
        {"bad user", [](sim::FakePeer& p) { p.Push(Reply(93)); }, "*** SOCKS: UserID is bad"},
        {"other code", [](sim::FakePeer& p) { p.Push(Reply('A')); }, "*** Invalid SOCKS reply"},
        {"closed", [](sim::FakePeer& p) { p.Close(); }, "*** Socket closed by SOCKS host"},
        {"reset", [](sim::FakePeer& p) { p.Reset(); }, "*** Error receiving from SOCKS host"},
    };
    // A new Scenario for each case keeps the peer count and the printed text free of earlier
    // failures.
    for (const Case& c : cases) {
        Scenario s(SocksIni());
        s.Start();
        s.core->RunMenuCommand(kCmdConnect);
        s.Settle();
        sim::FakePeer* proxy = s.sim.net.LastPeer();
        ASSERT_NE(proxy, nullptr) << c.name;
        c.answer(*proxy);
        s.Settle();
        EXPECT_TRUE(s.Shown("Status Window", c.text, 1)) << c.name;
        EXPECT_FALSE(s.core->Connection().Connecting()) << c.name;
        // The core has to close its side as well, even where the proxy answered and left the
        // connection open.
        EXPECT_FALSE(proxy->Open()) << c.name;
        // Never retried.
        s.Advance(std::chrono::seconds(60));
        // Still one peer after a virtual minute: neither a second try at the proxy nor a direct
        // connection.
        EXPECT_EQ(s.sim.net.Peers().size(), 1u) << c.name;
    }
}

TEST(Socks, ProxyThatRefusesOrCannotBeFound) {
    {
        Scenario s(SocksIni());
        // Only the proxy's endpoint refuses; the default answer stays Accept, so a direct
        // connection to the server would have succeeded.
        s.sim.net.Answer(kProxy, sim::ConnectAnswer::Refuse);
        s.Start();
        s.core->RunMenuCommand(kCmdConnect);
        s.Settle();
        EXPECT_TRUE(s.Shown("Status Window", "*** Unable to connect to SOCKS host", 1));
    }
    {
        Scenario s(SocksIni("proxy.nowhere"));
        // The name fails in the resolver, so the attempt ends before there is an address to
        // connect to.
        s.sim.resolver.FailName("proxy.nowhere");
        s.Start();
        s.core->RunMenuCommand(kCmdConnect);
        s.Settle();
        EXPECT_TRUE(s.Shown("Status Window", "*** Unable to resolve SOCKS host", 1));
        EXPECT_FALSE(s.core->Connection().Connecting());
    }
}

TEST(Socks, HostFromTheEnvironmentOrTheFirewallPage) {
    {
        Scenario s(SocksIni(""));
        s.sim.resolver.AddHost("envproxy.test", {kProxy.address});
        // With no host in the settings, the name is taken from SOCKS_HOST and resolved like a
        // configured one.
        s.sim.env.SetVariable("SOCKS_HOST", "envproxy.test");
        s.Start();
        s.core->RunMenuCommand(kCmdConnect);
        s.Settle();
        ASSERT_NE(s.sim.net.LastPeer(), nullptr);
        EXPECT_EQ(s.sim.net.LastPeer()->remote(), kProxy);
        // The name found is also stored in the settings.
        EXPECT_EQ(s.core->GetSettings().socks.hostName, "envproxy.test");
    }
    {
        // Neither the settings nor the environment name a host, so the user is led to the firewall
        // page of the setup dialog and no attempt is left running.
        Scenario s(SocksIni(""));
        s.Start();
        // Counted after Start, so only the connect command can raise it.
        const int beeps = s.sim.ui.Beeps();
        s.core->RunMenuCommand(kCmdConnect);
        s.Settle();
        EXPECT_TRUE(s.Shown("Status Window", "*** Unable to find SOCKS host", 1));
        EXPECT_GT(s.sim.ui.Beeps(), beeps);
        EXPECT_NE(s.sim.dialogs.FindOpen("setup"), nullptr);
        EXPECT_EQ(s.core->Setup().Page(), kSetupPageFirewall);
        EXPECT_FALSE(s.core->Connection().Connecting());
    }
}

}  // namespace
}  // namespace zolv::test

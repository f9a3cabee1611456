// DnsLookupTest.cpp: /dns for host names, addresses and nicks, one at a time.
#include "net/DnsLookup.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "NetFixture.h"

namespace zolv::test {
namespace {

using Strings = std::vector<std::string>;

// These tests issue /dns through the connection's DnsLookup, with a simulated resolver giving the
// answers. A host name or address goes straight to the resolver. A nick is first turned into a
// host, either from the address finder or through a WHOIS whose replies the tests hand in
// themselves. One lookup runs at a time, so each path has to leave Running() false when it ends,
// whether by an answer, an unknown nick or a closed connection.
class Dns : public NetFixture {
protected:
    // Differs from the status window's 7, so a test can tell whether a line went to the window of
    // the command or to the status window.
    const WindowId channel{9};
    std::map<std::string, std::string> seen;  // the internal address list

    Dns() {
        // Stands in for the address list: it gives a nick's user@host, or nullopt for an unknown
        // nick, which makes the lookup turn to WHOIS. It reads seen at the time of the call, so
        // tests can fill the map later.
        connection.Dns().SetAddressFinder([this](std::string_view nick) -> std::optional<std::string> {
            auto it = seen.find(std::string(nick));
            if (it == seen.end()) return std::nullopt;
            return it->second;
        });
        // Two addresses, of which the result line names just the first.
        resolver.AddHost("www.example.test", {Ipv4(10, 1, 2, 3), Ipv4(10, 1, 2, 4)});
        resolver.AddAddress(Ipv4(10, 9, 8, 7), "box.example.test");
        resolver.AddHost("bob.example.test", {Ipv4(10, 5, 5, 5)});
    }

    Strings Texts() const {
        Strings texts;
        for (const auto& p : printed) texts.push_back(p.text);
        return texts;
    }
};

TEST_F(Dns, ResolvesNamesAndAddresses) {
    // A leading "someone@" is cut off, and so is everything from the first space on; the notices
    // show the name that was really looked up.
    const struct {
        const char* parameter;
        Strings lines;
    } cases[] = {
        {"www.example.test", {"*** Looking up www.example.test", "*** Resolved www.example.test to 10.1.2.3"}},
        {"10.9.8.7", {"*** Looking up 10.9.8.7", "*** Resolved 10.9.8.7 to box.example.test"}},
        {"nohost.test", {"*** Looking up nohost.test", "*** Unable to resolve nohost.test"}},
        {"10.0.0.99", {"*** Looking up 10.0.0.99", "*** Unable to resolve 10.0.0.99"}},
        {"someone@www.example.test", {"*** Looking up www.example.test", "*** Resolved www.example.test to 10.1.2.3"}},
        {"www.example.test more words",
         {"*** Looking up www.example.test", "*** Resolved www.example.test to 10.1.2.3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        printed.clear();
        connection.Dns().DnsCommand(channel, c.parameter, false);
        loop.RunPending();
        EXPECT_EQ(Texts(), c.lines);
        for (const auto& p : printed) {
            // The command came from the channel window, yet progress and result are shown in the
            // status window.
            EXPECT_EQ(p.window, status);
            EXPECT_EQ(p.colour, 5);
        }
        EXPECT_FALSE(connection.Dns().Running());
    }
}

TEST_F(Dns, OneLookupAtATime) {
    resolver.NeverAnswer("slow.test");
    connection.Dns().DnsCommand(channel, "slow.test", false);
    loop.RunPending();
    printed.clear();
    connection.Dns().DnsCommand(channel, "www.example.test", false);
    loop.RunPending();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].text, "*** Still trying to resolve slow.test");
    // The refusal, unlike a result, answers in the window where the command was typed.
    EXPECT_EQ(printed[0].window, channel);
    EXPECT_EQ(printed[0].colour, 5);
}

TEST_F(Dns, MissingParameter) {
    connection.Dns().DnsCommand(channel, "", false);
    // No loop run is needed: the check comes before any lookup, so the notice is there when the
    // call returns.
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].text, "* /dns: insufficient parameters");
    EXPECT_EQ(printed[0].window, channel);
    EXPECT_EQ(printed[0].colour, 2);
}

TEST_F(Dns, KnownNickNeedsNoWhois) {
    sim::FakePeer* peer = Register();
    seen["bob"] = "~bob@bob.example.test";
    connection.Dns().DnsCommand(channel, "bob", false);
    loop.RunPending();
    // The finder knows bob, so no WHOIS is sent; the part after the @ is resolved directly.
    EXPECT_EQ(peer->Sent(), "");
    EXPECT_EQ(Texts().back(), "*** Resolved bob.example.test to 10.5.5.5");
}

TEST_F(Dns, UnknownNickGoesThroughWhois) {
    sim::FakePeer* peer = Register();
    printed.clear();
    DnsLookup& dns = connection.Dns();
    dns.DnsCommand(channel, "Bob", false);
    // The loop has not run yet; the WHOIS is sent within the command itself.
    EXPECT_EQ(peer->Sent(), "WHOIS Bob\n");
    EXPECT_EQ(dns.WaitingForWhois(), DnsLookup::Waiting::WhoisSent);
    // Lines of a WHOIS that came before its 311 are the user's to see.
    EXPECT_FALSE(dns.TakesWhoisFor("bob"));
    EXPECT_FALSE(dns.OfferWhoisUser("carol", "c", "carol.test"));
    // The lookup was started for "Bob" and accepts "bob", so nicks are compared without regard to
    // case. The user reply for carol is refused and stays with the normal display.
    EXPECT_TRUE(dns.OfferWhoisUser("bob", "~bob", "bob.example.test"));
    EXPECT_EQ(dns.WaitingForWhois(), DnsLookup::Waiting::AddressKnown);
    EXPECT_TRUE(dns.TakesWhoisFor("bob"));
    EXPECT_FALSE(dns.TakesWhoisFor("carol"));
    EXPECT_TRUE(dns.OnWhoisEnd("bob"));
    loop.RunPending();
    EXPECT_EQ(Texts(), (Strings{"*** Looking up bob.example.test", "*** Resolved bob.example.test to 10.5.5.5"}));
    EXPECT_FALSE(dns.OnWhoisEnd("bob"));  // a later WHOIS of bob is shown as usual
}

TEST_F(Dns, NoSuchNickLeavesTheLookupIdle) {
    Register();
    DnsLookup& dns = connection.Dns();
    dns.DnsCommand(channel, "ghost", false);
    // Waiting for the WHOIS already counts as running, though the resolver has nothing to do yet.
    EXPECT_TRUE(dns.Running());
    // A "no such nick" about somebody else is not taken, so it can still be shown, and the lookup
    // goes on waiting.
    EXPECT_FALSE(dns.OnNoSuchNick("someoneelse"));
    EXPECT_TRUE(dns.OnNoSuchNick("ghost"));
    EXPECT_FALSE(dns.Running());
    printed.clear();
    // A lookup left hanging on the missing nick would answer this command with "Still trying to
    // resolve".
    dns.DnsCommand(channel, "www.example.test", false);
    loop.RunPending();
    EXPECT_EQ(Texts().back(), "*** Resolved www.example.test to 10.1.2.3");
}

TEST_F(Dns, NickWhileNotConnected) {
    connection.Dns().DnsCommand(channel, "bob", false);
    EXPECT_EQ(Texts(), (Strings{"*** Not connected to server"}));
    EXPECT_EQ(printed[0].window, status);
    EXPECT_EQ(printed[0].colour, 1);
    // Without a server there is nobody to send the WHOIS to, so the lookup must not stay in its
    // waiting state.
    EXPECT_FALSE(connection.Dns().Running());
}

TEST_F(Dns, ClosingTheConnectionCancelsTheLookup) {
    Register();
    resolver.NeverAnswer("slow.test");
    connection.Dns().DnsCommand(channel, "slow.test", false);
    loop.RunPending();
    connection.RequestDisconnect();
    EXPECT_FALSE(connection.Dns().Running());
    // The request is withdrawn from the resolver as well, so no late answer can reach a closed
    // connection.
    EXPECT_EQ(resolver.Pending(), 0u);
}

}  // namespace
}  // namespace zolv::test

// AddressOrderTest.cpp: both address families tried in the resolver's order, the first that connects winning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetFixture.h"

namespace zolv::test {
namespace {

// Runs connection attempts against a simulated resolver and network, where each address tried
// appears as a FakePeer whose outcome the test decides. Every step follows the same path: start or
// answer an attempt, let the loop run what is pending, then look at the newest peer and the
// printed lines. The helper builds ::1 by setting the last of the sixteen address bytes to 1.
Endpoint V6Loopback(std::uint16_t port = 0) {
    Endpoint endpoint;
    endpoint.v6 = true;
    endpoint.address6[15] = 1;
    endpoint.port = port;
    return endpoint;
}

class AddressOrder : public NetFixture {};

TEST_F(AddressOrder, FirstAddressThatConnectsWins) {
    const Endpoint v4Lan{Ipv4(10, 0, 0, 9), 0};
    resolver.AddHostOrdered("dual.test", {V6Loopback(), v4Lan, Endpoint{kLoopback, 0}});
    settings.servers.current.host = "dual.test";
    // Wait leaves each attempt open, so the test can fail or accept them one at a time.
    net.SetDefaultAnswer(sim::ConnectAnswer::Wait);
    connection.StartConnect(true);
    loop.RunPending();

    // The IPv6 address first, refused; then the unreachable LAN one; then the third.
    sim::FakePeer* first = net.LastPeer();
    ASSERT_NE(first, nullptr);
    // The resolver entries carry port 0, so the 6667 seen here was filled in by the connection.
    EXPECT_EQ(first->remote(), V6Loopback(6667));
    first->Refuse();
    loop.RunPending();
    sim::FakePeer* second = net.LastPeer();
    ASSERT_NE(second, first);
    EXPECT_EQ(second->remote(), (Endpoint{v4Lan.address, 6667}));
    second->Fail(ENETUNREACH);
    loop.RunPending();
    sim::FakePeer* third = net.LastPeer();
    EXPECT_EQ(third->remote(), (Endpoint{kLoopback, 6667}));
    EXPECT_TRUE(connection.Connecting());
    // No failure may be printed while an address is still left to try.
    EXPECT_FALSE(Shown("*** Unable to connect to IRC server"));
    third->Accept();
    loop.RunPending();
    EXPECT_EQ(third->SentLines().size(), 2u);
    EXPECT_TRUE(first->ClosedByClient());
    EXPECT_TRUE(second->ClosedByClient());
}

TEST_F(AddressOrder, OnlyWhenEveryAddressFailedIsTheAttemptLost) {
    resolver.AddHostOrdered("v6only.test", {V6Loopback()});
    settings.servers.current.host = "v6only.test";
    // Refusing by default lets one RunPending carry the attempt through to its end.
    net.SetDefaultAnswer(sim::ConnectAnswer::Refuse);
    connection.StartConnect(true);
    loop.RunPending();
    EXPECT_EQ(net.Peers().size(), 1u);
    EXPECT_TRUE(Shown("*** Unable to connect to IRC server"));
    EXPECT_FALSE(connection.Connecting());
}

TEST_F(AddressOrder, V6OnlyNameConnectsAndSocksRefusesIt) {
    resolver.AddHostOrdered("v6only.test", {V6Loopback()});
    settings.servers.current.host = "v6only.test";
    sim::FakePeer* peer = Connect();
    ASSERT_NE(peer, nullptr);
    EXPECT_TRUE(peer->remote().v6);
    EXPECT_EQ(peer->SentLines().size(), 2u);
    // The first connection is ended so that the SOCKS attempt below starts afresh.
    connection.RequestDisconnect();

    // A SOCKS firewall speaks IPv4 only: a name without one cannot go through it.
    settings.socks.enabled = true;
    int handedOver = 0;
    connection.Hooks().connectThroughSocks = [&](Endpoint) { ++handedOver; };
    // Cleared so that the message checked below can only come from the second attempt.
    printed.clear();
    connection.StartConnect(true);
    loop.RunPending();
    EXPECT_EQ(handedOver, 0);
    EXPECT_TRUE(Shown("*** Unable to connect to IRC server"));
}

}  // namespace
}  // namespace zolv::test

// QtResolverTest.cpp: look-ups through QHostInfo: answers later, IPv4 only, cancelled ones never.
#include "zolv/qt/QtResolver.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <optional>

#include "QtTestSupport.h"

namespace zolv::qt {
namespace {

using namespace std::chrono_literals;
using test::RunFor;
using test::RunUntil;

constexpr std::uint32_t kLoopback = 0x7f000001;

// A bare root (a fresh debootstrap) may have no hosts file at all: then the
// system itself knows neither localhost nor 127.0.0.1 by name, and nothing
// here could be found without asking the network.
bool SystemKnowsLocalhost() {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    const bool known = ::getaddrinfo("localhost", nullptr, &hints, &found) == 0;
    if (found) ::freeaddrinfo(found);
    return known;
}

bool SystemNamesLoopback() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(kLoopback);
    char name[NI_MAXHOST];
    return ::getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, name, sizeof name, nullptr, 0,
                         NI_NAMEREQD) == 0;
}

// Only names every machine answers from its hosts file: no test asks the network.
TEST(QtResolver, ByNameAnswersLaterWithIPv4AddressesOnly) {
    if (!SystemKnowsLocalhost()) GTEST_SKIP() << "this system resolves no localhost (no hosts file)";
    QtResolver resolver;
    std::optional<LookupResult> got;
    const LookupId id = resolver.ByName("localhost", [&](const LookupResult& r) { got = r; });
    EXPECT_TRUE(id);
    EXPECT_FALSE(got);
    ASSERT_TRUE(RunUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->status, LookupStatus::Found);
    ASSERT_FALSE(got->addresses.empty());
    EXPECT_EQ(got->addresses.front() >> 24, 127u);  // hosts files may list ::1 too: it is left out
    EXPECT_EQ(resolver.PendingLookups(), 0u);
}

TEST(QtResolver, DottedNameIsItsOwnAddress) {
    QtResolver resolver;
    std::optional<LookupResult> got;
    resolver.ByName("127.0.0.1", [&](const LookupResult& r) { got = r; });
    EXPECT_FALSE(got);
    ASSERT_TRUE(RunUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->status, LookupStatus::Found);
    EXPECT_EQ(got->addresses, std::vector<std::uint32_t>{kLoopback});
}

TEST(QtResolver, ByAddressGivesTheNameOfTheAddress) {
    if (!SystemNamesLoopback()) GTEST_SKIP() << "this system has no name for 127.0.0.1 (no hosts file)";
    QtResolver resolver;
    std::optional<LookupResult> got;
    resolver.ByAddress(kLoopback, [&](const LookupResult& r) { got = r; });
    EXPECT_FALSE(got);
    ASSERT_TRUE(RunUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->status, LookupStatus::Found);
    EXPECT_FALSE(got->hostName.empty());
    EXPECT_NE(got->hostName, "127.0.0.1");
}

TEST(QtResolver, EmptyNameIsNotFound) {
    QtResolver resolver;
    std::optional<LookupResult> got;
    resolver.ByName("", [&](const LookupResult& r) { got = r; });
    ASSERT_TRUE(RunUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->status, LookupStatus::NotFound);
    EXPECT_TRUE(got->addresses.empty());
}

TEST(QtResolver, CancelledLookupNeverCompletes) {
    QtResolver resolver;
    int cancelledCalls = 0;
    bool sentinel = false;
    const LookupId byName = resolver.ByName("localhost", [&](const LookupResult&) { ++cancelledCalls; });
    const LookupId byAddress = resolver.ByAddress(kLoopback, [&](const LookupResult&) { ++cancelledCalls; });
    const LookupId literal = resolver.ByName("127.0.0.1", [&](const LookupResult&) { ++cancelledCalls; });
    resolver.Cancel(byName);
    resolver.Cancel(byAddress);
    resolver.Cancel(literal);
    resolver.ByName("localhost", [&](const LookupResult&) { sentinel = true; });
    ASSERT_TRUE(RunUntil([&] { return sentinel; }));
    RunFor(200ms);
    EXPECT_EQ(cancelledCalls, 0);
    EXPECT_EQ(resolver.PendingLookups(), 0u);
}

TEST(QtResolver, LookupCancelledWhileItsAnswerIsOnItsWayIsDropped) {
    // Both answer at about the same time; whichever comes first cancels the
    // other, whose answer may already be queued.
    QtResolver resolver;
    int calls = 0;
    LookupId first, second;
    first = resolver.ByName("localhost", [&](const LookupResult&) {
        ++calls;
        resolver.Cancel(second);
    });
    second = resolver.ByName("localhost", [&](const LookupResult&) {
        ++calls;
        resolver.Cancel(first);
    });
    ASSERT_TRUE(RunUntil([&] { return calls > 0; }));
    RunFor(200ms);
    EXPECT_EQ(calls, 1);
}

TEST(QtResolver, CancellingAFinishedOrUnknownLookupDoesNothing) {
    QtResolver resolver;
    int calls = 0;
    const LookupId done = resolver.ByName("127.0.0.1", [&](const LookupResult&) { ++calls; });
    ASSERT_TRUE(RunUntil([&] { return calls == 1; }));
    resolver.Cancel(done);
    resolver.Cancel(LookupId{});
    int laterCalls = 0;
    const LookupId later = resolver.ByName("127.0.0.1", [&](const LookupResult&) { ++laterCalls; });
    EXPECT_NE(later, done);
    resolver.Cancel(done);  // the old id must not cancel the new look-up in its slot
    ASSERT_TRUE(RunUntil([&] { return laterCalls == 1; }));
}

TEST(QtResolver, LocalHostNameIsTheMachinesName) {
    QtResolver resolver;
    char name[256] = {};
    ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
    EXPECT_EQ(resolver.LocalHostName(), name);
}

}  // namespace
}  // namespace zolv::qt

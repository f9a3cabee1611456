// FakeResolverTest.cpp: look-ups complete once, later, on the loop; a cancelled one never does.
#include "zolv/sim/FakeResolver.h"

#include <gtest/gtest.h>

#include <vector>

namespace zolv::sim {
namespace {

// Drives the fake resolver on a simulated clock and checks that each answer arrives through the
// loop, at its scripted time and once. The fixture's handler stores every result along with the
// time of its arrival, so a test can ask for a name, move the clock and inspect both lists.
// Cancelling, names that stay silent and stale ids are covered by what does not show up in the
// lists and by the resolver's counters. The last two tests need no fixture: they check the local
// host name and the dotted address helpers.
class Lookups : public testing::Test {
protected:
    LookupHandler Keep() {
        return [this](const LookupResult& r) {
            results.push_back(r);
            times.push_back(loop.NowMs());
        };
    }

    SimClock clock;
    SimLoop loop{clock};
    FakeResolver resolver{loop};
    std::vector<LookupResult> results;
    std::vector<std::int64_t> times;
};

TEST_F(Lookups, ScriptedAnswersArriveOnTheLoopAfterTheirDelay) {
    resolver.AddHost("irc.test", {Ipv4(127, 0, 0, 1), Ipv4(127, 0, 0, 2)}, 300);
    // Names match without regard to case, yet the query log keeps the spelling that was asked for.
    resolver.ByName("IRC.Test", Keep());
    EXPECT_TRUE(results.empty());
    // The delay is 300 ms: at 299 nothing may have arrived, and one more millisecond completes the
    // look-up at exactly 300.
    loop.AdvanceMs(299);
    EXPECT_TRUE(results.empty());
    loop.AdvanceMs(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(times[0], 300);
    EXPECT_EQ(results[0].status, LookupStatus::Found);
    EXPECT_EQ(results[0].addresses, (std::vector<std::uint32_t>{Ipv4(127, 0, 0, 1), Ipv4(127, 0, 0, 2)}));
    EXPECT_EQ(resolver.Queries(), std::vector<std::string>{"IRC.Test"});
}

// A name nobody scripted counts as not found rather than failed, and a dotted address is answered
// without any script. A reverse look-up returns the address asked about next to the name.
// Unsuccessful results carry neither name nor address.
TEST_F(Lookups, EachOutcomeIsReportedAsScripted) {
    resolver.NotFound("gone.test");
    resolver.FailName("broken.test");
    resolver.AddAddress(Ipv4(127, 0, 0, 1), "localhost");
    const struct {
        const char* name;
        std::function<void()> ask;
        LookupStatus status;
        std::string hostName;
        std::vector<std::uint32_t> addresses;
    } cases[] = {
        {"NotFound", [&] { resolver.ByName("gone.test", Keep()); }, LookupStatus::NotFound, "", {}},
        {"Failed", [&] { resolver.ByName("broken.test", Keep()); }, LookupStatus::Failed, "", {}},
        {"Unscripted", [&] { resolver.ByName("nowhere.test", Keep()); }, LookupStatus::NotFound, "", {}},
        {"Dotted",
         [&] { resolver.ByName("127.0.0.9", Keep()); },
         LookupStatus::Found,
         "127.0.0.9",
         {Ipv4(127, 0, 0, 9)}},
        {"Reverse",
         [&] { resolver.ByAddress(Ipv4(127, 0, 0, 1), Keep()); },
         LookupStatus::Found,
         "localhost",
         {Ipv4(127, 0, 0, 1)}},
        {"ReverseUnknown", [&] { resolver.ByAddress(Ipv4(127, 1, 2, 3), Keep()); }, LookupStatus::NotFound, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        c.ask();
        loop.RunPending();
        // Fatal, because the checks below index the first result; it also proves that the handler
        // ran exactly once.
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].status, c.status);
        EXPECT_EQ(results[0].hostName, c.hostName);
        EXPECT_EQ(results[0].addresses, c.addresses);
    }
}

// Covers both moments for cancelling: before the loop has run at all, and at 50 of the 100 ms of a
// delayed answer. Both look-ups leave the pending count and are counted as dropped.
TEST_F(Lookups, CancelledLookupNeverCompletes) {
    resolver.AddHost("irc.test", {kLoopback}, 100);
    const LookupId slow = resolver.ByName("irc.test", Keep());
    const LookupId quick = resolver.ByAddress(kLoopback, Keep());
    resolver.Cancel(quick);  // due on the very next turn
    loop.AdvanceMs(50);
    resolver.Cancel(slow);
    loop.AdvanceMs(1000);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(resolver.Pending(), 0u);
    EXPECT_EQ(resolver.Dropped(), 2u);
    resolver.Cancel(slow);  // twice, or after the end: nothing
}

// Ten simulated minutes bring no answer, and the look-up stays pending until it is cancelled,
// which lets a caller's own time limit be tested.
TEST_F(Lookups, SilentNameStaysPendingForATimeOut) {
    resolver.NeverAnswer("black.hole");
    const LookupId id = resolver.ByName("black.hole", Keep());
    loop.AdvanceMs(600000);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(resolver.Pending(), 1u);
    resolver.Cancel(id);
    EXPECT_EQ(resolver.Pending(), 0u);
}

// The first look-up has finished before the second begins, which is when a recycled id would show.
// If b had received the id of a, cancelling a would remove b and leave one result instead of two.
TEST_F(Lookups, IdsAreNeverReused) {
    const LookupId a = resolver.ByName("a", Keep());
    loop.RunPending();
    const LookupId b = resolver.ByName("b", Keep());
    EXPECT_NE(a, b);
    resolver.Cancel(a);  // stale: must not cancel b
    loop.RunPending();
    EXPECT_EQ(results.size(), 2u);
}

TEST(LocalHost, AnswersAtOnceAndIsScriptable) {
    SimClock clock;
    SimLoop loop(clock);
    FakeResolver resolver(loop);
    EXPECT_EQ(resolver.LocalHostName(), "zolvhost");
    resolver.SetLocalHostName("box.test");
    EXPECT_EQ(resolver.LocalHostName(), "box.test");
}

// The bad inputs cover too few parts, a part above 255, a trailing dot, letters, nothing at all,
// an empty part and a part of four digits. The last check goes the other way, from number to text.
TEST(DottedQuad, ParsesOnlyFourDecimalParts) {
    EXPECT_EQ(ParseDottedQuad("127.0.0.1"), kLoopback);
    for (const char* bad : {"127.0.0", "127.0.0.256", "127.0.0.1.", "a.b.c.d", "", "1..2.3", "1234.0.0.1"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ParseDottedQuad(bad), std::nullopt);
    }
    EXPECT_EQ(DottedQuad(Ipv4(10, 20, 30, 40)), "10.20.30.40");
}

}  // namespace
}  // namespace zolv::sim

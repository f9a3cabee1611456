// SimLoopTest.cpp: timers and posted calls keep the order and the times the core relies on.
#include "zolv/sim/SimLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolv::sim {
namespace {

using std::chrono::milliseconds;

// Runs a SimLoop on virtual time, so due times are checked to the millisecond without waiting.
// Tests start timers or post calls whose callbacks write to fired or to a local variable, turn the
// loop with AdvanceMs or RunPending, then compare what was recorded. AdvanceMs on the loop moves
// time and runs what falls due on the way, while AdvanceMs on the clock moves time alone and
// leaves the callbacks for the loop's next turn. The callbacks hold references to the fixture or
// to locals, so those must outlive the timers that use them.
class Loop : public testing::Test {
protected:
    // Each firing records "name@virtual-ms".
    std::function<void()> Record(std::string name) {
        // The name is copied into the callback, but the time is read when the callback runs, so
        // the entry shows the firing time and not the time Record was called.
        return [this, name] { fired.push_back(name + "@" + std::to_string(loop.NowMs())); };
    }

    SimClock clock;
    // Must stay below clock: members are initialised in declaration order, and the loop is built
    // from the clock.
    SimLoop loop{clock};
    std::vector<std::string> fired;
};

TEST_F(Loop, TimersFireInTimeOrderAtTheirVirtualTimes) {
    loop.Start(milliseconds(300), Repeat::Once, Record("late"));
    loop.Start(milliseconds(100), Repeat::Every, Record("tick"));
    loop.Start(milliseconds(250), Repeat::Once, Record("mid"));
    loop.AdvanceMs(299);
    EXPECT_EQ(fired, (std::vector<std::string>{"tick@100", "tick@200", "mid@250"}));
    loop.AdvanceMs(1);
    // Both due at 300: the one started first fires first.
    EXPECT_EQ(fired, (std::vector<std::string>{"tick@100", "tick@200", "mid@250", "late@300", "tick@300"}));
    EXPECT_EQ(loop.NowMs(), 300);
}

TEST_F(Loop, TimersDueTogetherFireInStartOrder) {
    // Due at 200 from time 0, while b and c are due at 200 from time 100. Equal due times are
    // settled by the order of the Start calls, not by the length of the period.
    loop.Start(milliseconds(200), Repeat::Once, Record("a"));
    loop.AdvanceMs(100);
    loop.Start(milliseconds(100), Repeat::Once, Record("b"));
    loop.Start(milliseconds(100), Repeat::Once, Record("c"));
    loop.AdvanceMs(100);
    EXPECT_EQ(fired, (std::vector<std::string>{"a@200", "b@200", "c@200"}));
}

TEST_F(Loop, TimerNeverFiresFromInsideStartOrBeforeItsPeriod) {
    loop.Start(milliseconds(1000), Repeat::Once, Record("t"));
    EXPECT_TRUE(fired.empty());
    loop.RunPending();
    loop.AdvanceMs(999);
    EXPECT_TRUE(fired.empty());
    loop.AdvanceMs(1);
    EXPECT_EQ(fired, std::vector<std::string>{"t@1000"});
}

TEST_F(Loop, PeriodBelowTheFloorIsRaisedTo55Ms) {
    const struct {
        const char* name;
        milliseconds period;
        milliseconds expected;
    } cases[] = {
        {"Zero", milliseconds(0), milliseconds(55)},      {"One", milliseconds(1), milliseconds(55)},
        {"Negative", milliseconds(-5), milliseconds(55)}, {"JustBelow", milliseconds(54), milliseconds(55)},
        {"AtFloor", milliseconds(55), milliseconds(55)},  {"Above", milliseconds(56), milliseconds(56)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int count = 0;
        const TimerId id = loop.Start(c.period, Repeat::Every, [&] { ++count; });
        EXPECT_EQ(loop.PeriodOf(id), c.expected);
        // Stops one millisecond short of the expected period, so the single step after it pins the
        // due time exactly: for Zero, 54 ms give no firing and the 55th gives one.
        loop.AdvanceMs(c.expected.count() - 1);
        EXPECT_EQ(count, 0);
        loop.AdvanceMs(1);
        EXPECT_EQ(count, 1);
        // The callback refers to this pass's count. A timer left running would fire during the
        // next case and write to a variable that is gone.
        loop.Stop(id);
    }
}

TEST_F(Loop, ZeroPeriodRepeatingTimerDoesNotBusyLoop) {
    int count = 0;
    loop.Start(milliseconds(0), Repeat::Every, [&] { ++count; });
    EXPECT_EQ(loop.RunPending(), 0u);
    loop.AdvanceMs(1000);
    // Whole-number division gives 18: the last firing is at 18 * 55 = 990, and the next would be
    // at 1045.
    EXPECT_EQ(count, 1000 / 55);
}

TEST_F(Loop, RepeatingTimerDropsMissedTicksInsteadOfCatchingUp) {
    loop.Start(milliseconds(100), Repeat::Every, Record("tick"));
    // The clock jumps past several ticks without the loop turning, as when a
    // handler blocks for a while.
    clock.AdvanceMs(450);
    loop.RunPending();
    // The ticks due at 100, 200, 300 and 400 collapse into one late firing. The next one stays on
    // the original 100 ms grid, at 500, and is not counted from 450 to 550.
    EXPECT_EQ(fired, std::vector<std::string>{"tick@450"});
    loop.AdvanceMs(49);
    EXPECT_EQ(fired.size(), 1u);
    loop.AdvanceMs(1);
    EXPECT_EQ(fired.back(), "tick@500");
}

TEST_F(Loop, StopInsideAHandlerPreventsAnyFurtherFiring) {
    // Declared before the timers start because the first handler names both ids. It reads them
    // when it fires, and by then both have been assigned.
    TimerId self, other;
    int selfCount = 0, otherCount = 0;
    self = loop.Start(milliseconds(100), Repeat::Every, [&] {
        ++selfCount;
        loop.Stop(self);
        loop.Stop(other);  // already due at the same time: it must not fire
    });
    other = loop.Start(milliseconds(100), Repeat::Every, [&] { ++otherCount; });
    loop.AdvanceMs(1000);
    EXPECT_EQ(selfCount, 1);
    EXPECT_EQ(otherCount, 0);
    EXPECT_FALSE(loop.TimerRunning(self));
    EXPECT_EQ(loop.ActiveTimers(), 0u);
}

TEST_F(Loop, StoppingAFinishedOrStaleTimerDoesNothing) {
    int first = 0, second = 0;
    const TimerId once = loop.Start(milliseconds(100), Repeat::Once, [&] { ++first; });
    loop.AdvanceMs(100);
    // The slot is free again; the new timer must not answer to the old id.
    const TimerId next = loop.Start(milliseconds(100), Repeat::Once, [&] { ++second; });
    EXPECT_NE(once, next);
    loop.Stop(once);
    // A default-made id belongs to no timer here, so stopping it must leave the running one alone.
    loop.Stop(TimerId{});
    loop.AdvanceMs(100);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(Loop, RestartingFromInsideItsHandlerFiresOnceMore) {
    TimerId id;
    int count = 0;
    id = loop.Start(milliseconds(100), Repeat::Once, [&] {
        // The replacement timer's handler only counts and starts nothing, so the total is 2: one
        // firing at 100 and one at 200. The handler assigns id while its own timer is still being
        // served.
        if (++count < 3) id = loop.Start(milliseconds(100), Repeat::Once, [&] { ++count; });
    });
    loop.AdvanceMs(1000);
    EXPECT_EQ(count, 2);
}

TEST_F(Loop, PostsRunFifoIncludingPostsMadeByPosts) {
    std::vector<int> order;
    loop.Post([&] {
        order.push_back(1);
        // Joins the back of the queue, behind 2 and 3 which are already waiting, yet still runs
        // within the same RunPending.
        loop.Post([&] { order.push_back(4); });
    });
    loop.Post([&] { order.push_back(2); });
    loop.Post([&] { order.push_back(3); });
    EXPECT_TRUE(order.empty());  // nothing runs from inside Post
    loop.RunPending();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(loop.PendingPosts(), 0u);
}

TEST_F(Loop, PostsMadeByATimerRunBeforeTheNextTimer) {
    loop.Start(milliseconds(100), Repeat::Once, [&] {
        fired.push_back("first");
        loop.Post([&] { fired.push_back("posted"); });
    });
    loop.Start(milliseconds(100), Repeat::Once, Record("second"));
    loop.AdvanceMs(100);
    // Both timers are due at 100, but posts are drained between two firings, so the posted call
    // gets in ahead of the second timer.
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "posted", "second@100"}));
}

TEST_F(Loop, PostAfterRunsAtItsTimeWithoutTheFloor) {
    loop.PostAfter(1, Record("soon"));
    // A delayed post is not counted as a timer.
    EXPECT_EQ(loop.ActiveTimers(), 0u);
    loop.AdvanceMs(1);
    EXPECT_EQ(fired, std::vector<std::string>{"soon@1"});
}

TEST_F(Loop, NestedAdvanceInsideAHandlerKeepsTimeMonotonic) {
    // A message box in a handler runs a nested loop: time passes inside it.
    loop.Start(milliseconds(100), Repeat::Once, [&] {
        fired.push_back("outer");
        loop.AdvanceMs(500);
    });
    loop.Start(milliseconds(300), Repeat::Once, Record("inner"));
    loop.AdvanceMs(200);
    EXPECT_EQ(fired, (std::vector<std::string>{"outer", "inner@300"}));
    // The inner advance runs from 100 to 600 and fires the second timer on its way. The outer
    // advance was heading for 200, which has already passed, and must not set the clock back to
    // it.
    EXPECT_EQ(loop.NowMs(), 600);
}

TEST_F(Loop, RunawayPostsAreCutOffAtTheStepLimit) {
    loop.SetStepLimit(1000);
    // Captures itself by reference, so each run queues another and the queue never empties by
    // itself.
    std::function<void()> again = [&] { loop.Post(again); };
    loop.Post(again);
    EXPECT_EQ(loop.RunPending(), 1000u);
    EXPECT_TRUE(loop.RanAway());
}

TEST_F(Loop, LongStretchesOfTimerFiringsAreNotARunaway) {
    loop.SetStepLimit(100);
    int count = 0;
    loop.Start(milliseconds(55), Repeat::Every, [&] {
        ++count;
        loop.Post([] {});
    });
    // 1000 firings with one post each make about 2000 calls against a limit of 100. The limit
    // therefore must not add up over a long advance, only catch work that keeps time from moving
    // on.
    loop.AdvanceMs(55 * 1000);
    EXPECT_EQ(count, 1000);
    EXPECT_FALSE(loop.RanAway());
}

TEST_F(Loop, AdvanceToNextTimerJumpsToItsDueTime) {
    // With nothing started there is no due time to jump to, which is reported as false.
    EXPECT_FALSE(loop.AdvanceToNextTimer());
    loop.Start(milliseconds(40000), Repeat::Once, Record("idle"));
    EXPECT_TRUE(loop.AdvanceToNextTimer());
    EXPECT_EQ(fired, std::vector<std::string>{"idle@40000"});
}

TEST(SimClockTime, WallClockFollowsVirtualTime) {
    SimClock clock(1767268800);
    SimLoop loop(clock);
    loop.AdvanceMs(61500);
    // 61500 ms add 61 whole seconds and the half second is dropped, which turns 12:00:00 into
    // 12:01:01.
    EXPECT_EQ(clock.Now(), 1767268861);
    const LocalTime t = clock.ToLocal(clock.Now());
    EXPECT_EQ(t.year, 2026);
    EXPECT_EQ(t.hour, 12);
    EXPECT_EQ(t.minute, 1);
    EXPECT_EQ(t.second, 1);
}

}  // namespace
}  // namespace zolv::sim

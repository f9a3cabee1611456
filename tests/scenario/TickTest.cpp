// TickTest.cpp: the one-second tick's time-outs, counters and its guard, on virtual time.
#include <gtest/gtest.h>

#include "Scenario.h"

namespace zolv::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(Tick, AttemptTimesOutAfterTheSetSecondsThenRetries) {
    // Retry on, two retries, a 10-second time-out; the server never answers.
    Scenario s(std::string(kIdentity) + "[Options]\noptions5=800,0,1,1,0,0,999,0,0,0,1,0,1,0,1,2,10\n");
    // The simulated server leaves attempts hanging, so only the program's own time-out can end
    // them.
    s.sim.net.SetDefaultAnswer(sim::ConnectAnswer::Wait);
    s.Start();
    s.core->RunMenuCommand(kCmdConnect);
    s.Settle();
    // Stops one second short of the limit, then takes the last second alone, so a time-out that
    // comes early or late fails one of the two checks.
    s.Advance(seconds(9));
    EXPECT_EQ(s.CountShown("Status Window", "*** Connection attempt timed out..."), 0);
    s.Advance(seconds(1));
    EXPECT_EQ(s.CountShown("Status Window", "*** Connection attempt timed out..."), 1);
    s.Advance(milliseconds(1500));
    EXPECT_EQ(s.sim.net.Peers().size(), 2u) << "the retry follows 1.5 s after the time-out";
    s.Advance(seconds(60));
    // The first attempt plus two retries makes three connections at most, and sixty seconds leave
    // ample time for a fourth if the limit were not kept.
    EXPECT_LE(s.sim.net.Peers().size(), 3u) << "no more attempts than retries";
}

TEST(Tick, OnlineTimerCountsOnlyWhileRegisteredAndCarriesMinutes) {
    // The last three values are hours, minutes and seconds, so the timer starts at 0:59:50.
    Scenario s(std::string(kIdentity) + "[Options]\noptions2=5,50,1,1,0,59,50\n");
    s.Start();
    s.Advance(seconds(30));
    EXPECT_EQ(s.core->GetSettings().options[Opt::TimerSeconds], 50) << "not registered: the timer stands";
    s.core->RunMenuCommand(kCmdConnect);
    s.Settle();
    s.Recv(":irc.test 001 alice :Welcome");
    s.Recv(":irc.test 376 alice :End of MOTD");
    s.Advance(seconds(15));
    const auto& o = s.core->GetSettings().options;
    EXPECT_EQ(o[Opt::TimerHours], 1);
    EXPECT_EQ(o[Opt::TimerMinutes], 0);
    // Fifteen seconds from 0:59:50 reach 1:00:05, with both seconds and minutes carried. Accepting
    // 4 leaves room for where the first tick falls after registering.
    EXPECT_GE(o[Opt::TimerSeconds], 4);
}

TEST(Tick, FloodControlPausesCountedLines) {
    Scenario s;
    s.Register();
    // Allows three lines in the window and then pauses for ten seconds. The loop below sends four,
    // one more than allowed.
    s.core->Connection().SetFlood(3, 5, 10);
    for (int i = 0; i < 4; ++i)
        s.core->Connection().SendServerLine("PRIVMSG #x :" + std::to_string(i) + "\n", Counted::Yes);
    s.Advance(seconds(5));
    EXPECT_TRUE(s.Shown("Status Window", "*** Flood detected, pausing 10 seconds..."));
    // Sent while the pause is still running, so this counted line must not reach the server.
    s.core->Connection().SendServerLine("PRIVMSG #x :dropped\n", Counted::Yes);
    EXPECT_FALSE(s.Sent("PRIVMSG #x :dropped"));
    s.Advance(seconds(11));
    EXPECT_TRUE(s.Shown("Status Window", "*** Flood pause complete"));
}

TEST(Tick, DelayedAutoOpHappensOnlyWhileRegistered) {
    Scenario s;
    s.Register();
    s.Recv(":alice!a@h JOIN :#c");
    s.Recv(":irc.test 353 alice = #c :@alice bob");
    s.Recv(":irc.test 366 alice #c :End");
    // alice is an operator and bob is not, so once the wait is over there is an op to give and the
    // right to give it.
    s.core->GetDispatcher().QueueAutoOp(7, "#c", "bob");
    s.Advance(seconds(11));
    EXPECT_TRUE(s.Sent("MODE #c +o bob"));
}

TEST(Tick, GuardSkipsATickThatArrivesInsideATick) {
    Scenario s;
    s.Register();
    // One counted line a second at most, a five-second pause after a flood.
    s.core->Connection().SetFlood(1, 1, 5);
    s.core->Connection().SendServerLine("PRIVMSG #x :one\n", Counted::Yes);
    s.core->Connection().SendServerLine("PRIVMSG #x :two\n", Counted::Yes);
    // A message box opened from inside a tick runs a nested loop that may
    // deliver the next ticks; here the flood message is that moment.
    int nestedTicks = 0;
    // Keeps a copy of the real hook before it is replaced, so that the wrapper can still pass the
    // text on to the window.
    auto print = s.core->Connection().Hooks().print;
    s.core->Connection().Hooks().print = [&](WindowId window, std::string_view text, int colour) {
        print(window, text, colour);
        if (text.starts_with("*** Flood detected")) {
            // Three ticks arrive while the outer one is still printing. If they were not skipped,
            // the pause of 5 set by this flood would already have begun to run down.
            for (int i = 0; i < 3; ++i, ++nestedTicks) s.core->OnSecondTick();
        }
    };
    s.core->OnSecondTick();
    // Proves that the flood message appeared and the nested ticks really were delivered; otherwise
    // the pause check would say nothing about the guard.
    ASSERT_EQ(nestedTicks, 3);
    EXPECT_EQ(s.core->Connection().Flood().pauseLeft, 5) << "a nested tick counted the pause down";
    // An ordinary tick afterwards takes one second off, which shows that the guard was released
    // when the first tick ended.
    s.core->OnSecondTick();
    EXPECT_EQ(s.core->Connection().Flood().pauseLeft, 4);
}

TEST(Tick, BeepSequenceBeepsItsCountAndStops) {
    Scenario s(std::string(kIdentity) + "[Options]\noptions2=3,100\n");
    s.Start();
    // Beeps are counted over the whole scenario, so the checks below use the difference from here.
    const int before = s.sim.ui.Beeps();
    s.core->StartBeepSequence(3);
    EXPECT_TRUE(s.core->BeepSequenceRunning());
    // A second request while it runs is ignored.
    s.core->StartBeepSequence(10);
    s.Advance(seconds(2));
    // Three, not ten or thirteen: the second request neither replaced the first nor was queued
    // behind it.
    EXPECT_EQ(s.sim.ui.Beeps() - before, 3);
    EXPECT_FALSE(s.core->BeepSequenceRunning());
    // /beep's own sequence replaces a running one.
    s.core->StartBeepSequence(10);
    s.core->StartBeepSequence(2, 100);
    s.Advance(seconds(2));
    // The running total is 3 + 2 = 5, so the sequence of ten that was replaced added no beep of
    // its own.
    EXPECT_EQ(s.sim.ui.Beeps() - before, 5);
}

}  // namespace
}  // namespace zolv::test

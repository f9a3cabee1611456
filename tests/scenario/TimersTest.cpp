// TimersTest.cpp: command timers on the virtual clock: repetitions, start times, halting, listing.
#include <gtest/gtest.h>

#include "Scenario.h"

namespace zolv::test {
namespace {

using std::chrono::seconds;

constexpr std::string_view kStatus = "Status Window";

TEST(Timers, RunsTheGivenTimesAtTheIntervalThenHalts) {
    Scenario s;
    s.Register();
    // The first number is how often to run and the second the interval in seconds. The first run
    // comes after a full interval, not at once.
    s.Type(kStatus, "/timer 3 10 /quote PING :tick");
    EXPECT_TRUE(s.Shown(kStatus, "* Timer1 activated"));
    s.Advance(seconds(9));
    EXPECT_EQ(s.CountSent("PING :tick"), 0);
    s.Advance(seconds(1));
    EXPECT_EQ(s.CountSent("PING :tick"), 1);
    // One run has happened at 10 seconds; twenty more bring those at 20 and 30, which makes three
    // and uses the timer up.
    s.Advance(seconds(20));
    EXPECT_EQ(s.CountSent("PING :tick"), 3);
    EXPECT_EQ(s.CountShown(kStatus, "* Timer1 halted"), 1);
    s.Advance(seconds(30));
    EXPECT_EQ(s.CountSent("PING :tick"), 3) << "removed after its last run";
    s.Type(kStatus, "/timers");
    EXPECT_TRUE(s.Shown(kStatus, "* No active timers"));
}

TEST(Timers, NumbersListingAndReplacing) {
    Scenario s;
    s.Register();
    // A count of 0 means no limit, and the listing then leaves out the "time(s)" part.
    s.Type(kStatus, "/timer2 0 5 /echo two");
    s.Type(kStatus, "/timer 1 7 /echo first free");  // takes 1, the lowest free number
    s.Type(kStatus, "/timer 2 9 /echo next free");   // 2 is taken: 3
    s.Type(kStatus, "/timers");
    EXPECT_TRUE(s.Shown(kStatus, "* Active timers:"));
    EXPECT_TRUE(s.Shown(kStatus, "* Timer1 1 time(s) 7s delay /echo first free"));
    EXPECT_TRUE(s.Shown(kStatus, "* Timer2 5s delay /echo two"));
    EXPECT_TRUE(s.Shown(kStatus, "* Timer3 2 time(s) 9s delay /echo next free"));
    // Using a number again replaces the timer that holds it, with its count, interval and command.
    s.Type(kStatus, "/timer2 4 3 /echo replaced");
    s.Type(kStatus, "/timer2 show");
    EXPECT_TRUE(s.Shown(kStatus, "* Timer2 4 time(s) 3s delay /echo replaced"));
    s.Type(kStatus, "/timer2 off");
    EXPECT_TRUE(s.Shown(kStatus, "* Timer2 halted"));
    s.Type(kStatus, "/timer2 off");
    EXPECT_TRUE(s.Shown(kStatus, "* Timer2 is not active"));
    s.Type(kStatus, "/timers off");
    EXPECT_TRUE(s.Shown(kStatus, "* All timers halted"));
    EXPECT_TRUE(s.core->TimerList().Active().empty());
}

TEST(Timers, RefusesBadForms) {
    // The rows go wrong in different places: an hour above 23, a minute above 59, an interval of
    // 0, a start time without a command and the timer number 0. The last one only names a timer
    // that does not exist.
    const struct {
        std::string_view line, message;
    } kCases[] = {
        {"/timer1 25:00 1 1 /echo x", "* /timer: Invalid time specified"},
        {"/timer1 12:60 1 1 /echo x", "* /timer: Invalid time specified"},
        {"/timer1 3 0 /echo x", "* /timer: Invalid parameters"},
        {"/timer1 12:00 1 1", "* /timer: insufficient parameters"},
        {"/timer0 1 1 /echo x", "* /timer: Invalid timer number"},
        {"/timer9", "* Timer9 is not active"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        Scenario s;
        s.Register();
        // Most rows aim at this timer's own number, so a form that cleared the old timer before
        // checking the new one would be caught.
        s.Type(kStatus, "/timer1 0 100 /echo kept");
        s.Type(kStatus, c.line);
        EXPECT_TRUE(s.Shown(kStatus, c.message));
        // A refused form leaves the timer that was there running.
        ASSERT_EQ(s.core->TimerList().Active().size(), 1u);
        EXPECT_EQ(s.core->TimerList().Active()[0]->command, "/echo kept");
    }
}

TEST(Timers, NeedAConnectionAndStandStillWithout) {
    Scenario s;
    s.Start();
    s.Type(kStatus, "/timer 1 1 /echo x");
    EXPECT_TRUE(s.Shown(kStatus, "*** Not connected to server"));
    // The refusal must leave no entry behind that could start running once a connection exists.
    EXPECT_TRUE(s.core->TimerList().Active().empty());

    Scenario t;
    t.Register();
    t.Type(kStatus, "/timer 0 5 /quote PING :t");
    // Three of the five seconds are counted before the connection goes. Sixty seconds offline
    // would hold twelve intervals, yet the timer has to stay in the list with its counter at 3.
    t.Advance(seconds(3));
    t.core->Connection().CloseServerConnection();
    t.Advance(seconds(60));
    ASSERT_EQ(t.core->TimerList().Active().size(), 1u);
    EXPECT_EQ(t.core->TimerList().Active()[0]->counter, 3) << "no counting while disconnected";
}

TEST(Timers, StartTimeWaitsForTheClock) {
    Scenario s;
    s.Register();  // the virtual clock starts at 12:00:00
    s.Type(kStatus, "/timer1 12:02 1 1 /quote PING :late");
    // 12:02 is 120 seconds after the clock's start. At 110 nothing may have run; fifteen more
    // seconds reach 12:02:05, enough for the start time and the one run with its delay of a
    // second.
    s.Advance(seconds(110));
    EXPECT_EQ(s.CountSent("PING :late"), 0);
    s.Advance(seconds(15));
    EXPECT_EQ(s.CountSent("PING :late"), 1);
}

TEST(Timers, OwnCommandHaltsOrReplacesIt) {
    Scenario s;
    s.Register();
    // Without a limit of its own, this timer ends only because its command removes it. The list is
    // thus changed while one of its timers is being run.
    s.Type(kStatus, "/timer1 0 1 /timer1 off");
    s.Advance(seconds(1));
    EXPECT_EQ(s.CountShown(kStatus, "* Timer1 halted"), 1);
    EXPECT_TRUE(s.core->TimerList().Active().empty());

    // Timer 4 has a single run, and that run puts a new timer under the same number. Finishing the
    // old one must not remove the new one.
    s.Type(kStatus, "/timer4 1 1 /timer4 2 2 /quote PING :again");
    s.Advance(seconds(1));
    EXPECT_EQ(s.CountShown(kStatus, "* Timer4 halted"), 0) << "replaced, not halted";
    // The new timer started at second 1 with two runs two seconds apart, at seconds 3 and 5, so
    // four more seconds cover both.
    s.Advance(seconds(4));
    EXPECT_EQ(s.CountSent("PING :again"), 2);
}

TEST(Timers, CarryTheCallersParametersAndFallBackToStatus) {
    Scenario s;
    s.Register();
    s.Recv(":alice!a@h JOIN :#zolv");
    // Called directly, not through Type(), because the parameters "bob hello" have to be supplied,
    // as an alias would do.
    s.core->Interpreter().RunCommandLine(s.core->Windows().FindWindowByName("#zolv")->id,
                                         "/timer 1 1 /quote PRIVMSG $1 $2", RunMode::Script, "bob hello");
    ASSERT_EQ(s.core->TimerList().Active().size(), 1u);
    // $1 and $2 are filled in when the timer is made, not when it runs. The caller's parameters
    // are kept behind ":$:", and the check below shows that this tail is not sent.
    EXPECT_EQ(s.core->TimerList().Active()[0]->command, "/quote PRIVMSG bob hello:$:bob hello");
    s.Advance(seconds(1));
    EXPECT_TRUE(s.Sent("PRIVMSG bob hello"));

    s.Type("#zolv", "/timer 1 2 /echo after close");
    // Leaving closes the channel window before the timer is due, so its output needs another place
    // to go.
    s.Recv(":alice!a@h PART #zolv");
    s.Advance(seconds(2));
    EXPECT_TRUE(s.Shown(kStatus, "after close"));
}

TEST(Timers, AThousandDueInOneSecondAllRun) {
    Scenario s;
    s.Register();
    // The timers are numbered 1 to 1000 and fall due together, so each is removed while others
    // still wait for their turn in the same second.
    for (int i = 0; i < 1000; ++i) s.Type(kStatus, "/timer 1 1 /set %n" + std::to_string(i % 10) + " 1");
    EXPECT_EQ(s.core->TimerList().Active().size(), 1000u);
    s.Advance(seconds(1));
    EXPECT_TRUE(s.core->TimerList().Active().empty());
    // The highest number is checked to show that the last timer in the list was reached too.
    EXPECT_EQ(s.CountShown(kStatus, "* Timer1000 halted"), 1);
}

TEST(Timers, DialogShowsTheOnlineTimerAndTheTimers) {
    // After the first two values come the running and keep-time switches, both on, then hours,
    // minutes and seconds: 2, 3 and 4 are shown as 02:03:04. The clock is not advanced before that
    // check.
    Scenario s(std::string(kIdentity) + "[Options]\noptions2=5,50,1,1,2,3,4\n");
    s.Register();
    s.Type(kStatus, "/timer 2 5 /echo x");
    s.core->RunMenuCommand(kCmdTimer);
    ASSERT_NE(s.sim.dialogs.FindOpen("timer"), nullptr);
    TimerDialogModel& dialog = s.core->TimerDialog();
    EXPECT_TRUE(dialog.running);
    EXPECT_TRUE(dialog.keepTime);
    EXPECT_EQ(dialog.OnlineTimeText(), "02:03:04");
    EXPECT_EQ(dialog.TimerLines(), (std::vector<std::string>{"* Timer1 2 time(s) 5s delay /echo x"}));
    dialog.Reset();
    EXPECT_EQ(dialog.OnlineTimeText(), "00:00:00");
    dialog.running = false;
    // Accepting copies the dialog's switch into the settings and writes the file at once; no
    // CloseFrame() is needed before reading it.
    s.core->TimerDialogAccepted();
    EXPECT_EQ(s.core->GetSettings().options[Opt::TimerRunning], 0);
    // The third value must have become 0 while the fourth, the keep-time switch, stays 1. The
    // search stops there and leaves the time values out.
    EXPECT_NE(s.SettingsText().find("options2=5,50,0,1,"), std::string::npos) << s.SettingsText();
}

}  // namespace
}  // namespace zolv::test

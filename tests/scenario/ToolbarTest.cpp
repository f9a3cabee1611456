// ToolbarTest.cpp: the toolbar following the connection and the notify
// indicator, and what its buttons run.
#include "Scenario.h"

namespace zolv::test {
namespace {

// Slots count from 0 and are not the numbers ToolbarCommand takes: the Connect button is slot 0
// here but command 1125 below.
bool Enabled(Scenario& s, int slot) { return s.sim.ui.toolbar.at(slot).Has(ToolbarButton::Enabled); }

TEST(Toolbar, FollowsConnectRegisterAndDrop) {
    Scenario s;
    // Start brings the core up without a connection, so the button for slot 0 is on and the one
    // for slot 1 is off. Tests that need a logged-in session call Register instead.
    s.Start();
    ASSERT_EQ(s.sim.ui.toolbar.size(), 35u);
    EXPECT_TRUE(Enabled(s, 0));
    EXPECT_FALSE(Enabled(s, 1));
    EXPECT_EQ(s.sim.ui.toolbar.at(0).tooltip, "Connect to IRC server");

    // The Connect button runs the Connect menu command.
    s.core->ToolbarCommand(1125);
    s.Settle();
    ASSERT_NE(s.Server(), nullptr) << s.sim.ui.Dump();
    EXPECT_FALSE(Enabled(s, 0));
    EXPECT_TRUE(Enabled(s, 1));
    // Slot 6 stays off at this point: the connection is there, but the server has not welcomed the
    // nick yet. Connected and registered are separate states for the toolbar.
    EXPECT_FALSE(Enabled(s, 6));

    // 001 welcomes the nick and 376 ends the message of the day. The slots in the loop may be used
    // only after this login.
    s.Recv(":irc.test 001 alice :Welcome to the test network alice");
    s.Recv(":irc.test 376 alice :End of MOTD command");
    for (int slot : {6, 7, 20, 21, 24}) EXPECT_TRUE(Enabled(s, slot)) << slot;

    // The drop comes from the server's end, not from a command, and must bring the toolbar back to
    // the state it had at start.
    s.Server()->Close();
    s.Settle();
    EXPECT_TRUE(Enabled(s, 0));
    EXPECT_FALSE(Enabled(s, 1));
    for (int slot : {6, 7, 20, 21, 24}) EXPECT_FALSE(Enabled(s, slot)) << slot;
}

TEST(Toolbar, ListButtonIsOffWhileAListArrives) {
    Scenario s;
    s.Register();
    ASSERT_TRUE(Enabled(s, 7));
    // 321 opens a LIST reply and 323 ends it, so slot 7 has to be off between the two.
    s.Recv(":irc.test 321 alice Channel :Users  Name");
    EXPECT_FALSE(Enabled(s, 7));
    // A click queued before the button went grey must not open the dialog.
    const int beeps = s.sim.ui.Beeps();
    s.core->ToolbarCommand(1132);
    EXPECT_EQ(s.sim.ui.Beeps(), beeps + 1);
    s.Recv(":irc.test 323 alice :End of /LIST");
    EXPECT_TRUE(Enabled(s, 7));
}

TEST(Toolbar, DisabledOrUnknownButtonsBeepAndRunNothing) {
    Scenario s;
    s.Start();
    // While unconnected, none of these may run anything. The beeps are counted afresh in each
    // round, so an extra beep from one command cannot make up for a silent one.
    for (int command : {1126, 1131, 1127, 1137, 2000}) {
        const int beeps = s.sim.ui.Beeps();
        s.core->ToolbarCommand(command);
        s.Settle();
        EXPECT_EQ(s.sim.ui.Beeps(), beeps + 1) << command;
    }
    EXPECT_EQ(s.Server(), nullptr);
}

TEST(Toolbar, NotifyButtonLightsOnArrivalAndGoesOutWithTheWindow) {
    Scenario s(std::string(kIdentity) + "[Options]\noptions=0,1,0,0,0,1\n[Notify]\nn0=bob\n");
    s.Register();
    // Slot 24 shows image 24 when unlit and 25 when lit; that the slot and the unlit image share a
    // number means nothing.
    EXPECT_EQ(s.sim.ui.toolbar.at(24).image, 24);
    s.Recv(":irc.test 303 alice :bob");
    EXPECT_EQ(s.sim.ui.toolbar.at(24).image, 25);
    s.core->ToolbarCommand(1149);
    s.Settle();
    EXPECT_EQ(s.sim.ui.toolbar.at(24).image, 24);
}

TEST(Toolbar, NotifyButtonGoesOutWhenTheNotifyWindowIsActivated) {
    Scenario s(std::string(kIdentity) + "[Options]\noptions=0,1,0,0,0,1\n[Notify]\nn0=bob\nn1=carol\n");
    s.Register();
    s.Recv(":irc.test 303 alice :bob");
    ASSERT_EQ(s.sim.ui.toolbar.at(24).image, 25);
    s.Type("Status Window", "/notify -s");
    EXPECT_EQ(s.sim.ui.toolbar.at(24).image, 24);
    const WindowId list = s.core->Windows().FindWindowByName("Notify List")->id;
    const WindowId status = s.core->Windows().FindWindowByName("Status Window")->id;

    // The window open but behind another: an arrival lights the button,
    // bringing the window forward puts it out.
    s.core->Activated(status);
    s.Type("Status Window", "/notify");
    s.Recv(":irc.test 303 alice :bob carol");
    EXPECT_EQ(s.sim.ui.toolbar.at(24).image, 25);
    s.core->Activated(list);
    s.Settle();
    EXPECT_EQ(s.sim.ui.toolbar.at(24).image, 24);

    // Minimised, the window's icon shows the arrival with the button.
    s.core->Activated(status);
    s.sim.ui.SetShowState(list, ShowState::Minimised);
    s.Type("Status Window", "/notify");
    s.Recv(":irc.test 303 alice :bob carol");
    EXPECT_EQ(s.sim.ui.toolbar.at(24).image, 25);
    EXPECT_EQ(s.core->Windows().FindWindowRecord(list)->iconState, IconState::NewText);
    s.sim.ui.SetShowState(list, ShowState::Normal);
    s.core->Activated(list);
    s.Settle();
    EXPECT_EQ(s.sim.ui.toolbar.at(24).image, 24);

    // On top, the window itself shows the arrival: the button stays out.
    s.Type("Status Window", "/notify");
    // Activated after the command is typed, so that the list is the window in front when the reply
    // comes in.
    s.core->Activated(list);
    s.Recv(":irc.test 303 alice :bob carol");
    EXPECT_EQ(s.sim.ui.toolbar.at(24).image, 24);
}

TEST(Toolbar, OptionsAndRemoteStateReachTheFrontEnd) {
    Scenario s(std::string(kIdentity) +
               "[Options]\noptions3=0,1,0,1,1,0,1,1,0,60,120,0,0,1\noptions4=500,0,0,0,0,0,1,0,0\n"
               "options5=250\n");
    s.Start();
    EXPECT_FALSE(s.sim.ui.toolbarOptions.shown);
    EXPECT_FALSE(s.sim.ui.toolbarOptions.tooltips);
    EXPECT_EQ(s.sim.ui.toolbarOptions.tooltipDelayMs, 250);
    EXPECT_EQ(s.sim.ui.toolbar.at(11).image, 12);  // events and commands both listening
}

TEST(Toolbar, RemoteIndicatorFollowsTheSwitchCommandsAtOnce) {
    Scenario s(std::string(kIdentity) + "[Options]\noptions3=0,1,0,1,1,0,1,1,0,60,120,0,0,1\n");
    s.Start();
    ASSERT_EQ(s.sim.ui.toolbar.at(11).image, 12);
    // The rows build on each other. Starting from 12 (both listening), events off gives 14
    // (commands alone), commands off then gives 11 (neither), events on gives 13 (events alone)
    // and commands on returns to 12. /remote switches both together, and a word it does not know
    // counts as off: "maybe" leads to 11, so the last row, turning commands on, gives 14.
    const struct {
        std::string_view line;
        int image;
    } kCases[] = {
        {"/events off", 14}, {"/commands off", 11}, {"/events on", 13},    {"/commands on", 12},
        {"/remote off", 11}, {"/remote on", 12},    {"/remote maybe", 11}, {"/commands on", 14},
    };
    const WindowId status = s.core->Windows().FindWindowByName("Status Window")->id;
    for (const auto& c : kCases) {
        // Checked before any posted work runs: the button follows the command itself.
        s.core->TypeLine(status, c.line, false);
        EXPECT_EQ(s.sim.ui.toolbar.at(11).image, c.image) << c.line;
    }
}

TEST(Toolbar, JokeGreetsTheCurrentNick) {
    Scenario s;
    s.Register();
    std::string joke;
    // Only the result of the 28th call is kept, so the place of the greeting in the sequence is
    // part of what is tested.
    for (int i = 0; i < 28; ++i) joke = s.core->ToolbarJoke();
    EXPECT_EQ(joke, "Greetings alice!");
}

}  // namespace
}  // namespace zolv::test

// NotifyTest.cpp: the notify list through the whole core: ISON polls,
// MONITOR, server events and /notify.
#include <string>

#include "Scenario.h"

namespace zolv::test {
namespace {

// Notify on, and a list with a note and a WHOIS-on-arrival entry.
std::string NotifyIni(std::string_view list = "n0=ann\nn1=+bobNOTE:from work\n") {
    // The list goes under [Notify] as given. In an entry a leading + asks for a WHOIS on arrival,
    // and NOTE: separates the nick from the text shown in brackets.
    return std::string(kIdentity) + "[Options]\noptions=0,1,0,0,0,1\n[Notify]\n" + std::string(list);
}

TEST(Notify, FirstPollReportsArrivalsThenPeriodicPollsReportDepartures) {
    Scenario s(NotifyIni());
    s.Register();
    // The poll carries bare nicks: the + and the note of bob's entry are not sent.
    EXPECT_TRUE(s.Sent("ISON ann bob"));
    s.Recv(":irc.test 303 alice :bob");
    EXPECT_TRUE(s.Shown("Status Window", "*** bob is on IRC (from work)", 1));
    EXPECT_TRUE(s.Sent("WHOIS bob"));
    EXPECT_EQ(s.CountShown("Status Window", "*** No one in your notify list is on IRC"), 0);

    // The next poll comes 41 seconds later, not sooner.
    s.Advance(std::chrono::seconds(40));
    EXPECT_EQ(s.CountSent("ISON"), 1);
    s.Advance(std::chrono::seconds(1));
    EXPECT_EQ(s.CountSent("ISON"), 2);
    s.Recv(":irc.test 303 alice :");
    EXPECT_TRUE(s.Shown("Status Window", "*** bob has left IRC", 1));
    // Nobody is on, but a periodic poll never says so.
    s.Advance(std::chrono::seconds(41));
    s.Recv(":irc.test 303 alice :");
    EXPECT_EQ(s.CountShown("Status Window", "*** No one in your notify list is on IRC"), 0);
    // The WHOIS belongs to bob's arrival alone, and the later polls add none.
    EXPECT_EQ(s.CountSent("WHOIS"), 1);
}

TEST(Notify, ReportedPollWithNobodySaysSo) {
    Scenario s(NotifyIni());
    s.Register();
    // Unlike the periodic polls, the first one after registering reports its result even when
    // nobody is on.
    s.Recv(":irc.test 303 alice :");
    EXPECT_TRUE(s.Shown("Status Window", "*** No one in your notify list is on IRC", 2));
}

TEST(Notify, NicksMatchAsWholeWordsOnly) {
    Scenario s(NotifyIni("n0=ann\nn1=joann\n"));
    s.Register();
    // Case is ignored, so JoAnn matches joann and is shown as the list spells it. The ann inside
    // it must not count as an arrival.
    s.Recv(":irc.test 303 alice :JoAnn");
    EXPECT_TRUE(s.Shown("Status Window", "*** joann is on IRC"));
    EXPECT_EQ(s.CountShown("Status Window", "*** ann is on IRC"), 0);
}

TEST(Notify, LongListsSpreadOverIsonLinesAndWaitForTheLastReply) {
    std::string list;
    // Every nick has eight characters, nine with its separator. The 200 of them take 1800
    // characters, so lines below 550 need at least four ISON requests.
    for (int i = 0; i < 200; ++i) list += "n" + std::to_string(i) + "=nick" + std::to_string(1000 + i) + "\n";
    Scenario s(NotifyIni(list));
    s.Register();
    int lines = 0;
    for (const std::string& sent : s.SentLines()) {
        if (!sent.starts_with("ISON ")) continue;
        ++lines;
        EXPECT_LT(sent.size(), 550u);
    }
    ASSERT_GT(lines, 1);
    s.Recv(":irc.test 303 alice :nick1000");
    // The summary and departures wait for every reply.
    EXPECT_TRUE(s.core->Notify().PollRunning());
    // Starts at 1 because one reply has already come. With four requests, three empty replies
    // finish the poll.
    for (int i = 1; i < lines; ++i) s.Recv(":irc.test 303 alice :");
    EXPECT_FALSE(s.core->Notify().PollRunning());
    EXPECT_TRUE(s.Shown("Status Window", "*** nick1000 is on IRC"));
    // A reply nobody asked for shows as it came.
    s.Recv(":irc.test 303 alice :someone");
    EXPECT_TRUE(s.Shown("Status Window", "alice someone"));
}

TEST(Notify, SeenOnAChannelMeansNoArrivalLater) {
    Scenario s(NotifyIni());
    s.Register();
    // Ends the first poll with nobody on, so ann's join is the first sign of her and the next poll
    // has nothing new to report.
    s.Recv(":irc.test 303 alice :");
    // Alice has to be in the channel first, or ann's join would not be seen there.
    s.Recv(":alice!a@me.test JOIN :#room");
    s.Recv(":ann!a@peer.test JOIN :#room");
    s.Advance(std::chrono::seconds(41));
    s.Recv(":irc.test 303 alice :ann");
    EXPECT_EQ(s.CountShown("Status Window", "*** ann is on IRC"), 0);
    // A quit is a departure without a message; the next poll stays quiet too.
    s.Recv(":ann!a@peer.test QUIT :bye");
    s.Advance(std::chrono::seconds(41));
    s.Recv(":irc.test 303 alice :");
    EXPECT_EQ(s.CountShown("Status Window", "*** ann has left IRC"), 0);
}

TEST(Notify, NotifyCommandEditsTheList) {
    // The steps build on each other and can't be reordered: carol is added, refused as a duplicate
    // and then removed. A bare nick toggles, so erin is added by the first line and removed by the
    // second.
    const struct {
        std::string_view line;
        std::string_view shown;
    } steps[] = {
        {"/notify -a carol a note", "*** Added carol to notify list"},
        {"/notify -a carol", "*** /notify: carol is already in list"},
        {"/notify -a", "* /notify: insufficient parameters"},
        {"/notify -r dave", "*** /notify: dave isn't in list"},
        {"/notify -r", "*** /notify: insufficient parameters"},
        {"/notify -r carol", "*** Removed carol from notify list"},
        {"/notify erin", "*** Added erin to notify list"},
        {"/notify erin", "*** Removed erin from notify list"},
        {"/notify off", "*** Notify is OFF"},
        {"/notify on", "*** Notify is ON"},
    };
    Scenario s(NotifyIni());
    s.Register();
    // Answers the first poll before the list is edited, so that no reply is still awaited.
    s.Recv(":irc.test 303 alice :");
    for (const auto& step : steps) {
        SCOPED_TRACE(step.line);
        s.Type("Status Window", step.line);
        EXPECT_TRUE(s.Shown("Status Window", step.shown));
    }
    // Each change polls again with a report.
    EXPECT_TRUE(s.Sent("ISON ann bob carol"));
    s.Type("Status Window", "/notify +frank");
    s.core->CloseFrame(CloseMode::NoQuestions);
    // Carol and erin are gone again, so frank takes the third place. His + is kept and the note on
    // bob survives the rewrite.
    EXPECT_NE(s.SettingsText().find("n0=ann\nn1=+bobNOTE:from work\nn2=+frank\n"), std::string::npos)
        << s.SettingsText();
}

TEST(Notify, CommandWithoutConnectionOrList) {
    Scenario s;
    s.Start();
    s.Type("Status Window", "/notify");
    EXPECT_TRUE(s.Shown("Status Window", "*** Not connected to server", 1));
    // The test connects by hand because the step before it needed a core without a connection.
    s.core->RunMenuCommand(kCmdConnect);
    s.Settle();
    s.Recv(":irc.test 001 alice :Welcome");
    s.Recv(":irc.test 376 alice :End of MOTD command");
    // An empty list sends no poll on registering, and only an explicit /notify mentions it.
    EXPECT_EQ(s.CountSent("ISON"), 0);
    s.Type("Status Window", "/notify");
    EXPECT_TRUE(s.Shown("Status Window", "*** Your notify list is empty", 2));
}

// The notify list's popup: the list in the status window, or its page of the
// Options dialog, where an edit reaches the polling at once.
TEST(Notify, PopupItemsShowTheListAndEditIt) {
    Scenario s;
    s.Register();
    s.core->RunMenuCommand(kCmdNotifyList);
    const auto* list = s.sim.ui.Find("Notify List");
    ASSERT_NE(list, nullptr);
    s.core->ContextMenu(list->id, Control::ListBox, 5, 5, false);
    const auto& items = s.sim.ui.LastPopup();
    ASSERT_GE(items.size(), 2u);
    // The two items are addressed from the end, so others may come before them in the popup.
    EXPECT_EQ(items[items.size() - 2].command, 3637);
    EXPECT_EQ(items.back().command, 3638);
    s.core->RunMenuCommand(3637);
    EXPECT_TRUE(s.Shown("Status Window", "*** Your notify list is empty"));
    s.core->RunMenuCommand(3638);
    ASSERT_NE(s.sim.dialogs.FindOpen("options"), nullptr);
    EXPECT_EQ(s.core->Options().Page(), 1);
    s.core->Options().Open();
    s.core->Options().Find(OptionsSetting::NotifyList)->lines = {"dave", "+erin"};
    s.core->Options().Find(Opt::NotifyActive)->number = 1;
    // Accepting applies the edited page: the list in use has both entries at once and the settings
    // text already holds them.
    s.core->OptionsAccepted();
    EXPECT_EQ(s.core->Notify().Entries().size(), 2u);
    EXPECT_NE(s.SettingsText().find("[Notify]\nn0=dave\nn1=+erin\n"), std::string::npos) << s.SettingsText();
}

TEST(Notify, WindowListsWhoIsOnLine) {
    Scenario s(NotifyIni());
    s.Register();
    s.Recv(":irc.test 303 alice :ann bob");
    s.Type("Status Window", "/notify -s");
    // The window id tests false when there is no such window, which the end of this test relies
    // on.
    const WindowId window = s.core->Notify().Window();
    ASSERT_TRUE(window);
    ASSERT_EQ(s.core->ListRowCount(window), 2);
    EXPECT_EQ(s.core->ListRowText(window, 0), "ann");
    // A quit seen on the connection removes bob's row immediately, without waiting for the next
    // poll.
    s.Recv(":bob!b@peer.test QUIT :gone");
    ASSERT_EQ(s.core->ListRowCount(window), 1);
    // The window goes with the connection.
    s.Server()->Close();
    s.Settle();
    EXPECT_FALSE(s.core->Notify().Window());
}

TEST(Notify, MonitorReplacesPolling) {
    Scenario s(NotifyIni());
    s.Start();
    s.core->RunMenuCommand(kCmdConnect);
    s.Settle();
    s.Recv(":irc.test 001 alice :Welcome");
    // The server announces MONITOR before the end of the MOTD, early enough for the first query to
    // use it. Register is not used here because this line has to come between its own.
    s.Recv(":irc.test 005 alice MONITOR=100 CHANTYPES=# :are supported by this server");
    s.Recv(":irc.test 376 alice :End of MOTD command");
    EXPECT_TRUE(s.Sent("MONITOR + ann,bob"));
    EXPECT_EQ(s.CountSent("ISON"), 0);
    // 730 names nicks that are on and 731 those that are off. They take the place of the ISON
    // reply and lead to the same message and WHOIS.
    s.Recv(":irc.test 730 alice :bob!b@peer.test");
    s.Recv(":irc.test 731 alice :ann");
    s.Recv(":irc.test 732 alice :ann,bob");
    s.Recv(":irc.test 733 alice :End of MONITOR list");
    EXPECT_TRUE(s.Shown("Status Window", "*** bob is on IRC (from work)", 1));
    EXPECT_TRUE(s.Sent("WHOIS bob"));
    EXPECT_EQ(s.CountShown("Status Window", "*** No one in your notify list is on IRC"), 0);
    // Later changes come as they happen, with the same texts, and no poll runs.
    s.Recv(":irc.test 730 alice :ann!a@peer.test");
    EXPECT_TRUE(s.Shown("Status Window", "*** ann is on IRC"));
    s.Recv(":irc.test 731 alice :bob");
    EXPECT_TRUE(s.Shown("Status Window", "*** bob has left IRC"));
    // Ninety seconds would cover two polls at the usual 41 second interval, so a timer left
    // running would show.
    s.Advance(std::chrono::seconds(90));
    EXPECT_EQ(s.CountSent("ISON"), 0);
    // A full list on the server falls back to polling.
    s.Recv(":irc.test 734 alice 100 ann,bob :Monitor list is full.");
    // The refusal brings a poll for the whole list at once, with no wait for an interval.
    EXPECT_TRUE(s.Sent("ISON ann bob"));
}

}  // namespace
}  // namespace zolv::test

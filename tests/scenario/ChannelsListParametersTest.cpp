// ChannelsListParametersTest.cpp: the channels list's parameters dialog
// through the whole core: filtering again, the saved list, Get List, the
// match history, the lock and the popup items that reach the URL list.
#include <fstream>
#include <string>

#include "Scenario.h"
#include "ui/ChannelsListFilter.h"
#include "ui/InputController.h"

namespace zolv::test {
namespace {

// Gives an empty vector both when the window is missing and when its list is empty. A test that
// must tell the two apart has to look for the window itself.
std::vector<std::string> Rows(Scenario& s) {
    std::vector<std::string> rows;
    const sim::SimWindow* window = s.sim.ui.Find("Channels List");
    if (!window) return rows;
    for (int i = 0; i < s.core->ListRowCount(window->id); ++i) rows.push_back(s.core->ListRowText(window->id, i));
    return rows;
}

// Registers and receives a listing of four channels.
void Listing(Scenario& s) {
    // Each channel exercises a different filter: #linux matches by name, #chat only by its topic
    // and has few users, #warez is the one to hide, and #-odd has a name that does not start with
    // a letter or digit.
    s.Register();
    s.Recv(":irc.test 321 alice Channel :Users Name");
    s.Recv(":irc.test 322 alice #linux 40 :kernel talk");
    s.Recv(":irc.test 322 alice #chat 3 :all about linux");
    s.Recv(":irc.test 322 alice #warez 90 :free stuff");
    s.Recv(":irc.test 322 alice #-odd 9 :dash");
    s.Recv(":irc.test 323 alice :End of /LIST");
}

// Returns a reference to the model the core holds, so changes to its fields act on the open
// dialog. EXPECT is used because the ASSERT macros need a function returning void; a test
// therefore runs on even if the dialog did not open.
ChannelsListDialogModel& OpenDialog(Scenario& s) {
    s.core->RunMenuCommand(kCmdChannelsListParameters);
    EXPECT_NE(s.sim.dialogs.FindOpen("channelslist"), nullptr) << "the dialog did not open";
    return s.core->ChannelsListDialog();
}

TEST(ChannelsListParameters, ApplyFiltersTheReceivedEntriesAgain) {
    Scenario s;
    Listing(s);
    // Four channels were received but three are shown: under the default options #-odd is filtered
    // out. The entries are still kept, as the count of 4 in the title below shows.
    EXPECT_EQ(Rows(s), (std::vector<std::string>{" #chat\t3\tall about linux", " #linux\t40\tkernel talk",
                                                 " #warez\t90\tfree stuff"}));
    ChannelsListDialogModel& dialog = OpenDialog(s);
    EXPECT_TRUE(dialog.CanApply());
    dialog.minimum = 5;
    // Either word is enough for a match and case does not count. #linux and #warez match by name,
    // then the hide text removes #warez. #chat fails twice, with 3 users against a minimum of 5
    // and the word only in its topic.
    dialog.matchText = "LINUX Warez";
    dialog.hideMatching = true;
    dialog.hideText = "warez";
    dialog.hideNonAlnum = false;
    dialog.Apply();
    EXPECT_EQ(Rows(s), (std::vector<std::string>{" #linux\t40\tkernel talk"}));
    // The title gives shown over received: 1 row left of the 4 entries, with #-odd counted in the
    // total.
    EXPECT_TRUE(s.sim.ui.Find("Channels List")->title.starts_with("1/4 Channels on irc.test ")) << s.sim.ui.Dump();

    // Matching topics too brings #chat back, were it not below the minimum.
    dialog.minimum = 0;
    dialog.matchTopics = true;
    dialog.Apply();
    // With the minimum at 0, #chat passes through its topic "all about linux". #warez matches as
    // well but stays hidden, since the hide criteria still apply.
    EXPECT_EQ(Rows(s), (std::vector<std::string>{" #chat\t3\tall about linux", " #linux\t40\tkernel talk"}));

    // The settings were kept: options, the history, and the hide text scrambled.
    ASSERT_TRUE(s.sim.dialogs.UserCloses("channelslist", true));
    const std::string saved = s.SettingsText();
    // The history entry is stored in lower case although "LINUX Warez" was entered.
    EXPECT_NE(saved.find("c0=linux warez"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("hide=warez"), std::string::npos) << saved;
    // The "z1:" prefix marks a scrambled hide text. The plain word must not appear after the key,
    // which is why its absence is checked too.
    EXPECT_NE(saved.find("hide=z1:"), std::string::npos) << saved;
    EXPECT_EQ(s.core->GetSettings().options[Opt::ListMatchTopics], 1);
    EXPECT_EQ(s.core->GetSettings().options[Opt::ListHideMatching], 1);
}

TEST(ChannelsListParameters, ApplyWithTheWindowClosedReadsTheSavedList) {
    Scenario s;
    s.Register();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the dialog looks for the file. The first line is the header with server and time, and each
    // following line is a name, a count and perhaps a topic.
    std::ofstream(s.sim.BaseDirectory() + "channels.txt")
        << "irc.test Fri Dec 25 10:00:00 2026\n#one 7 first topic\n#two 2\nbroken line\n";
    ChannelsListDialogModel& dialog = OpenDialog(s);
    EXPECT_TRUE(dialog.CanApply());
    dialog.minimum = 1;
    dialog.Apply();
    // "#two 2" has no topic, so its row ends after the count without a second tab. "broken line"
    // is skipped and does not enter the 2/2 in the title either.
    EXPECT_EQ(Rows(s), (std::vector<std::string>{" #one\t7\tfirst topic", " #two\t2"}));
    EXPECT_EQ(s.sim.ui.Find("Channels List")->title, "2/2 Channels on irc.test Fri Dec 25 10:00:00 2026");
}

TEST(ChannelsListParameters, NothingToFilterAndNoConnectionBeep) {
    Scenario s;
    s.Start();
    const int beeps = s.sim.ui.Beeps();
    // Not connected and not from the list window: no dialog.
    s.core->RunMenuCommand(kCmdChannelsListParameters);
    EXPECT_EQ(s.sim.ui.Beeps(), beeps + 1);
    EXPECT_EQ(s.sim.dialogs.FindOpen("channelslist"), nullptr);
}

TEST(ChannelsListParameters, GetListSendsTheLineAndAListingInProgressBeeps) {
    Scenario s(std::string(kIdentity) + "[Servers]\nsv0=UnderSERVER:us.undernet.test:6667\n");
    // The host name needs an address in the simulated resolver before /server tries to connect to
    // it.
    s.sim.resolver.AddHost("us.undernet.test", {sim::Ipv4(127, 0, 0, 1)});
    s.Start();
    s.Type("Status Window", "/server us.undernet.test");
    s.Advance(std::chrono::milliseconds(200));
    s.Recv(":us.undernet.test 001 alice :Welcome");
    s.Recv(":us.undernet.test 376 alice :End of MOTD");
    ChannelsListDialogModel& dialog = OpenDialog(s);
    // Nothing was received and no list was saved in this scenario, so there is nothing to filter.
    EXPECT_FALSE(dialog.CanApply());
    dialog.minimum = 5;
    dialog.maximum = 20;
    EXPECT_TRUE(dialog.GetList());
    // The dialog's limits are inclusive but the LIST parameters are strict bounds, so each is
    // moved by one: at least 5 becomes ">4" and at most 20 becomes "<21".
    EXPECT_TRUE(s.Sent("LIST >4,<21"));
    s.sim.dialogs.UserCloses("channelslist", true);

    // The 321 reply opens a listing and no 323 follows, so the listing is still running when the
    // menu command comes.
    s.Recv(":us.undernet.test 321 alice Channel :Users Name");
    const int beeps = s.sim.ui.Beeps();
    s.core->RunMenuCommand(kCmdChannelsListParameters);
    EXPECT_EQ(s.sim.ui.Beeps(), beeps + 1);
    EXPECT_EQ(s.sim.dialogs.FindOpen("channelslist"), nullptr);
}

TEST(ChannelsListParameters, ARequestMarksTheListArrivingBeforeTheServerAnswers) {
    // Typed or from "Get List!", the request itself empties the open list,
    // and the list button goes off before the server's first reply.
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "/list" : "Get List!");
        // A new scenario for each way of asking, so that the counts of sent lines and the list
        // contents start afresh.
        Scenario s;
        Listing(s);
        // Without rows to begin with, the check for an emptied list below would prove nothing.
        ASSERT_EQ(Rows(s).size(), 3u);
        // Button 7 is the list button. It must be on here for its going off to mean anything.
        ASSERT_TRUE(s.sim.ui.toolbar.at(7).Has(ToolbarButton::Enabled));
        if (typed) {
            s.Type("Status Window", "/list");
        } else {
            ASSERT_TRUE(OpenDialog(s).GetList());
        }
        s.Settle();
        EXPECT_TRUE(s.Sent("LIST"));
        EXPECT_TRUE(Rows(s).empty());
        // The server name is gone from the title along with the counts, since no reply has come
        // for the new request.
        EXPECT_EQ(s.sim.ui.Find("Channels List")->title, "0/0 Channels");
        EXPECT_FALSE(s.sim.ui.toolbar.at(7).Has(ToolbarButton::Enabled));
        // A second request while the first is out is refused.
        const int beeps = s.sim.ui.Beeps();
        s.Type("Status Window", "/list");
        EXPECT_EQ(s.sim.ui.Beeps(), beeps + 1);
        // The listing at the start was only played in as server replies and sent no request, so
        // the one LIST counted here is the first request and the refused one adds nothing.
        EXPECT_EQ(s.CountSent("LIST"), 1);

        s.Recv(":irc.test 321 alice Channel :Users Name");
        s.Recv(":irc.test 322 alice #new 12 :fresh");
        s.Recv(":irc.test 323 alice :End of /LIST");
        // Only the new channel is there: the new listing replaces the earlier rows and does not
        // add to them.
        EXPECT_EQ(Rows(s), (std::vector<std::string>{" #new\t12\tfresh"}));
        s.Settle();
        EXPECT_TRUE(s.sim.ui.toolbar.at(7).Has(ToolbarButton::Enabled));
    }
}

TEST(ChannelsListParameters, AServerTooBusyToListGivesTheButtonBack) {
    Scenario s;
    s.Register();
    s.Type("Status Window", "/list");
    s.Settle();
    EXPECT_FALSE(s.sim.ui.toolbar.at(7).Has(ToolbarButton::Enabled));
    // The 263 reply ends the request without any 321 or 323. If it did not clear the waiting
    // state, the button would stay off and every later /list would be refused.
    s.Recv(":irc.test 263 alice LIST :Server load is temporarily too heavy");
    s.Settle();
    EXPECT_TRUE(s.sim.ui.toolbar.at(7).Has(ToolbarButton::Enabled));
    EXPECT_TRUE(s.Shown("Status Window", "LIST Server load is temporarily too heavy"));
    s.Type("Status Window", "/list");
    // The second LIST going out proves that the request state was released, not just the button
    // redrawn.
    EXPECT_EQ(s.CountSent("LIST"), 2);
}

TEST(ChannelsListParameters, TheMatchHistoryKeepsElevenNewestFirst) {
    Scenario s;
    s.Register();
    // The dialog is opened and closed each time because closing is what puts the match text into
    // the history.
    for (int i = 0; i < 13; ++i) {
        ChannelsListDialogModel& dialog = OpenDialog(s);
        dialog.matchText = "word" + std::to_string(i);
        s.sim.dialogs.UserCloses("channelslist", false);  // Cancel keeps them too
    }
    ChannelsListDialogModel& dialog = OpenDialog(s);
    ASSERT_EQ(dialog.History().size(), kMatchHistoryLimit);
    EXPECT_EQ(dialog.History().front(), "word12");
    // Thirteen texts, word0 to word12, go into eleven places. The newest stands in front, word0
    // and word1 have dropped off, and word2 is the oldest left.
    EXPECT_EQ(dialog.History().back(), "word2");
    // A newly opened dialog starts with the newest history entry as its match text.
    EXPECT_EQ(dialog.matchText, "word12");
    // Using an old text again moves it to the front without a copy.
    dialog.matchText = "word5";
    // word5 is already in the full history, so it moves to the front and the size stays at the
    // limit instead of another entry being pushed out.
    s.sim.dialogs.UserCloses("channelslist", true);
    EXPECT_EQ(s.core->GetSettings().channelsList.Texts().front(), "word5");
    EXPECT_EQ(s.core->GetSettings().channelsList.size(), kMatchHistoryLimit);
    const std::string saved = s.SettingsText();
    // Entries are numbered from 0, so eleven of them end at c10.
    EXPECT_NE(saved.find("c10="), std::string::npos) << saved;
    EXPECT_EQ(saved.find("c11="), std::string::npos) << saved;
}

TEST(ChannelsListParameters, TheLockKeepsTheHideCriteriaUntilUnlocked) {
    Scenario s;
    s.Register();
    ChannelsListDialogModel& dialog = OpenDialog(s);
    dialog.hideMatching = true;
    dialog.hideText = "warez";
    // The criteria are stored before locking, because these stored values are what must survive
    // the attempted change below.
    dialog.Store();
    // Too short, then two different entries: nothing is locked.
    s.sim.dialogs.QueueText(std::string("abcd"));
    // Answers are queued ahead, one for each prompt. Four characters are refused at the first
    // prompt, so only one answer is queued; a password that is long enough is asked for a second
    // time.
    dialog.LockOrUnlock();
    s.sim.dialogs.QueueText(std::string("abcde"));
    s.sim.dialogs.QueueText(std::string("abcdf"));
    dialog.LockOrUnlock();
    EXPECT_FALSE(dialog.Locked());
    s.sim.dialogs.QueueText(std::string("letmein"));
    s.sim.dialogs.QueueText(std::string("letmein"));
    // Sampled after the failed attempts so that their beeps do not count. The successful lock must
    // be silent.
    const int beeps = s.sim.ui.Beeps();
    dialog.LockOrUnlock();
    ASSERT_TRUE(dialog.Locked());
    EXPECT_EQ(s.sim.ui.Beeps(), beeps);

    // Locked, the criteria cannot change.
    dialog.hideMatching = false;
    // The lock does not stop the model's fields from being set. It takes effect on closing, where
    // OK must leave the stored criteria as they were.
    dialog.hideText = "";
    s.sim.dialogs.UserCloses("channelslist", true);
    const std::string saved = s.SettingsText();
    // The password is saved scrambled under a "z1$" prefix, distinct from the "z1:" of the hide
    // text, and must not be readable in the settings.
    EXPECT_NE(saved.find("lock=z1$"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("letmein"), std::string::npos) << saved;
    EXPECT_EQ(UnscrambleHideText(s.core->GetSettings().channelsListHide), "warez");
    EXPECT_EQ(s.core->GetSettings().options[Opt::ListHideMatching], 1);

    // A wrong password beeps; the right one removes the lock.
    ChannelsListDialogModel& again = OpenDialog(s);
    s.sim.dialogs.QueueText(std::string("guess"));
    again.LockOrUnlock();
    EXPECT_TRUE(again.Locked());
    // Still measured against the count taken before the lock, so this is the only beep since then.
    EXPECT_EQ(s.sim.ui.Beeps(), beeps + 1);
    s.sim.dialogs.QueueText(std::string("letmein"));
    again.LockOrUnlock();
    EXPECT_FALSE(again.Locked());
    EXPECT_EQ(s.sim.dialogs.Prompts().back().prompt, "Enter a password to unlock options.");
    s.sim.dialogs.UserCloses("channelslist", true);
    // Unlocking removes the key altogether; no empty lock entry stays behind.
    EXPECT_EQ(s.SettingsText().find("lock="), std::string::npos);
}

TEST(ChannelsListParameters, AHideTextFromBeforeIsReadAsItIsAndKeptUntilChanged) {
    // The hide text has no "z1:" prefix here, so it is read as plain text. The options line has to
    // be present as well, because the test expects the hiding to be in force from the start.
    Scenario s(std::string(kIdentity) + "[ChannelsList]\nhide=warez\n[Options]\noptions5=800,0,1,1,0,0,999,0,1\n");
    s.Register();
    s.Recv(":irc.test 321 alice Channel :Users Name");
    s.Recv(":irc.test 322 alice #warez 90 :free stuff");
    s.Recv(":irc.test 322 alice #fine 9 :ok");
    s.Recv(":irc.test 323 alice :End of /LIST");
    // #warez is already filtered while the listing arrives, before the dialog has been opened.
    EXPECT_EQ(Rows(s), (std::vector<std::string>{" #fine\t9\tok"}));
    EXPECT_EQ(OpenDialog(s).hideText, "warez");
}

TEST(ChannelsListParameters, ThePopupViewsAndExtractsAddressesAndOpensTheDialog) {
    Scenario s;
    s.Register();
    s.Recv(":irc.test 321 alice Channel :Users Name");
    s.Recv(":irc.test 322 alice #web 4 :see http://zolv.example/page");
    s.Recv(":irc.test 322 alice #plain 4 :no address");
    s.Recv(":irc.test 323 alice :End of /LIST");
    const WindowId list = s.sim.ui.Find("Channels List")->id;
    s.core->ListSelectionChanged(list, {1});  // #web
    s.core->RunMenuCommand(kChannelsListPopupBase + 5);
    // This must be an ASSERT, since the next line reads element 0.
    ASSERT_EQ(s.core->GetSettings().www.size(), 1u);
    EXPECT_NE(s.core->GetSettings().www[0].text.find("http://zolv.example/page"), std::string::npos);
    s.core->RunMenuCommand(kChannelsListPopupBase + 4);
    ASSERT_FALSE(s.sim.launcher.OpenedUrls().empty());
    // The address alone is opened, without the word "see" that precedes it in the topic.
    EXPECT_EQ(s.sim.launcher.OpenedUrls().back(), "http://zolv.example/page");
    s.core->ListSelectionChanged(list, {0});  // #plain
    const int beeps = s.sim.ui.Beeps();
    s.core->RunMenuCommand(kChannelsListPopupBase + 4);
    s.core->RunMenuCommand(kChannelsListPopupBase + 5);
    // Both commands need an address in the selected row; #plain has none, so each beeps once.
    EXPECT_EQ(s.sim.ui.Beeps(), beeps + 2);
    s.core->RunMenuCommand(kChannelsListPopupBase + 6);
    EXPECT_NE(s.sim.dialogs.FindOpen("channelslist"), nullptr);
}

}  // namespace
}  // namespace zolv::test

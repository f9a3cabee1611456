// ChannelViewsTest.cpp: the links window and the channels list through the
// whole core: the replies that fill them, their rows and their popups.
#include <fstream>
#include <iterator>
#include <string>

#include "Scenario.h"
#include "ui/InputController.h"
#include "ui/Links.h"

namespace zolv::test {
namespace {

// Reads the rows through the same two core calls a list view would use, in display order. Tests
// compare the whole vector, so a missing, extra or misplaced row fails, not just a wrong text.
std::vector<std::string> Rows(Scenario& s, WindowId id) {
    std::vector<std::string> rows;
    for (int i = 0; i < s.core->ListRowCount(id); ++i) rows.push_back(s.core->ListRowText(id, i));
    return rows;
}

TEST(LinksWindow, ShowsTheTreeInBothViewsAndConnects) {
    Scenario s;
    s.Register();
    s.Recv(":irc.test 364 alice irc.test irc.test :0 The hub");
    s.Recv(":irc.test 364 alice leaf.test irc.test :1 [192.0.2.9] A leaf");
    s.Recv(":irc.test 364 alice *.hidden irc.test :1 Masked");
    s.Recv(":irc.test 365 alice * :End of /LINKS list.");
    // The window is looked up only after the closing 365 reply, and its id addresses the list rows
    // further down.
    const sim::SimWindow* window = s.sim.ui.Find("Links List");
    ASSERT_NE(window, nullptr) << s.sim.ui.Dump();
    // The text view: blanks for depth, colours by depth.
    EXPECT_TRUE(s.Shown("Links List", "irc.test (0) The hub", 0));
    // The third argument is the expected colour, which here equals the depth: 0 for the hub, 1 for
    // a leaf linked to it.
    EXPECT_TRUE(s.Shown("Links List", " leaf.test (1) [192.0.2.9] A leaf", 1));
    // The list box: tabs for depth.
    EXPECT_EQ(Rows(s, window->id),
              (std::vector<std::string>{"irc.test (0) The hub", "\tleaf.test (1) [192.0.2.9] A leaf",
                                        "\t*.hidden (1) Masked"}));
    EXPECT_EQ(window->listViewShown, std::optional<bool>(true));  // the list by default

    // The display toggle switches to the text view and keeps the choice.
    s.core->RunMenuCommand(kLinksPopupBase + 2);
    EXPECT_EQ(s.sim.ui.Find("Links List")->listViewShown, std::optional<bool>(false));
    EXPECT_NE(s.SettingsText().find("options3="), std::string::npos);

    // Copy takes the row without its tabs; a masked server has no address;
    // a bracketed numeric address is connected to.
    s.core->ListSelectionChanged(window->id, {1});
    // Popup items are offsets from one base: 0 connects, 1 copies and 2 toggles the view. Each
    // acts on the row last passed to ListSelectionChanged, so the selection has to be set first.
    s.core->RunMenuCommand(kLinksPopupBase + 1);
    EXPECT_EQ(s.sim.clipboard.Text(), "leaf.test (1) [192.0.2.9] A leaf");
    // Row 2 is "*.hidden", which has a wildcard for a name and no bracketed address in its
    // description, so connecting can only report that there is no address.
    s.core->ListSelectionChanged(window->id, {2});
    s.core->RunMenuCommand(kLinksPopupBase + 0);
    EXPECT_TRUE(s.Shown("Status Window", "*** Server address not available", 1));
    s.core->ListSelectionChanged(window->id, {1});
    s.core->RunMenuCommand(kLinksPopupBase + 0);
    s.Advance(std::chrono::seconds(2));
    ASSERT_NE(s.sim.net.LastPeer(), nullptr);
    EXPECT_EQ(s.sim.net.LastPeer()->remote().address, sim::Ipv4(192, 0, 2, 9)) << s.sim.ui.Dump();
}

TEST(ChannelsList, RowsReachTheListAndItsPopupJoinsAndFiles) {
    Scenario s;
    s.Register();
    s.Recv(":irc.test 321 alice Channel :Users Name");
    s.Recv(":irc.test 322 alice #zeta 5 :last");
    s.Recv(":irc.test 322 alice #alpha 3 :first");
    s.Recv(":irc.test 323 alice :End of /LIST");
    const sim::SimWindow* window = s.sim.ui.Find("Channels List");
    ASSERT_NE(window, nullptr);
    // The replies arrive as #zeta, #alpha but the rows come out sorted by name. Each row is a
    // blank, the name, a tab, the user count, a tab and the topic.
    EXPECT_EQ(Rows(s, window->id), (std::vector<std::string>{" #alpha\t3\tfirst", " #zeta\t5\tlast"}));

    // Because of the sorting, index 1 is #zeta although it was received first.
    s.core->ListSelectionChanged(window->id, {1});
    s.core->RunMenuCommand(kChannelsListPopupBase + 0);
    EXPECT_TRUE(s.Sent("JOIN #zeta"));
    s.core->RunMenuCommand(kChannelsListPopupBase + 1);
    EXPECT_TRUE(s.Sent("NAMES #zeta"));
    // Sampled before the first add, so the check for exactly one more beep after the second add
    // also proves that the first one was silent.
    const int beeps = s.sim.ui.Beeps();
    s.core->RunMenuCommand(kChannelsListPopupBase + 2);
    EXPECT_EQ(s.core->GetSettings().channels.Texts(), (std::vector<std::string>{"#zeta"}));
    EXPECT_NE(s.SettingsText().find("ch0=#zeta"), std::string::npos);
    s.core->RunMenuCommand(kChannelsListPopupBase + 2);  // already in the folder
    EXPECT_EQ(s.sim.ui.Beeps(), beeps + 1);

    // Save to file: the header, then the rows with blanks for tabs.
    s.core->RunMenuCommand(kChannelsListPopupBase + 3);
    const std::string path = s.sim.BaseDirectory() + "saved.txt";
    ASSERT_TRUE(s.sim.dialogs.UserAnswers("Save channels list", "Save", {{"path", path}}));
    // Binary mode leaves the line ends as they were written, so a carriage return in the file
    // would fail the comparison below.
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(text.starts_with("irc.test ")) << text;
    // The leading line break proves that the header stands on a line of its own. The row "
    // #alpha\t3\tfirst" loses its leading blank and has its tabs replaced, giving "#alpha 3
    // first".
    EXPECT_TRUE(text.ends_with("\n#alpha 3 first\n#zeta 5 last\n")) << text;
    // A file that cannot be written says so.
    s.core->RunMenuCommand(kChannelsListPopupBase + 3);
    ASSERT_TRUE(s.sim.dialogs.UserAnswers("Save channels list", "Save",
                                          {{"path", s.sim.BaseDirectory() + "no/such/dir/x.txt"}}));
    EXPECT_TRUE(s.Shown("Status Window", "*** Unable to write " + s.sim.BaseDirectory() + "no/such/dir/x.txt", 3));
}

TEST(ChannelFolder, NeedsARegisteredConnectionAndPopsUpOnConnect) {
    Scenario s;
    // Start without Register leaves the client unconnected, the state in which the folder command
    // must beep and open nothing.
    s.Start();
    const int beeps = s.sim.ui.Beeps();
    s.core->RunMenuCommand(kCmdChannelFolder);
    EXPECT_EQ(s.sim.ui.Beeps(), beeps + 1);
    EXPECT_EQ(s.sim.dialogs.FindOpen("channelfolder"), nullptr);
    s.core->RunMenuCommand(kCmdConnect);
    s.Settle();
    // The connection is made by the menu command, so the test itself plays the server's welcome
    // and end of MOTD before it looks for the folder.
    s.Recv(":irc.test 001 alice :Welcome");
    s.Recv(":irc.test 376 alice :End of MOTD command");
    EXPECT_NE(s.sim.dialogs.FindOpen("channelfolder"), nullptr);  // the option is on by default
}

TEST(ChannelDialog, OpensWithTheBanListOfTheChannelAsked) {
    Scenario s;
    s.Register();
    s.Recv(":alice!a@h JOIN :#room");
    // The "@" before alice in the names reply is what makes data->op true below.
    s.Recv(":irc.test 353 alice = #room :@alice bob");
    s.Recv(":irc.test 366 alice #room :End");
    s.Recv(":irc.test 324 alice #room +ntk sesame");
    s.Recv(":irc.test 332 alice #room :Welcome");
    // Typing the command only sends the ban list request. The dialog's data can be taken once the
    // 368 reply has closed the list, so the 367 lines have to come first.
    s.Type("#room", "/channel");
    EXPECT_TRUE(s.Sent("MODE #room +b"));
    s.Recv(":irc.test 367 alice #room bad!*@* op 1");
    s.Recv(":irc.test 367 alice #room worse!*@* op 2");
    s.Recv(":irc.test 368 alice #room :End of Channel Ban List");
    auto data = s.core->ChannelDialogLink().TakeChannelDialog();
    ASSERT_TRUE(data.has_value()) << s.sim.ui.Dump();
    EXPECT_EQ(data->channel, "#room");
    EXPECT_EQ(data->bans, (std::vector<std::string>{"bad!*@*", "worse!*@*"}));
    EXPECT_TRUE(data->op);
    EXPECT_TRUE(data->modes.flags[1]);
    // The key is the argument after the mode letters in the 324 reply, "+ntk sesame".
    EXPECT_EQ(data->modes.key, "sesame");
    // A later ban list nobody asked for opens nothing.
    s.Recv(":irc.test 368 alice #room :End of Channel Ban List");
    // Taking the data earlier must have emptied the link, otherwise the first result would turn up
    // here again.
    EXPECT_FALSE(s.core->ChannelDialogLink().TakeChannelDialog().has_value());
}

TEST(ChannelDialog, AnUnansweredRequestLeavesNoBansForTheNext) {
    Scenario s;
    s.Register();
    s.Recv(":alice!a@h JOIN :#room");
    s.Recv(":irc.test 366 alice #room :End");
    s.Type("#room", "/channel");
    // This ban is collected for the first request, whose end reply is withheld on purpose.
    s.Recv(":irc.test 367 alice #room stale!*@* op 1");
    // The end of the list never comes; the request runs out.
    s.Advance(std::chrono::seconds(26));
    s.Type("#room", "/channel");
    // Two sent lines show that the second command made a new request of its own after the first
    // had lapsed.
    EXPECT_EQ(s.CountSent("MODE #room +b"), 2);
    s.Recv(":irc.test 367 alice #room fresh!*@* op 2");
    s.Recv(":irc.test 368 alice #room :End of Channel Ban List");
    ASSERT_NE(s.sim.dialogs.FindOpen("channel"), nullptr);
    auto data = s.core->ChannelDialogLink().TakeChannelDialog();
    ASSERT_TRUE(data.has_value());
    // Had the collected bans outlived the lapsed request, "stale!*@*" would stand before the fresh
    // one.
    EXPECT_EQ(data->bans, (std::vector<std::string>{"fresh!*@*"}));
}

}  // namespace
}  // namespace zolv::test

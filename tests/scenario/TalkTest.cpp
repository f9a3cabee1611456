// TalkTest.cpp: registration, channels, nick lists and messages through the whole core.
#include <gtest/gtest.h>

#include "Scenario.h"

namespace zolv::test {
namespace {

TEST(Talk, RegistersJoinsAndRanksTheNickList) {
    Scenario s;
    s.Register();
    EXPECT_TRUE(s.Shown("Status Window", "Welcome to the test network alice"));
    s.Type("Status Window", "/join #zolv");
    EXPECT_TRUE(s.Sent("JOIN #zolv"));
    // Typing /join only sends the request. The channel window is checked after this echo from the
    // server, and the program then asks for the channel's modes.
    s.Recv(":alice!a@h JOIN :#zolv");
    EXPECT_TRUE(s.Shown("#zolv", "*** Now talking in #zolv"));
    EXPECT_TRUE(s.Sent("MODE #zolv"));
    // The names come in no useful order on purpose: the list has to put the operator first and the
    // voiced nick second, whatever the server sent.
    s.Recv(":irc.test 353 alice = #zolv :bob +carol @alice dave");
    s.Recv(":irc.test 366 alice #zolv :End of NAMES list");
    const WindowId channel = s.core->Windows().FindWindowByName("#zolv")->id;
    std::vector<std::string> rows;
    for (int i = 0; i < s.core->ListRowCount(channel); ++i) rows.push_back(s.core->ListRowText(channel, i));
    // Stops the test before the rows are indexed. The order of the two plain nicks, bob and dave,
    // is left unchecked.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "@alice");
    EXPECT_EQ(rows[1], "+carol");
    // The 324 reply answers the MODE request sent after joining, and its modes go into the window
    // title in brackets.
    s.Recv(":irc.test 324 alice #zolv +nt");
    EXPECT_EQ(s.sim.ui.Find("#zolv")->title, "#zolv [+nt]");
}

TEST(Talk, SaysTypedTextAndShowsMessagesBothWays) {
    Scenario s;
    s.Register();
    s.Recv(":alice!a@h JOIN :#zolv");
    s.Type("#zolv", "hello there");
    EXPECT_TRUE(s.Sent("PRIVMSG #zolv :hello there"));
    EXPECT_TRUE(s.Shown("#zolv", "<alice> hello there"));
    // The two spaces between the words are deliberate: the text must be shown as received, without
    // runs of spaces being squeezed.
    s.Recv(":bob!b@h PRIVMSG #zolv :hi  alice");
    EXPECT_TRUE(s.Shown("#zolv", "<bob> hi  alice", 0));
    // Addressed to alice herself, so it opens a query named after the sender. Text typed there
    // then goes to bob without naming him, and /me is wrapped as a CTCP ACTION between two \001
    // characters.
    s.Recv(":bob!b@h PRIVMSG alice :a secret");
    EXPECT_TRUE(s.Shown("bob", "<bob> a secret"));
    s.Type("bob", "/me waves");
    EXPECT_TRUE(s.Sent("PRIVMSG bob :\001ACTION waves\001"));
}

TEST(Talk, AQueryFollowsItsNickAndIsFoundByTheNewName) {
    Scenario s;
    s.Register();
    s.Recv(":bob!b@h PRIVMSG alice :first");
    const WindowRecord* query = s.core->Windows().FindWindowByName("bob");
    ASSERT_NE(query, nullptr);
    // The id is kept because the name is about to change; it is what proves that the window found
    // later is the same one.
    const WindowId id = query->id;
    s.Recv(":bob!b@h NICK :Rob");
    EXPECT_EQ(s.core->Windows().FindWindowByName("bob"), nullptr);
    // Names are matched without regard to case: the window now belongs to Rob, and both "ROB" and
    // "rob" find it.
    ASSERT_NE(s.core->Windows().FindWindowByName("ROB"), nullptr);
    EXPECT_EQ(s.core->Windows().FindWindowByName("rob")->id, id);
    s.Recv(":Rob!b@h PRIVMSG alice :second");
    // The front end was told of the new name.
    EXPECT_TRUE(s.Shown("Rob", "<Rob> second"));
    // The old name is free for someone else's query.
    s.Recv(":bob!x@h PRIVMSG alice :another bob");
    ASSERT_NE(s.core->Windows().FindWindowByName("bob"), nullptr);
    // A different id shows that the new bob got a window of his own instead of the renamed query.
    EXPECT_NE(s.core->Windows().FindWindowByName("bob")->id, id);
}

TEST(Talk, ClosingAChannelPartsItUnlessTheServerEndedIt) {
    Scenario s;
    s.Register();
    s.Recv(":alice!a@h JOIN :#a");
    s.Recv(":alice!a@h JOIN :#b");
    // The user closes #a, so the server has to be told with a PART. #b goes the other way: the
    // server has already removed alice, and a PART for it would be wrong.
    EXPECT_TRUE(s.core->CloseRequested(s.core->Windows().FindWindowByName("#a")->id));
    EXPECT_TRUE(s.Sent("PART #a"));
    s.Recv(":op!o@h KICK #b alice :out");
    EXPECT_EQ(s.core->Windows().FindWindowByName("#b"), nullptr) << "kicked without rejoin: the window closes";
    // Counted for #b alone, since the PART for #a has already been sent in this scenario.
    EXPECT_EQ(s.CountSent("PART #b"), 0);
}

TEST(Talk, UnknownCommandsGoToTheServer) {
    Scenario s;
    s.Register();
    // The channel and nick stay single parameters and the rest becomes one: "reason words" gets a
    // colon in front, or the server would take only "reason".
    s.Type("Status Window", "/kick #c bob reason words");
    EXPECT_TRUE(s.Sent("KICK #c bob :reason words"));
    // Free text at the end of a command is its trailing parameter.
    s.Type("Status Window", "/wallops hi all");
    EXPECT_TRUE(s.Sent("WALLOPS :hi all"));
    // Commands without free text keep their words as they are.
    s.Type("Status Window", "/who #c o");
    EXPECT_TRUE(s.Sent("WHO #c o"));
}

TEST(Talk, AliasesRunThroughTheInterpreter) {
    Scenario s(std::string(kIdentity) + "[Files]\naliases=aliases.ini\n");
    // Written before Register(), so that the file is there when the program loads its aliases. The
    // alias holds two commands separated by "|", and $1 is replaced in both.
    std::ofstream(s.sim.BaseDirectory() + "aliases.ini") << "[Aliases]\nalias0=/greet /join $1 | /msg $1 hello $1\n";
    s.Register();
    s.Type("Status Window", "/greet #fun");
    EXPECT_TRUE(s.Sent("JOIN #fun"));
    EXPECT_TRUE(s.Sent("PRIVMSG #fun :hello #fun"));
}

}  // namespace
}  // namespace zolv::test

namespace zolv::test {
namespace {

TEST(UserMenu, MenuBarPopupShowsAfterLoadingAndRunsItsItems) {
    Scenario s;
    // bp0 is the menu's title and bp1 its first item, so two lines in the file give a menu of one
    // entry. The text before the colon is the label, and the rest is the command to run.
    std::ofstream(s.sim.BaseDirectory() + "popups.ini") << "[bPopup]\nbp0=&Mine\nbp1=Join help:/join #help\n";
    s.Register();
    EXPECT_EQ(s.sim.ui.userMenuTitle, "&Mine");
    ASSERT_EQ(s.sim.ui.userMenu.size(), 1u);
    EXPECT_EQ(s.sim.ui.userMenu[0].text, "Join help");
    // Uses the command id that the core handed to the front end, the way a click would, so the
    // link from id back to popup line is tested as well.
    s.core->RunMenuCommand(s.sim.ui.userMenu[0].command);
    s.Settle();
    EXPECT_TRUE(s.Sent("JOIN #help"));
}

TEST(UserMenu, NoMenuBarPopupNoMenu) {
    Scenario s;
    // A start without a stored popup must leave the menu empty, so that the front end has nothing
    // to show.
    s.Start();
    EXPECT_TRUE(s.sim.ui.userMenu.empty());
}

}  // namespace
}  // namespace zolv::test

namespace zolv::test {
namespace {

TEST(Perform, RunsEachCommandOnTheFirstEndOfMotdOnly) {
    Scenario s(std::string(kIdentity) +
               "[Options]\noptions=0,1,0,0,0,0,200,0,0,0,1,1,0,0,0,0,1,0,1\n[Perform]\np0=/join #auto\np1=/msg "
               "nickserv hello\n");
    s.Register();
    EXPECT_TRUE(s.Sent("JOIN #auto"));
    EXPECT_TRUE(s.Sent("PRIVMSG nickserv :hello"));
    // A second end of MOTD, such as a /motd reply brings, must not run the list again. The count
    // below would otherwise be 2.
    s.Recv(":irc.test 376 alice :End of MOTD command");
    EXPECT_EQ(s.CountSent("JOIN #auto"), 1);
}

}  // namespace
}  // namespace zolv::test

namespace zolv::test {
namespace {

TEST(WindowFonts, StoredFontsAndTheTwoLineBoxReachTheFrontEnd) {
    // One number carries both weight and height: 714 comes out as weight 700 and height 14, and -9
    // as height 9. No font is stored for the status window, so it shows the default face.
    Scenario s(std::string(kIdentity) +
               "[Options]\noptions2=5,50,0,0,0,0,0,1\n[Fonts]\nfchannel=Courier New,714\nf#own=Mono,-9\n");
    s.Register();
    s.Recv(":alice!a@h JOIN :#zolv");
    // #own is a channel too, so both fchannel and f#own apply to it; #zolv has only the general
    // key.
    s.Recv(":alice!a@h JOIN :#own");
    const sim::SimWindow* channel = s.sim.ui.Find("#zolv");
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->childSpec.fontFace, "Courier New");
    EXPECT_EQ(channel->childSpec.fontPixelHeight, 14);
    EXPECT_EQ(channel->childSpec.fontWeight, 700);
    EXPECT_TRUE(channel->childSpec.multiLineInput);
    EXPECT_EQ(s.sim.ui.Find("#own")->childSpec.fontFace, "Mono");  // the window's own key wins
    EXPECT_EQ(s.sim.ui.Find("#own")->childSpec.fontPixelHeight, 9);
    const sim::SimWindow* status = s.sim.ui.Find("Status Window");
    EXPECT_EQ(status->childSpec.fontFace, "FixedSys");
    EXPECT_FALSE(status->childSpec.multiLineInput);  // the status window keeps one line
}

}  // namespace
}  // namespace zolv::test

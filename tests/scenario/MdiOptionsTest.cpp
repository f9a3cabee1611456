// MdiOptionsTest.cpp: the Windows dialog (menu 121): which kinds open as
// desktop windows, kept in options6 and followed by the next window opened.
#include "Scenario.h"

namespace zolv::test {
namespace {

TEST(MdiOptions, TheDialogShowsAndKeepsTheDesktopKinds) {
    Scenario s(std::string(kIdentity) + "[Options]\noptions6=1,1,0,1,1,1,1,1,1,1,4,0\n");
    s.Register();
    s.core->RunMenuCommand(kCmdMdiOptions);
    ASSERT_NE(s.sim.dialogs.FindOpen("mdioptions"), nullptr);
    MdiOptionsModel& dialog = s.core->MdiOptions();
    // Queries open on the desktop already; the dialog shows it the other way round.
    EXPECT_FALSE(dialog.desktop[0]);
    EXPECT_FALSE(dialog.desktop[1]);
    EXPECT_TRUE(dialog.desktop[2]);
    s.Recv(":alice!a@h JOIN :#before");
    dialog.desktop[1] = true;   // channels
    dialog.desktop[2] = false;  // queries
    ASSERT_TRUE(s.sim.dialogs.UserCloses("mdioptions", true));
    EXPECT_NE(s.SettingsText().find("options6=1,0,1,1,1,1,1,1,1,1,4,0"), std::string::npos) << s.SettingsText();

    // A channel opened now goes to the desktop, a query into the frame; the
    // channel already open stays where it is.
    s.Recv(":alice!a@h JOIN :#after");
    s.Recv(":bob!b@h PRIVMSG alice :hi");
    EXPECT_TRUE(s.sim.ui.Find("#after")->childSpec.onDesktop);
    EXPECT_FALSE(s.sim.ui.Find("#before")->childSpec.onDesktop);
    EXPECT_FALSE(s.sim.ui.Find("bob")->childSpec.onDesktop);
}

TEST(MdiOptions, CancelChangesNothing) {
    Scenario s;
    s.Start();
    s.core->RunMenuCommand(kCmdMdiOptions);
    s.core->MdiOptions().desktop.fill(true);
    ASSERT_TRUE(s.sim.dialogs.UserCloses("mdioptions", false));
    for (const Opt kind :
         {Opt::StatusInFrame, Opt::ChannelInFrame, Opt::QueryInFrame, Opt::TransferInFrame, Opt::FingerInFrame,
          Opt::NotifyInFrame, Opt::UrlListInFrame, Opt::ChannelsListInFrame, Opt::LinksInFrame, Opt::FileServerInFrame})
        EXPECT_EQ(s.core->GetSettings().options[kind], 1) << int(kind);
}

}  // namespace
}  // namespace zolv::test

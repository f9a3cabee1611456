// WindowOnTopTest.cpp: the on-top switch of windows opened outside the frame.
#include "Scenario.h"
#include "ui/WindowMenu.h"

namespace zolv::test {
namespace {

// Queries open on the desktop; channels stay in the frame.
constexpr std::string_view kQueriesOnDesktop = "[Options]\noptions6=1,1,0\n";

// The switch depends on where the window lives and not just on its kind, so this is asked of a
// desktop window and a frame child in the same run.
bool Offered(Scenario& s, WindowId id) {
    for (const PopupItem& item : s.core->WindowMenuItems(id))
        if (item.command == kWindowCmdOnTop && item.text == "&On Top") return true;
    return false;
}

TEST(WindowOnTop, DesktopWindowsSwitchAndKeepIt) {
    std::string saved;
    {
        Scenario s(std::string(kIdentity) + std::string(kQueriesOnDesktop));
        s.Register();
        s.Recv(":alice!a@h JOIN :#zolv");
        s.Recv(":bob!b@h PRIVMSG alice :hi");
        // The look-up result is used without a null check, so this line relies on the PRIVMSG
        // above having opened the query.
        const WindowId query = s.core->Windows().FindWindowByName("bob")->id;
        const WindowId channel = s.core->Windows().FindWindowByName("#zolv")->id;
        EXPECT_TRUE(Offered(s, query));
        EXPECT_FALSE(Offered(s, channel)) << "a frame child has no on-top switch";
        EXPECT_FALSE(s.sim.ui.Find("bob")->onTop);

        s.core->RunWindowCommand(query, kWindowCmdOnTop);
        EXPECT_TRUE(s.sim.ui.Find("bob")->onTop);
        EXPECT_TRUE(s.core->WindowMenuChecked(query, kWindowCmdOnTop));
        // The key is expected right after the command, with the frame still open.
        EXPECT_NE(s.SettingsText().find("[OnTop]\nbob=on"), std::string::npos) << s.SettingsText();
        // A frame child ignores the command.
        s.core->RunWindowCommand(channel, kWindowCmdOnTop);
        // The item is not in the channel's menu, but the command can still be sent to it by id, so
        // the core has to turn it down as well.
        EXPECT_FALSE(s.core->WindowMenuChecked(channel, kWindowCmdOnTop));
        saved = s.SettingsText();
    }
    {
        // The whole settings text is carried over, so the next run gets the desktop option for
        // queries together with the stored switch.
        Scenario next(saved);
        next.Register();
        next.Recv(":bob!b@h PRIVMSG alice :again");
        ASSERT_NE(next.sim.ui.Find("bob"), nullptr);
        EXPECT_TRUE(next.sim.ui.Find("bob")->onTop) << "restored when the window opens";
        const WindowId query = next.core->Windows().FindWindowByName("bob")->id;
        // Toggling again takes the window off the top and must also remove bob=on; otherwise the
        // next start would bring the switch back.
        next.core->RunWindowCommand(query, kWindowCmdOnTop);
        EXPECT_FALSE(next.sim.ui.Find("bob")->onTop);
        EXPECT_EQ(next.SettingsText().find("bob=on"), std::string::npos) << next.SettingsText();
    }
}

}  // namespace
}  // namespace zolv::test

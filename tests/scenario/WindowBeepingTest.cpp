// WindowBeepingTest.cpp: the beeping switch of channel and query windows,
// from their menu, kept in [Beeping] and set when a window opens.
#include "Scenario.h"
#include "ui/WindowMenu.h"

namespace zolv::test {
namespace {

// An unknown name gives an empty WindowId instead of a crash on a null record, so a test can check
// the id itself.
WindowId Id(Scenario& s, std::string_view name) {
    const WindowRecord* record = s.core->Windows().FindWindowByName(name);
    return record ? record->id : WindowId{};
}

// Both the command and the exact text must match, and only top-level items are searched: an item
// moved into a submenu would count as not offered.
bool Offered(Scenario& s, WindowId id) {
    for (const PopupItem& item : s.core->WindowMenuItems(id))
        if (item.command == kWindowCmdBeeping && item.text == "&Beeping") return true;
    return false;
}

TEST(WindowBeeping, SwitchIsKeptAndSharedByWindowsOfOneKey) {
    Scenario s;
    s.Register();
    s.Recv(":alice!a@h JOIN :#zolv");
    s.Recv(":bob!b@h PRIVMSG alice :hi");
    const WindowId channel = Id(s, "#zolv"), query = Id(s, "bob");
    // The file-server window is opened directly by name. Its key is the nick after "Serving ", so
    // it shares the entry "bob" with the query.
    const WindowId serving = s.core->Windows().OpenWindow("Serving bob");
    ASSERT_TRUE(channel && query && serving);
    EXPECT_TRUE(Offered(s, channel));
    EXPECT_TRUE(Offered(s, query));
    EXPECT_FALSE(Offered(s, Id(s, "Status Window")));
    EXPECT_FALSE(s.core->WindowMenuChecked(query, kWindowCmdBeeping));

    s.core->RunWindowCommand(query, kWindowCmdBeeping);
    EXPECT_TRUE(s.core->WindowMenuChecked(query, kWindowCmdBeeping));
    EXPECT_TRUE(s.core->WindowMenuChecked(serving, kWindowCmdBeeping)) << "the file server for bob follows";
    EXPECT_FALSE(s.core->WindowMenuChecked(channel, kWindowCmdBeeping));
    // The text is read straight after the command, without closing the frame, so the switch has to
    // reach the settings at once.
    EXPECT_NE(s.SettingsText().find("[Beeping]\nbob=on"), std::string::npos) << s.SettingsText();

    // The second toggle comes from the other window and still switches the query off, which shows
    // that both act on one stored value and not on a copy each.
    s.core->RunWindowCommand(serving, kWindowCmdBeeping);
    EXPECT_FALSE(s.core->WindowMenuChecked(query, kWindowCmdBeeping));
    EXPECT_EQ(s.SettingsText().find("bob=on"), std::string::npos) << s.SettingsText();
}

TEST(WindowBeeping, WindowsOpenWithTheirStoredOrDefaultSwitch) {
    struct Case {
        std::string options;
        bool channel, query, serving;
    };
    // Each row gives the settings added to the identity and the switch expected per window. A
    // stored bob=on reaches the query and the file server alike, while the two option rows turn on
    // one kind each: channels in the third, queries in the fourth.
    const Case cases[] = {
        {"", false, false, false},
        {"[Beeping]\n#zolv=on\nbob=on\n", true, true, true},
        {"[Options]\noptions=0,1,1\n", true, false, false},
        {"[Options]\noptions5=800,1\n", false, true, false},  // not for file-server windows
    };
    for (const Case& c : cases) {
        Scenario s(std::string(kIdentity) + c.options);
        s.Register();
        s.Recv(":alice!a@h JOIN :#zolv");
        s.Recv(":bob!b@h PRIVMSG alice :hi");
        const WindowId serving = s.core->Windows().OpenWindow("Serving bob");
        EXPECT_EQ(s.core->WindowMenuChecked(Id(s, "#zolv"), kWindowCmdBeeping), c.channel) << c.options;
        EXPECT_EQ(s.core->WindowMenuChecked(Id(s, "bob"), kWindowCmdBeeping), c.query) << c.options;
        EXPECT_EQ(s.core->WindowMenuChecked(serving, kWindowCmdBeeping), c.serving) << c.options;
    }
}

TEST(WindowBeeping, ABeepingChannelBeepsForMessagesNotSeen) {
    Scenario s;
    s.Register();
    s.Recv(":alice!a@h JOIN :#zolv");
    const WindowId channel = Id(s, "#zolv");
    // With another window active, a message to the channel counts as not seen. Without this step
    // the channel just joined could be the active one, and the test would prove nothing.
    s.core->Activated(Id(s, "Status Window"));
    int beeps = s.sim.ui.Beeps();
    s.Recv(":bob!b@h PRIVMSG #zolv :quiet");
    EXPECT_EQ(s.sim.ui.Beeps(), beeps);
    s.core->RunWindowCommand(channel, kWindowCmdBeeping);
    // The count is taken again after the command, so that a beep made by the switch itself could
    // not pass for the message's beep.
    beeps = s.sim.ui.Beeps();
    s.Recv(":bob!b@h PRIVMSG #zolv :loud");
    EXPECT_EQ(s.sim.ui.Beeps(), beeps + 1);
}

}  // namespace
}  // namespace zolv::test

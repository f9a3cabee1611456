// ToolbarTest.cpp: the toolbar's slots, the indicators that change them, tooltips and jokes.
#include "ui/Toolbar.h"

#include <gtest/gtest.h>

#include <set>

namespace zolv {
namespace {

// Tests a Toolbar through its slots: indicators go in through Apply, single flags through SetFlag,
// and the results are read back from the buttons. A button that is no separator carries command
// 1125 plus its slot number, so the tests mix both numberings; command 1131 is slot 6. Apply
// compares with the state left by the call before it and NextJoke steps on at a call, so the order
// of calls within a test matters. The helper here needs a command that has a button, because the
// -1 for an unknown one would go straight into Button.
bool Enabled(const Toolbar& toolbar, int command) {
    return toolbar.Button(toolbar.IndexOfCommand(command)).Has(ToolbarButton::Enabled);
}

TEST(ToolbarTest, StartStatesFollowTheSlotTable) {
    const Toolbar toolbar;
    const std::set<int> separators{2, 5, 8, 15, 19, 23, 28, 32};
    // These are the numbers of the alternate images that the indicators put into slots 11, 16, 24
    // and 26; the slots of the same number start hidden.
    const std::set<int> hidden{12, 13, 14, 17, 25, 27};
    // These buttons are visible but wait for a connection or a registration, which matches the
    // default indicators.
    const std::set<int> disabled{1, 6, 7, 20, 21, 24};
    for (int slot = 0; slot < Toolbar::kSlots; ++slot) {
        const ToolbarButton& button = toolbar.Button(slot);
        SCOPED_TRACE(slot);
        EXPECT_EQ(button.image, slot);
        EXPECT_EQ(button.IsSeparator(), separators.contains(slot));
        if (button.IsSeparator()) {
            EXPECT_EQ(button.command, 0);
            continue;
        }
        EXPECT_EQ(button.command, 1125 + slot);
        EXPECT_EQ(toolbar.IndexOfCommand(button.command), slot);
        EXPECT_EQ(button.Has(ToolbarButton::Hidden), hidden.contains(slot));
        // A hidden button starts without the Enabled flag as well.
        EXPECT_EQ(button.Has(ToolbarButton::Enabled), !hidden.contains(slot) && !disabled.contains(slot));
    }
    // Separators hold command 0, yet looking up 0 must not find one of them.
    EXPECT_EQ(toolbar.IndexOfCommand(0), -1);
    EXPECT_EQ(toolbar.IndexOfCommand(1160), -1);
    EXPECT_EQ(toolbar.IndexOfCommand(1127), -1);  // slot 2 is a separator
}

// Connecting already counts as something to disconnect from. Commands 1131, 1145, 1146 and 1149
// need a connection and a registration; 1132 also needs that no channels list is arriving.
TEST(ToolbarTest, ConnectionAndRegistrationEnableTheirButtons) {
    struct Case {
        ConnectionState connection;
        bool registered;
        bool listArriving;
        bool connect, disconnect, serverButtons, listButton;
    };
    const Case cases[] = {
        {ConnectionState::Disconnected, false, false, true, false, false, false},
        {ConnectionState::Connecting, false, false, false, true, false, false},
        {ConnectionState::Connected, false, false, false, true, false, false},
        {ConnectionState::Connected, true, false, false, true, true, true},
        {ConnectionState::Connected, true, true, false, true, true, false},
        // A registration flag left over from a dropped connection counts for nothing.
        {ConnectionState::Disconnected, true, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        // The trace packs the case into one number: the tens digit is the registration, the units
        // digit the arriving list.
        SCOPED_TRACE(int(c.connection) * 100 + c.registered * 10 + c.listArriving);
        Toolbar toolbar;
        toolbar.Apply({.connection = c.connection, .registered = c.registered, .channelsListArriving = c.listArriving});
        EXPECT_EQ(Enabled(toolbar, 1125), c.connect);
        EXPECT_EQ(Enabled(toolbar, 1126), c.disconnect);
        for (int command : {1131, 1145, 1146, 1149}) EXPECT_EQ(Enabled(toolbar, command), c.serverButtons) << command;
        EXPECT_EQ(Enabled(toolbar, 1132), c.listButton);
        // Buttons that follow nothing keep their state.
        EXPECT_TRUE(Enabled(toolbar, 1128));
        EXPECT_TRUE(Enabled(toolbar, 1159));
    }
}

// Slot 11 shows one of four images, depending on both remote flags together; slots 16, 24 and 26
// have one flag and two images.
TEST(ToolbarTest, IndicatorsSwapTheirSlotsImages) {
    struct Case {
        ToolbarIndicators indicators;
        int remote, finger, notify, url;
    };
    const Case cases[] = {
        {{}, 11, 16, 24, 26},
        {{.remoteEvents = true, .remoteCommands = true}, 12, 16, 24, 26},
        {{.remoteEvents = true}, 13, 16, 24, 26},
        {{.remoteCommands = true}, 14, 16, 24, 26},
        {{.fingerRunning = true}, 11, 17, 24, 26},
        {{.notifyLit = true}, 11, 16, 25, 26},
        {{.urlLit = true}, 11, 16, 24, 27},
    };
    for (const Case& c : cases) {
        Toolbar toolbar;
        toolbar.Apply(c.indicators);
        EXPECT_EQ(toolbar.Button(11).image, c.remote);
        EXPECT_EQ(toolbar.Button(16).image, c.finger);
        EXPECT_EQ(toolbar.Button(24).image, c.notify);
        EXPECT_EQ(toolbar.Button(26).image, c.url);
        EXPECT_EQ(toolbar.Button(16).tooltip, c.indicators.fingerRunning ? "Cancel Finger" : "Finger an address");
    }
}

TEST(ToolbarTest, ApplyReportsOnlyTheSlotsThatChanged) {
    Toolbar toolbar;
    // Default indicators describe the start state, so a first Apply with them changes nothing.
    EXPECT_TRUE(toolbar.Apply({}).empty());
    EXPECT_EQ(toolbar.Apply({.connection = ConnectionState::Connecting}), (std::vector<int>{0, 1}));
    // Going from Connecting to Connected alters no button until the registration arrives.
    EXPECT_TRUE(toolbar.Apply({.connection = ConnectionState::Connected}).empty());
    EXPECT_EQ(toolbar.Apply({.connection = ConnectionState::Connected, .registered = true}),
              (std::vector<int>{6, 7, 20, 21, 24}));
    // A new image counts as a change just as a flag does.
    EXPECT_EQ(toolbar.Apply({.connection = ConnectionState::Connected, .registered = true, .notifyLit = true}),
              (std::vector<int>{24}));
    // Slot 24 loses both its flag and its lit image here but is listed once.
    EXPECT_EQ(toolbar.Apply({}), (std::vector<int>{0, 1, 6, 7, 20, 21, 24}));
}

// SetFlag tells whether the flag really changed, so a repeated call and a command without a button
// both give false. Command 1137 is slot 12.
TEST(ToolbarTest, SetFlagAddressesButtonsByCommand) {
    Toolbar toolbar;
    EXPECT_TRUE(toolbar.SetFlag(1137, ToolbarButton::Hidden, false));
    EXPECT_FALSE(toolbar.Button(12).Has(ToolbarButton::Hidden));
    EXPECT_FALSE(toolbar.SetFlag(1137, ToolbarButton::Hidden, false));  // no change
    EXPECT_TRUE(toolbar.SetFlag(1159, ToolbarButton::Checked, true));
    EXPECT_TRUE(toolbar.Button(34).Has(ToolbarButton::Checked));
    EXPECT_TRUE(toolbar.Button(34).Has(ToolbarButton::Enabled));
    EXPECT_FALSE(toolbar.SetFlag(1127, ToolbarButton::Enabled, true));  // a separator's number
    EXPECT_FALSE(toolbar.SetFlag(2000, ToolbarButton::Enabled, true));
}

TEST(ToolbarTest, TooltipTexts) {
    EXPECT_EQ(Toolbar::TooltipText(0, false), "Connect to IRC server");
    EXPECT_EQ(Toolbar::TooltipText(7, false), "List channels");
    EXPECT_EQ(Toolbar::TooltipText(33, false), "Help!");
    EXPECT_EQ(Toolbar::TooltipText(34, false), "About Zolv");
    EXPECT_EQ(Toolbar::TooltipText(16, true), "Cancel Finger");
    // The fallback text covers slots outside the table (-1, 35), a separator (2) and hidden
    // buttons (12, 17).
    for (int slot : {-1, 2, 12, 17, 35}) EXPECT_EQ(Toolbar::TooltipText(slot, false), "Where am I?") << slot;
}

TEST(ToolbarTest, JokesRunThroughTheirSequenceAndRestart) {
    Toolbar toolbar;
    std::vector<std::string> first;
    for (int i = 0; i < 34; ++i) first.push_back(toolbar.NextJoke("alice"));
    EXPECT_EQ(first[27], "Greetings alice!");
    EXPECT_EQ(first[33], "woowoo!");
    // All 34 jokes differ, so getting the first one again on call 35 shows that the sequence has
    // restarted.
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), 34u);
    EXPECT_EQ(toolbar.NextJoke("alice"), first[0]);
    // The restart used up joke 0; these 26 calls pass jokes 1 to 26, and the next is the greeting
    // at 27, which says "User" when no nick is given.
    for (int i = 1; i < 27; ++i) toolbar.NextJoke({});
    EXPECT_EQ(toolbar.NextJoke({}), "Greetings User!");
}

// Connect and disconnect share menu command 101. Separators, hidden buttons, numbers outside the
// table and a menu command itself map to 0.
TEST(ToolbarTest, MenuCommandsOfTheButtons) {
    const std::pair<int, int> table[] = {
        {1125, 101}, {1126, 101}, {1128, 102}, {1129, 103}, {1131, 105}, {1132, 106}, {1134, 107},
        {1135, 108}, {1136, 109}, {1141, 111}, {1143, 112}, {1145, 113}, {1146, 114}, {1147, 115},
        {1149, 117}, {1151, 116}, {1154, 118}, {1155, 119}, {1156, 120}, {1158, 122}, {1159, 123},
        {1127, 0},   {1137, 0},   {1142, 0},   {1124, 0},   {1160, 0},   {101, 0},
    };
    for (const auto& [button, menu] : table) EXPECT_EQ(ToolbarMenuCommand(button), menu) << button;
}

}  // namespace
}  // namespace zolv

// WindowMenuTest.cpp: a window's Remember and Forget items, and the stored
// placement they leave for the next run.
#include <algorithm>

#include "Scenario.h"
#include "ui/WindowMenu.h"

namespace zolv::test {
namespace {

WindowId Id(Scenario& s, std::string_view name) {
    const WindowRecord* record = s.core->Windows().FindWindowByName(name);
    return record ? record->id : WindowId{};
}

// Registers, joins #zolv and gives its window a place of its own.
WindowId JoinAt(Scenario& s, const Placement& placement) {
    // Registration must come before the join, and the join before the placement, because the
    // window exists only once the JOIN line has been handled.
    s.Register();
    s.Recv(":alice!a@h JOIN :#zolv");
    const WindowId channel = Id(s, "#zolv");
    // The place is set in the simulated front end, as if the user had moved the window. Nothing is
    // stored by this; a test has to run the menu command for that.
    s.sim.ui.SetPlacement(channel, placement);
    return channel;
}

std::string SavedAfterClose(Scenario& s) {
    EXPECT_TRUE(s.core->CloseFrame(CloseMode::NoQuestions));
    s.Settle();
    return s.SettingsText();
}

TEST(WindowMenu, StatusAndChannelWindowsOfferThePlacementPopup) {
    Scenario s;
    s.Register();
    s.Recv(":alice!a@h JOIN :#zolv");
    s.Recv(":bob!b@h PRIVMSG alice :hi");
    // Only the first entry spells out std::pair. The list's type is deduced from it, and the other
    // braces convert to that type.
    for (const auto& [name, offered] : {std::pair{"Status Window", true}, {"#zolv", true}, {"bob", false}}) {
        const std::vector<PopupItem> items = s.core->WindowMenuItems(Id(s, name));
        ASSERT_FALSE(items.empty()) << name;
        // The popup has to be the very first item where it is offered. The query still has a menu,
        // but it begins with something else.
        EXPECT_EQ(items.front().text == "&Window", offered) << name;
        if (!offered) continue;
        // The size is asserted before indexing, so a shorter submenu fails the test instead of
        // reading past its end.
        ASSERT_EQ(items.front().submenu.size(), 3u);
        // The ids are written as plain numbers on purpose of comparison: a renumbered constant
        // would still agree with itself, but not with these values.
        EXPECT_EQ(items.front().submenu[0].command, 204);
        EXPECT_EQ(items.front().submenu[1].command, 205);
        EXPECT_EQ(items.front().submenu[2].command, 200);
    }
}

TEST(WindowMenu, RememberedChannelOpensThereInTheNextRun) {
    std::string saved;
    {
        Scenario s;
        const WindowId channel = JoinAt(s, {.x = 30, .y = 40, .width = 300, .height = 200});
        s.core->RunWindowCommand(channel, kWindowCmdRemember);
        saved = SavedAfterClose(s);
    }
    // The stored order is x, width, y, height and then a flag, not x, y, width, height. The place
    // 30, 40, 300 by 200 therefore reads 30,300,40,200, and the final 0 means not minimised.
    EXPECT_NE(saved.find("#zolv=30,300,40,200,0"), std::string::npos) << saved;

    Scenario next(saved);
    next.Register();
    // Joining is enough to restore the place; no menu command runs in this second scenario.
    next.Recv(":alice!a@h JOIN :#zolv");
    const sim::SimWindow* window = next.sim.ui.Find("#zolv");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->placement.x, 30);
    EXPECT_EQ(window->placement.y, 40);
    EXPECT_EQ(window->placement.width, 300);
    EXPECT_EQ(window->placement.height, 200);
}

TEST(WindowMenu, RememberOnAMaximisedChannelBeepsAndStoresNothing) {
    Scenario s;
    const WindowId channel = JoinAt(s, {.x = 30, .y = 40, .width = 300, .height = 200});
    // The window keeps its normal placement while maximised, yet Remember must refuse with one
    // beep and must not write that placement either.
    s.sim.ui.SetShowState(channel, ShowState::Maximised);
    const int beeps = s.sim.ui.Beeps();
    s.core->RunWindowCommand(channel, kWindowCmdRemember);
    EXPECT_EQ(s.sim.ui.Beeps(), beeps + 1);
    EXPECT_EQ(SavedAfterClose(s).find("#zolv="), std::string::npos);
}

TEST(WindowMenu, ForgetDeletesTheStoredKey) {
    // A second, unrelated key sits in the same section, so that a Forget which cleared all of
    // [Windows] would be caught.
    Scenario s(std::string(kIdentity) + "[Windows]\n#zolv=30,300,40,200,0\nwquery=1,2,3,4,0\n");
    const WindowId channel = JoinAt(s, {.x = 30, .y = 40, .width = 300, .height = 200});
    s.core->RunWindowCommand(channel, kWindowCmdForget);
    const std::string saved = SavedAfterClose(s);
    EXPECT_EQ(saved.find("#zolv="), std::string::npos) << saved;
    EXPECT_NE(saved.find("wquery=1,2,3,4,0"), std::string::npos) << saved;
}

TEST(WindowMenu, StatusWindowRemembersUnderItsKeyEvenWhenMinimised) {
    Scenario s(std::string(kIdentity) + "[Windows]\nstatus=5,400,6,300,0\n");
    // Start is enough here, as the status window exists without a registered connection or a
    // joined channel.
    s.Start();
    const WindowId status = Id(s, "Status Window");
    s.sim.ui.SetShowState(status, ShowState::Minimised);
    s.core->RunWindowCommand(status, kWindowCmdRemember);
    // Unlike a maximised window, a minimised one can be remembered. Its place stays as stored, x
    // 5, width 400, y 6 and height 300, and only the last field changes from 0 to 1.
    EXPECT_NE(SavedAfterClose(s).find("status=5,400,6,300,1"), std::string::npos);
}

TEST(WindowMenu, ResetFitsTheStoredPlaceIntoTheFrame) {
    // The frame's client area is 1000 x 700.
    struct Case {
        const char* stored;
        Placement expected;
    };
    // The stored text has the order x, width, y, height. In the second row 900 + 300 passes 1000,
    // so x becomes 1000 - 300 = 700, and 650 + 200 passes 700, so y becomes 500. In the fourth the
    // size is cut to 1000 by 700 first, which leaves only 0, 0 as its position.
    const Case cases[] = {
        {"30,300,40,200,0", {.x = 30, .y = 40, .width = 300, .height = 200}},
        // Ends outside: moved left and up until it ends inside.
        {"900,300,650,200,0", {.x = 700, .y = 500, .width = 300, .height = 200}},
        // Above and left of the area: moved to its edge.
        {"-20,300,-5,200,0", {.x = 0, .y = 0, .width = 300, .height = 200}},
        // Larger than the area: cut to it.
        {"10,1500,10,900,0", {.x = 0, .y = 0, .width = 1000, .height = 700}},
        // Too small to use: at least 50 x 100.
        {"10,20,10,30,0", {.x = 10, .y = 10, .width = 50, .height = 100}},
    };
    for (const Case& c : cases) {
        Scenario s(std::string(kIdentity) + "[Windows]\n#zolv=" + c.stored + "\n");
        // The window starts at a place that none of the rows expects, so a Reset that did nothing
        // would fail in each of them.
        const WindowId channel = JoinAt(s, {.x = 5, .y = 5, .width = 100, .height = 100});
        // Reset must also bring the window back from maximised to normal; a new place alone would
        // not show while it fills the frame.
        s.sim.ui.SetShowState(channel, ShowState::Maximised);
        s.core->RunWindowCommand(channel, kWindowCmdReset);
        const sim::SimWindow* window = s.sim.ui.Window(channel);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->showState, ShowState::Normal) << c.stored;
        EXPECT_EQ(window->placement.x, c.expected.x) << c.stored;
        EXPECT_EQ(window->placement.y, c.expected.y) << c.stored;
        EXPECT_EQ(window->placement.width, c.expected.width) << c.stored;
        EXPECT_EQ(window->placement.height, c.expected.height) << c.stored;
    }
}

TEST(WindowMenu, ResetWithoutAStoredPlaceBeepsAndMovesNothing) {
    Scenario s;
    const WindowId channel = JoinAt(s, {.x = 5, .y = 6, .width = 300, .height = 200});
    const int beeps = s.sim.ui.Beeps();
    s.core->RunWindowCommand(channel, kWindowCmdReset);
    // With no stored key there is nothing to go back to, so the command beeps once and leaves the
    // window where it is.
    EXPECT_EQ(s.sim.ui.Beeps(), beeps + 1);
    EXPECT_EQ(s.sim.ui.Window(channel)->placement.x, 5);
}

TEST(WindowMenu, EveryWindowHasTheFontItemBeforeLogging) {
    Scenario s;
    s.Register();
    s.Recv(":alice!a@h JOIN :#zolv");
    s.Recv(":bob!b@h PRIVMSG alice :hi");
    s.core->RunMenuCommand(kCmdUrlList);
    s.Settle();
    for (const char* name : {"Status Window", "#zolv", "bob", "URL List"}) {
        const WindowId id = Id(s, name);
        ASSERT_TRUE(id) << name;
        const std::vector<PopupItem> items = s.core->WindowMenuItems(id);
        // The number 206 is the Font item and 203 below is the logging item; they are searched at
        // the top level of the menu.
        const auto font = std::find_if(items.begin(), items.end(), [](const PopupItem& i) { return i.command == 206; });
        ASSERT_NE(font, items.end()) << name;
        EXPECT_EQ(font->text, "&Font");
        const auto logging =
            std::find_if(items.begin(), items.end(), [](const PopupItem& i) { return i.command == 203; });
        // Not every window need have a logging item. Where it is missing the order has no meaning,
        // so only the Font item itself is required.
        if (logging != items.end()) {
            EXPECT_LT(font - items.begin(), logging - items.begin()) << name;
        }
    }
}

}  // namespace
}  // namespace zolv::test

// RecordingUiTest.cpp: the recording front end keeps what the core asked for; the canvas grid shows what it drew.
#include "zolv/sim/RecordingUi.h"

#include <gtest/gtest.h>

#include "zolv/sim/RecordingCanvas.h"

namespace zolv::sim {
namespace {

// Calls the recording front end and canvas as the core would, then reads back what they kept. This
// helper builds the window description that the front-end tests pass to CreateChild; the same name
// serves as window name and title, so a title that was never changed can be recognised. Calls that
// reach no usable window are not errors but raise a counter, which the tests compare. The canvas
// tests draw in pixels and then read the result as a grid of character cells.
ChildSpec Channel(std::string name) {
    ChildSpec childSpec;
    childSpec.kind = WindowKind::Channel;
    childSpec.name = name;
    childSpec.className = "channel";
    childSpec.title = name;
    childSpec.hasInputLine = childSpec.hasNickList = true;
    return childSpec;
}

// The window is created as #Zolv and found as #zolv, so the search ignores case, and it goes by
// name even after the title has changed. Both invalidations are counted and not merged, so a test
// can notice needless redraws.
TEST(RecordingUi, KeepsWindowsAndTheirStateByName) {
    RecordingUi ui;
    const WindowId id{1};
    ASSERT_TRUE(ui.CreateChild(id, Channel("#Zolv")));
    EXPECT_FALSE(ui.CreateChild(id, Channel("#other")));  // the id is taken
    ui.SetTitle(id, "#zolv [+nt]: topic");
    ui.SetShowState(id, ShowState::Minimised);
    ui.SetInputText(id, "/join ");
    ui.SetScrollBar(id, 120, 80);
    ui.TextPrinted(id, "* Now talking in #zolv", 2);
    ui.InvalidateText(id);
    ui.InvalidateText(id);
    ui.ListChanged(id, {ListChange::Kind::Inserted, 0, 3});

    const SimWindow* w = ui.Find("#zolv");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title, "#zolv [+nt]: topic");
    EXPECT_EQ(ui.GetShowState(id), ShowState::Minimised);
    EXPECT_EQ(ui.InputText(id), "/join ");
    EXPECT_EQ(w->scrollMaximum, 120);
    EXPECT_EQ(w->scrollPosition, 80);
    EXPECT_EQ(w->printed, (std::vector<PrintedLine>{{"* Now talking in #zolv", 2}}));
    EXPECT_EQ(w->textInvalidations, 2);
    ASSERT_EQ(w->listChanges.size(), 1u);
    EXPECT_EQ(w->listChanges[0].count, 3);
    // Minimising the window does not take away its active state.
    EXPECT_EQ(ui.ActiveWindow(), id);
    EXPECT_EQ(ui.StrayCalls(), 1);  // the refused second CreateChild
}

// Destroying hides the window from the search by name, but its record stays reachable by id for
// inspection. The two late calls only raise the counter: the title is still the one from creation.
// With its sole window gone, the front end has no active one.
TEST(RecordingUi, CallsOnADestroyedWindowAreCountedAsStray) {
    RecordingUi ui;
    const WindowId id{7};
    ui.CreateChild(id, Channel("#a"));
    ui.DestroyChild(id);
    ui.SetTitle(id, "late");
    ui.TextPrinted(id, "late", 0);
    EXPECT_EQ(ui.StrayCalls(), 2);
    EXPECT_EQ(ui.Find("#a"), nullptr);
    ASSERT_NE(ui.Window(id), nullptr);
    EXPECT_TRUE(ui.Window(id)->destroyed);
    EXPECT_EQ(ui.Window(id)->title, "#a");
    EXPECT_FALSE(ui.ActiveWindow());
}

TEST(RecordingUi, SizesAndFrameStateAreScriptable) {
    RecordingUi ui;
    const WindowId id{3};
    ui.CreateChild(id, Channel("#a"));
    EXPECT_EQ(ui.ClientSize(id), (Size{800, 600}));
    EXPECT_EQ(ui.FrameClientSize(), (Size{1000, 700}));
    ui.SetClientSize(id, {350, 140});
    EXPECT_EQ(ui.ClientSize(id), (Size{350, 140}));
    EXPECT_TRUE(ui.GetPlacement(id).hasSize);  // the platform picked one
    // The forced failure is used up by the next call, so window 4 is refused and window 5 succeeds
    // with the same name.
    ui.FailNextCreate();
    EXPECT_FALSE(ui.CreateChild(WindowId{4}, Channel("#b")));
    EXPECT_TRUE(ui.CreateChild(WindowId{5}, Channel("#b")));
    ui.Beep();
    ui.Beep();
    ui.ConnectionStateChanged(ConnectionState::Connecting);
    ui.ConnectionStateChanged(ConnectionState::Connected);
    EXPECT_EQ(ui.Beeps(), 2);
    EXPECT_EQ(ui.Connection(), ConnectionState::Connected);
    // Both states are kept in the history, while Connection returns just the latest.
    EXPECT_EQ(ui.ConnectionHistory().size(), 2u);
    EXPECT_EQ(ui.Metrics(id).CharWidth(U'W'), 7);
    EXPECT_EQ(ui.Metrics(id).Height(), 14);
}

// Cells are 7 pixels wide and 15 high. The second text may use 28 pixels, which is four cells, so
// "wrapped" ends as "wrap". Unused cells at the end of a row do not appear in the text.
TEST(RecordingCanvas, RendersOpaqueTextIntoCellsClippedToItsRectangle) {
    RecordingCanvas canvas;
    const Rgb black{0, 0, 0}, white{255, 255, 255};
    canvas.FillRect({0, 0, 70, 30}, white);
    canvas.DrawTextOpaque(0, 0, {0, 0, 70, 15}, "hello", black, white);
    // Clipped after four cells: the rest is not drawn.
    canvas.DrawTextOpaque(0, 15, {0, 15, 28, 30}, "wrapped", black, white);
    // Pixels 7 up to 21 cover the second and third cell, which gives the two marks after the first
    // dot in the expected pattern.
    canvas.InvertRect({7, 0, 21, 15});
    const GridLayout layout{10, 2, 7, 15, 0, 0};
    EXPECT_EQ(canvas.RenderText(layout), (std::vector<std::string>{"hello", "wrap"}));
    EXPECT_EQ(canvas.Render(layout).inverted[0], ".##.......");
    EXPECT_EQ(canvas.TextOps().size(), 2u);
}

TEST(RecordingCanvas, DecodesUtf8AndWindows1252) {
    RecordingCanvas canvas;
    // The first two bytes form one valid UTF-8 character. The last byte cannot stand alone in
    // UTF-8, so it is read as Windows-1252, where it is the euro sign; the grid returns both as
    // UTF-8.
    canvas.DrawTextOpaque(0, 0, {0, 0, 70, 15}, "\xC3\xA4x\x80", {}, {});
    EXPECT_EQ(canvas.RenderText({10, 1, 7, 15, 0, 0}), std::vector<std::string>{"\xC3\xA4x\xE2\x82\xAC"});
}

}  // namespace
}  // namespace zolv::sim

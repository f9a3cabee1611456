// TextViewTest.cpp: re-cutting, painting, scrolling and selecting the text of a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "zolv/sim/RecordingCanvas.h"

namespace zolv::test {
namespace {

using Strings = std::vector<std::string>;

// A status window whose text area holds five rows of 15 pixels, the bottom
// one drawn at y = 60: rows on a grid from y = 0, columns from x = 2.
class SmallStatus : public UiFixture {
protected:
    // The size must be set before the window opens, because it is the default for new windows. 93
    // pixels of height leave room for five rows ending at y = 75.
    void SetUp() override {
        sim.ui.SetDefaultClientSize({200, 93});
        OpenStatus();
    }
    // Paints on a new canvas for every call, so strings from an earlier paint cannot mix in, and
    // returns the five rows from top to bottom.
    std::vector<std::string> Painted() {
        sim::RecordingCanvas canvas;
        windows.PaintTextArea(status, canvas);
        return canvas.RenderText(kGrid);
    }
    // 26 columns of 7 pixels are 182, exactly the text area from x = 2 to 184.
    static constexpr sim::GridLayout kGrid{.columns = 26, .rows = 5, .cellWidth = 7, .cellHeight = 15, .originX = 2};
    // A point inside the cell of a character rather than on its edge: character 1 gives 12, within
    // the cell from 9 to 16.
    static int X(int character) { return 2 + 7 * character + 3; }
    // Rows count up from the bottom, like the line of a TextPosition: row 0 gives 65, inside 60 to
    // 75, and row 1 gives 50.
    static int Y(int row) { return 65 - 15 * row; }
};

// Painting starts with the newest line at the bottom and works upwards in steps of 15: y = 60, 45,
// 30 for the text, then 15, 0 and -15 for rows without any. The blank rows are drawn as one space
// in order to clear what stood there.
TEST_F(SmallStatus, PaintsBottomUpWithBlankRowsAbove) {
    windows.PrintText(status, "alpha", LineColour::kNormal);
    windows.PrintText(status, "bravo", LineColour::kEvent);
    windows.PrintText(status, "charlie", LineColour::kError);
    sim::RecordingCanvas canvas;
    windows.PaintTextArea(status, canvas);
    EXPECT_EQ(canvas.RenderText(kGrid), (Strings{"", "", "alpha", "bravo", "charlie"}));

    const auto ops = canvas.TextOps();
    ASSERT_EQ(ops.size(), 6u);  // three lines, two blank rows in view, one above
    EXPECT_EQ(ops[0].text, "charlie");
    EXPECT_EQ(ops[0].x, 2);
    EXPECT_EQ(ops[0].y, 60);
    EXPECT_EQ(ops[0].area, (Rect{2, 60, 184, 75}));
    EXPECT_EQ(ops[0].foreground, (Rgb{0xFF, 0x00, 0x00}));
    EXPECT_EQ(ops[0].background, (Rgb{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(ops[1].foreground, (Rgb{0x00, 0x8F, 0x00}));
    EXPECT_EQ(ops[3].text, " ");
    EXPECT_EQ(ops[5].y, -15);
}

TEST_F(SmallStatus, PaintsTheScrolledBackPart) {
    for (int i = 0; i < 20; ++i) windows.PrintText(status, "line " + std::to_string(i), LineColour::kNormal);
    EXPECT_EQ(Painted(), (Strings{"line 15", "line 16", "line 17", "line 18", "line 19"}));
    // A page is the five rows in view, so the position goes from 15 to 10 and no line is skipped
    // or shown twice.
    windows.ScrollText(status, ScrollRequest::PageUp);
    EXPECT_EQ(Painted(), (Strings{"line 10", "line 11", "line 12", "line 13", "line 14"}));
    windows.ScrollText(status, ScrollRequest::Top);
    EXPECT_EQ(Painted(), (Strings{"line 0", "line 1", "line 2", "line 3", "line 4"}));
}

// One canvas serves both paints, so the last check covers the minimised case while the first
// covers the empty buffer.
TEST_F(SmallStatus, NothingIsPaintedWhileMinimisedOrEmpty) {
    sim::RecordingCanvas canvas;
    windows.PaintTextArea(status, canvas);
    EXPECT_TRUE(canvas.Ops().empty());
    windows.PrintText(status, "text", LineColour::kNormal);
    sim.ui.SetShowState(status, ShowState::Minimised);
    windows.PaintTextArea(status, canvas);
    EXPECT_TRUE(canvas.Ops().empty());
}

// The position is the index of the top line in view, from 0 to 15. The steps build on one another,
// so their order matters: PageDown reaches 12 because the thumb was left at 7, and the LineUp
// after Top stays at 0.
TEST_F(SmallStatus, ScrollRequestsMoveWithinTheRange) {
    for (int i = 0; i < 20; ++i) windows.PrintText(status, "line", LineColour::kNormal);
    EXPECT_EQ(Record(status).scrollMax, 15);  // 20 lines, 5 in view
    EXPECT_EQ(Record(status).scrollPos, 15);
    const struct {
        ScrollRequest request;
        int thumb;
        int position;
    } steps[] = {
        {ScrollRequest::LineUp, 0, 14},   {ScrollRequest::LineDown, 0, 15}, {ScrollRequest::LineDown, 0, 15},
        {ScrollRequest::PageUp, 0, 10},   {ScrollRequest::Thumb, 3, 3},     {ScrollRequest::Thumb, 7, 7},
        {ScrollRequest::PageDown, 0, 12}, {ScrollRequest::Top, 0, 0},       {ScrollRequest::LineUp, 0, 0},
        {ScrollRequest::Bottom, 0, 15},   {ScrollRequest::Thumb, 99, 15},
    };
    for (const auto& step : steps) {
        const int before = Record(status).scrollPos;
        const int paints = Shown(status).textInvalidations;
        windows.ScrollText(status, step.request, step.thumb);
        EXPECT_EQ(Record(status).scrollPos, step.position);
        // The front end's scroll bar must follow the record on every request, also on those held
        // at either end of the range.
        EXPECT_EQ(Shown(status).scrollPosition, step.position);
        // A request that changes nothing repaints nothing.
        EXPECT_EQ(Shown(status).textInvalidations, paints + (before == step.position ? 0 : 1));
    }
}

TEST_F(SmallStatus, ScrollRangeFollowsTheWindowHeight) {
    for (int i = 0; i < 20; ++i) windows.PrintText(status, "line", LineColour::kNormal);
    // Moves off the bottom, to 3, so that the two calls below can be told apart.
    windows.ScrollText(status, ScrollRequest::Thumb, 3);
    sim.ui.SetClientSize(status, {200, 93 + 150});  // 15 rows
    // 15 rows of 20 lines leave a range of 5. With false the position stays at 3, as that still
    // lies in the range; with true it jumps to the newest line at 5.
    windows.UpdateScrollRange(Record(status), false);
    EXPECT_EQ(Record(status).scrollMax, 5);
    EXPECT_EQ(Record(status).scrollPos, 3);
    windows.UpdateScrollRange(Record(status), true);
    EXPECT_EQ(Record(status).scrollPos, 5);
    EXPECT_EQ(Shown(status).scrollMaximum, 5);
    EXPECT_EQ(Shown(status).scrollPosition, 5);
}

// Records the row changes the window list asks for in place of scrolling text.
class ListHooks final : public OutputHooks {
public:
    std::vector<int> moves;
    void MoveListSelection(const WindowRecord&, int change) override { moves.push_back(change); }
};

// In a list window a scroll request is passed to the hook as a change of row: LineDown as 1 and
// Top as -32000. A change of zero is not passed on at all.
TEST_F(SmallStatus, ListWindowsMoveTheirSelectionInstead) {
    ListHooks hooks;
    windows.SetOutputHooks(&hooks);
    const WindowId list = windows.OpenWindow("Channels List");
    windows.ScrollText(list, ScrollRequest::LineDown);
    windows.ScrollText(list, ScrollRequest::Top);
    windows.ScrollText(list, ScrollRequest::Thumb, 0);  // no change of row: nothing moves
    EXPECT_EQ(hooks.moves, (std::vector<int>{1, -32000}));
    windows.SetOutputHooks(nullptr);
}

// Runs through one drag: press, moves, release. The anchor is the pressed cell, not the cell where
// the selection takes hold, so it reads character 1 although the mouse is at 2 by then.
TEST_F(SmallStatus, SelectionWithinOneLine) {
    windows.PrintText(status, "charlie", LineColour::kError);
    windows.MouseDown(status, X(1), Y(0));
    windows.MouseMove(status, X(1), Y(0), true);
    EXPECT_FALSE(windows.SelectionAnchor());  // below the threshold: still a click
    windows.MouseMove(status, X(2), Y(0), true);
    EXPECT_EQ(windows.SelectionAnchor(), (TextPosition{0, 1}));
    windows.MouseMove(status, X(4), Y(0), true);
    EXPECT_EQ(windows.SelectionEnd(), (TextPosition{0, 4}));

    // While selecting, lines are drawn in the normal colour and the chosen
    // cells inverted once each.
    sim::RecordingCanvas canvas;
    windows.PaintTextArea(status, canvas);
    // The line was printed in the error colour, yet it is drawn black while the selection lasts.
    EXPECT_EQ(canvas.TextOps()[0].foreground, (Rgb{0, 0, 0}));
    // Row 4 of the grid is the bottom one. Characters 1 to 4 are inverted, both ends included.
    EXPECT_EQ(canvas.Render(kGrid).inverted[4].substr(0, 8), ".####...");

    // The release copies the text and ends the selection. Both ends count, so characters 1 to 4 of
    // "charlie" give "harl".
    windows.MouseUp(status, X(4), Y(0), false);
    EXPECT_EQ(sim.clipboard.Text(), "harl");
    EXPECT_FALSE(windows.SelectionWindow());
}

// The first round stays on one cell; the second drags from row 0 up to row 1. The clipboard
// history must stay empty, so not even an empty string may be written over what the user had
// copied before.
TEST_F(SmallStatus, OneCharacterOrAnUpwardDragCopiesNothing) {
    windows.PrintText(status, "bravo", LineColour::kNormal);
    windows.PrintText(status, "charlie", LineColour::kNormal);
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        windows.MouseDown(status, X(3), Y(0));
        windows.MouseMove(status, X(3), Y(0), true);
        windows.MouseMove(status, X(3), Y(0), true);
        windows.MouseMove(status, X(row == 0 ? 3 : 4), Y(row), true);
        windows.MouseUp(status, X(3), Y(row), false);
    }
    EXPECT_TRUE(sim.clipboard.History().empty());
}

TEST_F(SmallStatus, SelectionAcrossLines) {
    windows.PrintText(status, "alpha", LineColour::kNormal);
    windows.PrintText(status, "bravo", LineColour::kNormal);
    windows.PrintText(status, "charlie", LineColour::kNormal);
    // A limit of 9 columns cuts the 30 characters into three tens, one per letter, with the last
    // two indented.
    windows.PrintText(status, "aaaaaaaaaabbbbbbbbbbcccccccccc", LineColour::kNormal, {.wrapColumns = 9, .indent = 2});
    // The row numbers used below hold only if the line was cut this way, so the test stops here
    // otherwise.
    ASSERT_EQ(Lines(status).back(), "  cccccccccc");

    // Makes a full drag and returns the clipboard. Positions are a row from the bottom and a
    // character, indent included, and both ends are copied: from character 3 of "bravo" comes
    // "vo", up to character 2 of "charlie" comes "cha". The drag must go downwards, from the
    // higher row number to the lower.
    auto select = [&](TextPosition from, TextPosition to, bool shift) {
        windows.MouseDown(status, X(from.character), Y(from.line));
        windows.MouseMove(status, X(from.character), Y(from.line), true);
        windows.MouseMove(status, X(from.character), Y(from.line), true);
        windows.MouseMove(status, X(to.character), Y(to.line), true);
        windows.MouseUp(status, X(to.character), Y(to.line), shift);
        return sim.clipboard.Text();
    };
    // Rows from the bottom: 0 "  cccc...", 1 "  bbbb...", 2 "aaaa...", 3 charlie, 4 bravo.
    EXPECT_EQ(select({4, 3}, {3, 2}, false), "vo\ncha");
    // Lines of one logical line join without their indent...
    EXPECT_EQ(select({2, 8}, {0, 5}, false), "aabbbbbbbbbbcccc");
    // ...and with Shift keep their lines and blanks.
    EXPECT_EQ(select({2, 8}, {0, 5}, true), "aa\n  bbbbbbbbbb\n  cccc");
    // Past the end of the last line takes all of it.
    EXPECT_EQ(select({3, 5}, {2, 40}, false), "ie\naaaaaaaaaa");
}

// A move that reports the button as up means the release was not seen, so the selection is given
// up without copying.
TEST_F(SmallStatus, MovingWithoutTheButtonEndsTheSelection) {
    windows.PrintText(status, "charlie", LineColour::kNormal);
    windows.MouseDown(status, X(1), Y(0));
    windows.MouseMove(status, X(1), Y(0), true);
    windows.MouseMove(status, X(2), Y(0), true);
    const int paints = Shown(status).textInvalidations;
    windows.MouseMove(status, X(3), Y(0), false);
    EXPECT_FALSE(windows.SelectionWindow());
    EXPECT_EQ(Shown(status).textInvalidations, paints + 1);  // back to its colours
    // The release comes too late: with no selection left it must not touch the clipboard.
    windows.MouseUp(status, X(3), Y(0), false);
    EXPECT_TRUE(sim.clipboard.History().empty());
}

// The press begins in the status window; the notice for the other window is sent by hand and must
// leave no window selecting.
TEST_F(SmallStatus, ActivatingAnotherWindowEndsTheSelection) {
    const WindowId other = windows.OpenWindow("#other");
    windows.MouseDown(status, X(1), Y(0));
    windows.OnActivated(other);
    EXPECT_FALSE(windows.SelectionWindow());
}

TEST_F(SmallStatus, ActivityMarks) {
    // Minimised before the print, because only text that arrives in that state leaves something to
    // mark.
    sim.ui.SetShowState(status, ShowState::Minimised);
    windows.PrintText(status, "news", LineColour::kNormal);
    sim::RecordingCanvas canvas;
    // The mark is two nested frames, the second one pixel inside the first on every side, which
    // reads as a single thicker line.
    windows.PaintActivityMark(status, canvas, Rect{0, 0, 100, 20});
    ASSERT_EQ(canvas.Ops().size(), 2u);
    EXPECT_EQ(canvas.Ops()[0].area, (Rect{1, 1, 97, 17}));
    EXPECT_EQ(canvas.Ops()[1].area, (Rect{2, 2, 96, 16}));
    EXPECT_EQ(canvas.Ops()[0].foreground, (Rgb{0xFF, 0x00, 0x00}));

    // Without this the operations of the mark would still be at the front, and the indexes below
    // would point at them.
    canvas.Clear();
    windows.PaintIcon(status, canvas);
    // One operation covers the whole 50 by 50 icon first; the two smaller ones must come after it
    // or they would be painted over.
    ASSERT_EQ(canvas.Ops().size(), 3u);
    EXPECT_EQ(canvas.Ops()[0].area, (Rect{0, 0, 50, 50}));
    EXPECT_EQ(canvas.Ops()[1].area, (Rect{2, 2, 34, 33}));
    EXPECT_EQ(canvas.Ops()[2].area, (Rect{1, 1, 35, 34}));
}

// Narrowing and painting are separate steps here because the window list cuts lazily: a resize
// only stores the new width, and lines are cut again when a paint brings them into view.
class Rewrap : public UiFixture {
protected:
    void SetUp() override { channel = windows.OpenWindow("#wide"); }
    // The simulated size changes without a notice, so OnResize is called to make the window list
    // take it up. The text width becomes 395.
    void Narrow() {
        sim.ui.SetClientSize(channel, {500, 600});
        windows.OnResize(channel);
    }
    // Called for its effect on the buffer; the canvas is thrown away.
    void Paint() {
        sim::RecordingCanvas canvas;
        windows.PaintTextArea(channel, canvas);
    }
    WindowId channel;
};

TEST_F(Rewrap, ReCutsAGroupForTheNewWidthWhenPainted) {
    windows.PrintText(channel, std::string(150, 'x'), LineColour::kNormal, {.wrapColumns = 0, .indent = 2});
    // 695 pixels: 98 characters, then 96 after the indent.
    EXPECT_EQ(Lines(channel), (Strings{std::string(98, 'x'), "  " + std::string(52, 'x')}));
    Narrow();
    // 16 pixels go to the scroll bar and 89 to the list box, as in the text area of any channel
    // here.
    EXPECT_EQ(Record(channel).textWidth, 500 - 16 - 89);
    EXPECT_EQ(Record(channel).lineCount, 2);  // nothing is cut before it is seen
    // At 395 pixels 56 characters fit, since 2 + 56 * 7 = 394. The two blanks of indent cost two
    // characters, so the 150 fall into 56, 54 and 40. The old indent must be taken out before
    // cutting, or it would end up inside the text.
    Paint();
    EXPECT_EQ(Lines(channel),
              (Strings{std::string(56, 'x'), "  " + std::string(54, 'x'), "  " + std::string(40, 'x')}));
    EXPECT_EQ(Record(channel).lineCount, 3);
    const TextBuffer& buffer = Record(channel).textBuffer;
    // The line stores the width it was cut for, which tells a later paint that it is up to date.
    EXPECT_EQ(buffer[0].Width(), 395);
    EXPECT_EQ(buffer[2].Group(), buffer[0].Group());
    EXPECT_TRUE(buffer[2].Continuation());
}

// The index may point at any line of the group: 2 is the second half of the y line, yet the whole
// group is cut again. The result, 0, is the index just before the group, so a caller working
// upwards can go on from there; -1 means nothing is left above.
TEST_F(Rewrap, ReturnsTheLineBeforeTheGroup) {
    windows.PrintText(channel, "first", LineColour::kNormal, {.wrapColumns = 0});
    windows.PrintText(channel, std::string(150, 'y'), LineColour::kInfo, {.wrapColumns = 0});
    Narrow();
    EXPECT_EQ(windows.RewrapGroup(Record(channel), 2, 395), 0);
    EXPECT_EQ(Lines(channel), (Strings{"first", std::string(56, 'y'), std::string(56, 'y'), std::string(38, 'y')}));
    // Index 3 exists only since the new cut, so it must have taken its colour from the group.
    EXPECT_EQ(Record(channel).textBuffer[3].Colour(), LineColour::kInfo);
    EXPECT_EQ(windows.RewrapGroup(Record(channel), 0, 395), -1);
}

// Without a wrapColumns of 0 the line is cut by columns, at 86 characters. Narrowing does not
// change that, although only 56 now fit, but the new width is stored all the same.
TEST_F(Rewrap, ColumnCutsStayAsTheyAre) {
    windows.PrintText(channel, std::string(100, 'c'), LineColour::kNormal);
    Narrow();
    Paint();
    EXPECT_EQ(Lines(channel), (Strings{std::string(86, 'c'), std::string(14, 'c')}));
    EXPECT_EQ(Record(channel).textBuffer[0].Width(), 395);
}

TEST_F(Rewrap, LinesThatShareAGroupNumberStaySeparate) {
    windows.PrintText(channel, std::string(120, 'a'), LineColour::kNormal, {.wrapColumns = 0});
    // Group numbers run from 1 to 500, so 499 calls after the first print bring the next print
    // back to the same number.
    for (int i = 0; i < 499; ++i) windows.NextLineGroup();  // other windows print meanwhile
    windows.PrintText(channel, std::string(120, 'b'), LineColour::kNormal, {.wrapColumns = 0});
    const TextBuffer& buffer = Record(channel).textBuffer;
    ASSERT_EQ(buffer[0].Group(), buffer[2].Group());
    Narrow();
    Paint();
    EXPECT_EQ(Lines(channel), (Strings{std::string(56, 'a'), std::string(56, 'a'), std::string(8, 'a'),
                                       std::string(56, 'b'), std::string(56, 'b'), std::string(8, 'b')}));
}

// 150 characters take two lines at the old width, 98 and 52, and three at the new one, 56, 56 and
// 38. Cutting all of them would give 300 lines; the bounds below show that only about a screenful
// was done.
TEST_F(Rewrap, OnlyLinesComingIntoViewAreReCut) {
    for (int i = 0; i < 100; ++i)
        windows.PrintText(channel, std::string(150, char('a' + i % 26)), LineColour::kNormal, {.wrapColumns = 0});
    ASSERT_EQ(Record(channel).lineCount, 200);
    Narrow();
    Paint();
    const int afterFirstPaint = Record(channel).lineCount;
    EXPECT_GT(afterFirstPaint, 200);
    EXPECT_LT(afterFirstPaint, 200 + 30);  // the 38 rows in view, a group of three per two old lines
    const TextBuffer& buffer = Record(channel).textBuffer;
    EXPECT_EQ(buffer[0].Width(), 695);  // far back: untouched
    for (std::size_t i = buffer.size() - 38; i < buffer.size(); ++i) EXPECT_EQ(buffer[i].Width(), 395);
    // The buffer grew during the paint, so the position had to move with the range to stay at the
    // newest line.
    EXPECT_TRUE(Record(channel).ShowsNewest());

    const int rangeBefore = Record(channel).scrollMax;
    // Lines at the top are cut only now that they come into view, which makes the range grow a
    // second time.
    windows.ScrollText(channel, ScrollRequest::Top);
    Paint();
    EXPECT_EQ(Record(channel).textBuffer[0].Width(), 395);
    EXPECT_GT(Record(channel).scrollMax, rangeBefore);
}

// The text area is what the other controls leave over. A channel gives up 16 pixels for the scroll
// bar, 89 for the list box and 17 for the input line; the finger window has only the scroll bar.
TEST_F(UiFixture, TextAreaByKind) {
    const WindowId channel = windows.OpenWindow("#zolv");
    const WindowId finger = windows.OpenWindow("Finger Window");
    EXPECT_EQ(windows.GetTextArea(Record(channel)), (Rect{0, 0, 800 - 16 - 89, 600 - 17}));
    EXPECT_EQ(windows.GetTextArea(Record(finger)), (Rect{0, 0, 800 - 16, 600}));
    // The taller input line takes 32 pixels instead of 17, and the option takes effect on the next
    // call without a resize.
    settings.options[Opt::MultiLineInput] = 1;
    EXPECT_EQ(windows.GetTextArea(Record(channel)).bottom, 600 - 32);
    settings.options[Opt::MultiLineInput] = 0;
    // While the active window is maximised the frame's client area counts.
    sim.ui.SetShowState(finger, ShowState::Maximised);
    // The channel itself is not maximised; the active finger window is, and that is enough to make
    // the frame's 1000 pixels count for both.
    EXPECT_EQ(windows.GetTextArea(Record(channel)).right, 1000 - 16 - 89);
    // A minimised window keeps its last width.
    sim.ui.SetShowState(finger, ShowState::Normal);
    sim.ui.SetShowState(channel, ShowState::Minimised);
    // A value that no calculation from the sizes here would give, so the check can pass only if
    // the stored width is used.
    Record(channel).textWidth = 321;
    EXPECT_EQ(windows.GetTextArea(Record(channel)).right, 321);
}

// The outer edges lie one pixel beyond the 800 by 600 client area, at -1, 801 and 601, and
// neighbouring controls overlap by one pixel: the scroll bar ends at 712 where the list box begins
// at 711. The input line's top, 583, is also the bottom of the text area, so the two calculations
// must change together.
TEST_F(UiFixture, ChildControlsOfAChannel) {
    const WindowId channel = windows.OpenWindow("#zolv");
    const ChildLayout layout = windows.LayoutChildControls(Record(channel), {800, 600});
    EXPECT_EQ(layout.inputLine, (Rect{-1, 583, 801, 601}));
    EXPECT_EQ(layout.scrollBar, (Rect{696, -1, 712, 584}));
    EXPECT_EQ(layout.listBox, (Rect{711, -1, 801, 584}));
    EXPECT_EQ(WindowList::MinimumTrackSize(WindowKind::Channel), (Size{250, 100}));
    EXPECT_EQ(WindowList::MinimumTrackSize(WindowKind::Query), (Size{62, 100}));
}

}  // namespace
}  // namespace zolv::test

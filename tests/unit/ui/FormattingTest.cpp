// FormattingTest.cpp: formatting codes read into styled runs, stripped, cut,
// painted and copied.
#include "ui/Formatting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "ui/TextLayout.h"
#include "zolv/sim/RecordingCanvas.h"

namespace zolv::test {
namespace {

using Strings = std::vector<std::string>;

// A run as the tests spell it: its text and the parts of its style that matter.
struct Run {
    std::string text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool monospace = false;
    bool reverse = false;
    // -1 means that no colour is set, and number 99 in a colour code leads back to it.
    int foreground = -1;
    int background = -1;
    friend bool operator==(const Run&, const Run&) = default;
    // Lets a failed comparison print the text and style of each run.
    friend std::ostream& operator<<(std::ostream& out, const Run& r) {
        return out << '"' << r.text << "\" b" << r.bold << " i" << r.italic << " u" << r.underline << " s"
                   << r.strikeOut << " m" << r.monospace << " r" << r.reverse << " fg" << r.foreground << " bg"
                   << r.background;
    }
};

// Reads one text from a fresh style, so no case inherits codes from the one before. Runs come back
// as begin and end offsets into the text, and are turned into their own strings here.
std::vector<Run> Runs(std::string_view text) {
    TextStyle style;
    std::vector<StyledRun> runs;
    StyledRuns(text, style, runs);
    std::vector<Run> out;
    for (const StyledRun& r : runs) {
        const TextStyle& s = r.style;
        out.push_back({std::string(text.substr(r.begin, r.end - r.begin)), s.font.bold, s.font.italic, s.font.underline,
                       s.font.strikeOut, s.font.monospace, s.reverse, s.foreground, s.background});
    }
    return out;
}

// Literals are split after a code because a hex escape takes in as many hex digits as follow:
// "\x02" directly followed by b would be read as the single character 0x2B. Keep the split when
// adding cases whose next character is a digit or a letter from a to f.
const struct {
    const char* name;
    std::string text;
    std::vector<Run> runs;
} kRunCases[] = {
    {"Plain", "hello", {{"hello"}}},
    {"BoldToggles",
     "a\x02"
     "b\x02"
     "c",
     {{"a"}, {"b", true}, {"c"}}},
    {"EveryToggle",
     "\x1D"
     "i\x1F"
     "u\x1E"
     "s\x11"
     "m\x16"
     "r",
     {{"i", false, true},
      {"u", false, true, true},
      {"s", false, true, true, true},
      {"m", false, true, true, true, true},
      {"r", false, true, true, true, true, true}}},
    {"ResetEndsEverything",
     "\x02\x1D\x03"
     "4,2x\x0Fy",
     {{"x", true, true, false, false, false, false, 4, 2}, {"y"}}},
    {"ForegroundOnly",
     "\x03"
     "12blue",
     {{.text = "blue", .foreground = 12}}},
    {"OneDigit",
     "\x03"
     "4red",
     {{.text = "red", .foreground = 4}}},
    {"TwoDigitsAtMost",
     "\x03"
     "0412",
     {{.text = "12", .foreground = 4}}},
    {"ExtendedColours",
     "\x03"
     "52,98x",
     {{.text = "x", .foreground = 52, .background = 98}}},
    {"NinetyNineIsTheDefault",
     "\x03"
     "99,99x",
     {{"x"}}},
    {"CommaWithoutNumberIsText",
     "\x03"
     "4,x",
     {{.text = ",x", .foreground = 4}}},
    {"BackgroundKeptByANewForeground",
     "\x03"
     "4,2a\x03"
     "5b",
     {{.text = "a", .foreground = 4, .background = 2}, {.text = "b", .foreground = 5, .background = 2}}},
    {"BareColourCodeEndsBoth",
     "\x03"
     "4,2a\x03"
     "b",
     {{.text = "a", .foreground = 4, .background = 2}, {"b"}}},
    {"BareColourCodeBeforeAComma",
     "\x03"
     ",5",
     {{",5"}}},
    {"CodesAtTheEnd",
     "x\x02\x03"
     "4",
     {{"x"}}},
    {"OnlyCodes", "\x02\x0F", {}},
    {"OtherControlBytesAreText",
     "a\x01"
     "b\x07",
     {{"a\x01"
       "b\x07"}}},
};

TEST(Formatting, ReadsCodesIntoRuns) {
    for (const auto& c : kRunCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Runs(c.text), c.runs);
    }
}

TEST(Formatting, StripsCodesAndTheirNumbers) {
    EXPECT_EQ(StripFormatCodes("\x02"
                               "bold\x02 \x03"
                               "4,12red\x03 \x1D"
                               "it\x0F."),
              "bold red it.");
    // A comma belongs to the colour code only when a digit follows, so here it survives as text.
    EXPECT_EQ(StripFormatCodes("\x03"
                               "4,x"),
              ",x");
    EXPECT_EQ(StripFormatCodes("no codes"), "no codes");
    EXPECT_TRUE(
        HasFormatCodes("a\x1F"
                       "b"));
    EXPECT_FALSE(
        HasFormatCodes("a\x01"
                       "b"));
}

TEST(Formatting, StyleCarriesFromOneTextToTheNext) {
    TextStyle style;
    std::vector<StyledRun> runs;
    StyledRuns(
        "\x02"
        "a\x03"
        "3,7",
        style, runs);
    // The style is both input and output, while the run list is replaced: only the run for "b" is
    // left. The colours 3 and 7 came at the very end of the first text, with nothing after them to
    // style, and still carry over.
    StyledRuns("b", style, runs);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].style.font.bold);
    EXPECT_EQ(runs[0].style.foreground, 3);
    EXPECT_EQ(runs[0].style.background, 7);
}

// Samples both ends of 0 to 15 and of 16 to 98, where a shifted table would show first.
TEST(Formatting, ColourTables) {
    EXPECT_EQ(FormatColour(0), (Rgb{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(FormatColour(1), (Rgb{0, 0, 0}));
    EXPECT_EQ(FormatColour(4), (Rgb{0xFF, 0, 0}));
    EXPECT_EQ(FormatColour(15), (Rgb{0xD2, 0xD2, 0xD2}));
    EXPECT_EQ(FormatColour(16), (Rgb{0x47, 0, 0}));
    EXPECT_EQ(FormatColour(52), (Rgb{0xFF, 0, 0}));
    EXPECT_EQ(FormatColour(88), (Rgb{0, 0, 0}));
    EXPECT_EQ(FormatColour(98), (Rgb{0xFF, 0xFF, 0xFF}));
}

// Codes take no room: a line is cut where its visible characters reach the
// width, and a colour code stays with its numbers.
TEST(Formatting, CutsOnVisibleCharacters) {
    const std::string text =
        "\x03"
        "04,12aaaa \x02"
        "bbbb\x02 cccc";
    // 1-pixel characters: the margin of 2 plus 9 characters fill 11 pixels.
    const Strings lines = CutLine(text, CutRule{0, 0, 12}, nullptr);
    // The cut lines still contain their codes, so these are stripped before comparing what a
    // reader sees. The blank at the break stays with the first line.
    Strings visible;
    for (const std::string& line : lines) visible.push_back(StripFormatCodes(line));
    EXPECT_EQ(visible, (Strings{"aaaa bbbb ", "cccc"}));
    EXPECT_EQ(lines[0].substr(0, 6),
              "\x03"
              "04,12");
    // With columns too.
    EXPECT_EQ(CutLine("\x03"
                      "4" +
                          std::string(12, 'x'),
                      CutRule{10, 0, 0}, nullptr),
              (Strings{"\x03"
                       "4xxxxxxxxxxx",
                       "x"}));
}

// A status window of five 15-pixel rows, as in the text view tests.
class CodedStatus : public UiFixture {
protected:
    // The default size has to be set before the window is opened, since the window takes it on
    // creation.
    void SetUp() override {
        sim.ui.SetDefaultClientSize({200, 93});
        OpenStatus();
    }
    // The same cell geometry that X and Y use, so a painted position can be read as a row and a
    // column. Row 0 of the grid is the top one.
    static constexpr sim::GridLayout kGrid{.columns = 26, .rows = 5, .cellWidth = 7, .cellHeight = 15, .originX = 2};
    // A margin of 2, 7 pixels per character, and 3 more to land inside the cell: character 1
    // covers 9 to 16 and is hit at 12.
    static int X(int character) { return 2 + 7 * character + 3; }
    // Counts rows from the bottom, the other way round from kGrid: Y(0) is 65, inside the lowest
    // row of 60 to 75, which the grid calls row 4.
    static int Y(int row) { return 65 - 15 * row; }
};

TEST_F(CodedStatus, PaintsEachRunInItsStyle) {
    windows.PrintText(status,
                      "a \x02"
                      "bold\x02 \x03"
                      "4,8red\x0F z",
                      LineColour::kEvent);
    sim::RecordingCanvas canvas;
    windows.PaintTextArea(status, canvas);
    EXPECT_EQ(canvas.RenderText(kGrid)[4], "a bold red z");
    std::vector<sim::CanvasOp> styled;
    for (const auto& op : canvas.TextOps())
        if (op.kind == sim::CanvasOp::Kind::StyledText) styled.push_back(op);
    // The codes split the line into "a ", "bold", a blank, "red" and " z". The blank is a run of
    // its own because bold ends before it and the colour starts after it.
    ASSERT_EQ(styled.size(), 5u);
    EXPECT_EQ(styled[1].text, "bold");
    EXPECT_EQ(styled[1].x, 2 + 2 * 7);
    EXPECT_TRUE(styled[1].style.bold);
    // The window's line colour stays the colour of text without a colour code.
    EXPECT_EQ(styled[0].foreground, (Rgb{0x00, 0x8F, 0x00}));
    EXPECT_EQ(styled[3].text, "red");
    EXPECT_EQ(styled[3].foreground, (Rgb{0xFF, 0, 0}));
    EXPECT_FALSE(styled[4].style.bold);
    // The background of "red" is filled yellow behind its cells only.
    const Rect redCells{2 + 7 * 7, 60, 2 + 10 * 7, 75};
    bool filled = false;
    for (const auto& op : canvas.Ops())
        if (op.kind == sim::CanvasOp::Kind::Fill && op.area == redCells && op.foreground == (Rgb{0xFF, 0xFF, 0}))
            filled = true;
    // "a bold " is 7 characters long, so "red" covers x from 51 to 72. A fill that spread to the
    // neighbouring cells would have another rectangle and not be found.
    EXPECT_TRUE(filled);
}

TEST_F(CodedStatus, ReverseSwapsTheColours) {
    windows.PrintText(status, "\x16rev", LineColour::kNormal);
    sim::RecordingCanvas canvas;
    windows.PaintTextArea(status, canvas);
    const auto ops = canvas.TextOps();
    ASSERT_FALSE(ops.empty());
    // Normal text is black on white, so reversed text takes the white of the background.
    EXPECT_EQ(ops[0].foreground, (Rgb{0xFF, 0xFF, 0xFF}));
}

TEST_F(CodedStatus, ContinuationLinesKeepTheStyleOfTheirGroup) {
    // With wrapColumns 9 a line holds 10 characters, which cuts the 20 letters into two equal
    // lines. The bold code stands only at the start of the first.
    windows.PrintText(status,
                      "\x02"
                      "aaaaaaaaaabbbbbbbbbb",
                      LineColour::kNormal, {.wrapColumns = 9, .indent = 2});
    ASSERT_EQ(Lines(status).size(), 2u);
    sim::RecordingCanvas canvas;
    windows.PaintTextArea(status, canvas);
    // The second line is the newest and sits in the bottom row, moved in by its indent of 2.
    EXPECT_EQ(canvas.RenderText(kGrid)[4], "  bbbbbbbbbb");
    const auto ops = canvas.TextOps();
    // The line has no code of its own, so a styled draw shows that the bold was carried over from
    // the line before it in the group.
    ASSERT_EQ(ops[0].kind, sim::CanvasOp::Kind::StyledText);
    EXPECT_EQ(ops[0].text, "bbbbbbbbbb");
    EXPECT_EQ(ops[0].x, 2 + 2 * 7);  // after the indent
    EXPECT_TRUE(ops[0].style.bold);
}

TEST_F(CodedStatus, SelectsAndCopiesTheVisibleCharacters) {
    windows.PrintText(status,
                      "ab\x03"
                      "04,12cd\x0F"
                      "ef",
                      LineColour::kNormal);
    // Drags from character 1 to character 4 of the visible "abcdef", across a colour code and a
    // reset. Neither may count as a column.
    windows.MouseDown(status, X(1), Y(0));
    windows.MouseMove(status, X(1), Y(0), true);
    windows.MouseMove(status, X(2), Y(0), true);
    windows.MouseMove(status, X(4), Y(0), true);
    sim::RecordingCanvas canvas;
    windows.PaintTextArea(status, canvas);
    // Columns 1 to 4 are inverted. If the code bytes took up cells, the marked stretch would be
    // shifted or longer.
    EXPECT_EQ(canvas.Render(kGrid).inverted[4].substr(0, 7), ".####..");
    windows.MouseUp(status, X(4), Y(0), false);
    // The copy holds the four selected characters without the colour code that lies between them.
    EXPECT_EQ(sim.clipboard.Text(), "bcde");
}

TEST_F(CodedStatus, OptionOffStripsTheCodesButTheStreamKeepsThem) {
    // With the option off, codes are removed as the line is printed, but the printed record keeps
    // the text as it came in.
    settings.showFormatCodes = false;
    windows.PrintText(status,
                      "\x02"
                      "bold\x02 \x03"
                      "4red",
                      LineColour::kNormal);
    EXPECT_EQ(Lines(status), (Strings{"bold red"}));
    ASSERT_FALSE(Shown(status).printed.empty());
    EXPECT_EQ(Shown(status).printed.back().text,
              "\x02"
              "bold\x02 \x03"
              "4red");
    // A line kept from before the option went off is painted without codes.
    settings.showFormatCodes = true;
    windows.PrintText(status,
                      "\x02"
                      "kept",
                      LineColour::kNormal);
    // Switched off after the line was stored and before it is painted, so the painting itself has
    // to leave the codes out.
    settings.showFormatCodes = false;
    sim::RecordingCanvas canvas;
    windows.PaintTextArea(status, canvas);
    ASSERT_FALSE(canvas.TextOps().empty());
    // A plain draw, not a styled one: the bold code must neither show nor take effect.
    EXPECT_EQ(canvas.TextOps()[0].kind, sim::CanvasOp::Kind::Text);
    EXPECT_EQ(canvas.TextOps()[0].text, "kept");
    // A line of nothing but codes prints nothing.
    windows.PrintText(status, "\x02\x0F", LineColour::kNormal);
    // The two lines are "bold red" and "kept". The text made of codes alone added no empty line.
    EXPECT_EQ(Lines(status).size(), 2u);
}

}  // namespace
}  // namespace zolv::test

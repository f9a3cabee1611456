// TextLayoutTest.cpp: cutting logical lines into display lines by columns and by pixels.
#include "ui/TextLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zolv/sim/RecordingUi.h"

namespace zolv {
namespace {

std::string Repeat(std::string_view part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

// Pixels of a text area that holds exactly `columns` 7-pixel characters
// after the 2-pixel margin.
int WidthFor(int columns) { return 2 + columns * 7 + 3; }

struct CutCase {
    std::string_view name;
    std::string text;
    CutRule rule;
    std::vector<std::string> lines;
};

TEST(CutLine, CutsEachCase) {
    const std::string ninety = Repeat("a", 80) + " " + Repeat("b", 9);
    const std::string noBlanks = Repeat("x", 200);
    const std::vector<CutCase> cases = {
        {"ShortStaysWhole", "hello world", {85, 0, 0}, {"hello world"}},
        {"EmptyGivesNothing", "", {85, 0, 0}, {}},
        // The blank at 80 lies in the last quarter of 85: the line breaks
        // after it, and the rest carries the indent.
        {"NinetyWithBlankAt80", ninety, {85, 2, 0}, {Repeat("a", 80) + " ", "  " + Repeat("b", 9)}},
        // Without a blank a cut takes the limit plus one character.
        {"HardCutByColumns", Repeat("y", 100), {85, 0, 0}, {Repeat("y", 86), Repeat("y", 14)}},
        // Blank at 15 of a 20 limit: 15 is not above 20 - 20/4, so hard cut.
        {"BlankInFirstThreeQuartersIsIgnored",
         Repeat("a", 15) + " " + Repeat("b", 20),
         {20, 0, 0},
         {Repeat("a", 15) + " bbbbb", Repeat("b", 15)}},
        {"BlankInLastQuarterBreaks",
         Repeat("a", 16) + " " + Repeat("b", 20),
         {20, 0, 0},
         {Repeat("a", 16) + " ", Repeat("b", 20)}},
        {"IndentCappedAt25", Repeat("z", 30), {20, 40, 0}, {Repeat("z", 21), std::string(25, ' ') + Repeat("z", 9)}},
        {"HardCutByPixels",
         noBlanks,
         {0, 0, WidthFor(60)},
         {Repeat("x", 60), Repeat("x", 60), Repeat("x", 60), Repeat("x", 20)}},
        // Continuation lines start further right by the indent's pixels.
        {"PixelIndentNarrowsContinuations",
         Repeat("x", 100),
         {0, 4, WidthFor(60)},
         {Repeat("x", 60), "    " + Repeat("x", 40)}},
        {"PixelBreaksAtBlank",
         Repeat("a", 50) + " " + Repeat("b", 20),
         {0, 0, WidthFor(60)},
         {Repeat("a", 50) + " ", Repeat("b", 20)}},
        // All of it fits: no needless break at the last blank.
        {"PixelWholeLineFits", Repeat("a", 50) + " bcd", {0, 0, WidthFor(60)}, {Repeat("a", 50) + " bcd"}},
        // However narrow the window, at least 11 characters go on a line.
        {"NarrowWindowTakesEleven", Repeat("n", 25), {0, 0, 20}, {Repeat("n", 11), Repeat("n", 11), "nnn"}},
    };
    const sim::FixedMetrics metrics(7, 14);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CutLine(c.text, c.rule, &metrics), c.lines);
    }
}

TEST(CutLine, NeverSplitsUtf8) {
    // Ten two-byte characters, cut by 3 columns: each line holds whole
    // characters, 4 (3 + 1) at a time.
    const std::string text = Repeat("\xC3\xA9", 10);
    const auto lines = CutLine(text, {3, 0, 0}, nullptr);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], Repeat("\xC3\xA9", 4));
    EXPECT_EQ(lines[1], Repeat("\xC3\xA9", 4));
    EXPECT_EQ(lines[2], Repeat("\xC3\xA9", 2));
}

TEST(CutLine, StrayBytesCountAsOneCharacter) {
    // 0xE9 alone is not UTF-8: it reads as one Windows-1252 character.
    const std::string text = Repeat("\xE9", 6);
    EXPECT_EQ(CutLine(text, {2, 0, 0}, nullptr), (std::vector<std::string>{"\xE9\xE9\xE9", "\xE9\xE9\xE9"}));
}

TEST(CutLine, MeasuresEachCharacterByPixels) {
    // Wide characters fill the line sooner.
    class WideW final : public TextMetrics {
    public:
        int CharWidth(char32_t c) const override { return c == U'W' ? 14 : 7; }
        int Height() const override { return 14; }
        int AverageCharWidth() const override { return 7; }
    } metrics;
    const std::string text = Repeat("W", 30) + Repeat("i", 20);
    const auto lines = CutLine(text, {0, 0, WidthFor(40)}, &metrics);
    EXPECT_EQ(lines, (std::vector<std::string>{Repeat("W", 20), Repeat("W", 10) + Repeat("i", 20)}));
}

}  // namespace
}  // namespace zolv

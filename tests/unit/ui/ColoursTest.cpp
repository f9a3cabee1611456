// ColoursTest.cpp: the colour table with built-in and system colours.
#include "ui/Colours.h"

#include <gtest/gtest.h>

namespace zolv {
namespace {

// Builds the colour table in each of its forms and looks up entries by index. The first argument
// of Build chooses between built-in colours and those of the system, and the third selects other
// shades for some built-in entries. Higher indexes such as 7, 10 and 19 repeat the low ones.
TEST(ColourTable, BuiltInColours) {
    const ColourTable table = ColourTable::Build(false, SystemColours{});
    EXPECT_EQ(table[LineColour::kNormal], (Rgb{0, 0, 0}));
    EXPECT_EQ(table[LineColour::kInfo], (Rgb{0x2D, 0x43, 0xA5}));
    EXPECT_EQ(table[LineColour::kEvent], (Rgb{0x00, 0x8F, 0x00}));
    EXPECT_EQ(table[LineColour::kError], (Rgb{0xFF, 0x00, 0x00}));
    EXPECT_EQ(table[LineColour::kHighlight], (Rgb{0x87, 0x4D, 0x4D}));
    EXPECT_EQ(table[LineColour::kAction], (Rgb{0x9F, 0x00, 0x9F}));
    EXPECT_EQ(table[kColourBackground], (Rgb{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(table[7], table[1]);
    EXPECT_EQ(table[10], table[2]);
    EXPECT_EQ(table[19], table[0]);
    EXPECT_EQ(table[99], table[0]);  // an unknown colour reads as normal text
    const ColourTable few = ColourTable::Build(false, SystemColours{}, true);
    EXPECT_EQ(few[LineColour::kInfo], (Rgb{0x0F, 0x2F, 0x5F}));
    EXPECT_EQ(few[LineColour::kHighlight], (Rgb{0x5F, 0x2F, 0x2F}));
}

TEST(ColourTable, WindowsColoursFollowTheSystemButMarksStay) {
    // Three distinct values, so an entry that took the wrong system colour would show.
    const SystemColours system{{0x11, 0x22, 0x33}, {0x44, 0x55, 0x66}, {0x77, 0x88, 0x99}};
    const ColourTable table = ColourTable::Build(true, system);
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(table[i], system.windowText) << i;
    EXPECT_EQ(table[kColourBackground], system.window);
    EXPECT_EQ(table[kColourIconBackground], system.appWorkspace);
    // The mark colours keep their built-in values here, because they have to stand out whatever
    // the system text colour is.
    EXPECT_EQ(table[kColourMarkNewText], (Rgb{0xFF, 0x00, 0x00}));
    EXPECT_EQ(table[kColourMarkHighlight], (Rgb{0x00, 0xC0, 0x00}));
    EXPECT_EQ(table[14], system.windowText);
}

}  // namespace
}  // namespace zolv

// AsciiTest.cpp: only a-z and A-Z fold; brackets and braces stay distinct.
#include "zolv/util/Ascii.h"

#include <gtest/gtest.h>

namespace zolv {
namespace {

TEST(Ascii, FoldsOnlyLatinLetters) {
    const struct {
        std::string_view a, b;
        bool equal;
    } cases[] = {
        {"#Zolv", "#zOLV", true}, {"nick[a]", "nick{a}", false},  // RFC 1459 folding is not ours
        {"\xC4", "\xE4", false},                                  // no Latin-1 folding
        {"", "", true},           {"abc", "abcd", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + std::string(c.b));
        EXPECT_EQ(EqualsNoCase(c.a, c.b), c.equal);
        EXPECT_EQ(CompareNoCase(c.a, c.b) == 0, c.equal);
    }
}

TEST(Ascii, FindsIgnoringCase) {
    EXPECT_EQ(FindNoCase("Hello World", "WORLD"), 6u);
    EXPECT_EQ(FindNoCase("Hello", "xyz"), std::string_view::npos);
    EXPECT_EQ(FindNoCase("aaa", "A", 1), 1u);
    EXPECT_EQ(FindNoCase("ab", "abc"), std::string_view::npos);
}

}  // namespace
}  // namespace zolv

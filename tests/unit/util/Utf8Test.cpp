// Utf8Test.cpp: decoding with the Windows-1252 fallback and safe cut points.
#include "zolv/util/Utf8.h"

#include <gtest/gtest.h>

namespace zolv {
namespace {

TEST(Utf8, DecodesValidAndFallsBackPerByte) {
    const struct {
        std::string_view name, text;
        // One code point per expected DecodeChar call: ED A0 80 would spell the surrogate U+D800,
        // so each byte falls back alone, and 80 becomes U+20AC.
        std::u32string chars;
    } cases[] = {
        {"Ascii", "ab", U"ab"},
        {"TwoByte", "\xC3\xA4", U"\u00E4"},
        {"Euro1252", "\x80", U"\u20AC"},
        {"TruncatedSequence", "\xE2\x82", U"\u00E2\u201A"},
        {"Overlong", "\xC0\xAF", U"\u00C0\u00AF"},
        {"Surrogate", "\xED\xA0\x80", U"\u00ED\u00A0\u20AC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::u32string got;
        // DecodeChar moves pos forward itself; a call that consumed nothing would loop forever.
        for (std::size_t pos = 0; pos < c.text.size();) got += DecodeChar(c.text, pos);
        EXPECT_EQ(got, c.chars);
    }
}

TEST(Utf8, CutNeverSplitsASequence) {
    // Byte 2 lies between C3 and A4, so the cut backs up to 1.
    EXPECT_EQ(CutPoint("a\xC3\xA4", 2), 1u);
    EXPECT_EQ(CutPoint("a\xC3\xA4", 3), 3u);
    EXPECT_EQ(CutPoint("abc", 10), 3u);
    EXPECT_EQ(CutPoint("\xFF\xFF", 1), 1u);  // stray bytes are one character each
}

TEST(Utf8, ConvertsStrayBytesToUtf8) {
    EXPECT_EQ(ToUtf8("caf\xE9"), "caf\xC3\xA9");
    // Valid UTF-8 must come back unchanged, not encoded twice.
    EXPECT_EQ(ToUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(ToUtf8("\x80"), "\xE2\x82\xAC");
}

}  // namespace
}  // namespace zolv

// IniFileTest.cpp: look-ups and edits of one INI document, on friendly and hostile text.
#include "config/IniFile.h"

#include <gtest/gtest.h>

#include <functional>

using namespace std::string_view_literals;

namespace zolv {
namespace {

// Drives IniDocument with literal text and compares look-ups, key lists and serialised output with
// expected results. Two tables carry most cases: a look-up row names a section, a key and the
// value wanted, and an edit row pairs the text before with a function that edits it and the text
// after. The loops parse a new document for each row, so rows cannot affect one another. The
// separate tests cover size limits, key order, unchanged round trips and a long run of edits on
// one document.
const struct {
    std::string_view name, text, section, key;
    // Nullopt means the key must not be found. That differs from an empty string: k= with nothing
    // after it is found and gives "".
    std::optional<std::string_view> want;
} kLookups[] = {
    {"Plain", "[Zolv]\nnick=bob\n", "Zolv", "nick", "bob"},
    {"SectionAnyCase", "[ZOLV]\nnick=bob\n", "zolv", "nick", "bob"},
    {"KeyAnyCase", "[Zolv]\nNick=bob\n", "Zolv", "NICK", "bob"},
    {"BlanksTrimmed", "[Zolv]\n  nick =  bob  \n", "Zolv", "nick", "bob"},
    {"BlanksAroundHeader", "  [ Zolv ]  \nnick=bob\n", "Zolv", "nick", "bob"},
    {"CrLf", "[Zolv]\r\nnick=bob\r\n", "Zolv", "nick", "bob"},
    {"ManyCrsBeforeLf", "[Zolv]\r\r\nnick=bob\r\r\n", "Zolv", "nick", "bob"},
    {"BomDropped", "\xEF\xBB\xBF[Zolv]\nnick=bob\n", "Zolv", "nick", "bob"},
    {"NoFinalNewline", "[Zolv]\nnick=bob", "Zolv", "nick", "bob"},
    {"ValueKeepsLaterEquals", "[A]\nk=a=b\n", "A", "k", "a=b"},
    {"QuotesKept", "[A]\nk=\"x\"\n", "A", "k", "\"x\""},
    {"EmptyValue", "[A]\nk=\n", "A", "k", ""},
    {"FirstDuplicateKeyWins", "[A]\nk=1\nk=2\n", "A", "k", "1"},
    {"FirstDuplicateSectionWins", "[A]\nk=1\n[A]\nk=2\nj=3\n", "A", "j", std::nullopt},
    {"BracketKeyIsKey", "[Beeping]\n[Bob]=on\n", "Beeping", "[Bob]", "on"},
    {"BracketKeyIsNoSection", "[Beeping]\n[Bob]=on\n", "Bob", "x", std::nullopt},
    {"CommentNotMatched", "[A]\n;k=1\n", "A", ";k", std::nullopt},
    {"CommentKeyNotMatched", "[A]\n;k=1\n", "A", "k", std::nullopt},
    {"EntryBeforeAnyHeader", "k=1\n[A]\n", "A", "k", std::nullopt},
    {"MissingSection", "[A]\nk=1\n", "B", "k", std::nullopt},
    {"HeaderWithoutClose", "[A\nk=1\n", "A", "k", "1"},
    {"JunkLinesIgnored", "[A]\n\x01\x02junk\nk=1\n", "A", "k", "1"},
};

TEST(IniDocument, FindsEachCase) {
    for (const auto& c : kLookups) {
        SCOPED_TRACE(c.name);
        const auto doc = IniDocument::Parse(c.text);
        EXPECT_EQ(doc.Find(c.section, c.key), c.want);
    }
}

TEST(IniDocument, GetCutsToSizeWithoutSplittingCharacters) {
    // The sv suffix gives the literal its full length; taken as a C string it would stop at the
    // NUL and lose the rest of the n line. The value of k is five bytes, since é takes two.
    const auto doc = IniDocument::Parse("[A]\nk=ab\xC3\xA9z\nn=a\0b\n"sv);
    EXPECT_EQ(doc.Get("A", "k", "", 3), "ab");  // é would be split
    EXPECT_EQ(doc.Get("A", "k", "", 4), "ab\xC3\xA9");
    // The size limit holds for the fallback too: four of its eight bytes come back.
    EXPECT_EQ(doc.Get("A", "missing", "fallback", 4), "fall");
    EXPECT_EQ(doc.Get("A", "n", ""), "a");  // a NUL ends the value
}

TEST(IniDocument, KeyNamesInFileOrderFirstSpelling) {
    // B=4 repeats b in another case, so b is listed once, at its first place and spelling. The ;c
    // line is a comment and z belongs to another section.
    const auto doc = IniDocument::Parse("[A]\nb=1\n;c=2\na=3\nB=4\n\n[Other]\nz=1\n");
    EXPECT_EQ(doc.KeyNames("a"), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(doc.HasEntries("A"));
    EXPECT_FALSE(doc.HasEntries("Missing"));
    EXPECT_FALSE(IniDocument::Parse("[Empty]\n;only=comment\n").HasEntries("Empty"));
}

const struct {
    std::string_view name, before;
    // Returns true when the calls inside gave the expected results, so a row for a refused or
    // needless edit negates Set or DeleteKey.
    std::function<bool(IniDocument&)> edit;
    // For a refused edit this equals the text before, which shows that nothing was half written. A
    // value with line breaks is kept only up to the first one, so text that tries to add a
    // [Servers] section stores just v.
    std::string_view after;
} kEdits[] = {
    {"NewFileSectionAndKey", "", [](IniDocument& d) { return d.Set("Zolv", "nick", "bob"); }, "[Zolv]\nnick=bob\n"},
    {"NewSectionAfterOneBlank", "[A]\nk=1\n", [](IniDocument& d) { return d.Set("B", "j", "2"); },
     "[A]\nk=1\n\n[B]\nj=2\n"},
    {"NewSectionKeepsExistingBlank", "[A]\nk=1\n\n", [](IniDocument& d) { return d.Set("B", "j", "2"); },
     "[A]\nk=1\n\n[B]\nj=2\n"},
    {"ChangesOnlyItsLine", "; top\n[A]\n a = 1 \n;c\nb=2\n", [](IniDocument& d) { return d.Set("a", "B", "3"); },
     "; top\n[A]\n a = 1 \n;c\nb=3\n"},
    {"KeepsStoredKeySpelling", "[A]\nNick=x\n", [](IniDocument& d) { return d.Set("A", "nick", "y"); },
     "[A]\nNick=y\n"},
    {"NewKeyAfterLastEntry", "[A]\nk=1\n\n[B]\n", [](IniDocument& d) { return d.Set("A", "j", "2"); },
     "[A]\nk=1\nj=2\n\n[B]\n"},
    {"NewKeyInEmptySection", "[A]\n\n[B]\nx=1\n", [](IniDocument& d) { return d.Set("A", "j", "2"); },
     "[A]\nj=2\n\n[B]\nx=1\n"},
    {"SameValueNoChange", "[A]\nk=1\n", [](IniDocument& d) { return !d.Set("A", "k", "1"); }, "[A]\nk=1\n"},
    {"ValueCannotAddLines", "[A]\n", [](IniDocument& d) { return d.Set("A", "k", "v\n[Servers]\nsv0=evil"); },
     "[A]\nk=v\n"},
    {"BadKeyRefused", "[A]\n", [](IniDocument& d) { return !d.Set("A", "a=b", "v") && !d.Set("A", "", "v"); }, "[A]\n"},
    {"BadSectionRefused", "", [](IniDocument& d) { return !d.Set("A]x", "k", "v") && !d.Set("A\nB", "k", "v"); }, ""},
    {"DeleteKeyAllDuplicates", "[A]\nk=1\nj=2\nK=3\n", [](IniDocument& d) { return d.DeleteKey("A", "k"); },
     "[A]\nj=2\n"},
    {"DeleteMissingKey", "[A]\nk=1\n", [](IniDocument& d) { return !d.DeleteKey("A", "x") && !d.DeleteKey("B", "k"); },
     "[A]\nk=1\n"},
    {"DeleteSectionToNextHeader", "[A]\nk=1\n\n[B]\nj=2\n\n[C]\nx=1\n",
     [](IniDocument& d) { return d.DeleteSection("b"); }, "[A]\nk=1\n\n[C]\nx=1\n"},
    {"DeleteSectionAllCopies", "[A]\nk=1\n[B]\n[a]\nj=2\n", [](IniDocument& d) { return d.DeleteSection("A"); },
     "[B]\n"},
    {"BracketKeyStaysInSection", "[Beeping]\n[Bob]=on\n", [](IniDocument& d) { return d.Set("Beeping", "[Al]", "on"); },
     "[Beeping]\n[Bob]=on\n[Al]=on\n"},
    {"CrLfWrittenAsLf", "[A]\r\nk=1\r\n", [](IniDocument& d) { return d.Set("A", "k", "2"); }, "[A]\nk=2\n"},
};

TEST(IniDocument, EditsEachCase) {
    for (const auto& c : kEdits) {
        SCOPED_TRACE(c.name);
        auto doc = IniDocument::Parse(c.before);
        EXPECT_TRUE(c.edit(doc));
        EXPECT_EQ(doc.Serialise(), c.after);
    }
}

TEST(IniDocument, UnchangedTextWritesBackAsRead) {
    // Lines end in a bare LF here because a CR would not be written back. Spaces around the equals
    // sign, the junk line and the 5000-character value must come through without tidying or
    // cutting.
    const std::string text =
        "; comment\n\n[A]\nk = v\n\x01junk\n[Bob]=on\n\n[B]\nlong=" + std::string(5000, 'x') + "\n";
    EXPECT_EQ(IniDocument::Parse(text).Serialise(), text);
}

TEST(IniDocument, KeyIndexStaysRightAcrossEdits) {
    IniDocument doc;
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(doc.Set("L", "n" + std::to_string(i), std::to_string(i)));
    // Removing n10 moves the later entries up by one. A position remembered from before would then
    // be wrong for n11 and read the 12 of n12, while n9, before the gap, would still be right.
    ASSERT_TRUE(doc.DeleteKey("L", "n10"));
    ASSERT_TRUE(doc.Set("L", "n10", "back"));
    EXPECT_EQ(doc.Find("L", "n9"), "9");
    EXPECT_EQ(doc.Find("L", "n11"), "11");
    EXPECT_EQ(doc.Find("L", "n10"), "back");
    EXPECT_EQ(doc.KeyNames("L").back(), "n10");
}

}  // namespace
}  // namespace zolv

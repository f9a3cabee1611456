// AddressMaskTest.cpp: wildcard matching and mask building.
#include "remote/AddressMask.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "zolv/util/Ascii.h"

namespace zolv {
namespace {

// The matching rules written out as the plain recursion that retries every
// position after a star. Exponential on hostile masks, so only the small
// inputs below go through it; the fast matchers must agree with it everywhere.
bool ReferenceWild(std::string_view mask, std::string_view text) {
    std::size_t m = 0;
    std::size_t t = 0;
    while (m < mask.size() && t < text.size() && mask[m] != '*') {
        if (mask[m] != '?' && AsciiLower(mask[m]) != AsciiLower(text[t])) return false;
        ++m;
        ++t;
    }
    if (m < mask.size() && mask[m] == '*') {
        // `from` stops short of the end of the text, so what follows a star is not tried against
        // nothing. That is why "a**" fails on "a", where the second star is left over, yet matches
        // "ab".
        for (std::size_t from = t; from < text.size(); ++from)
            if (ReferenceWild(mask.substr(m + 1), text.substr(from))) return true;
        // Reached when no cut worked; a star that ends the mask still matches, even with no text
        // left.
        return m + 1 == mask.size();
    }
    // Without a star both sides must be used up: "a?" on "a" leaves the "?" and fails.
    return m == mask.size() && t == text.size();
}

bool ReferenceMask(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    // A "?" on either side accepts the other side's character, and a star on either side ends the
    // loop.
    while (i < a.size() && j < b.size() && a[i] != '*' && b[j] != '*') {
        if (a[i] != '?' && b[j] != '?' && AsciiLower(a[i]) != AsciiLower(b[j])) return false;
        ++i;
        ++j;
    }
    // The star in `b` swallows some of `a`, tried at each cut that leaves text behind. If all fail
    // and the star is not last, control falls through, as `a` may stand at a star of its own that
    // does fit.
    if (j < b.size() && b[j] == '*') {
        for (std::size_t from = i; from < a.size(); ++from)
            if (ReferenceMask(a.substr(from), b.substr(j + 1))) return true;
        if (j + 1 == b.size()) return true;
    }
    if (i < a.size() && a[i] == '*') {
        for (std::size_t from = j; from < b.size(); ++from)
            if (ReferenceMask(a.substr(i + 1), b.substr(from))) return true;
        if (i + 1 == a.size()) return true;
    }
    return i == a.size() && j == b.size();
}

// Every word over `alphabet` up to `maxLength` characters, the empty one first.
std::vector<std::string> AllWords(std::string_view alphabet, std::size_t maxLength) {
    std::vector<std::string> words{""};
    for (std::size_t begin = 0, length = 1; length <= maxLength; ++length) {
        // Fixed before the inner loop, because the vector grows inside it. The range from `begin`
        // to `end` holds the words of the previous length: for "Ab", the empty word gives "A" and
        // "b", and those two give the four words of length 2.
        const std::size_t end = words.size();
        for (std::size_t w = begin; w < end; ++w)
            for (const char c : alphabet) words.push_back(words[w] + c);
        begin = end;
    }
    return words;
}

// Rows not marked hostile also run through ReferenceWild, so the table vouches for the recursion
// that the exhaustive test relies on.
TEST(WildMatch, Cases) {
    const struct {
        std::string mask;
        std::string text;
        bool match;
        bool hostile = false;  // too slow for the recursion
    } cases[] = {
        {"*!*@*.example.net", "bob!x@a.example.net", true},
        {"*!*@*.example.net", "bob!x@example.net", false},
        {"bob", "BOB", true},
        {"BoB!*@*", "bob!u@h", true},
        {"a?", "a", false},
        {"?", "", false},
        {"?x", "ax", true},
        {"a*", "a", true},
        {"a**", "a", false},
        {"a**", "ab", true},
        {"a**b", "ab", true},
        {"*", "", true},
        {"**", "", false},
        {"*b", "", false},
        {"", "", true},
        {"", "x", false},
        {"*.wav", "DING.WAV", true},
        {"*.*", "readme", false},
        {"*.*", "a.b.c", true},
        {"d?ng.*", "Ding.wav", true},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false},
        {"*!*@[::1]", "n!u@[::1]", true},  // brackets are plain characters
        {"[a]*", "a!u@h", false},
        {"n!?u@h", "n!~u@h", true},
        {"n!?u@h", "n!u@h", false},
        {"*a*a*a*a*a*a*b", std::string(60, 'a'), false, true},
        {"*a*a*a*a*a*a*b", std::string(59, 'a') + "b", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask + " / " + c.text);
        EXPECT_EQ(WildMatch(c.mask, c.text), c.match);
        if (!c.hostile) {
            EXPECT_EQ(ReferenceWild(c.mask, c.text), c.match);
        }
    }
}

// Compares 5,461 masks with 127 texts. The alphabets differ in case, "a" against "A" and "B"
// against "b", so letters match only through case folding.
TEST(WildMatch, AgreesWithTheRecursionOnEverySmallInput) {
    const auto masks = AllWords("a*?B", 6);
    const auto texts = AllWords("Ab", 6);
    for (const auto& mask : masks)
        for (const auto& text : texts)
            if (WildMatch(mask, text) != ReferenceWild(mask, text)) {
                // Words come shortest first, so the mask reported is among the shortest that fail.
                ADD_FAILURE() << "mask " << mask << " text " << text;
                return;
            }
}

TEST(WildMatch, StaysFastOnHostileMasks) {
    const std::string host = std::string(60, 'a');
    const std::string stars(1000, '*');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WildMatch("*a*a*a*a*a*a*b", host));
    EXPECT_FALSE(WildMatch("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", std::string(400, 'a')));
    // Each star may swallow nothing while text remains, so 1,000 of them match 60 characters,
    // although "**" fails on an empty text.
    EXPECT_TRUE(WildMatch(stars, host));
    EXPECT_FALSE(WildMatch(stars + "b", host));
    EXPECT_TRUE(MaskMatch(stars + "b", host + "b"));
    EXPECT_FALSE(MaskMatch("*a*a*a*a*a*a*b", host));
    EXPECT_FALSE(MaskMatch(host, "*a*a*a*a*a*a*b"));
    // The recursion needs years for these; a bound of seconds still catches
    // any exponential fallback even under the sanitizers.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Both sides may hold wildcards. "bob!*@*" meets "*!*@host" because the right side's first star
// takes "bob" and the left side's last one takes "host".
TEST(MaskMatch, Cases) {
    const struct {
        const char* a;
        const char* b;
        bool match;
    } cases[] = {
        {"*!*@*.example.net", "bob!*@*.example.net", true},
        {"bob!*@*", "*!*@host", true},
        {"bob!*@*", "alice!*@*", false},
        {"bob!x@h", "bob!x@h", true},
        {"BOB!X@H", "bob!x@h", true},
        {"b?b!*@*", "bob!*@*", true},
        {"bob!*@*", "b?b!*@*", true},
        {"bob", "bo", false},
        {"*", "", true},
        {"", "*", true},
        {"", "", true},
        {"a*", "a", true},
        {"a", "a*", true},
        {"*x", "*y", false},  // a star never takes the other side's star
        {"*x", "*x", true},
        {"ax", "*y", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(MaskMatch(c.a, c.b), c.match);
        EXPECT_EQ(ReferenceMask(c.a, c.b), c.match);
    }
}

// Compares 1,365 words with 341, each pair in both orders. Each order is checked against the
// recursion in that same order, so the test does not itself demand symmetry.
TEST(MaskMatch, AgreesWithTheRecursionOnEverySmallInput) {
    const auto longer = AllWords("a*?B", 5);
    const auto shorter = AllWords("A*?b", 4);
    for (const auto& a : longer)
        for (const auto& b : shorter)
            if (MaskMatch(a, b) != ReferenceMask(a, b) || MaskMatch(b, a) != ReferenceMask(b, a)) {
                ADD_FAILURE() << "a " << a << " b " << b;
                return;
            }
}

TEST(MaskMatch, IsWildMatchWhenOneSideHasNoWildcards) {
    const auto masks = AllWords("a*?", 6);
    const auto texts = AllWords("ab", 6);
    for (const auto& mask : masks)
        for (const auto& text : texts)
            if (MaskMatch(mask, text) != WildMatch(mask, text)) {
                ADD_FAILURE() << "mask " << mask << " text " << text;
                return;
            }
}

TEST(BuildMask, EveryType) {
    const struct {
        const char* address;
        int type;
        // No value marks an address that lacks a "!" with an "@" somewhere after it.
        std::optional<std::string> mask;
    } cases[] = {
        {"bob!~joseph1234@host.example.net", 0, "bob!*oseph1234@host.example.net"},
        {"bob!~joseph1234@host.example.net", 1, "*!*oseph1234@host.example.net"},
        {"bob!~joseph1234@host.example.net", 2, "*!*@host.example.net"},
        {"bob!~joseph1234@host.example.net", 3, "*!*oseph1234@*.example.net"},
        {"bob!~joseph1234@host.example.net", 4, "*!*@*.example.net"},
        {"bob!~joseph1234@host.example.net", 7, "bob!*oseph1234@host.example.net"},
        {"bob!~joseph1234@host.example.net", -1, "bob!*oseph1234@host.example.net"},
        {"bob!jo@10.0.0.1", 4, "*!*@10.0.0.*"},
        {"bob!jo@10.0.0.1", 3, "*!*jo@10.0.0.*"},
        {"bob!jo@10.0.0.1", 1, "*!*jo@10.0.0.1"},
        {"bob!jo@localhost", 4, "*!*@localhost"},
        {"bob!jo@12345", 4, "*!*@12345"},
        {"bob!jo@2001:db8::1", 4, "*!*@2001:db8::1"},
        {"bob!~~jo@h.net", 1, "*!*~jo@h.net"},  // only one tilde goes
        {"bob!~@h.net", 0, "bob!*@h.net"},
        {"bob!u!v@h@i.net", 2, "*!*@h@i.net"},  // the first "!" and the first "@" after it
        {"bob@h!u", 0, std::nullopt},
        {"bob!user", 0, std::nullopt},
        {"bob", 1, std::nullopt},
        {"", 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " type " + std::to_string(c.type));
        EXPECT_EQ(BuildMask(c.address, c.type), c.mask);
    }
}

TEST(BuildMask, MatchesTheAddressItWasBuiltFrom) {
    for (const std::string address : {"bob!~joseph1234@host.example.net", "n!u@10.1.2.3", "x!y@z"})
        for (int type = 0; type <= 4; ++type) {
            SCOPED_TRACE(address + " type " + std::to_string(type));
            const auto mask = BuildMask(address, type);
            ASSERT_TRUE(mask);
            EXPECT_TRUE(WildMatch(*mask, address));
        }
}

}  // namespace
}  // namespace zolv

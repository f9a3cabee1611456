// ChannelsListFilterTest.cpp: which channels are shown and saved, the forms
// the hide text and the lock are kept in, and the LIST line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "config/Settings.h"
#include "ui/ChannelsListFilter.h"
#include "zolv/util/Sha256.h"

namespace zolv {
namespace {

// Covers the channel list's rules together with the digest function Sha256. Settings and two word
// lists become a ChannelFilter, which sorts each listed channel into shown, hidden but saved, or
// hidden and not saved. Other tests turn the hide text and the lock password into their stored
// forms and back or check them, including values without the current prefix. The rest reads
// entries back from row text and file lines, and builds the LIST request.
std::string HexOf(const std::array<unsigned char, 32>& digest) {
    std::string out;
    // Two hex digits and the terminating null.
    char buffer[3];
    for (unsigned char c : digest) {
        std::snprintf(buffer, sizeof buffer, "%02x", c);
        out += buffer;
    }
    return out;
}

// The 56-byte text spills into a second block, since 56 bytes, one marker byte and an 8-byte
// length make 65, more than the 64 a block holds.
TEST(Sha256, KnownDigests) {
    EXPECT_EQ(HexOf(Sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(HexOf(Sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Two blocks of padding, and exactly one block of data.
    EXPECT_EQ(HexOf(Sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // The data fills its block completely, so the padding needs a block of its own.
    EXPECT_EQ(HexOf(Sha256(std::string(64, 'a'))), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");
}

// A null hide text switches hiding off, while an empty one leaves it on with no words to hide.
ChannelFilter Filter(int minimum, int maximum, bool topics, bool nonAlnum, const char* match, const char* hide) {
    Settings settings;
    settings.options[Opt::ListMinUsers] = minimum;
    settings.options[Opt::ListMaxUsers] = maximum;
    settings.options[Opt::ListMatchTopics] = topics;
    settings.options[Opt::ListHideNonAlnum] = nonAlnum;
    settings.options[Opt::ListHideMatching] = hide != nullptr;
    return ChannelFilter::From(settings, match, hide ? hide : "");
}

TEST(ChannelsListFilter, EntriesAreShownHiddenOrNotSaved) {
    using R = FilterResult;
    struct Case {
        ChannelFilter filter;
        const char* channel;
        const char* users;
        const char* topic;
        FilterResult expected;
    };
    // Both ends of the user range count as inside: with 10 to 20, a channel of 20 is shown and one
    // of 21 is not. The topics flag governs hide words as well as match words, which is why "free
    // WAREZ" is hidden in one case and shown in the next.
    const Case cases[] = {
        {Filter(0, 999, false, true, "", nullptr), "#zolv", "5", "hello", R::Shown},
        // Outside the range of users: not shown but saved.
        {Filter(10, 20, false, true, "", nullptr), "#zolv", "5", "", R::Hidden},
        {Filter(10, 20, false, true, "", nullptr), "#zolv", "21", "", R::Hidden},
        {Filter(10, 20, false, true, "", nullptr), "#zolv", "20", "", R::Shown},
        // Match words: one is enough, in the name, or in the topic when asked.
        {Filter(0, 999, false, true, "linux bsd", nullptr), "#FreeBSD", "3", "", R::Shown},
        {Filter(0, 999, false, true, "linux", nullptr), "#chat", "3", "all about Linux", R::Hidden},
        {Filter(0, 999, true, true, "LINUX", nullptr), "#chat", "3", "all about Linux", R::Shown},
        // Hide words win over match words, and the entry is not saved.
        {Filter(0, 999, false, true, "chat", "warez"), "#warezchat", "3", "", R::HiddenNotSaved},
        {Filter(0, 999, true, true, "", "warez"), "#chat", "3", "free WAREZ", R::HiddenNotSaved},
        {Filter(0, 999, false, true, "", "warez"), "#chat", "3", "free WAREZ", R::Shown},
        // The character after '#' must be a letter or a digit.
        {Filter(0, 999, false, true, "", nullptr), "#-dash", "3", "", R::HiddenNotSaved},
        {Filter(0, 999, false, false, "", nullptr), "#-dash", "3", "", R::Shown},
        {Filter(0, 999, false, true, "", nullptr), "&9local", "3", "", R::Shown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterChannelEntry(c.filter, c.channel, c.users, c.topic), c.expected)
            << c.channel << " " << c.users << " " << c.topic;
}

TEST(ChannelsListFilter, HideWordsCountOnlyWhileHidingIsOn) {
    Settings settings;
    settings.options[Opt::ListHideMatching] = 0;
    EXPECT_TRUE(ChannelFilter::From(settings, "", "warez").hideWords.empty());
    settings.options[Opt::ListHideMatching] = 1;
    // Words are lowered in case, and the doubled blank must not leave an empty word behind.
    EXPECT_EQ(ChannelFilter::From(settings, "", "Warez  Spam").hideWords, (std::vector<std::string>{"warez", "spam"}));
    // At most 91 words are used.
    std::string many;
    for (int i = 0; i < 100; ++i) many += "w" + std::to_string(i) + " ";
    EXPECT_EQ(FilterWords(many).size(), kMaxFilterWords);
}

TEST(ChannelsListFilter, HideTextComesBackFromItsScrambledForm) {
    // The last text begins like a stored value, so it proves that scrambling does not skip text
    // that only looks scrambled already.
    for (const char* text : {"warez", "spam flood bots", "a", "ümlaut ☃ words", "z1:looks-like-a-prefix"}) {
        const std::string stored = ScrambleHideText(text);
        // For the text "a" this asks that the stored form contain no such letter at all, not even
        // as a hex digit.
        EXPECT_EQ(stored.find(text), std::string::npos) << "kept readable: " << stored;
        EXPECT_EQ(UnscrambleHideText(stored), text);
    }
    EXPECT_EQ(ScrambleHideText(""), "");
    // A value from before reads as the text it holds.
    EXPECT_EQ(UnscrambleHideText("oldwords here"), "oldwords here");
    // The prefix alone does not make a stored value. When what follows is not hex, the whole
    // string is returned, prefix included.
    EXPECT_EQ(UnscrambleHideText("z1:not hex"), "z1:not hex");
}

TEST(ChannelsListFilter, TheLockOpensOnlyWithItsPassword) {
    struct Case {
        const char* password;
        const char* typed;
        bool opens;
    };
    const Case cases[] = {
        {"secret", "secret", true},
        {"secret", "Secret", false},
        {"secret", "secret ", false},
        {"secret", "", false},
        {"pass phrase with blanks", "pass phrase with blanks", true},
    };
    for (const Case& c : cases) {
        // A fixed salt keeps the stored value the same from run to run.
        const std::string stored = MakeLockValue(c.password, 42);
        EXPECT_EQ(stored.find(c.password), std::string::npos) << stored;
        EXPECT_EQ(LockOpensWith(stored, c.typed), c.opens) << c.password << " / " << c.typed;
    }
    // A different salt gives a different value for the same password.
    EXPECT_NE(MakeLockValue("secret", 1), MakeLockValue("secret", 2));
    // A damaged value opens with nothing.
    EXPECT_FALSE(LockOpensWith("z1$0011", "secret"));
    // A lock from before opens only with its own text.
    EXPECT_TRUE(LockOpensWith("OLDLOCK", "OLDLOCK"));
    // A value without the current form is compared as plain text, so another password must fail.
    EXPECT_FALSE(LockOpensWith("OLDLOCK", "secret"));
}

TEST(ChannelsListFilter, RowsAndFileLinesReadBack) {
    const ChannelEntry entry{"#zolv", "12", "the topic"};
    // A row starts with a blank and separates its parts with tabs, whereas a file line uses
    // blanks, so the topic there is whatever follows the second one.
    EXPECT_EQ(ChannelRowText(entry), " #zolv\t12\tthe topic");
    EXPECT_EQ(ParseChannelRow(ChannelRowText(entry)), entry);
    EXPECT_EQ(ParseChannelRow(" #bare\t3"), (ChannelEntry{"#bare", "3", ""}));
    EXPECT_EQ(ParseChannelsFileLine("#zolv 12 the topic"), entry);
    EXPECT_EQ(ParseChannelsFileLine("#bare 3\r"), (ChannelEntry{"#bare", "3", ""}));
    // The second word has to be a number, and a line without a second word is no entry either.
    EXPECT_FALSE(ParseChannelsFileLine("#zolv many users"));
    EXPECT_FALSE(ParseChannelsFileLine("#zolv"));

    const std::string path = testing::TempDir() + "channels-list-filter.txt";
    // The temporary stream is destroyed at the end of this statement, which writes out and closes
    // the file before it is loaded.
    std::ofstream(path) << "\n   \nirc.test Fri Dec 25 10:00:00 2026\n#a 1 x y\nnot an entry\n#b 2\n";
    // Blank lines are skipped, the first line with text is kept as the heading, and later lines
    // become rows or are dropped: "not an entry" has no number in second place.
    EXPECT_EQ(LoadChannelsFile(path),
              (std::vector<std::string>{"irc.test Fri Dec 25 10:00:00 2026", " #a\t1\tx y", " #b\t2"}));
    EXPECT_TRUE(LoadChannelsFile(path + ".missing").empty());
}

TEST(ChannelsListFilter, RangedServersGetTheBoundsInTheListLine) {
    EXPECT_EQ(ChannelListLine(false, 5, 20), "LIST\n");
    // The signs exclude the number they stand before, so the range 5 to 20 is widened by one on
    // each side.
    EXPECT_EQ(ChannelListLine(true, 5, 20), "LIST >4,<21\n");
    // A minimum of 0 stays at 0 and does not become -1.
    EXPECT_EQ(ChannelListLine(true, 0, 999), "LIST >0,<1000\n");
}

}  // namespace
}  // namespace zolv

// DccParseTest.cpp: the words of DCC requests and offered names made safe.
#include <gtest/gtest.h>

#include "dcc/DccParse.h"

namespace zolv {
namespace {

// Feeds whole DCC messages, with their \001 delimiters, through SplitDccTokens into the parsers
// for file offers, chat offers and resumes, and checks file names separately. A parser answers
// with an empty optional when a message is refused, so each table says whether a row is accepted
// and, if so, which values must come out.
std::optional<DccFileOffer> Offer(std::string_view text) { return ParseFileOffer(SplitDccTokens(text)); }

TEST(DccParse, FileOffers) {
    // An offer without a size is accepted, but sizeKnown is false, which keeps it apart from a
    // file of 0 bytes. A size that is present but not a number refuses the offer.
    const struct {
        std::string_view name, text;
        bool ok;
        std::string file;
        std::uint64_t size;
        bool sizeKnown;
    } cases[] = {
        {"Plain", "\001DCC SEND a.txt 2130706433 5000 12\001", true, "a.txt", 12, true},
        {"NoSize", "\001DCC SEND a.txt 2130706433 5000\001", true, "a.txt", 0, false},
        {"Quoted", "\001DCC SEND \"my file.txt\" 2130706433 5000 7\001", true, "my file.txt", 7, true},
        {"QuotedOpen", "\001DCC SEND \"my file.txt 2130706433 5000 7\001", false, "", 0, false},
        {"Over4GiB", "\001DCC SEND big 2130706433 5000 5000000000\001", true, "big", 5000000000ull, true},
        {"PortZero", "\001DCC SEND a 2130706433 0 12 77\001", false, "", 0, false},
        {"AddressZero", "\001DCC SEND a 0 5000 12\001", false, "", 0, false},
        {"PortTooLarge", "\001DCC SEND a 2130706433 70000 12\001", false, "", 0, false},
        {"AddressNotNumber", "\001DCC SEND a host 5000 12\001", false, "", 0, false},
        {"SizeNotNumber", "\001DCC SEND a 2130706433 5000 big\001", false, "", 0, false},
        {"TooFew", "\001DCC SEND a 2130706433\001", false, "", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto offer = Offer(c.text);
        // A wrong outcome ends the test here, because the lines below use the value inside the
        // optional.
        ASSERT_EQ(offer.has_value(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(offer->name, c.file);
        // Every accepted row uses the same address: 127 * 16777216 + 1 = 2130706433, or 127.0.0.1.
        EXPECT_EQ(offer->address, 2130706433u);
        EXPECT_EQ(offer->port, 5000);
        EXPECT_EQ(offer->size, c.size);
        EXPECT_EQ(offer->sizeKnown, c.sizeKnown);
    }
}

TEST(DccParse, ChatOffersAndResumes) {
    const auto chat = ParseChatOffer(SplitDccTokens("\001DCC CHAT chat 3232235777 4000\001"));
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->address, 3232235777u);
    EXPECT_EQ(chat->port, 4000);
    EXPECT_FALSE(ParseChatOffer(SplitDccTokens("\001DCC CHAT chat 3232235777\001")));
    EXPECT_FALSE(ParseChatOffer(SplitDccTokens("\001DCC CHAT chat 3232235777 0\001")));

    // Port and position must be found with or without a file name in front of them. 4294967306 is
    // 2^32 + 10, so a position kept in 32 bits would come out as 10.
    const struct {
        std::string_view name, text;
        bool ok;
        std::uint16_t port;
        std::uint64_t position;
    } resumes[] = {
        {"FiveTokens", "\001DCC RESUME file.ext 4000 1000\001", true, 4000, 1000},
        {"FourTokens", "\001DCC RESUME 4000 1000\001", true, 4000, 1000},
        {"QuotedName", "\001DCC RESUME \"a b c.txt\" 4000 1000\001", true, 4000, 1000},
        {"Past4GiB", "\001DCC ACCEPT file.ext 4000 4294967306\001", true, 4000, 4294967306ull},
        {"NoPosition", "\001DCC RESUME file.ext\001", false, 0, 0},
        {"NotNumbers", "\001DCC RESUME file.ext x y\001", false, 0, 0},
    };
    for (const auto& c : resumes) {
        SCOPED_TRACE(c.name);
        const auto resume = ParseResume(SplitDccTokens(c.text));
        ASSERT_EQ(resume.has_value(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(resume->port, c.port);
        EXPECT_EQ(resume->position, c.position);
    }
}

TEST(DccParse, OfferedNamesStayInTheirDirectory) {
    // Only the part after the last slash or backslash is kept, then leading dots and control bytes
    // go: "..\..\boot.ini" becomes "boot.ini".
    const struct {
        std::string_view name, offered, safe;
    } cases[] = {
        {"Plain", "report.pdf", "report.pdf"},
        {"Parents", "../../x", "x"},
        {"Absolute", "/etc/passwd", "passwd"},
        {"Backslashes", "..\\..\\boot.ini", "boot.ini"},
        {"Hidden", ".bashrc", "bashrc"},
        {"DotsOnly", "..", ""},
        {"TrailingSlash", "dir/", ""},
        {"ControlBytes", std::string_view("a\nb\rc\x01.txt", 10), "abc.txt"},
        {"Blanks", "my file.txt", "my file.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SafeOfferedName(c.offered), c.safe);
    }
    // A name longer than a directory entry is cut, its extension kept.
    const std::string longName = std::string(300, 'n') + ".tar.gz";
    // 307 characters go in and 255 come out, so the cut must be made before the last extension.
    const std::string cut = SafeOfferedName(longName);
    EXPECT_EQ(cut.size(), 255u);
    EXPECT_TRUE(cut.ends_with(".gz"));
    // Blanks turn into underscores, so the name stays one word in a request.
    EXPECT_EQ(OfferName("my long file.txt"), "my_long_file.txt");
}

}  // namespace
}  // namespace zolv

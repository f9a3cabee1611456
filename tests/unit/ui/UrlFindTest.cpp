// UrlFindTest.cpp: which addresses the URL catcher finds in a line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/UrlList.h"

namespace zolv {
namespace {

struct FindCase {
    std::string line;
    std::vector<std::string> found;
};

TEST(FindUrls, TableOfLines) {
    const FindCase cases[] = {
        {"<ann> no address here", {}},
        {"<ann> see http://example.test/Path?q=1 now", {"http://example.test/Path?q=1"}},
        {"WWW.Example.Test", {"WWW.Example.Test"}},
        {"ftp://files.test/pub, and ftp.other.test;", {"ftp://files.test/pub", "ftp.other.test"}},
        {"(gopher://hole.test)", {"gopher://hole.test"}},
        {"\"http://quoted.test\" <http://angle.test>", {"http://quoted.test", "http://angle.test"}},
        // The first pattern found wins, even when another comes earlier; the
        // scan goes on after it.
        {"www.first.test then http://second.test", {"http://second.test"}},
        {"http://a.test www.b.test", {"http://a.test", "www.b.test"}},
        // A bare pattern is no address, and it ends the scan.
        {"http:// and http://later.test", {}},
        {"www. alone", {}},
        {"end at the text's end: http://x.test/a", {"http://x.test/a"}},
        {"braces {http://b.test}[http://c.test]", {"http://b.test", "http://c.test"}},
    };
    for (const FindCase& c : cases) EXPECT_EQ(FindUrls(c.line), c.found) << c.line;
}

TEST(FindUrls, AddressOf256CharactersStopsTheScan) {
    const std::string longOne = "http://" + std::string(249, 'a');  // 256 characters
    EXPECT_TRUE(FindUrls(longOne + " http://short.test").empty());
    const std::string fits = "http://" + std::string(248, 'a');
    EXPECT_EQ(FindUrls(fits + " http://short.test"), (std::vector<std::string>{fits, "http://short.test"}));
}

TEST(UrlEntry, SplitsAndJoins) {
    EXPECT_EQ(MakeUrlEntry('?', "desc", "http://a.test"), "?:descURL:http://a.test");
    const auto parts = SplitUrlEntry("*:My siteURL:http://a.test/URL:x");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->marker, '*');
    EXPECT_EQ(parts->description, "My site");
    EXPECT_EQ(parts->address, "http://a.test/URL:x");
    EXPECT_FALSE(SplitUrlEntry("no marker URL:x"));
    EXPECT_FALSE(SplitUrlEntry("?:no tag"));
}

}  // namespace
}  // namespace zolv

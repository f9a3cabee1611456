// LinksTest.cpp: the server tree of a LINKS reply and the address of a row.
#include "ui/Links.h"

#include <gtest/gtest.h>

namespace zolv {
namespace {

// Turns collected lines of the form "server,uplink,hops info" into indented rows, and a displayed
// row back into a server address. The first input lists far.test before its parent leaf2.test and
// gives one uplink as the mask *.test, so a row's depth cannot be settled from the lines before it
// alone.
TEST(Links, TreeIsDepthFirstWithChildrenInArrivalOrder) {
    const std::vector<std::string> collected = {
        "hub.test,hub.test,0 The hub",     "leaf1.test,hub.test,1 First leaf",   "far.test,leaf2.test,2",
        "leaf2.test,*.test,1 Second leaf", "other.net,other.net,0 Another tree", "x.net,other.net,1 X",
    };
    const std::vector<LinkRow> rows = BuildLinkRows(collected);
    std::vector<std::string> list, view;
    std::vector<int> colours;
    for (const LinkRow& row : rows) {
        list.push_back(row.ListText());
        view.push_back(row.ViewText());
        colours.push_back(row.Colour());
    }
    EXPECT_EQ(list, (std::vector<std::string>{"hub.test (0) The hub", "\tleaf1.test (1) First leaf",
                                              "\tleaf2.test (1) Second leaf", "\t\tfar.test (2)",
                                              "other.net (0) Another tree", "\tx.net (1) X"}));
    EXPECT_EQ(view[3], "  far.test (2)");
    EXPECT_EQ(colours, (std::vector<int>{0, 1, 1, 2, 0, 1}));
}

// a and b name each other as uplink, so neither is a root. a, which arrived first, opens the tree
// with b one level below, and c follows as a tree of its own.
TEST(Links, EveryLineIsPrintedOnceEvenInALoop) {
    const std::vector<LinkRow> rows = BuildLinkRows({"a,b,1", "b,a,1", "c,c,0"});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text, "a (1)");
    EXPECT_EQ(rows[1].depth, 1);
    EXPECT_EQ(rows[2].text, "c (0)");
    // The colour depends on the depth modulo 4: 5 mod 4 is 1, and depth 3 takes the last of the
    // four.
    EXPECT_EQ((LinkRow{5, ""}).Colour(), 1);  // 0, 1, 2, 5, then again
    EXPECT_EQ((LinkRow{3, ""}).Colour(), 5);
}

// A numeric address in brackets wins over the name. Otherwise the name is used, unless it is
// masked with *, which gives an empty result.
TEST(Links, AddressOfARow) {
    const struct {
        const char* row;
        const char* address;
    } cases[] = {
        {"\t\tirc.example.test (1) Home", "irc.example.test"},
        {"hub (0) [192.0.2.7] numbered", "192.0.2.7"},
        {"hub (0) [name.only] not numeric", "hub"},
        {"*.hidden (1) [10.0.0.1]", "10.0.0.1"},
        {"*.hidden (1) masked", ""},
        {"*.hidden (1) [nodots]", ""},
        {"\t", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LinkServerAddress(c.row), c.address) << c.row;
}

}  // namespace
}  // namespace zolv

// StringListTest.cpp: the ordered, tagged string list.
#include "zolv/util/StringList.h"

#include <gtest/gtest.h>

namespace zolv {
namespace {

// Exercises two ways of adding to a StringList, in sorted position and at the front, where
// comparisons ignore case.
TEST(StringList, InsertInOrderIgnoresCaseAndKeepsArrivalOfEquals) {
    StringList list;
    for (auto t : {"b", "A", "c", "a", "B"}) list.InsertInOrder(t);
    EXPECT_EQ(list.Texts(), (std::vector<std::string>{"A", "a", "b", "B", "c"}));
}

TEST(StringList, PushFrontDropsDuplicateAndCuts) {
    StringList list{"bob", "al", "cy"};
    // "AL" replaces "al", so three items still fit the limit. "new" then makes four, and the last
    // one, "cy", is cut.
    list.PushFront("AL", 3, 3);
    EXPECT_EQ(list.Texts(), (std::vector<std::string>{"AL", "bob", "cy"}));
    EXPECT_EQ(list[0].tag, 3);
    list.PushFront("new", 0, 3);
    EXPECT_EQ(list.Texts(), (std::vector<std::string>{"new", "AL", "bob"}));
    EXPECT_EQ(list.Find("BOB"), 2u);
    EXPECT_FALSE(list.Contains("cy"));
}

}  // namespace
}  // namespace zolv

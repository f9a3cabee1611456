// UsersTest.cpp: the users list, its level algebra and look-ups.
#include "remote/Users.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "remote/InternalAddresses.h"
#include "remote/PendingLookups.h"

namespace zolv {
namespace {

// The levels stand before the colon and the address is the first word after it. "5:" keeps its
// levels but is invalid for want of an address. Comments, marked by ";" or by "rem" in either
// case, yield no fields.
TEST(UserEntry, ParsesLevelsAndAddress) {
    const struct {
        std::string_view line;
        std::string_view levels;
        std::string_view address;
        bool valid;
        bool comment;
    } cases[] = {
        {"5,=10:bob!*@*", "5,=10", "bob!*@*", true, false},
        {"5:   bob!*@* trailing words", "5", "bob!*@*", true, false},
        {"5:", "5", "", false, false},
        {"no colon here", "", "", false, false},
        {"; 5:bob", "", "", false, true},
        {"rem 5:bob", "", "", false, true},
        {"  REM", "", "", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const UserEntry entry = UserEntry::Parse(c.line);
        EXPECT_EQ(entry.levels, c.levels);
        EXPECT_EQ(entry.address, c.address);
        EXPECT_EQ(entry.valid, c.valid);
        EXPECT_EQ(entry.comment, c.comment);
    }
}

// A plain number is the general level and "=n" an exact one. A new general level replaces the old,
// so "5,=10" plus "20" is "20,=10"; a second plain number turns exact, so "10,20" added to nothing
// is "10,=20". Adding "=5" to "5" turns the general level into an exact one. "x" and "0" are
// ignored.
TEST(Levels, MergeAndSubtract) {
    const struct {
        std::string_view old, added, merged;
        bool changed;
    } merges[] = {
        {"5", "=10", "5,=10", true},     {"5,=10", "20", "20,=10", true},  {"5", "=5", "=5", true},
        {"5", "5", "5", false},          {"5,=10", "=10", "5,=10", false}, {"5", "7,=10", "7,=10", true},
        {"", "10,20", "10,=20", true},   {"", "=10", "=10", true},         {"", "x,0", "", false},
        {"5,=10", "10", "10", true},  // the new general level covers the exact one
        {"5", "=10,=10", "5,=10", true},
    };
    for (const auto& c : merges) {
        SCOPED_TRACE(std::string(c.old) + " + " + std::string(c.added));
        const LevelChange got = MergeLevels(c.old, c.added);
        EXPECT_EQ(got.list, c.merged);
        EXPECT_EQ(got.changed, c.changed);
    }
    // A plain number removes an exact item too: "5,=10" minus "10" leaves "5". Taking a level that
    // is not there leaves the list as it was and reports no change.
    const struct {
        std::string_view old, removed, left;
        bool changed;
    } subtracts[] = {
        {"5,=10", "=10", "5", true},    {"5,=10", "10", "5", true},        {"5", "5", "", true},
        {"5,=10", "7", "5,=10", false}, {"=5,10,20", "=5,20", "10", true},
    };
    for (const auto& c : subtracts) {
        SCOPED_TRACE(std::string(c.old) + " - " + std::string(c.removed));
        const LevelChange got = SubtractLevels(c.old, c.removed);
        EXPECT_EQ(got.list, c.left);
        EXPECT_EQ(got.changed, c.changed);
    }
}

// A general level grants itself and the positive levels below it: "10" grants 5 but not 11, and
// with `exactOnly` not 5 either. An "=n" item, or a plain one after the first, grants just its own
// number, so "1,20" does not reach 15.
TEST(Levels, GrantByGeneralAndExactItems) {
    const struct {
        std::string_view list;
        int level;
        bool exactOnly;
        bool granted;
    } cases[] = {
        {"10", 5, false, true},     {"10", 10, false, true},    {"10", 11, false, false},  {"10", 5, true, false},
        {"10,=5", 5, true, true},   {"5", 5, true, true},       {"=10", 5, false, false},  {"=10", 10, false, true},
        {"1,=20", 20, false, true}, {"1,20", 15, false, false}, {"x,10", 10, false, true}, {"10", 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " level " + std::to_string(c.level));
        EXPECT_EQ(LevelsGrant(c.list, c.level, c.exactOnly), c.granted);
    }
}

TEST(UserList, LevelOfTheFirstMatchingEntry) {
    UserList users;
    // The first entry that fits decides, so order matters: carol gets 20 from the example.net
    // mask, though "40:*!*@*" fits her as well. The comments and the line without a colon are
    // passed over.
    users.Assign({"; 50:bob", "rem 50:bob", "nocolon bob", "10:bob", "20,=30:*!*@*.example.net", "0:zero",
                  "=7:exact!*@*", "40:*!*@*"});
    users.SetDefaultLevel(3);
    const struct {
        std::string_view nick;
        std::optional<std::string_view> userHost;
        int level;
        std::string levels;
    } cases[] = {
        {"BOB", std::nullopt, 10, "10"}, {"bob", "x@elsewhere", 10, "10"}, {"carol", "c@a.example.net", 20, "20,=30"},
        {"exact", "e@other", 7, "=7"},   {"zero", std::nullopt, 3, "3"},  // a first number that is not positive gives
                                                                          // the default
        {"dave", "d@other", 40, "40"},   {"dave", std::nullopt, 3, "3"},  // a bare nick never matches a mask
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nick);
        const UserLevelResult got = users.Level(c.nick, c.userHost);
        EXPECT_EQ(got.level, c.level);
        EXPECT_EQ(got.levels, c.levels);
    }
    // A ban mask: matched two-sided only when asked.
    users.Assign({"9:*!*@host"});
    // The star in "h*" has to cover "ost", which needs both sides read as masks. One-sided, it is
    // plain text that "o" does not match, and the default 3, which Assign left in place, comes
    // back.
    EXPECT_EQ(users.Level("*!*@h*", std::nullopt, true).level, 9);
    EXPECT_EQ(users.Level("*!*@h*", std::nullopt, false).level, 3);
}

TEST(UserList, AddAndRemoveUsers) {
    UserList users;
    // The third argument chooses between replacing the entry (true) and merging the levels into it
    // (false). The message adds the address in brackets when it differs from the name given.
    EXPECT_EQ(users.AddUser("bob!*@*", "5", true, "bob!*@*"), "* Added bob!*@* to user list");
    EXPECT_EQ(users.AddUser("bob", "=10", false, "bob!*@*"), "* Added level(s) to user bob (bob!*@*)");
    EXPECT_EQ(users.AddUser("bob", "=10", false, "BOB!*@*"), std::nullopt);  // nothing changed
    EXPECT_EQ(users.AddUser("bob", "x", true, "bob!*@*"), std::nullopt);     // no level at all
    EXPECT_EQ(users.Lines(), (std::vector<std::string>{"5,=10:bob!*@*"}));
    EXPECT_TRUE(users.Changed());

    EXPECT_EQ(users.AddUser("carol", "3", true, "carol!*@*"), "* Added carol (carol!*@*) to user list");
    EXPECT_EQ(users.AddUser("bob", "2", true, "bob!*@*"), "* Added bob (bob!*@*) to user list");
    // Replacing drops the old line and appends the new one, so bob now follows carol and "=10" is
    // gone.
    EXPECT_EQ(users.Lines(), (std::vector<std::string>{"3:carol!*@*", "2:bob!*@*"}));

    EXPECT_EQ(users.RemoveUser("nobody", std::nullopt), "* No such user in user list");
    EXPECT_EQ(users.RemoveUser("bob!*@*", std::string_view("7")), "* No such user in user list");
    users.Assign({"5,=10:bob!*@*", "1:bobby!x@y", "2:carol"});
    EXPECT_EQ(users.RemoveUser("bob!*@*", std::string_view("=10")), "* Removed level(s) from user bob!*@*");
    EXPECT_EQ(users.Lines()[0], "5:bob!*@*");
    // This one call removes both the "bob!*@*" and the "bobby!x@y" lines.
    EXPECT_EQ(users.RemoveUser("bob!", std::nullopt), "* Removed bob! from user list");
    EXPECT_EQ(users.Lines(), (std::vector<std::string>{"2:carol"}));
    // Taking away the last level removes the whole entry, and the message says so.
    EXPECT_EQ(users.RemoveUser("carol", std::string_view("2")), "* Removed carol from user list");
    EXPECT_TRUE(users.Lines().empty());
}

TEST(UserList, RemoveLevelAndList) {
    UserList users;
    users.Assign({"5,=10:a", "5:b", "10:c", "; 5:comment", "20,=5:d"});
    // The comparison uses the general level, so "20,=5:d" is not listed for 5. '<' and '>' include
    // the number itself, which puts "10:c" in both lists.
    EXPECT_EQ(users.ListUsers('=', 5), (std::vector<std::string>{"5,=10:a", "5:b"}));
    EXPECT_EQ(users.ListUsers('<', 10), (std::vector<std::string>{"5,=10:a", "5:b", "10:c"}));
    EXPECT_EQ(users.ListUsers('>', 10), (std::vector<std::string>{"10:c", "20,=5:d"}));
    EXPECT_TRUE(users.ListUsers('=', 0).empty());
    // Entries a and b go whole, although a also held "=10"; d stays because its 5 is an exact
    // item.
    EXPECT_EQ(users.RemoveLevel("5", false), "*** Removed level(s) from 2 users");
    EXPECT_EQ(users.Lines(), (std::vector<std::string>{"10:c", "; 5:comment", "20,=5:d"}));
    // Here just the item goes and the entry remains, as "20:d".
    EXPECT_EQ(users.RemoveLevel("=5", true), "*** Removed level(s) from 1 users");
    EXPECT_EQ(users.Lines(), (std::vector<std::string>{"10:c", "; 5:comment", "20:d"}));
    EXPECT_EQ(users.RemoveLevel("7", false), "*** No users in user list matched/removed");
}

TEST(UserList, DefaultLevelIsClamped) {
    UserList users;
    for (const auto& [given, kept] : {std::pair{0, 1}, {-4, 1}, {5000, 999}, {1000, 999}, {42, 42}}) {
        users.SetDefaultLevel(given);
        EXPECT_EQ(users.DefaultLevel(), kept) << given;
    }
}

TEST(UserList, ManyLinesStayFast) {
    UserList users;
    std::vector<std::string> lines;
    for (int i = 0; i < 100000; ++i) lines.push_back(std::to_string(i % 50 + 1) + ":user" + std::to_string(i) + "!*@*");
    lines.push_back(std::string(50, ':'));
    lines.push_back("3:" + std::string(1000, '*'));
    users.Assign(std::move(lines));
    // 99999 % 50 + 1 is 50. The entry stands behind 99,999 others but ahead of the star mask,
    // which would fit as well.
    EXPECT_EQ(users.Level("user99999", "u@h").level, 50);
    EXPECT_EQ(users.Level("stranger", "s@h").level, 3);  // the 1,000-star mask matches anything
}

TEST(InternalAddressList, AddRenameDropFind) {
    InternalAddressList list;
    list.Add("bob", "b@host");
    list.Add("BOB", "other@host");  // a known nick keeps its address
    EXPECT_EQ(list.Find("Bob"), "bob!b@host");
    list.Rename("bob", "robert");
    EXPECT_EQ(list.Find("bob"), std::nullopt);
    EXPECT_EQ(list.Find("robert"), "robert!b@host");
    list.Add("carol", "c@h");
    list.Rename("carol", "robert");  // the renamed nick takes the name over
    EXPECT_EQ(list.Find("robert"), "robert!c@h");
    list.Drop("robert");
    EXPECT_EQ(list.Find("robert"), std::nullopt);
    for (int i = 0; i < 1000; ++i) list.Add("n" + std::to_string(i), "u@h");
    for (int i = 0; i < 990; ++i) list.Drop("n" + std::to_string(i));
    // 1,000 less 990 gives 10 because the list was empty before the loops, robert having been
    // dropped. Finding n995 then shows that look-ups still work after so many removals.
    EXPECT_EQ(list.Size(), 10u);
    EXPECT_EQ(list.Find("n995"), "n995!u@h");
}

// Lookups for one nick, compared without case, wait in order. The front one acts on the first
// record, a repeated record is claimed without acting, and End removes the front one so that the
// next can act. With nothing queued for the nick, both calls return false.
TEST(PendingLookups, FirstRecordOfTheNickActsOnce) {
    PendingLookups lookups;
    std::vector<std::string> done;
    lookups.Queue("bob", [&](std::string_view a) { done.push_back("1 " + std::string(a)); });
    lookups.Queue("BOB", [&](std::string_view a) { done.push_back("2 " + std::string(a)); });
    EXPECT_FALSE(lookups.OfferWhoisUser("carol", "c", "h"));
    EXPECT_TRUE(lookups.OfferWhoisUser("Bob", "u", "h"));
    EXPECT_TRUE(lookups.OfferWhoisUser("bob", "u", "h"));  // the same record: not again
    // The address is built with the record's spelling "Bob", not the queued "bob".
    EXPECT_EQ(done, (std::vector<std::string>{"1 Bob!u@h"}));
    EXPECT_TRUE(lookups.End("bob"));
    EXPECT_TRUE(lookups.OfferWhoisUser("bob", "v", "w"));
    EXPECT_EQ(done.back(), "2 bob!v@w");
    EXPECT_TRUE(lookups.End("bob"));
    EXPECT_FALSE(lookups.End("bob"));
}

}  // namespace
}  // namespace zolv

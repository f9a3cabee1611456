// NotifyLoadTest.cpp: reading the notify list from the settings: order, duplicates, size.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ProtocolFixture.h"
#include "protocol/NotifyWatch.h"

namespace zolv::test {
namespace {

// Covers how NotifyWatch reads its nick list from the settings. A test fills settings.notify,
// builds a watch on the fixture's objects and calls Loaded, which runs LoadNotifyList and flattens
// the entries to text: a leading + for whoisOnArrival and "|note" where there is a note. The
// result is sorted, with one entry per nick.
class NotifyLoad : public ProtocolTest {
protected:
    std::vector<std::string> Loaded(NotifyWatch& watch) {
        watch.LoadNotifyList();
        std::vector<std::string> out;
        for (const NotifyEntry& e : watch.Entries())
            out.push_back((e.whoisOnArrival ? "+" : "") + e.nick + (e.note.empty() ? "" : "|" + e.note));
        return out;
    }
};

TEST_F(NotifyLoad, SortedWithTheLastOfEachNickKept) {
    settings.notify = StringList{"bob", "+alice", "carolNOTE:first", "+", "BobNOTE:again", "carol"};
    NotifyWatch watch(platform, settings, windows, server);
    // Nicks match without regard to case and the last entry wins whole: Bob brings its spelling
    // and note, while the later plain carol drops the note "first". A lone + names nobody and is
    // skipped.
    EXPECT_EQ(Loaded(watch), (std::vector<std::string>{"+alice", "Bob|again", "carol"}));
    // Loading also writes the sorted, reduced list back to the settings.
    EXPECT_EQ(settings.notify.Texts(), (std::vector<std::string>{"+alice", "BobNOTE:again", "carol"}));
}

TEST_F(NotifyLoad, LongListKeepsOrderAndTheLastDuplicate) {
    StringList many;
    // The test comes before the decrement, so the body sees 59999 down to 0, roughly the reverse
    // of the sorted order.
    for (int i = 60'000; i-- > 0;) many.Append("n" + std::to_string(i));
    many.Append("N7");  // a late duplicate in other letters replaces the first
    settings.notify = many;
    NotifyWatch watch(platform, settings, windows, server);
    const std::vector<std::string> loaded = Loaded(watch);
    // 60,001 entries went in; N7 and n7 merge into one.
    ASSERT_EQ(loaded.size(), 60'000u);
    EXPECT_EQ(loaded.front(), "n0");
    EXPECT_TRUE(std::is_sorted(loaded.begin(), loaded.end(),
                               [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; }));
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), "N7"), loaded.end());
    EXPECT_EQ(std::find(loaded.begin(), loaded.end(), "n7"), loaded.end());
}

}  // namespace
}  // namespace zolv::test

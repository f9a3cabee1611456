// NickListTest.cpp: ranked order, the list-box mirror and its change notices.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/NickList.h"
#include "zolv/util/Ascii.h"

namespace zolv {
namespace {

// Exercises a member list that keeps operators first, then voiced, then regular nicks, with the
// newest at the head of its group. Mirror collects the display rows, where @ or + shows the rank,
// so a test can compare the whole order at once. Set and Remove report the resulting or former
// rank, and changes reach a sink one by one, or in condensed form when they fall between
// BeginUpdate and EndUpdate. The last test runs a long mixed sequence against a simple vector
// model.
std::vector<std::string> Mirror(const NickList& list) {
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < list.Size(); ++i) rows.push_back(list.MirrorText(i));
    return rows;
}

using Rows = std::vector<std::string>;

TEST(NickList, NamesOrderOperatorsVoicedRegularNewestFirst) {
    NickList list;
    AddNamesWords(list, "@a +b c @d");
    // A word goes in at the head of its group: @a is placed first, then @d lands ahead of it.
    EXPECT_EQ(Mirror(list), (Rows{"@d", "@a", "+b", "c"}));
}

TEST(NickList, RankChanges) {
    NickList list;
    AddNamesWords(list, "@op +v1 +v2 r1 r2");
    // -v on an operator keeps its @; +v on a voiced nick changes nothing.
    EXPECT_EQ(list.Set("op", NickRank::VoiceTaken), NickRank::VoiceTaken);
    EXPECT_EQ(list.Set("v1", NickRank::Voiced), NickRank::Voiced);
    // Both groups read in reverse order of arrival. Had the repeated +v inserted v1 anew, it would
    // now stand ahead of v2.
    EXPECT_EQ(Mirror(list), (Rows{"@op", "+v2", "+v1", "r2", "r1"}));
    // +o on a voiced nick moves it to the top.
    EXPECT_EQ(list.Set("V1", NickRank::Operator), NickRank::Operator);
    // The member was addressed as V1 but keeps the spelling it was added with.
    EXPECT_EQ(Mirror(list), (Rows{"@v1", "@op", "+v2", "r2", "r1"}));
    // Taking voice from a voiced nick yields Regular, not VoiceTaken, and puts it at the head of
    // the regular group, ahead of r2.
    EXPECT_EQ(list.Set("v2", NickRank::VoiceTaken), NickRank::Regular);
    EXPECT_EQ(Mirror(list), (Rows{"@v1", "@op", "v2", "r2", "r1"}));
    EXPECT_EQ(list.Remove("R2"), NickRank::Regular);
    // The first Remove matched without regard to case and returned the rank held; now the nick is
    // gone, so the answer is None.
    EXPECT_EQ(list.Remove("r2"), NickRank::None);
    EXPECT_EQ(list.Query("OP"), NickRank::Operator);
    EXPECT_EQ(list.IndexOf("r1"), std::optional<std::size_t>(3));
}

TEST(NickList, RenameKeepsRankAtHeadOfGroup) {
    NickList list;
    AddNamesWords(list, "+x +y");
    const NickRank rank = list.Remove("x");
    // A rename is a Remove followed by a Set with the returned rank. x stood behind y, but x2
    // counts as new and leads the voiced group.
    list.Set("x2", rank);
    EXPECT_EQ(Mirror(list), (Rows{"+x2", "+y"}));
}

TEST(NickList, RejectsEmptyAndLongNicks) {
    NickList list;
    // 99 characters is the longest nick accepted; one more is refused with None and adds no row.
    EXPECT_EQ(list.Set(std::string(100, 'n'), NickRank::Regular), NickRank::None);
    EXPECT_EQ(list.Set(std::string(99, 'n'), NickRank::Regular), NickRank::Regular);
    AddNamesWords(list, "  +  @ ");  // "+" alone is skipped, "@" alone is empty
    EXPECT_EQ(list.Size(), 1u);
}

TEST(NickList, NotifiesEachChangeAndBatches) {
    NickList list;
    std::vector<ListChange> changes;
    list.SetChangeSink([&](const ListChange& c) { changes.push_back(c); });
    list.Set("a", NickRank::Regular);
    list.Set("b", NickRank::Operator);
    list.Set("a", NickRank::Voiced);  // moves from row 1 to row 1: changed in place
    list.Remove("b");
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[0].kind, ListChange::Kind::Inserted);
    EXPECT_EQ(changes[1].kind, ListChange::Kind::Inserted);
    // An operator goes above the regular nick already there, so the second insertion is reported
    // at row 0 and pushes "a" down to row 1.
    EXPECT_EQ(changes[1].first, 0);
    EXPECT_EQ(changes[2].kind, ListChange::Kind::Changed);
    EXPECT_EQ(changes[2].first, 1);
    EXPECT_EQ(changes[3].kind, ListChange::Kind::Removed);
    EXPECT_EQ(changes[3].first, 0);
    changes.clear();
    list.BeginUpdate();
    AddNamesWords(list, "x y z");
    // Notices are held back while the update is open; the three insertions then arrive as a single
    // Reset.
    EXPECT_TRUE(changes.empty());
    list.EndUpdate();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, ListChange::Kind::Reset);
}

TEST(NickList, OneChangeInABatchNamesItsRow) {
    NickList list;
    std::vector<ListChange> changes;
    list.SetChangeSink([&](const ListChange& c) { changes.push_back(c); });
    AddNamesWords(list, "@op +v a b");  // @op +v b a
    // Filling the list sent notices of its own, which must not count towards the batch below.
    changes.clear();
    list.BeginUpdate();
    list.Set("c", NickRank::Regular);
    EXPECT_EQ(list.IndexOf("C"), std::optional<std::size_t>(2));  // seen at once, in any case
    list.EndUpdate();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, ListChange::Kind::Inserted);
    // A batch holding a single change still reports its kind and row: c is the newest regular nick
    // and lands after @op and +v.
    EXPECT_EQ(changes[0].first, 2);
    EXPECT_EQ(Mirror(list), (Rows{"@op", "+v", "c", "b", "a"}));
    changes.clear();
    list.BeginUpdate();
    list.Set("w", NickRank::Voiced);
    list.Set("W", NickRank::Operator);  // the new member moves within the batch
    list.Remove("a");
    list.EndUpdate();
    EXPECT_EQ(Mirror(list), (Rows{"@w", "@op", "+v", "c", "b"}));
    ASSERT_EQ(changes.size(), 1u);
    // With more than one change the row numbers of the separate steps no longer describe the
    // result, so the sink is told to reread the list.
    EXPECT_EQ(changes[0].kind, ListChange::Kind::Reset);
}

// A reference model: a plain vector kept by the rules, compared after every
// step; some runs of steps happen inside an update, as NAMES bursts do.
TEST(NickList, MatchesReferenceUnderRandomOperations) {
    NickList list(12345);
    std::vector<std::pair<std::string, NickRank>> model;
    // A fixed start makes every run take the same steps, so a failure can be repeated.
    std::uint64_t seed = 99;
    auto next = [&] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of such a generator repeat after short periods, and the % operations below
        // depend on them, so the upper 31 bits are used.
        return static_cast<unsigned>(seed >> 33);
    };
    // VoiceTaken falls into group 2 along with Regular, as it is a request and not a group of its
    // own.
    auto group = [](NickRank r) { return r == NickRank::Operator ? 0 : r == NickRank::Voiced ? 1 : 2; };
    bool inUpdate = false;
    for (int step = 0; step < 4000; ++step) {
        if (next() % 50 == 0) {
            if (inUpdate) {
                list.EndUpdate();
            } else {
                list.BeginUpdate();
            }
            inUpdate = !inUpdate;
        }
        if (step % 97 == 0) {
            // This also runs while an update is open, so At has to give the right order in the
            // middle of a batch.
            for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(list.At(i).nick, model[i].first) << step;
        }
        std::string nick = "n" + std::to_string(next() % 60);
        const bool upper = next() % 4 == 0;
        auto at = std::find_if(model.begin(), model.end(), [&](auto& e) { return EqualsNoCase(e.first, nick); });
        if (upper) nick[0] = 'N';  // the same member, named in another case
        // 0 removes; 1 to 4 are cast straight to NickRank below, so the test depends on the
        // numeric values of the enumerators.
        const unsigned op = next() % 5;
        if (op == 0) {
            list.Remove(nick);
            if (at != model.end()) model.erase(at);
        } else {
            NickRank want = static_cast<NickRank>(op);
            list.Set(nick, want);
            if (at != model.end()) nick = at->first;  // a member keeps the name it came with
            if (at != model.end()) {
                if (at->second == want) continue;
                // Giving or taking voice leaves an operator where it is, so the model skips the
                // move.
                if ((want == NickRank::Voiced || want == NickRank::VoiceTaken) && at->second == NickRank::Operator)
                    continue;
                model.erase(at);
            }
            // A regular nick whose voice is taken gets this far too: it has been erased and goes
            // back in at the head of the regular group.
            if (want == NickRank::VoiceTaken) want = NickRank::Regular;
            // The first entry of the same or a later group marks the head of the wanted group. If
            // that group is empty this is where it would begin, possibly the end of the vector.
            auto pos =
                std::find_if(model.begin(), model.end(), [&](auto& e) { return group(e.second) >= group(want); });
            model.insert(pos, {nick, want});
        }
        ASSERT_EQ(list.Size(), model.size());
    }
    // The steps may stop inside an update, which has to be closed before the final comparison.
    if (inUpdate) list.EndUpdate();
    for (std::size_t i = 0; i < model.size(); ++i) {
        EXPECT_EQ(list.At(i).nick, model[i].first);
        EXPECT_EQ(list.Query(model[i].first), model[i].second);
        EXPECT_EQ(list.At(i).rank, model[i].second);
        EXPECT_EQ(list.IndexOf(model[i].first), std::optional<std::size_t>(i));
    }
}

}  // namespace
}  // namespace zolv

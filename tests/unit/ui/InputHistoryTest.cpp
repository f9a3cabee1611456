// InputHistoryTest.cpp: the per-window history of submitted lines and the Tab cycle of senders.
#include "ui/InputHistory.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "UiFixture.h"

namespace zolv {
namespace {

// Checks two bounded lists, each with a movable mark, as plain objects, then drives the line
// history through the window list, where a refused step becomes a beep. In both lists an entry
// added again moves to the end, but the mark behaves differently: the input history drops it,
// while the sender list lets it follow the entry.
TEST(InputHistory, UpWalksNewestToOldestThenRefuses) {
    InputHistory history;
    EXPECT_EQ(history.Previous(), std::nullopt);
    EXPECT_EQ(history.Next(), std::nullopt);
    history.Add("/join #a");
    history.Add("hello");
    history.Add("/part");
    EXPECT_EQ(history.Previous(), "/part");
    EXPECT_EQ(history.Previous(), "hello");
    EXPECT_EQ(history.Previous(), "/join #a");
    EXPECT_EQ(history.Previous(), std::nullopt);
    EXPECT_EQ(history.Marked(), 0u);  // a refused step keeps the place
    EXPECT_EQ(history.Next(), "hello");
    EXPECT_EQ(history.Next(), "/part");
    // Down from the newest leaves the history with an empty line.
    EXPECT_EQ(history.Next(), "");
    EXPECT_EQ(history.Marked(), std::nullopt);
    EXPECT_EQ(history.Next(), std::nullopt);
}

TEST(InputHistory, RepeatedLineMovesToTheEnd) {
    InputHistory history;
    history.Add("one");
    history.Add("two");
    history.Add("three");
    // Puts the mark on "three" first, so the check of Marked() below shows that Add clears a mark
    // that was set.
    history.Previous();
    history.Add("one");
    EXPECT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0], "two");
    EXPECT_EQ(history[2], "one");
    EXPECT_EQ(history.Marked(), std::nullopt);
    history.Add("ONE");  // the history keeps letter case apart
    EXPECT_EQ(history.size(), 4u);
}

TEST(InputHistory, KeepsThirtyLines) {
    InputHistory history;
    for (int i = 1; i <= 31; ++i) history.Add("line " + std::to_string(i));
    EXPECT_EQ(history.size(), 30u);
    EXPECT_EQ(history[0], "line 2");
    EXPECT_EQ(history[29], "line 31");
}

TEST(RecentSenders, TabCyclesNewestToOldestThenStartsOver) {
    RecentSenders senders;
    EXPECT_EQ(senders.Cycle().step, RecentSenders::Step::Empty);
    for (const char* nick : {"amy", "bob", "cat", "dan", "eve", "fay"}) senders.Note(nick);
    ASSERT_EQ(senders.size(), 5u);  // amy dropped
    for (const char* expected : {"fay", "eve", "dan", "cat", "bob"}) {
        const auto step = senders.Cycle();
        EXPECT_EQ(step.step, RecentSenders::Step::Sender);
        EXPECT_EQ(step.nick, expected);
    }
    // After the oldest sender one call reports Restart, and the call after that is back at the
    // newest.
    EXPECT_EQ(senders.Cycle().step, RecentSenders::Step::Restart);
    EXPECT_EQ(senders.Cycle().nick, "fay");
}

// Senders are matched without regard to letter case and the newest spelling is stored. With the
// mark on bob at index 1, noting BOB gives amy, cat, BOB and takes the mark along to 2, so the
// next step down reaches cat at index 1.
TEST(RecentSenders, ASenderAgainMovesToTheEndKeepingTheMark) {
    RecentSenders senders;
    for (const char* nick : {"amy", "bob", "cat"}) senders.Note(nick);
    EXPECT_EQ(senders.Cycle().nick, "cat");
    EXPECT_EQ(senders.Cycle().nick, "bob");
    senders.Note("BOB");
    EXPECT_EQ(senders[2], "BOB");
    EXPECT_EQ(senders.Marked(), 2u);
    EXPECT_EQ(senders.Cycle().nick, "cat");
    ASSERT_NE(senders.Newest(), nullptr);
    EXPECT_EQ(*senders.Newest(), "BOB");
}

class History : public test::UiFixture {};

TEST_F(History, UpAndDownFillTheInputLineOrBeep) {
    const WindowId channel = windows.OpenWindow("#zolv");
    windows.HistoryPrevious(channel);
    EXPECT_EQ(sim.ui.Beeps(), 1);
    Record(channel).inputHistory.Add("hello");
    windows.HistoryPrevious(channel);
    EXPECT_EQ(sim.ui.InputText(channel), "hello");
    windows.HistoryNext(channel);
    EXPECT_EQ(sim.ui.InputText(channel), "");
    windows.HistoryNext(channel);
    EXPECT_EQ(sim.ui.Beeps(), 2);
    // No window was opened under this id; the request beeps just like an exhausted history.
    windows.HistoryPrevious(WindowId{77});
    EXPECT_EQ(sim.ui.Beeps(), 3);
}

}  // namespace
}  // namespace zolv

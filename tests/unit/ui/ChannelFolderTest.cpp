// ChannelFolderTest.cpp: the channel folder's list and the JOIN and NAMES lines it sends.
#include "ui/ChannelFolder.h"

#include <gtest/gtest.h>

namespace zolv {
namespace {

// Tests the channel folder against a fake host that stores sent lines, counts beeps and can refuse
// sending. The folder keeps a list of channel names and builds JOIN or NAMES lines from a typed
// name and selected indexes, splitting them at a length limit. Requests it cannot carry out return
// false or -1 and beep once.
struct FakeFolderHost : ChannelFolderHost {
    bool canSend = true;
    int beeps = 0;
    std::vector<std::string> sent;
    bool FolderCanSend() const override { return canSend; }
    void SendFolderLine(std::string_view line) override { sent.emplace_back(line); }
    void Beep() override { ++beeps; }
};

TEST(ChannelFolder, TypedNamesGetTheirChannelPrefix) {
    // Surrounding blanks are trimmed before the prefix is looked at. A name that already starts
    // with # or & is kept, and a blank one stays empty instead of becoming a bare "#".
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"zolv", "#zolv"}, {"#zolv", "#zolv"}, {"&local", "&local"}, {"  spaced  ", "#spaced"}, {"   ", ""}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FolderChannelName(c.typed), c.stored) << c.typed;
}

TEST(ChannelFolder, TenLongEntriesPastTheLimitSendTwoJoinLines) {
    std::vector<std::string> entries;
    std::vector<int> selected;
    for (int i = 0; i < 10; ++i) {
        entries.push_back("#" + std::string(79, char('a' + i)));  // 80 characters each
        selected.push_back(i);
    }
    FakeFolderHost host;
    ChannelFolder folder(host, entries);
    ASSERT_TRUE(folder.JoinFromFolder("JOIN", "", selected));
    ASSERT_EQ(host.sent.size(), 2u);
    // From the last selected to the first; 7 entries fit into 650 characters.
    std::string first = "JOIN " + entries[9];
    // Entries 9 down to 3 make "JOIN " plus 7 * 80 plus 6 commas, 571 characters. An eighth would
    // need 81 more and reach 652.
    for (int i = 8; i >= 3; --i) first += "," + entries[std::size_t(i)];
    EXPECT_EQ(host.sent[0], first + "\n");
    EXPECT_GT(first.size() + 1 + entries[2].size(), kFolderLineLimit);  // one more would not fit
    EXPECT_EQ(host.sent[1], "JOIN " + entries[2] + "," + entries[1] + "," + entries[0] + "\n");
    EXPECT_EQ(host.beeps, 0);
}

TEST(ChannelFolder, TypedNameComesFirstThenTheSelection) {
    FakeFolderHost host;
    ChannelFolder folder(host, {"#one", "#two", "#three"});
    ASSERT_TRUE(folder.JoinFromFolder("NAMES", "typed", {0, 2}));
    // The selection is walked from its end, so index 2 comes before index 0. The typed name gets
    // its prefix and leads the line.
    EXPECT_EQ(host.sent, (std::vector<std::string>{"NAMES #typed,#three,#one\n"}));
}

TEST(ChannelFolder, LineOfExactlyTheLimitIsKept) {
    const std::string a = "#" + std::string(642, 'a');  // 643 characters
    // The selection is taken from its end: the short entry comes first.
    EXPECT_EQ(FolderLines("JOIN", "", {a, "#"}, {0, 1}).size(), 1u);   // "JOIN #," + a: 650
    // The limit applies to the line without its newline: 5 for "JOIN ", 2 for "#b", 1 for the
    // comma and 643 make 651, one too many.
    EXPECT_EQ(FolderLines("JOIN", "", {a, "#b"}, {0, 1}).size(), 2u);  // "JOIN #b," + a: 651
}

TEST(ChannelFolder, NothingToSendOrNotRegisteredBeeps) {
    FakeFolderHost host;
    ChannelFolder folder(host, {"#one"});
    EXPECT_FALSE(folder.JoinFromFolder("JOIN", "  ", {}));
    EXPECT_EQ(host.beeps, 1);
    // The name and selection are valid this time, so the refusal comes from the host alone.
    host.canSend = false;
    EXPECT_FALSE(folder.JoinFromFolder("JOIN", "#x", {0}));
    EXPECT_EQ(host.beeps, 2);
    EXPECT_TRUE(host.sent.empty());
}

TEST(ChannelFolder, AddAndDeleteRefuseWhatTheyCannotDo) {
    FakeFolderHost host;
    ChannelFolder folder(host, {"#One"});
    // Add returns the index of the new entry, or -1 with a beep when it refuses.
    EXPECT_EQ(folder.Add("two"), 1);
    EXPECT_EQ(folder.Add("#ONE"), -1);  // already stored, ignoring case
    EXPECT_EQ(folder.Add(" "), -1);
    EXPECT_EQ(host.beeps, 2);
    folder.Add("#three");
    // Indexes may come unsorted and repeated. Each entry must go once, without the removal of one
    // shifting another: from #One, #two, #three only the middle one stays.
    EXPECT_TRUE(folder.Delete({2, 0, 2}));
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"#two"}));
    EXPECT_FALSE(folder.Delete({}));
    EXPECT_FALSE(folder.Delete({5}));
    EXPECT_EQ(host.beeps, 4);
    EXPECT_EQ(folder.Entries().size(), 1u);
}

}  // namespace
}  // namespace zolv

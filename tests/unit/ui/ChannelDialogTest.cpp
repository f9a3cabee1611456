// ChannelDialogTest.cpp: the channel dialog's mode boxes and the lines its buttons send.
#include "ui/ChannelDialog.h"

#include <gtest/gtest.h>

namespace zolv {
namespace {

using Lines = std::vector<std::string>;

// Checks the two directions of the channel dialog: mode text is parsed into box values, and box
// values are turned back into the MODE and TOPIC lines to send. ChannelDialogLines compares the
// old topic with the new one and takes both the current modes and the wanted boxes. The tests call
// free functions on plain values, so no dialog is opened.
TEST(ChannelDialog, ModeTextFillsTheBoxes) {
    const ChannelModeBoxes boxes = ParseChannelModeBoxes("[+ntlk 50 sesame]", "");
    EXPECT_TRUE(boxes.flags[0] && boxes.flags[1]);
    EXPECT_FALSE(boxes.flags[2] || boxes.flags[3] || boxes.flags[4] || boxes.flags[5]);
    EXPECT_TRUE(boxes.limited);
    EXPECT_EQ(boxes.limit, 50);
    EXPECT_TRUE(boxes.keyed);
    EXPECT_EQ(boxes.key, "sesame");
    // Key before limit, and a key the server hides.
    const ChannelModeBoxes hidden = ParseChannelModeBoxes("[+skl * 9]", "known");
    EXPECT_TRUE(hidden.flags[5]);
    // Values are handed out in the order of the letters, so k takes "*" and l takes 9. The "*"
    // gives way to the key passed in as already known.
    EXPECT_EQ(hidden.key, "known");
    EXPECT_EQ(hidden.limit, 9);
    // Empty mode text gives default boxes, and the known key is not carried over.
    EXPECT_EQ(ParseChannelModeBoxes("", "x"), ChannelModeBoxes{});
}

TEST(ChannelDialog, RemoveBansThreeMasksPerLine) {
    EXPECT_EQ(RemoveBanLines("#c", {"a!*@*", "b!*@*", "c!*@*", "d!*@*"}),
              (Lines{"MODE #c -bbb a!*@* b!*@* c!*@*", "MODE #c -b d!*@*"}));
    EXPECT_TRUE(RemoveBanLines("#c", {}).empty());
}

TEST(ChannelDialog, OkLines) {
    const ChannelModeBoxes plain = ParseChannelModeBoxes("[+nt]", "");
    ChannelModeBoxes none;
    const ChannelModeBoxes keyed = ParseChannelModeBoxes("[+k old]", "");
    ChannelModeBoxes newKey = plain;
    newKey.keyed = true;
    newKey.key = "fresh";
    newKey.limited = true;
    newKey.limit = 20;
    ChannelModeBoxes dropKey;
    // The key box is off but its text stays, because the line that removes a key has to name it:
    // "-k old".
    dropKey.key = "old";
    ChannelModeBoxes zeroLimit = plain;
    zeroLimit.limited = true;
    const std::string longTopic(400, 'x');
    const struct {
        const char* what;
        bool op;
        std::string oldTopic, topic;
        ChannelModeBoxes current, boxes;
        Lines lines;
    } cases[] = {
        {"non-operator, topic unchanged", false, "t", "t", plain, none, {}},
        {"non-operator, topic changed", false, "t", "new", plain, none, {"TOPIC #c :new"}},
        {"every box unchecked", true, "t", "t", plain, none, {"MODE #c +-ntimpsl"}},
        {"key and limit set", true, "", "", plain, newKey, {"MODE #c +ntlk-imps 20 fresh"}},
        {"key removed", true, "", "", keyed, dropKey, {"MODE #c +-ntimpslk old"}},
        {"limit of 0 is no limit", true, "", "", plain, zeroLimit, {"MODE #c +nt-impsl"}},
        {"topic cut", false, "", longTopic, plain, none, {"TOPIC #c :" + std::string(345, 'x')}},
    };
    // The MODE line lists set and cleared letters in full, not just the differences, with the
    // limit ahead of the key as in "+ntlk-imps 20 fresh".
    for (const auto& c : cases)
        EXPECT_EQ(ChannelDialogLines("#c", c.op, c.oldTopic, c.topic, c.current, c.boxes), c.lines) << c.what;
}

}  // namespace
}  // namespace zolv

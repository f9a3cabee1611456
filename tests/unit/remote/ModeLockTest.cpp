// ModeLockTest.cpp: the command an ON MODE definition runs to lock a channel's modes.
#include <gtest/gtest.h>

#include "remote/Remote.h"

namespace zolv {
namespace {

TEST(ModeLock, PutsTheLockedModesAndKeyBack) {
    const struct {
        std::string_view modes, command, keyNow, keyBefore, expected;
    } kCases[] = {
        {"+nt", "", "", "", "/mode #c +nt"},
        {"+nt", "/echo locked", "", "", "/mode #c +nt | /echo locked"},
        // No key wanted: the key just set is named for its removal.
        {"+nt-k", "", "sneaky", "", "/mode #c +nt-k sneaky"},
        {"-k", "", "", "old", "/mode #c -k"},
        // A key wanted: the one the channel had follows the "k".
        {"+ntk", "", "", "old", "/mode #c +ntk old"},
        {"+ntk", "", "new", "old", "/mode #c -k new | /mode #c +ntk old"},
        {"+ntk", "/echo back", "new", "old", "/mode #c -k new | /mode #c +ntk old | /echo back"},
        // The field's own key is the locked one.
        {"+ntk mine", "", "new", "old", "/mode #c -k new | /mode #c +ntk mine"},
        {"+ntk  mine", "", "mine", "", "/mode #c +ntk  mine"},
        // A limit before the key takes the first parameter.
        {"+lk 10", "", "new", "old", "/mode #c -k new | /mode #c +lk 10 old"},
        {"-l+k", "", "new", "old", "/mode #c -k new | /mode #c -l+k old"},
        // Only the key now set is known: it stays.
        {"+ntk", "", "now", "", "/mode #c +ntk now"},
        {"+ntk", "", "", "", "/mode #c +ntk"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.modes) + " now=" + std::string(c.keyNow) + " before=" + std::string(c.keyBefore));
        EXPECT_EQ(BuildModeLock("#c", c.modes, c.command, c.keyNow, c.keyBefore), c.expected);
    }
}

}  // namespace
}  // namespace zolv

// Users.h: the remote users list with its access levels, the level-list
// algebra and the user-list commands.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zolv/util/Ascii.h"

namespace zolv {

// One line of the users list: "levels:address". The address is the text
// after the first ":" up to the first space.
struct UserEntry {
    std::string_view levels;
    std::string_view address;
    bool comment = false;  // ";" or "rem" lines never match
    bool valid = false;    // has a ":" and a non-empty address

    static UserEntry Parse(std::string_view line);
};

// One item of a level list: "N" general or "=N" exact; number 0 when the
// item is not a positive number.
struct LevelItem {
    std::string_view text;
    int number = 0;
    bool exact = false;
};
inline constexpr std::size_t kMaxLevelItems = 40;
std::vector<LevelItem> SplitLevels(std::string_view list);
// The first number of a level list, "=" and spaces skipped (0 when none).
int FirstLevel(std::string_view list);

struct LevelChange {
    std::string list;
    bool changed = false;
};
// Adding levels: a new plain first item replaces the general level, exact
// items are appended once; "=N" for the old general level N makes it exact.
LevelChange MergeLevels(std::string_view oldList, std::string_view newList);
// Removing levels: every item that equals a removal item (as text ignoring
// case, a leading "=" ignored) goes.
LevelChange SubtractLevels(std::string_view oldList, std::string_view removal);

// Whether a level list grants definition level `level`: its first item as
// general level (>= level; exactly level with `exactOnly` or when written
// "=N"), every other item only when equal.
bool LevelsGrant(std::string_view list, int level, bool exactOnly);
bool LevelsGrant(const std::vector<LevelItem>& items, int level, bool exactOnly);

struct UserLevelResult {
    int level = 0;
    std::string levels;
};

class UserList {
public:
    const std::vector<std::string>& Lines() const { return lines; }
    void Assign(std::vector<std::string> newLines) {
        lines = std::move(newLines);
        indexValid = false;
    }
    bool Changed() const { return changed; }
    void SetChanged(bool value) {
        changed = value;
        if (value) indexValid = false;
    }

    int DefaultLevel() const { return defaultLevel; }
    // Clamped to 1..999.
    void SetDefaultLevel(int level);

    // The first entry matching the nick by name, or nick!userHost by mask;
    // without a user@host the entry's address is matched against `nick` as
    // a mask (two-sided when `twoSided` and it holds wildcards).
    UserLevelResult Level(std::string_view nick, std::optional<std::string_view> userHost, bool twoSided = false) const;

    // The user-list changes; each returns the text to print.
    std::optional<std::string> AddUser(std::string_view name, std::string_view levels, bool replace,
                                       std::string_view mask);
    std::string RemoveUser(std::string_view address, std::optional<std::string_view> levels);
    // rlevel: entries whose first level item equals `level` go; with
    // `subtract`, the levels are taken from every entry instead.
    std::string RemoveLevel(std::string_view level, bool subtract);
    // ulist: the entries whose first level compares with n as `op` ('=',
    // '<' meaning <=, '>' meaning >=).
    std::vector<std::string> ListUsers(char op, int n) const;

private:
    // Every message of a stranger asks for a level: entries are found by the
    // literal nick of their mask, and only masks with a wildcard nick are
    // tried for everyone.
    void BuildIndex() const;
    std::optional<UserLevelResult> Answer(std::size_t entry) const;

    std::vector<std::string> lines;
    int defaultLevel = 1;
    bool changed = false;
    mutable bool indexValid = false;
    mutable std::unordered_map<std::string, std::vector<std::size_t>, HashNoCase, EqualNoCase> byNick;
    mutable std::vector<std::size_t> wildNicks;
};

}  // namespace zolv

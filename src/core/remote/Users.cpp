// Users.cpp: the users list, its level algebra and look-ups.
#include "remote/Users.h"

#include <algorithm>
#include <cstdlib>

#include "remote/AddressMask.h"
#include "script/ScriptText.h"
#include "zolv/util/Ascii.h"

namespace zolv {
namespace {

// Keeps an ordered list of "levels:address" lines and works out the access level of a nick or
// address from it. Lines stay raw text and are parsed on each use into views of that text, so a
// parsed entry must not be used after its line changes. Level lists are split into items, then
// merged, subtracted or tested; only the first item can act as a minimum level. Look-ups with a
// user@host go through a lazily built index of line positions, so code that changes lines must
// clear indexValid.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The value of a leading run of digits; 0 when there is none (or it is 0).
int LeadingNumber(std::string_view text) {
    long value = 0;
    std::size_t i = 0;
    // Reading stops at the first character that is no digit, so "12abc" gives 12 and "abc" gives
    // 0.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 1'000'000'000) return 0;  // no level is that large; a run that long is no level
    }
    return static_cast<int>(value);
}

LevelItem ParseItem(std::string_view text) {
    LevelItem item;
    // The text keeps its "=" and points into the caller's string. For " = 5 " the text is "= 5",
    // exact is true and the number is 5.
    item.text = Trim(text);
    std::string_view digits = item.text;
    if (!digits.empty() && digits.front() == '=') {
        item.exact = true;
        digits = Trim(digits.substr(1));
    }
    item.number = LeadingNumber(digits);
    return item;
}

// An item written as nothing but a positive number.
bool IsPlainNumber(const LevelItem& item) {
    // "5" passes; "=5", "0" and "5abc" do not, although "5abc" still has the number 5.
    return !item.exact && item.number > 0 && item.text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string_view WithoutEquals(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '=') text.remove_prefix(1);
    return Trim(text);
}

std::string JoinItems(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        if (!out.empty()) out += ',';
        out += item;
    }
    return out;
}

}  // namespace

UserEntry UserEntry::Parse(std::string_view line) {
    UserEntry entry;
    // A comment returns before the search for a colon, so one that contains a colon is not taken
    // for an entry.
    if (IsScriptComment(line)) {
        entry.comment = true;
        return entry;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return entry;
    entry.levels = line.substr(0, colon);
    // Spaces after the colon are skipped, then the address ends at the next space: "5: ann!*@*
    // note" gives the address "ann!*@*". Text after it stays in the line only.
    std::string_view address = SkipLeadingSpaces(line.substr(colon + 1));
    entry.address = address.substr(0, address.find(' '));
    entry.valid = !entry.address.empty();
    return entry;
}

std::vector<LevelItem> SplitLevels(std::string_view list) {
    std::vector<LevelItem> items;
    // Items past the limit of 40 are dropped. An empty item between commas is kept with number 0,
    // so ",5" leaves 5 in second place, where it is not a general level; a trailing comma adds no
    // item.
    while (!Trim(list).empty() && items.size() < kMaxLevelItems) {
        const std::size_t comma = list.find(',');
        items.push_back(ParseItem(list.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return items;
}

int FirstLevel(std::string_view list) {
    list = Trim(list);
    while (!list.empty() && (list.front() == '=' || list.front() == ' ')) list.remove_prefix(1);
    return LeadingNumber(list);
}

LevelChange MergeLevels(std::string_view oldList, std::string_view newList) {
    const std::vector<LevelItem> olds = SplitLevels(oldList);
    const std::vector<LevelItem> news = SplitLevels(newList);
    LevelChange result;
    std::vector<std::string> items;
    std::vector<int> numbers;  // the numbers already in the result
    int general = 0;           // the new general level, when one was given
    std::size_t oldFrom = 0;
    std::size_t newFrom = 0;
    // A plain first item in the new list sets the general level. With an empty old list this step
    // is skipped and the loop over the new items builds the result instead.
    if (!olds.empty() && !news.empty() && IsPlainNumber(news[0])) {
        general = news[0].number;
        items.push_back(std::to_string(general));
        numbers.push_back(general);
        newFrom = 1;
        // A plain old first item is replaced: "5,=10" plus "20" gives "20,=10". If the old list
        // starts with an exact item, the new level goes in front: "=5" plus "10" gives "10,=5".
        if (IsPlainNumber(olds[0])) {
            oldFrom = 1;
            result.changed = olds[0].number != general;
        } else {
            result.changed = true;
        }
    }
    for (std::size_t i = oldFrom; i < olds.size(); ++i) {
        // Items that are no level, and the new general level itself, go.
        if (olds[i].number <= 0 || olds[i].number == general) continue;
        items.emplace_back(olds[i].text);
        numbers.push_back(olds[i].number);
    }
    // Stays 0 when the old list is empty or starts with an exact item; the check below then never
    // applies.
    const int oldGeneral = !olds.empty() && !olds[0].exact ? olds[0].number : 0;
    for (std::size_t i = newFrom; i < news.size(); ++i) {
        const LevelItem& item = news[i];
        if (item.number <= 0) continue;
        // Adding "=5" to "5" turns the general level into an exact one. This needs the old level
        // still in first place, and a repeated "=5" no longer matches because the item then starts
        // with "=", so it is skipped as known.
        if (item.exact && item.number == oldGeneral && oldGeneral > 0 && !items.empty() &&
            LeadingNumber(items[0]) == oldGeneral) {
            items[0] = "=" + std::to_string(oldGeneral);
            result.changed = true;
            continue;
        }
        bool known = false;
        // Numbers from the old list or already in the result are not added twice.
        for (const LevelItem& old : olds) known = known || old.number == item.number;
        for (const int number : numbers) known = known || number == item.number;
        if (known || item.number == general) continue;
        // Only the first item may stay plain; later ones are written as exact. A new user given
        // "5,10" thus gets "5,=10", where 10 does not become a second minimum.
        if (items.empty())
            items.push_back((item.exact ? "=" : "") + std::to_string(item.number));
        else
            items.push_back("=" + std::to_string(item.number));
        numbers.push_back(item.number);
        result.changed = true;
    }
    result.list = JoinItems(items);
    return result;
}

LevelChange SubtractLevels(std::string_view oldList, std::string_view removal) {
    const std::vector<LevelItem> olds = SplitLevels(oldList);
    const std::vector<LevelItem> removes = SplitLevels(removal);
    LevelChange result;
    std::vector<std::string> kept;
    for (const LevelItem& old : olds) {
        bool drop = false;
        // Items are compared as text, not as numbers: "=5" removes both "5" and "=5", but "05"
        // leaves "5" in place.
        for (const LevelItem& remove : removes)
            drop = drop || EqualsNoCase(WithoutEquals(old.text), WithoutEquals(remove.text));
        if (drop)
            result.changed = true;
        else
            kept.emplace_back(old.text);
    }
    result.list = JoinItems(kept);
    return result;
}

bool LevelsGrant(std::string_view list, int level, bool exactOnly) {
    return LevelsGrant(SplitLevels(list), level, exactOnly);
}

bool LevelsGrant(const std::vector<LevelItem>& items, int level, bool exactOnly) {
    // Without this check a level of 0 or less would be met by any positive general level.
    if (level <= 0) return false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const LevelItem& item = items[i];
        if (item.number <= 0) continue;
        // The condition picks between "at least" for a plain first item and "equal" for all
        // others. "5,=10" grants 3 through the 5 and 10 through the exact item, but not 7; with
        // exactOnly it grants just 5 and 10.
        if (i == 0 && !item.exact && !exactOnly ? item.number >= level : item.number == level) return true;
    }
    return false;
}

void UserList::SetDefaultLevel(int level) { defaultLevel = std::clamp(level, 1, 999); }

// Sorts entries by the nick part of their address, the text before "!" or the whole address
// without one. Positions are added in ascending order, which Level relies on to keep list order.
// The members are mutable so that a const look-up can build them.
void UserList::BuildIndex() const {
    byNick.clear();
    wildNicks.clear();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const UserEntry entry = UserEntry::Parse(lines[i]);
        if (entry.comment || !entry.valid) continue;
        const std::string_view nick = entry.address.substr(0, entry.address.find('!'));
        if (nick.find_first_of("*?") == std::string_view::npos)
            byNick[std::string(nick)].push_back(i);
        else
            wildNicks.push_back(i);
    }
    indexValid = true;
}

std::optional<UserLevelResult> UserList::Answer(std::size_t index) const {
    const UserEntry entry = UserEntry::Parse(lines[index]);
    const int first = FirstLevel(entry.levels);
    // A matching entry without a usable first level yields no answer, and the caller then uses the
    // default level.
    if (first <= 0) return std::nullopt;
    return UserLevelResult{first, std::string(Trim(entry.levels))};
}

UserLevelResult UserList::Level(std::string_view nick, std::optional<std::string_view> userHost, bool twoSided) const {
    const UserLevelResult fallback{defaultLevel, std::to_string(defaultLevel)};
    if (userHost) {
        if (!indexValid) BuildIndex();
        std::string full(nick);
        full += '!';
        full += *userHost;
        // The first match in list order among the entries of this nick and
        // those whose nick is a wildcard.
        const auto own = byNick.find(nick);
        // An empty list lets the loop below run on wildcard entries alone when the nick has none
        // of its own.
        const std::vector<std::size_t> none;
        const std::vector<std::size_t>& named = own == byNick.end() ? none : own->second;
        std::size_t a = 0;
        std::size_t b = 0;
        while (a < named.size() || b < wildNicks.size()) {
            // Merges two ascending position lists by taking the smaller head. With named entries
            // at 2 and 5 and a wildcard entry at 3, the order tried is 2, 3, 5. A line is in only
            // one list, so ties cannot occur.
            const bool takeNamed = b >= wildNicks.size() || (a < named.size() && named[a] < wildNicks[b]);
            const std::size_t index = takeNamed ? named[a++] : wildNicks[b++];
            const UserEntry entry = UserEntry::Parse(lines[index]);
            // An entry that is just the nick matches whatever the user@host is; others are matched
            // as masks against nick!user@host.
            if (!EqualsNoCase(entry.address, nick) && !WildMatch(entry.address, full)) continue;
            // The first match ends the search even if its levels are unusable; later entries are
            // not tried, and the default is returned.
            return Answer(index).value_or(fallback);
        }
        return fallback;
    }
    const bool wild = nick.find_first_of("*?") != std::string_view::npos;
    // Without a user@host the index is not used, since the nick argument may itself be a mask;
    // every line is tested in order.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const UserEntry entry = UserEntry::Parse(lines[i]);
        if (entry.comment || !entry.valid) continue;
        bool match = EqualsNoCase(entry.address, nick);
        if (!match) match = twoSided && wild ? MaskMatch(entry.address, nick) : WildMatch(entry.address, nick);
        if (match) return Answer(i).value_or(fallback);
    }
    return fallback;
}

std::optional<std::string> UserList::AddUser(std::string_view name, std::string_view levels, bool replace,
                                             std::string_view mask) {
    // An entry is found by its address text, ignoring case, not by wildcard matching, so adding
    // "ann" does not touch "ann!*@*".
    auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
        const UserEntry entry = UserEntry::Parse(line);
        return !entry.comment && entry.valid && EqualsNoCase(entry.address, mask);
    });
    if (found == lines.end() || replace) {
        // Merging into an empty list tidies the input: duplicates and items that are no level go,
        // and later items become exact. This runs before the erase, so unusable levels leave the
        // old entry in place.
        const std::string built = MergeLevels({}, levels).list;
        if (built.empty()) return std::nullopt;
        if (found != lines.end()) lines.erase(found);
        // A replaced entry moves to the end of the list, which matters because the first match
        // decides the level. Text that followed the old address is not carried over.
        lines.push_back(built + ":" + std::string(mask));
        changed = true;
        indexValid = false;
        std::string text = "* Added " + std::string(name);
        if (!EqualsNoCase(name, mask)) text += " (" + std::string(mask) + ")";
        return text + " to user list";
    }
    const std::size_t colon = found->find(':');
    // Only the part before the colon is rewritten; the rest of the line is kept. "5:ann note" plus
    // "=10" becomes "5,=10:ann note".
    const LevelChange merged = MergeLevels(std::string_view(*found).substr(0, colon), levels);
    if (!merged.changed || merged.list.empty()) return std::nullopt;
    *found = merged.list + found->substr(colon);
    changed = true;
    indexValid = false;
    std::string text = "* Added level(s) to user " + std::string(name);
    if (!EqualsNoCase(name, mask)) text += " (" + std::string(mask) + ")";
    return text;
}

std::string UserList::RemoveUser(std::string_view address, std::optional<std::string_view> levels) {
    // A trailing "!" asks for a prefix match and is cut off before the comparison, so "ann!"
    // matches "ann", "ann!*@*" and every other address that starts with "ann". All matching
    // entries are handled, not just the first.
    const bool prefix = !address.empty() && address.back() == '!';
    const std::string_view key = prefix ? address.substr(0, address.size() - 1) : address;
    bool removed = false;
    bool reduced = false;
    for (auto it = lines.begin(); it != lines.end();) {
        const UserEntry entry = UserEntry::Parse(*it);
        const bool match = !entry.comment && entry.valid &&
                           (prefix ? StartsWithNoCase(entry.address, key) : EqualsNoCase(entry.address, key));
        if (!match) {
            ++it;
            continue;
        }
        if (levels) {
            const std::size_t colon = it->find(':');
            const LevelChange left = SubtractLevels(std::string_view(*it).substr(0, colon), *levels);
            // While levels remain the line is kept, rewritten only if something was taken away.
            // With none left, control falls through to the erase below.
            if (!Trim(left.list).empty()) {
                if (left.changed) {
                    *it = left.list + it->substr(colon);
                    reduced = true;
                }
                ++it;
                continue;
            }
        }
        it = lines.erase(it);
        removed = true;
    }
    if (removed || reduced) changed = true;
    indexValid = false;
    // A removal outranks a mere reduction in the message. If the entry matched but held none of
    // the given levels, the text is the same as for no match.
    if (removed) return "* Removed " + std::string(address) + " from user list";
    if (reduced) return "* Removed level(s) from user " + std::string(address);
    return "* No such user in user list";
}

std::string UserList::RemoveLevel(std::string_view level, bool subtract) {
    int count = 0;
    for (auto it = lines.begin(); it != lines.end();) {
        const UserEntry entry = UserEntry::Parse(*it);
        if (entry.comment || !entry.valid) {
            ++it;
            continue;
        }
        const std::size_t colon = it->find(':');
        if (subtract) {
            // Entries that lack the level are skipped and not counted. One left with no levels is
            // erased: taking 5 from "5:ann" removes ann, while "5,=10:ann" becomes "=10:ann".
            const LevelChange left = SubtractLevels(entry.levels, level);
            if (!left.changed) {
                ++it;
                continue;
            }
            ++count;
            if (Trim(left.list).empty()) {
                it = lines.erase(it);
                continue;
            }
            *it = left.list + it->substr(colon);
            ++it;
            continue;
        }
        // Only the first item is compared, as text including any "=", so "5" does not match an
        // entry starting with "=5". A match removes the whole entry, other levels included.
        const std::string_view first = Trim(entry.levels.substr(0, entry.levels.find(',')));
        if (EqualsNoCase(first, Trim(level))) {
            it = lines.erase(it);
            ++count;
            continue;
        }
        ++it;
    }
    if (count == 0) return "*** No users in user list matched/removed";
    changed = true;
    indexValid = false;
    return "*** Removed level(s) from " + std::to_string(count) + " users";
}

std::vector<std::string> UserList::ListUsers(char op, int n) const {
    std::vector<std::string> out;
    if (n <= 0) return out;
    for (const std::string& line : lines) {
        const UserEntry entry = UserEntry::Parse(line);
        if (entry.comment || !entry.valid) continue;
        const int a = FirstLevel(entry.levels);
        // An entry without a usable first level counts as 0 here, so it shows up under '<' but not
        // under '=' or '>'. The whole line is returned, including text after the address.
        if (op == '<' ? a <= n : op == '>' ? a >= n : a == n) out.push_back(line);
    }
    return out;
}

}  // namespace zolv

// InputHistory.cpp: the per-window command history and the Tab cycle of recent senders.
#include "ui/InputHistory.h"

#include <algorithm>

#include "zolv/util/Ascii.h"

namespace zolv {

// Keeps two short lists, newest last, each with an optional mark that steps from the newest entry
// towards the oldest. Adding a line clears the mark of the first list, so the next Previous starts
// at the newest line again, while Note moves the mark of the second list along with the sender it
// points to.
void InputHistory::Add(std::string_view text) {
    marked.reset();
    const auto same = std::find(entries.begin(), entries.end(), text);
    if (same != entries.end()) {
        std::rotate(same, same + 1, entries.end());
        return;
    }
    // Cuts a full list to 29 entries, so the new one makes 30.
    if (entries.size() >= kMaxEntries) entries.erase(entries.begin(), entries.end() - (kMaxEntries - 1));
    entries.emplace_back(text);
}

std::optional<std::string> InputHistory::Previous() {
    if (entries.empty()) return std::nullopt;
    if (!marked) {
        marked = entries.size() - 1;
    } else if (*marked == 0) {
        return std::nullopt;  // already at the oldest
    } else {
        --*marked;
    }
    return entries[*marked];
}

std::optional<std::string> InputHistory::Next() {
    if (!marked) return std::nullopt;
    if (*marked + 1 < entries.size()) {
        ++*marked;
        return entries[*marked];
    }
    marked.reset();
    return std::string();
}

void RecentSenders::Note(std::string_view nick) {
    bool keepMark = false;
    for (std::size_t i = 0; i < nicks.size(); ++i) {
        if (!EqualsNoCase(nicks[i], nick)) continue;
        keepMark = marked == i;
        // Erasing entry i moves the later ones down, so the mark follows: with a, b, c and c
        // marked, noting a takes the mark from 2 to 1, still on c.
        if (marked && *marked > i) --*marked;
        if (keepMark) marked.reset();
        nicks.erase(nicks.begin() + std::ptrdiff_t(i));
        break;
    }
    // A nickname found above has just been erased, so only a new one arriving at a full list of 5
    // pushes out the oldest.
    if (nicks.size() > kMaxSenders - 1) {
        if (marked) {
            if (*marked == 0)
                marked.reset();
            else
                --*marked;
        }
        nicks.erase(nicks.begin());
    }
    nicks.emplace_back(nick);
    if (keepMark) marked = nicks.size() - 1;
}

RecentSenders::CycleResult RecentSenders::Cycle() {
    if (nicks.empty()) return {Step::Empty, {}};
    std::size_t taken = nicks.size() - 1;
    if (marked) {
        if (*marked == 0) {
            // Past the oldest: back to an empty line; the next Tab starts
            // again at the newest.
            marked.reset();
            return {Step::Restart, {}};
        }
        taken = *marked - 1;
    }
    marked = taken;
    return {Step::Sender, nicks[taken]};
}

}  // namespace zolv

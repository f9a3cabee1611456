// ChannelFolder.cpp: the channel folder's list and its JOIN and NAMES lines.
#include "ui/ChannelFolder.h"

#include <algorithm>

#include "config/Settings.h"
#include "zolv/util/Ascii.h"

namespace zolv {

// Keeps a list of channel names and builds the JOIN or NAMES lines for a typed name and selected
// rows. Typed text goes through FolderChannelName first, both when it is stored and when it is
// sent, so the two agree on the prefix. ChannelFolder edits its own copy of the list and beeps
// through its host on refusal; StoreChannelFolder is the separate step that copies a list into the
// settings and writes it.
std::string FolderChannelName(std::string_view typed) {
    const std::size_t first = typed.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = typed.find_last_not_of(" \t");
    typed = typed.substr(first, last - first + 1);
    if (typed.front() == '#' || typed.front() == '&') return std::string(typed);
    return "#" + std::string(typed);
}

std::vector<std::string> FolderLines(std::string_view command, std::string_view typed,
                                     const std::vector<std::string>& entries, const std::vector<int>& selected) {
    std::vector<std::string> lines;
    std::string line;
    auto add = [&](std::string_view channel) {
        // The extra 1 counts the comma: at 640 characters a 9-character name still fits the 650, a
        // 10-character one starts a new line. A name too long by itself still gets its own line.
        if (!line.empty() && line.size() + 1 + channel.size() <= kFolderLineLimit) {
            line += ',';
            line += channel;
            return;
        }
        if (!line.empty()) lines.push_back(std::move(line));
        // The line was moved from just above, so it has to be assigned afresh before anything is
        // appended.
        line.assign(command);
        line += ' ';
        line += channel;
    };
    const std::string name = FolderChannelName(typed);
    if (!name.empty()) add(name);
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        if (*it >= 0 && std::size_t(*it) < entries.size()) add(entries[std::size_t(*it)]);
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

int ChannelFolder::Add(std::string_view typed) {
    std::string name = FolderChannelName(typed);
    // Compared after the prefix is added, so typing "chan" finds a stored "#Chan".
    const bool stored = std::any_of(entries.begin(), entries.end(),
                                    [&](const std::string& entry) { return EqualsNoCase(entry, name); });
    if (name.empty() || stored) {
        host.Beep();
        return -1;
    }
    entries.push_back(std::move(name));
    return int(entries.size()) - 1;
}

bool ChannelFolder::Delete(std::vector<int> rows) {
    // Sorted and without duplicates, the rows can be erased from the highest down, which leaves
    // the lower indexes valid. Rows {3, 1, 1} become {1, 3}; 3 goes first, then 1. A duplicate
    // left in would erase a neighbour as well.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase_if(rows, [&](int row) { return row < 0 || std::size_t(row) >= entries.size(); });
    if (rows.empty()) {
        host.Beep();
        return false;
    }
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) entries.erase(entries.begin() + *it);
    return true;
}

bool ChannelFolder::JoinFromFolder(std::string_view command, std::string_view typed, const std::vector<int>& selected) {
    const std::vector<std::string> lines =
        host.FolderCanSend() ? FolderLines(command, typed, entries, selected) : std::vector<std::string>{};
    if (lines.empty()) {
        host.Beep();
        return false;
    }
    for (const std::string& line : lines) host.SendFolderLine(line + "\n");
    return true;
}

Result<Ok> StoreChannelFolder(ConfigFile& config, Settings& settings, const std::vector<std::string>& entries,
                              bool popUpOnConnect) {
    settings.channels.Clear();
    for (const std::string& entry : entries) settings.channels.Append(entry);
    settings.options[Opt::FolderOnConnect] = popUpOnConnect ? 1 : 0;
    // Both saves run even if the first fails; the list's error is the one reported when both do.
    Result<Ok> list = SaveListByName(config, settings, "Channels");
    Result<Ok> options = SaveOptions(config, settings);
    return list ? options : list;
}

}  // namespace zolv

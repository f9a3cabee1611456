// InternalAddresses.cpp: the nick-to-address list fed by the server messages.
#include "remote/InternalAddresses.h"

namespace zolv {

// Keeps one line per nick in a vector and finds it through an index from nick to slot number. A
// drop only empties the line and counts it, so the other slot numbers stay valid; Compact later
// closes the gaps and numbers the index anew. Lines, index and the count of dropped slots must
// change together.
void InternalAddressList::Add(std::string_view nick, std::string_view userHost) {
    if (nick.empty() || userHost.empty() || index.find(nick) != index.end()) return;
    std::string line(nick);
    line += '!';
    line += userHost;
    index.emplace(std::string(nick), lines.size());
    lines.push_back(std::move(line));
}

void InternalAddressList::Rename(std::string_view oldNick, std::string_view newNick) {
    const auto it = index.find(oldNick);
    if (it == index.end() || newNick.empty()) return;
    const std::size_t slot = it->second;
    // The old entry goes before the clash look-up: the index ignores case, so a change from "bob"
    // to "Bob" would otherwise find itself and empty its own line.
    index.erase(it);
    // A nick the new name already had gives way to the renamed one.
    if (const auto clash = index.find(newNick); clash != index.end()) {
        lines[clash->second].clear();
        index.erase(clash);
        ++dropped;
    }
    std::string& line = lines[slot];
    line = std::string(newNick) + line.substr(line.find('!'));
    index.emplace(std::string(newNick), slot);
    Compact();
}

void InternalAddressList::Drop(std::string_view nick) {
    const auto it = index.find(nick);
    if (it == index.end()) return;
    lines[it->second].clear();
    index.erase(it);
    ++dropped;
    Compact();
}

std::optional<std::string> InternalAddressList::Find(std::string_view nick) const {
    const auto it = index.find(nick);
    if (it == index.end()) return std::nullopt;
    return lines[it->second];
}

void InternalAddressList::Clear() {
    lines.clear();
    index.clear();
    dropped = 0;
}

// With 100 slots the 64th drop starts a rebuild, with 200 the 100th. Slot numbers change here, so
// callers do this last.
void InternalAddressList::Compact() {
    // Rebuilt once half the slots are empty, so drops stay cheap on average.
    if (dropped * 2 < lines.size() || dropped < 64) return;
    std::vector<std::string> kept;
    kept.reserve(index.size());
    index.clear();
    for (std::string& line : lines) {
        if (line.empty()) continue;
        index.emplace(line.substr(0, line.find('!')), kept.size());
        kept.push_back(std::move(line));
    }
    lines = std::move(kept);
    dropped = 0;
}

}  // namespace zolv

// ChannelsListFilter.h: which channels of a server's list are shown and
// saved, the words that decide it, and the forms the hide text and the lock
// are kept in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolv {

struct Settings;

// Match and hide texts hold at most this many words.
inline constexpr std::size_t kMaxFilterWords = 91;
// The match history keeps this many texts.
inline constexpr std::size_t kMatchHistoryLimit = 11;

// The words of a text, lower-cased, at most kMaxFilterWords.
std::vector<std::string> FilterWords(std::string_view text);

struct ChannelFilter {
    int minimum = 0;
    int maximum = 999;
    bool matchTopics = false;
    bool hideNonAlnum = true;
    std::vector<std::string> matchWords;
    std::vector<std::string> hideWords;  // empty unless hiding is on

    // The filter the settings describe, with the match text and the hide
    // text in plain form.
    static ChannelFilter From(const Settings& settings, std::string_view match, std::string_view hide);
};

enum class FilterResult { Shown, Hidden, HiddenNotSaved };

// `users` is the count as the server sent it; its leading number counts.
FilterResult FilterChannelEntry(const ChannelFilter& filter, std::string_view channel, std::string_view users,
                                std::string_view topic);

// One channel of the list.
struct ChannelEntry {
    std::string channel;
    std::string users;
    std::string topic;
    friend bool operator==(const ChannelEntry&, const ChannelEntry&) = default;
};

// A row of the list window: " channel\tusers\ttopic", or without the topic.
std::string ChannelRowText(const ChannelEntry& entry);
std::optional<ChannelEntry> ParseChannelRow(std::string_view row);
// A line of "channels.txt": "channel users topic" or "channel users", the
// users a number; anything else is no entry.
std::optional<ChannelEntry> ParseChannelsFileLine(std::string_view line);
// The list as "channels.txt" holds it: the header (the first line that is
// not blank), then one row per entry. Empty when the file cannot be read.
std::vector<std::string> LoadChannelsFile(const std::string& path);

// The LIST line asked of the server (its line end included). Servers that
// take ranges get the bounds of users.
std::string ChannelListLine(bool rangedServer, int minimum, int maximum);

// [ChannelsList] "hide": the text in a reversible scrambled form. A value
// not in that form is one kept from before and reads as the text it holds.
std::string ScrambleHideText(std::string_view text);
std::string UnscrambleHideText(std::string_view stored);

// [ChannelsList] "lock": the password as a salted, stretched digest; `seed`
// makes the salt. An empty stored value is no lock.
std::string MakeLockValue(std::string_view password, std::uint64_t seed);
// Whether a typed password opens the lock. A value not in the digest form
// is one kept from before, and only its own text opens it.
bool LockOpensWith(std::string_view stored, std::string_view typed);
// A new lock's password: at least this long.
inline constexpr std::size_t kMinLockPassword = 5;

}  // namespace zolv

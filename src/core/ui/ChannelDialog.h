// ChannelDialog.h: the channel dialog's topic, modes and bans, and the lines its buttons send.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolv {

inline constexpr std::size_t kChannelTopicLimit = 345;
inline constexpr std::string_view kTextNotOperatorTopic =
    "You are not a Channel Operator and can only change the topic";
inline constexpr std::string_view kTextNotOperatorNothing =
    "You are not a Channel Operator and cannot change these settings";
inline constexpr std::string_view kTextNoChannelRecord = "*** Error retrieving channel information";

// The mode boxes: n, t, i, m, p, s in this order, then l with its limit and
// k with its key.
struct ChannelModeBoxes {
    bool flags[6] = {};
    bool limited = false;
    int limit = 0;
    bool keyed = false;
    std::string key;
    friend bool operator==(const ChannelModeBoxes&, const ChannelModeBoxes&) = default;
};
inline constexpr std::string_view kChannelModeLetters = "ntimps";

// The boxes as the channel's mode text ("[+ntlk 50 secret]", or empty)
// says; the key the channel was last seen with fills the key box when the
// mode text has none.
ChannelModeBoxes ParseChannelModeBoxes(std::string_view modeText, std::string_view knownKey);

// "Remove bans": "MODE %s -bbb m1 m2 m3", three masks per line.
std::vector<std::string> RemoveBanLines(std::string_view channel, const std::vector<std::string>& masks);

// OK: the TOPIC line when the topic text changed (cut to 345 characters),
// then, for an operator, the MODE line of the boxes against the channel's
// current modes. Lines without line ends.
std::vector<std::string> ChannelDialogLines(std::string_view channel, bool op, std::string_view oldTopic,
                                            std::string_view topic, const ChannelModeBoxes& current,
                                            const ChannelModeBoxes& boxes);

// What the dialog opens with: the channel window's record as it was when the
// ban list ended.
struct ChannelDialogData {
    std::string channel;
    std::string topic;
    ChannelModeBoxes modes;
    bool op = false;
    std::vector<std::string> bans;
};

class ChannelDialogHost {
public:
    virtual ~ChannelDialogHost() = default;
    // The channel the dialog is opened for; none when its window is gone.
    virtual std::optional<ChannelDialogData> TakeChannelDialog() = 0;
    // One line, its line end included.
    virtual void SendChannelLine(std::string_view line) = 0;
    virtual void Beep() = 0;
};

}  // namespace zolv

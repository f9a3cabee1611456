// ChannelDialog.cpp: the channel dialog's modes and the lines it sends.
#include "ui/ChannelDialog.h"

#include "zolv/util/Utf8.h"

namespace zolv {

// Turns a channel's mode text into the state of the dialog's boxes, and turns edited boxes back
// into IRC lines. ParseChannelModeBoxes produces the record the dialog starts from;
// ChannelDialogLines takes that record as `current` beside the edited one and consults `current`
// only for the key. The functions share no state and send nothing, and their lines carry no line
// end, so one has to be added before sending.
ChannelModeBoxes ParseChannelModeBoxes(std::string_view text, std::string_view knownKey) {
    ChannelModeBoxes boxes;
    if (text.starts_with('[')) text.remove_prefix(1);
    if (text.ends_with(']')) text.remove_suffix(1);
    const std::size_t blank = text.find(' ');
    const std::string_view letters = text.substr(0, blank);
    std::string_view params = blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
    auto nextParam = [&] {
        const std::size_t end = params.find(' ');
        const std::string_view word = params.substr(0, end);
        params = end == std::string_view::npos ? std::string_view{} : params.substr(end + 1);
        return word;
    };
    // Parameters are taken in the order of their letters, and only 'l' and 'k' use one up: "[+ntlk
    // 50 secret]" gives limit 50, then key "secret". The '+' matches no branch and is passed over.
    for (char c : letters) {
        if (const std::size_t at = kChannelModeLetters.find(c); at != std::string_view::npos) {
            boxes.flags[at] = true;
        } else if (c == 'l') {
            boxes.limited = true;
            const std::string_view word = nextParam();
            int limit = 0;
            for (char d : word) {
                // The test before each step keeps the limit to six digits and the int from
                // overflowing: "1234567" reads as 123456.
                if (d < '0' || d > '9' || limit > 99999) break;
                limit = limit * 10 + (d - '0');
            }
            boxes.limit = limit;
        } else if (c == 'k') {
            boxes.keyed = true;
            boxes.key = std::string(nextParam());
        }
    }
    if (boxes.keyed && (boxes.key.empty() || boxes.key == "*")) boxes.key = std::string(knownKey);
    return boxes;
}

std::vector<std::string> RemoveBanLines(std::string_view channel, const std::vector<std::string>& masks) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < masks.size(); i += 3) {
        std::string letters = "-", list;
        for (std::size_t j = i; j < masks.size() && j < i + 3; ++j) {
            letters += 'b';
            list += ' ' + masks[j];
        }
        lines.push_back("MODE " + std::string(channel) + " " + letters + list);
    }
    return lines;
}

std::vector<std::string> ChannelDialogLines(std::string_view channel, bool op, std::string_view oldTopic,
                                            std::string_view topic, const ChannelModeBoxes& current,
                                            const ChannelModeBoxes& boxes) {
    std::vector<std::string> lines;
    if (topic != oldTopic)
        lines.push_back("TOPIC " + std::string(channel) + " :" +
                        std::string(topic.substr(0, CutPoint(topic, kChannelTopicLimit))));
    if (!op) return lines;
    std::string plus = "+", minus = "-", params;
    // Every flag goes into the line, set or cleared, whatever the channel has now.
    for (std::size_t i = 0; i < kChannelModeLetters.size(); ++i)
        (boxes.flags[i] ? plus : minus) += kChannelModeLetters[i];
    // A ticked limit of 0 counts as no limit. "-l" takes no parameter, "+l" does.
    if (boxes.limited && boxes.limit > 0) {
        plus += 'l';
        params += std::to_string(boxes.limit);
    } else {
        minus += 'l';
    }
    auto param = [&](std::string_view word) {
        if (!params.empty()) params += ' ';
        params += word;
    };
    // The key is sent only when its box changes state. Its parameter follows the limit's, as 'k'
    // follows 'l': n, t, limit 50 and a new key "secret" give "+ntlk-imps 50 secret".
    if (boxes.keyed && !current.keyed && !boxes.key.empty()) {
        plus += 'k';
        param(boxes.key);
    } else if (!boxes.keyed && current.keyed && !boxes.key.empty()) {
        minus += 'k';
        param(boxes.key);
    }
    std::string line = "MODE " + std::string(channel) + " " + plus + minus;
    if (!params.empty()) line += " " + params;
    lines.push_back(std::move(line));
    return lines;
}

}  // namespace zolv

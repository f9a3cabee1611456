// ServerMessage.cpp: splitting a server line into words, prefix and address.
#include "protocol/ServerMessage.h"

#include "zolv/util/Ascii.h"

namespace zolv {

// Cuts a server line into offset and length pairs over the message's own copy, which Word turns
// into views when asked. Parse resets what an earlier line left behind, cuts at single spaces
// until a ':' word or the word limit ends the loop, then parts the nick from the address in word
// 0. JoinWords reads the stored words back through Word.
void ServerMessage::Parse(std::string_view text) {
    line.assign(text);
    spans.clear();
    trailingIndex = 0;
    hasAddress = false;
    address = {};
    if (line.empty()) return;

    std::size_t start = (line[0] == ':') ? 1 : 0;
    for (;;) {
        const std::size_t space = line.find(' ', start);
        if (space == std::string::npos || spans.size() + 1 >= kMaxWords) {
            // The last word keeps whatever is left, spaces included.
            spans.push_back({std::uint32_t(start), std::uint32_t(line.size() - start)});
            break;
        }
        spans.push_back({std::uint32_t(start), std::uint32_t(space - start)});
        start = space + 1;
        if (start < line.size() && line[start] == ':') {
            spans.push_back({std::uint32_t(start + 1), std::uint32_t(line.size() - start - 1)});
            trailingIndex = spans.size() - 1;
            break;
        }
    }

    const std::string_view first = Word(0);
    if (EqualsNoCase(first, "ERROR") || EqualsNoCase(first, "NOTICE") || EqualsNoCase(first, "PING")) return;
    const std::size_t bang = first.find('!');
    if (bang == std::string_view::npos) return;
    hasAddress = true;
    // Taken before word 0 is shortened, since it needs the full length. In ":nick!u@h" word 0 has
    // offset 1 and length 8, '!' is at 4, so the address gets offset 6 and length 3.
    address = {std::uint32_t(spans[0].offset + bang + 1), std::uint32_t(spans[0].length - bang - 1)};
    spans[0].length = std::uint32_t(bang);
}

std::string ServerMessage::JoinWords(std::size_t from, std::size_t to) const {
    std::string out;
    if (to > spans.size()) to = spans.size();
    for (std::size_t i = from; i < to; ++i) {
        if (i != from) out += ' ';
        out += Word(i);
    }
    return out;
}

}  // namespace zolv

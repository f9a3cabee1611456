// ServerMessage.h: one server line split into its words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zolv {

// A server line as the handlers read it: word 0 is the prefix's nick (or
// server name), word 1 the command, word 2 the first parameter, and so on.
// The trailing parameter (the one that began with ':') keeps its inner
// spaces. A line without a prefix starts with its command in word 0 (ERROR,
// NOTICE, PING from the server before registration).
//
// The words are kept as offsets into the message's own copy of the line, so
// a ServerMessage can be copied and stored freely.
class ServerMessage {
public:
    static constexpr std::size_t kMaxWords = 360;

    ServerMessage() = default;
    explicit ServerMessage(std::string_view line) { Parse(line); }

    // Splits `line` (without its line end). Two spaces in a row give an empty
    // word; the 360th word keeps the rest of the line. For a line whose word 0
    // is not ERROR, NOTICE or PING, word 0 is cut at its first '!' and the rest
    // becomes the sender's address.
    void Parse(std::string_view line);

    std::size_t WordCount() const { return spans.size(); }
    bool HasWord(std::size_t index) const { return index < spans.size(); }
    // An absent word reads as empty.
    std::string_view Word(std::size_t index) const {
        if (index >= spans.size()) return {};
        return std::string_view(line).substr(spans[index].offset, spans[index].length);
    }
    // Index of the trailing parameter, 0 when the line has none.
    std::size_t TrailingIndex() const { return trailingIndex; }
    bool HasTrailing() const { return trailingIndex != 0; }
    std::string_view Trailing() const { return trailingIndex ? Word(trailingIndex) : std::string_view(); }

    // The prefix after its first '!' (user@host).
    bool HasSenderAddress() const { return hasAddress; }
    std::string_view SenderAddress() const {
        return hasAddress ? std::string_view(line).substr(address.offset, address.length) : std::string_view();
    }

    std::string_view Prefix() const { return Word(0); }  // nick or server name
    std::string_view Command() const { return Word(1); }
    std::string_view Line() const { return line; }  // the line as parsed (with the ':' kept)

    // Words from..to-1 (to clamped to the word count) joined by single spaces.
    std::string JoinWords(std::size_t from, std::size_t to = kMaxWords) const;

private:
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };

    std::string line;
    std::vector<Span> spans;
    std::size_t trailingIndex = 0;
    Span address;
    bool hasAddress = false;
};

}  // namespace zolv

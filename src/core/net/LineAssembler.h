// LineAssembler.h: turns the server's byte stream into lines of bounded length.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

namespace zolv {

inline constexpr std::size_t kMaxServerLine = 680;
// With message tags a line may carry 8191 bytes of them before its usual part.
inline constexpr std::size_t kMaxTaggedLine = 8191 + kMaxServerLine;

// CR is dropped wherever it stands and LF ends a line. A line that reaches
// 680 bytes is handed over at once and the bytes after it start a new one,
// so a stream that never sends LF costs no more than one line of memory.
// A line ends at its first NUL: what follows it up to the LF is dropped.
class LineAssembler {
public:
    // Returns false to stop: the rest of the block is dropped (the
    // connection closed while the line was handled).
    using LineSink = std::function<bool(std::string_view line)>;

    // Hands every completed line in `bytes` to `sink`; a partial line is kept
    // for the next call. Empty lines are handed over too (the dispatcher
    // ignores them). A line cut at the limit never splits a UTF-8 sequence:
    // an unfinished one at the cut starts the next piece.
    void Feed(std::string_view bytes, const LineSink& sink);
    void Clear() {
        length = 0;
        afterNul = false;
    }
    std::size_t Pending() const { return length; }
    // The length at which a line is handed over unfinished: kMaxServerLine,
    // or up to kMaxTaggedLine for a server that may send tags.
    void SetLimit(std::size_t bytes) { limit = bytes < 1 ? 1 : bytes > kMaxTaggedLine ? kMaxTaggedLine : bytes; }
    std::size_t Limit() const { return limit; }

private:
    std::array<char, kMaxTaggedLine> buffer{};
    std::size_t length = 0;
    std::size_t limit = kMaxServerLine;
    bool afterNul = false;  // the rest of this line is dropped
};

}  // namespace zolv

// LineAssembler.cpp: splitting received server bytes into lines.
#include "net/LineAssembler.h"

#include <cstring>

namespace zolv {

namespace {

// Where to cut a full buffer: before a UTF-8 sequence that the buffer's end
// leaves unfinished, else at the end.
std::size_t FullLineCut(const char* data, std::size_t size) {
    std::size_t start = size;
    std::size_t continuation = 0;
    while (continuation < 3 && start > 0 && (static_cast<unsigned char>(data[start - 1]) & 0xC0) == 0x80) {
        --start;
        ++continuation;
    }
    if (start == 0) return size;
    const auto lead = static_cast<unsigned char>(data[start - 1]);
    std::size_t need = 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        need = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        need = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        need = 4;
    return need > continuation + 1 ? start - 1 : size;
}

}  // namespace

void LineAssembler::Feed(std::string_view bytes, const LineSink& sink) {
    for (char c : bytes) {
        if (c == '\r') continue;
        std::size_t cut = 0;
        if (c == '\n') {
            cut = length;
            afterNul = false;
        } else if (c == '\0' || afterNul) {
            // The line ends at its first NUL; the rest up to the line end is
            // dropped, so no NUL ever reaches a window, a name or the server.
            afterNul = true;
            continue;
        } else {
            buffer[length++] = c;
            if (length < limit) continue;
            cut = FullLineCut(buffer.data(), length);
        }
        // The line is handed over from a copy, so the sink may feed or clear
        // this assembler without pulling the text from under itself.
        std::array<char, kMaxTaggedLine> line;
        std::memcpy(line.data(), buffer.data(), cut);
        const std::size_t tail = length - cut;
        std::memmove(buffer.data(), buffer.data() + cut, tail);
        length = tail;
        if (sink && !sink(std::string_view(line.data(), cut))) return;
    }
}

}  // namespace zolv

// TextBuffer.cpp: storing, trimming and replacing display lines.
#include "ui/TextBuffer.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "zolv/util/Utf8.h"

namespace zolv {
namespace {

// Out-of-range values saturate rather than wrap: 70000 is stored as 65535 and -1 as 0.
std::uint16_t Clamp16(int value) { return std::uint16_t(std::clamp(value, 0, 65535)); }

}  // namespace

// Fills a line that is not yet in the buffer, so a failed allocation here costs the callers
// nothing but that line.
bool TextBuffer::Make(BufferLine& line, std::string_view text, const LineFormat& format) {
    // Cutting first keeps the size within the 16-bit length field below. An empty text allocates
    // nothing, and Text() then returns an empty view.
    text = text.substr(0, CutPoint(text, kMaxLineBytes));
    if (!text.empty()) {
        line.text.reset(new (std::nothrow) char[text.size()]);
        if (!line.text) return false;
        std::memcpy(line.text.get(), text.data(), text.size());
    }
    line.length = std::uint16_t(text.size());
    line.group = Clamp16(format.group);
    line.wrapColumns = std::int16_t(std::clamp(format.wrapColumns, 0, 32767));
    line.width = Clamp16(format.width);
    line.charWidth = Clamp16(format.charWidth);
    line.indent = std::uint8_t(std::clamp(format.indent, 0, 255));
    line.colour = std::uint8_t(std::clamp(format.colour, 0, 255));
    line.continuation = format.continuation;
    return true;
}

// The line is complete before the deque is touched, and both kinds of memory failure, of the text
// and of the deque, end in the same false.
bool TextBuffer::Append(std::string_view text, const LineFormat& format) {
    BufferLine line;
    if (!Make(line, text, format)) return false;
    try {
        lines.push_back(std::move(line));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void TextBuffer::PopOldest() {
    if (!lines.empty()) lines.pop_front();
}

void TextBuffer::SetCutFor(std::size_t index, int width, int charWidth) {
    if (index >= lines.size()) return;
    lines[index].width = Clamp16(width);
    lines[index].charWidth = Clamp16(charWidth);
}

bool TextBuffer::Replace(std::size_t first, std::size_t count, const std::vector<NewLine>& replacement) {
    if (first > lines.size()) return false;
    // `first` may equal the size, which makes this a plain append; the check above keeps the
    // subtraction from going below zero.
    count = std::min(count, lines.size() - first);
    try {
        // Every new text is allocated before any old line is touched, so a failure in this loop
        // leaves the buffer unchanged.
        std::vector<BufferLine> made(replacement.size());
        for (std::size_t i = 0; i < replacement.size(); ++i)
            if (!Make(made[i], replacement[i].text, replacement[i].format)) return false;
        // The lines beyond those replaced go in first: a failure there leaves
        // the buffer as it was, and moving lines cannot fail.
        const std::size_t common = std::min(count, made.size());
        // With 2 lines replaced by 5, made[2] to made[4] go in behind the two old lines, which are
        // then overwritten by made[0] and made[1].
        if (made.size() > count)
            lines.insert(lines.begin() + std::ptrdiff_t(first + count),
                         std::make_move_iterator(made.begin() + std::ptrdiff_t(count)),
                         std::make_move_iterator(made.end()));
        for (std::size_t i = 0; i < common; ++i) lines[first + i] = std::move(made[i]);
        // With 5 lines replaced by 2, the first two are overwritten and the remaining three
        // erased.
        if (count > made.size())
            lines.erase(lines.begin() + std::ptrdiff_t(first + made.size()),
                        lines.begin() + std::ptrdiff_t(first + count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

std::size_t TextBuffer::MemoryUsed() const {
    // glibc hands out chunks of the request plus 8, rounded up to 16, at
    // least 32; the deque keeps its lines in blocks of 512 bytes.
    std::size_t bytes = lines.size() * sizeof(BufferLine);
    // A text of 10 bytes counts 32 and one of 40 bytes counts 48; empty lines own no allocation
    // and add nothing.
    for (const auto& line : lines)
        if (line.length > 0) bytes += std::max<std::size_t>(32, (line.length + 8 + 15) / 16 * 16);
    return bytes;
}

}  // namespace zolv

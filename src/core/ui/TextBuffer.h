// TextBuffer.h: a window's display lines, oldest first, in a compact form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

namespace zolv {

// How a display line was cut: what re-cutting it later needs to know.
struct LineFormat {
    int group = 0;        // LineGroup: equal for all display lines of one logical line
    int wrapColumns = 0;  // 0: cut to the pixel width
    int indent = 0;       // blanks before continuation lines
    int width = 0;        // text-area width in pixels the line was cut for
    int charWidth = 0;    // the window's average character width then
    int colour = 0;       // LineColour
    // A display line after the first of its logical line. Group numbers
    // repeat after 500 lines, so this, not the number, marks where a
    // logical line begins.
    bool continuation = false;
};

// One display line. Windows keep up to 30000 of these each, so the fields
// are 16 bits and the text is one exact-size allocation.
class BufferLine {
public:
    BufferLine() = default;
    std::string_view Text() const { return {text.get(), length}; }
    int Group() const { return group; }
    int WrapColumns() const { return wrapColumns; }
    int Indent() const { return indent; }
    int Width() const { return width; }
    int CharWidth() const { return charWidth; }
    int Colour() const { return colour; }
    bool Continuation() const { return continuation; }
    LineFormat Format() const { return {group, wrapColumns, indent, width, charWidth, colour, continuation}; }

private:
    friend class TextBuffer;
    std::unique_ptr<char[]> text;
    std::uint16_t length = 0;
    std::uint16_t group = 0;
    std::int16_t wrapColumns = 0;
    std::uint16_t width = 0;
    std::uint16_t charWidth = 0;
    std::uint8_t indent = 0;
    std::uint8_t colour = 0;
    bool continuation = false;
};

// Display lines in order, oldest at index 0. Appending and trimming the
// oldest line take constant time.
class TextBuffer {
public:
    // The longest display line kept; longer text is cut (never inside a
    // UTF-8 sequence).
    static constexpr std::size_t kMaxLineBytes = 65535;

    std::size_t size() const { return lines.size(); }
    bool empty() const { return lines.empty(); }
    const BufferLine& operator[](std::size_t index) const { return lines[index]; }
    const BufferLine& Newest() const { return lines.back(); }

    // False when memory for the line cannot be had: nothing is added then.
    bool Append(std::string_view text, const LineFormat& format);
    void PopOldest();
    // Records that a line's cut also holds for another width and font
    // (lines cut by columns do not depend on either).
    void SetCutFor(std::size_t index, int width, int charWidth);
    void Clear() { lines.clear(); }

    // Replaces `count` lines from `first` on by `replacement` (each text with
    // its format). False, with the buffer unchanged, when memory runs out.
    struct NewLine {
        std::string_view text;
        LineFormat format;
    };
    bool Replace(std::size_t first, std::size_t count, const std::vector<NewLine>& replacement);

    // Bytes held by the lines and their texts, as the allocator hands them out.
    std::size_t MemoryUsed() const;

private:
    static bool Make(BufferLine& line, std::string_view text, const LineFormat& format);
    std::deque<BufferLine> lines;
};

}  // namespace zolv

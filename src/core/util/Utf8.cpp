// Utf8.cpp: UTF-8 decoding with a Windows-1252 fallback for stray bytes.
#include "zolv/util/Utf8.h"

#include <array>

namespace zolv {
namespace {

// Windows-1252 code points of bytes 0x80..0x9F; the rest map to themselves.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Table entries start at byte 0x80, hence the subtraction: 0x80 gives U+20AC, while 0xE9 lies
// outside the table and stays U+00E9.
char32_t FromCp1252(unsigned char b) { return (b >= 0x80 && b <= 0x9F) ? kCp1252High[b - 0x80] : char32_t(b); }

// Length of a valid sequence starting at `pos`, or 0.
std::size_t SequenceLength(std::string_view text, std::size_t pos, char32_t& out) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    std::size_t len = 0;
    char32_t cp = 0;
    // The smallest code point that needs this many bytes; it exposes overlong forms such as C0 80,
    // which would decode to 0.
    char32_t min = 0;
    if (b0 < 0x80) {
        out = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        // A continuation byte without a lead, or a byte from 0xF8 up, starts no sequence.
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, and this test also keeps the loop
    // inside the text.
    if (pos + len > text.size()) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(text[pos + i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    out = cp;
    return len;
}

}  // namespace

// `pos` must lie inside the text. It moves on by at least one byte even on invalid input, so loops
// over a text come to an end.
char32_t DecodeChar(std::string_view text, std::size_t& pos) {
    char32_t cp = 0;
    const std::size_t len = SequenceLength(text, pos, cp);
    if (len == 0) return FromCp1252(static_cast<unsigned char>(text[pos++]));
    pos += len;
    return cp;
}

std::size_t CutPoint(std::string_view text, std::size_t limit) {
    if (limit >= text.size()) return text.size();
    std::size_t pos = 0;
    while (pos < limit) {
        std::size_t next = pos;
        DecodeChar(text, next);
        // A character that would cross the limit is left out whole: "a" followed by a two-byte
        // character, cut at 2, gives 1.
        if (next > limit) break;
        pos = next;
    }
    return pos;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Six bits go into each trailing byte: U+20AC becomes E2 82 AC.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        char32_t cp = DecodeChar(text, pos);
        // Valid sequences and ASCII are copied as they stand, so text that is already UTF-8 comes
        // out unchanged. Only a stray high byte is encoded anew: a lone E9 becomes C3 A9.
        if (pos - start > 1 || cp < 0x80) {
            out.append(text.substr(start, pos - start));
            continue;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

}  // namespace zolv

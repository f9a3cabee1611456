// TextLayout.cpp: the wrap rule of display lines, by columns or by pixels.
#include "ui/TextLayout.h"

#include <algorithm>

#include "ui/Formatting.h"
#include "zolv/util/Utf8.h"

namespace zolv {
namespace {

struct Glyph {
    std::size_t begin = 0;  // byte offset, formatting codes before the character included
    char32_t codePoint = 0;
};

// The visible characters of `text`. Formatting codes take no room and stay
// with the character after them, so no cut separates a colour code from its
// numbers; codes after the last character end the last piece.
void Decode(std::string_view text, std::vector<Glyph>& glyphs) {
    glyphs.clear();
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t begin = pos;
        while (const std::size_t code = FormatCodeLength(text, pos)) pos += code;
        if (pos >= text.size()) break;
        glyphs.push_back({begin, DecodeChar(text, pos)});
    }
}

// Plain ASCII needs no decoding: each byte is one character.
bool PlainAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80 && !IsFormatCodeByte(c); });
}

}  // namespace

int CharPixels(const TextMetrics* metrics, char32_t codePoint) { return metrics ? metrics->CharWidth(codePoint) : 1; }

void CutLinePieces(std::string_view text, const CutRule& rule, const TextMetrics* metrics, std::vector<CutPiece>& out) {
    out.clear();
    std::vector<Glyph> glyphs;  // only text beyond plain ASCII needs decoding
    const int indent = std::clamp(rule.indent, 0, kMaxIndent);
    const bool ascii = PlainAscii(text);
    if (!ascii) Decode(text, glyphs);
    const std::size_t count = ascii ? text.size() : glyphs.size();
    auto offset = [&](std::size_t index) {
        return index >= count ? text.size() : (ascii ? index : glyphs[index].begin);
    };
    auto codePoint = [&](std::size_t index) -> char32_t {
        return ascii ? char32_t(static_cast<unsigned char>(text[index])) : glyphs[index].codePoint;
    };
    const int indentPixels = rule.wrapColumns > 0 ? 0 : indent * CharPixels(metrics, U' ');

    std::size_t start = 0;  // first character of the rest R
    bool first = true;
    while (start < count) {
        const std::size_t rest = count - start;
        std::size_t limit = 0;
        bool wholeFits = false;
        if (rule.wrapColumns > 0) {
            limit = std::size_t(rule.wrapColumns);
        } else {
            int x = kTextLeftMargin + (first ? 0 : indentPixels);
            std::size_t fitted = 0;
            while (fitted < rest) {
                const int w = CharPixels(metrics, codePoint(start + fitted));
                if (x + w >= rule.width) break;
                x += w;
                ++fitted;
            }
            // A rest that fits entirely stays one line; the limit is the
            // index of the last character that fitted.
            wholeFits = fitted == rest;
            limit = fitted == 0 ? 0 : fitted - 1;
            limit = std::max<std::size_t>(limit, 10);
        }
        const std::size_t e = std::min(limit, rest);
        std::size_t take = 0;  // characters of R on this display line
        if (wholeFits || e == rest) {
            take = rest;
        } else {
            const std::size_t floor = e - e / 4;
            std::size_t p = e;
            bool found = false;
            while (p > floor) {
                if (codePoint(start + p) == U' ') {
                    found = true;
                    break;
                }
                --p;
            }
            take = (found ? p : e) + 1;
        }
        out.push_back({offset(start), offset(start + take)});
        start += take;
        first = false;
    }
}

std::vector<std::string> CutLine(std::string_view text, const CutRule& rule, const TextMetrics* metrics) {
    std::vector<CutPiece> pieces;
    CutLinePieces(text, rule, metrics, pieces);
    const std::size_t indent = std::size_t(std::clamp(rule.indent, 0, kMaxIndent));
    std::vector<std::string> lines;
    lines.reserve(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::string line(i == 0 ? 0 : indent, ' ');
        line.append(text.substr(pieces[i].begin, pieces[i].end - pieces[i].begin));
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace zolv

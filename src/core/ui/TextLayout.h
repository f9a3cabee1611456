// TextLayout.h: cutting a logical line into display lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "zolv/platform/TextMetrics.h"

namespace zolv {

inline constexpr int kTextLeftMargin = 2;  // pixels left of every display line
inline constexpr int kMaxIndent = 25;

struct CutRule {
    int wrapColumns = 85;  // characters per line; 0: cut to `width` pixels
    int indent = 0;        // blanks before every continuation line, at most 25
    int width = 0;         // text-area width in pixels (wrapColumns 0 only)
};

// One display line as a part of the logical line: bytes [begin, end). The
// continuation indent is not part of it.
struct CutPiece {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The display lines of `text`, in order. `metrics` is needed only when
// wrapColumns is 0 (without it every character counts 1 pixel). A piece
// never ends inside a UTF-8 sequence. `out` is cleared first.
void CutLinePieces(std::string_view text, const CutRule& rule, const TextMetrics* metrics, std::vector<CutPiece>& out);

// The display lines with continuation lines prefixed by their indent.
std::vector<std::string> CutLine(std::string_view text, const CutRule& rule, const TextMetrics* metrics);

// The width in pixels of one character as the text area draws it.
int CharPixels(const TextMetrics* metrics, char32_t codePoint);

}  // namespace zolv

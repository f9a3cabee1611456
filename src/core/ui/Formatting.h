// Formatting.h: the formatting codes other clients put into text, and the
// styled runs the text area paints them as.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "zolv/platform/Canvas.h"

namespace zolv {

namespace FormatCode {
inline constexpr char kBold = '\x02';
inline constexpr char kColour = '\x03';
inline constexpr char kReset = '\x0F';
inline constexpr char kMonospace = '\x11';
inline constexpr char kReverse = '\x16';
inline constexpr char kItalic = '\x1D';
inline constexpr char kStrike = '\x1E';
inline constexpr char kUnderline = '\x1F';
}  // namespace FormatCode

// A colour number outside 0..98 (99 included) is the window's own colour.
inline constexpr int kDefaultFormatColour = -1;
inline constexpr int kFormatColourCount = 99;

// The state the codes so far have set.
struct TextStyle {
    FontStyle font;
    bool reverse = false;
    int foreground = kDefaultFormatColour;
    int background = kDefaultFormatColour;
    bool Plain() const { return *this == TextStyle{}; }
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// Bytes [begin, end) of a text that hold visible characters in one style.
struct StyledRun {
    std::size_t begin = 0;
    std::size_t end = 0;
    TextStyle style;
};

// The length in bytes of the code at `text[pos]` with its colour numbers, 0
// when no code starts there.
std::size_t FormatCodeLength(std::string_view text, std::size_t pos);

// Applies the code at `text[pos]` to `style` and returns its length (0, with
// `style` unchanged, when no code starts there).
std::size_t ApplyFormatCode(std::string_view text, std::size_t pos, TextStyle& style);

// Whether `c` starts a formatting code.
bool IsFormatCodeByte(char c);
bool HasFormatCodes(std::string_view text);
std::string StripFormatCodes(std::string_view text);

// The visible parts of `text` from `style` on, one run per change of style;
// `style` ends as the style after the text. `out` is cleared first.
void StyledRuns(std::string_view text, TextStyle& style, std::vector<StyledRun>& out);

// The colour of a colour number 0..98: the common sixteen, then the
// extended table.
Rgb FormatColour(int number);

}  // namespace zolv

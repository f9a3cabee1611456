// Formatting.cpp: reading the formatting codes of a line into styled runs.
#include "ui/Formatting.h"

#include <algorithm>
#include <array>

namespace zolv {
namespace {

// Reads the formatting codes embedded in a line, to strip them or to split the line into runs of
// one style. ApplyFormatCode is the single parser: it changes a style and returns the bytes the
// code takes, or 0 where there is none. FormatCodeLength, StripFormatCodes and StyledRuns all rest
// on it, so they agree on where codes end. Colours stay numbers in the style until FormatColour
// looks them up.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Up to two digits at `pos`: their count, and their value in `number`.
std::size_t ColourDigits(std::string_view text, std::size_t pos, int& number) {
    std::size_t n = 0;
    // The number is reset even when no digit follows. A third digit is text: "123" gives 12 and
    // leaves "3".
    number = 0;
    while (n < 2 && pos + n < text.size() && IsDigit(text[pos + n])) number = number * 10 + (text[pos + n++] - '0');
    return n;
}

// Two digits can name a colour past the table's end; it falls back to the default.
int ColourNumber(int number) { return number < kFormatColourCount ? number : kDefaultFormatColour; }

// Splits 0xRRGGBB into its bytes: 0xFC7F00 gives FC, 7F and 00.
constexpr Rgb Hex(unsigned value) {
    return Rgb{std::uint8_t(value >> 16), std::uint8_t(value >> 8 & 0xFF), std::uint8_t(value & 0xFF)};
}

// The position in the table is the number written in a colour code, so entries must not be
// reordered.
constexpr std::array<unsigned, kFormatColourCount> kColours = {
    // The common sixteen.
    0xFFFFFF,
    0x000000,
    0x00007F,
    0x009300,
    0xFF0000,
    0x7F0000,
    0x9C009C,
    0xFC7F00,
    0xFFFF00,
    0x00FC00,
    0x009393,
    0x00FFFF,
    0x0000FC,
    0xFF00FF,
    0x7F7F7F,
    0xD2D2D2,
    // The extended table: six rows of twelve hues, dark to light, then greys.
    0x470000,
    0x472100,
    0x474700,
    0x324700,
    0x004700,
    0x00472C,
    0x004747,
    0x002747,
    0x000047,
    0x2E0047,
    0x470047,
    0x47002A,
    0x740000,
    0x743A00,
    0x747400,
    0x517400,
    0x007400,
    0x007449,
    0x007474,
    0x004074,
    0x000074,
    0x4B0074,
    0x740074,
    0x740045,
    0xB50000,
    0xB56300,
    0xB5B500,
    0x7DB500,
    0x00B500,
    0x00B571,
    0x00B5B5,
    0x0063B5,
    0x0000B5,
    0x7500B5,
    0xB500B5,
    0xB5006B,
    0xFF0000,
    0xFF8C00,
    0xFFFF00,
    0xB2FF00,
    0x00FF00,
    0x00FFA0,
    0x00FFFF,
    0x008CFF,
    0x0000FF,
    0xA500FF,
    0xFF00FF,
    0xFF0098,
    0xFF5959,
    0xFFB459,
    0xFFFF71,
    0xCFFF60,
    0x6FFF6F,
    0x65FFC9,
    0x6DFFFF,
    0x59B4FF,
    0x5959FF,
    0xC459FF,
    0xFF66FF,
    0xFF59BC,
    0xFF9C9C,
    0xFFD39C,
    0xFFFF9C,
    0xE2FF9C,
    0x9CFF9C,
    0x9CFFDB,
    0x9CFFFF,
    0x9CD3FF,
    0x9C9CFF,
    0xDC9CFF,
    0xFF9CFF,
    0xFF94D3,
    0x000000,
    0x131313,
    0x282828,
    0x363636,
    0x4D4D4D,
    0x656565,
    0x818181,
    0x9F9F9F,
    0xBCBCBC,
    0xE2E2E2,
    0xFFFFFF,
};

}  // namespace

std::size_t FormatCodeLength(std::string_view text, std::size_t pos) {
    TextStyle ignored;
    // Runs the real parser on a throwaway style, so the length cannot drift from what applying the
    // code consumes.
    return ApplyFormatCode(text, pos, ignored);
}

std::size_t ApplyFormatCode(std::string_view text, std::size_t pos, TextStyle& style) {
    if (pos >= text.size()) return 0;
    // The same code switches an attribute on and off again; each of these codes is one byte long.
    auto toggle = [](bool& flag) {
        flag = !flag;
        return std::size_t(1);
    };
    switch (text[pos]) {
        case FormatCode::kBold:
            return toggle(style.font.bold);
        case FormatCode::kItalic:
            return toggle(style.font.italic);
        case FormatCode::kUnderline:
            return toggle(style.font.underline);
        case FormatCode::kStrike:
            return toggle(style.font.strikeOut);
        case FormatCode::kMonospace:
            return toggle(style.font.monospace);
        case FormatCode::kReverse:
            return toggle(style.reverse);
        case FormatCode::kReset:
            style = TextStyle{};
            return 1;
        case FormatCode::kColour: {
            int foreground = 0;
            const std::size_t fgDigits = ColourDigits(text, pos + 1, foreground);
            if (fgDigits == 0) {
                // A colour code without a number ends both colours.
                style.foreground = style.background = kDefaultFormatColour;
                return 1;
            }
            style.foreground = ColourNumber(foreground);
            std::size_t length = 1 + fgDigits;
            // The comma belongs to the code only when a number follows it;
            // otherwise it is text.
            if (pos + length < text.size() && text[pos + length] == ',') {
                int background = 0;
                // For a colour code followed by "4,12x" the length goes from 2 to 5, leaving "x"
                // as text. With "4,x" it stays 2 and the background keeps its earlier value.
                if (const std::size_t bgDigits = ColourDigits(text, pos + length + 1, background); bgDigits > 0) {
                    style.background = ColourNumber(background);
                    length += 1 + bgDigits;
                }
            }
            return length;
        }
        default:
            return 0;
    }
}

// These cases have to match those of ApplyFormatCode, or HasFormatCodes would disagree with what
// stripping removes.
bool IsFormatCodeByte(char c) {
    switch (c) {
        case FormatCode::kBold:
        case FormatCode::kColour:
        case FormatCode::kReset:
        case FormatCode::kMonospace:
        case FormatCode::kReverse:
        case FormatCode::kItalic:
        case FormatCode::kStrike:
        case FormatCode::kUnderline:
            return true;
        default:
            return false;
    }
}

bool HasFormatCodes(std::string_view text) { return std::any_of(text.begin(), text.end(), IsFormatCodeByte); }

std::string StripFormatCodes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        if (const std::size_t code = FormatCodeLength(text, pos)) {
            pos += code;
            continue;
        }
        out += text[pos++];
    }
    return out;
}

// The style is both input and output: it sets how the text begins and holds what is in force at
// its end, so passing it on carries open codes into the next text.
void StyledRuns(std::string_view text, TextStyle& style, std::vector<StyledRun>& out) {
    out.clear();
    for (std::size_t pos = 0; pos < text.size();) {
        if (const std::size_t code = ApplyFormatCode(text, pos, style)) {
            pos += code;
            continue;
        }
        // Offsets count bytes of the original text, codes included: "a", a bold code and "bc" give
        // runs 0 to 1 and 2 to 4. No code starts at `begin`, so the scan below advances at least
        // once and no run is empty.
        const std::size_t begin = pos;
        while (pos < text.size() && FormatCodeLength(text, pos) == 0) ++pos;
        out.push_back({begin, pos, style});
    }
}

Rgb FormatColour(int number) {
    // A number outside the table gives a default Rgb instead of reading past the array.
    if (number < 0 || number >= kFormatColourCount) return Rgb{};
    return Hex(kColours[std::size_t(number)]);
}

}  // namespace zolv

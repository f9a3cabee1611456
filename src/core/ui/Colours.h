// Colours.h: the colour number every printed line carries, and the table behind it.
#pragma once

#include <array>
#include <cstddef>

#include "zolv/platform/Canvas.h"

namespace zolv {

// The colour of a printed line: an index into the colour table.
namespace LineColour {
inline constexpr int kNormal = 0;     // messages
inline constexpr int kInfo = 1;       // information and command output
inline constexpr int kEvent = 2;      // joins, parts, kicks, notices of state
inline constexpr int kError = 3;      // errors and CTCP lines
inline constexpr int kHighlight = 4;  // highlighted lines and notices
inline constexpr int kAction = 5;     // actions and service notices
}  // namespace LineColour

// Entries of the table that are not line colours.
inline constexpr int kColourBackground = 6;  // every text area
inline constexpr int kColourIconBackground = 11;
inline constexpr int kColourMarkNewText = 12;    // minimised window with new text
inline constexpr int kColourMarkHighlight = 13;  // minimised window with highlighted text
inline constexpr std::size_t kColourCount = 20;

// The system's own colours, which the front end supplies.
struct SystemColours {
    Rgb windowText{0, 0, 0};
    Rgb window{0xFF, 0xFF, 0xFF};
    Rgb appWorkspace{0xAB, 0xAB, 0xAB};
};

class ColourTable {
public:
    ColourTable();  // the built-in colours on a full-colour display

    // Rebuilt at start-up and whenever the system colours change. With
    // `windowsColours` the line colours and the background follow the system.
    static ColourTable Build(bool windowsColours, const SystemColours& system, bool fewerThan16Bits = false);

    // Any colour number; one outside the table reads as normal text.
    Rgb operator[](int index) const;

private:
    struct Empty {};
    explicit ColourTable(Empty) {}
    std::array<Rgb, kColourCount> entries{};
};

}  // namespace zolv

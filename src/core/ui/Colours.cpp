// Colours.cpp: the colour table of the text areas and the activity marks.
#include "ui/Colours.h"

namespace zolv {

ColourTable::ColourTable() : ColourTable(Build(false, SystemColours{})) {}

ColourTable ColourTable::Build(bool windowsColours, const SystemColours& system, bool fewerThan16Bits) {
    ColourTable table{Empty{}};
    auto& e = table.entries;
    if (windowsColours) {
        for (int i = 0; i <= 5; ++i) e[i] = system.windowText;
        e[6] = system.window;
    } else {
        e[0] = Rgb{0x00, 0x00, 0x00};
        e[1] = fewerThan16Bits ? Rgb{0x0F, 0x2F, 0x5F} : Rgb{0x2D, 0x43, 0xA5};
        e[2] = Rgb{0x00, 0x8F, 0x00};
        e[3] = Rgb{0xFF, 0x00, 0x00};
        e[4] = fewerThan16Bits ? Rgb{0x5F, 0x2F, 0x2F} : Rgb{0x87, 0x4D, 0x4D};
        e[5] = Rgb{0x9F, 0x00, 0x9F};
        e[6] = Rgb{0xFF, 0xFF, 0xFF};
    }
    e[7] = e[1];
    e[8] = e[9] = e[10] = e[2];
    e[11] = system.appWorkspace;
    // The marks stay red and green whatever the text colours are, so a
    // minimised window's news is seen against any theme.
    e[12] = Rgb{0xFF, 0x00, 0x00};
    e[13] = Rgb{0x00, 0xC0, 0x00};
    for (std::size_t i = 14; i < kColourCount; ++i) e[i] = e[0];
    return table;
}

Rgb ColourTable::operator[](int index) const {
    if (index < 0 || index >= int(kColourCount)) return entries[0];
    return entries[std::size_t(index)];
}

}  // namespace zolv

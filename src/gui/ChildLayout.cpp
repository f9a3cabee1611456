// ChildLayout.cpp: the layout of a child window's controls.
#include "ChildLayout.h"

#include <algorithm>

namespace zolv {

// Divides the client area from the right: the nick list takes its width first, then the scroll
// bar, and the text gets what is left, never less than 0.
ChildGeometry LayOutChild(const ChildControls& controls, int width, int height, int inputHeight, int scrollWidth,
                          int nickListWidth) {
    ChildGeometry g;
    const int h = controls.inputLine ? inputHeight : 0;
    if (controls.inputLine) g.inputLine = QRect(-1, height - h, width + 2, h + 1);
    if (controls.listBox) g.listBox = QRect(0, 0, width, height - h);
    // The bars start at -1, so the 2 added carries their lower edge one pixel past the text's end.
    const int barsHeight = controls.inputLine ? height - h + 2 : height + 2;
    int right = width;
    if (controls.nickList) {
        g.nickList = QRect(width - nickListWidth, -1, nickListWidth + 1, barsHeight);
        right -= nickListWidth;
    }
    if (controls.scrollBar) {
        g.scrollBar = QRect(right - scrollWidth + 1, -1, scrollWidth, barsHeight);
        right -= scrollWidth;
    }
    if (controls.textArea) g.textArea = QRect(0, 0, std::max(0, right), std::max(0, height - h));
    return g;
}

}  // namespace zolv

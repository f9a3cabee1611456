// ChildLayout.h: where a child window's controls go for a given client size.
#pragma once

#include <QRect>

namespace zolv {

struct ChildControls {
    bool inputLine = false;
    bool scrollBar = true;
    bool nickList = false;
    bool listBox = false;  // a list box over the whole client area
    bool textArea = true;  // false for list windows
};

struct ChildGeometry {
    QRect textArea;
    QRect inputLine;  // empty when there is none
    QRect scrollBar;
    QRect nickList;
    QRect listBox;
};

// `width` x `height` is the client size, `inputHeight` the input line's height,
// `scrollWidth` the scroll bar's width. The edges of the input line, scroll
// bar and nick list lie one pixel outside the client area so their borders
// do not double up with the window's.
ChildGeometry LayOutChild(const ChildControls& controls, int width, int height, int inputHeight, int scrollWidth,
                          int nickListWidth);

}  // namespace zolv

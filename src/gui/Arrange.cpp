// Arrange.cpp: tiling and icon rows for the frame's children.
#include "Arrange.h"

#include <algorithm>

namespace zolv {

// Works out where child windows go when they are tiled, cascaded or lined up as icons; the
// functions only compute and move nothing. Results come in the order of the input, one per window,
// but tiling and cascading return an empty list for an area without width or height. Far edges are
// taken as left plus width, since QRect's own right() is one less.
std::vector<QRect> TileHorizontally(int count, QRect area, int minimumHeight) {
    std::vector<QRect> rects;
    if (count <= 0 || area.width() <= 0 || area.height() <= 0) return rects;
    const int minHeight = std::max(1, minimumHeight);
    const int maxRows = std::max(1, area.height() / minHeight);
    const int columns = std::min(count, (count + maxRows - 1) / maxRows);
    const int perColumn = (count + columns - 1) / columns;
    rects.reserve(std::size_t(count));
    int placed = 0;
    for (int c = 0; c < columns; ++c) {
        const int left = area.left() + area.width() * c / columns;
        const int right = area.left() + area.width() * (c + 1) / columns;
        // Earlier columns are full; the last one holds the rest.
        const int rows = c == columns - 1 ? count - placed : perColumn;
        for (int r = 0; r < rows; ++r) {
            const int top = area.top() + area.height() * r / rows;
            const int bottom = area.top() + area.height() * (r + 1) / rows;
            rects.emplace_back(left, top, right - left, bottom - top);
        }
        placed += rows;
    }
    return rects;
}

std::vector<QRect> CascadeRects(int count, QRect area, int step, QSize minimum) {
    // In 800 x 600 with step 20, 30 windows and a small minimum, the size stops at half, 400 x
    // 300. That leaves 1 + min(20, 15) = 16 slots, so the 17th window starts at the top left
    // again.
    std::vector<QRect> rects;
    if (count <= 0 || area.width() <= 0 || area.height() <= 0) return rects;
    step = std::max(1, step);
    const int minWidth = std::min(area.width(), std::max(minimum.width(), area.width() / 2));
    const int minHeight = std::min(area.height(), std::max(minimum.height(), area.height() / 2));
    const int width = std::max(minWidth, area.width() - (count - 1) * step);
    const int height = std::max(minHeight, area.height() - (count - 1) * step);
    const int slotCount = 1 + std::min((area.width() - width) / step, (area.height() - height) / step);
    rects.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const int offset = (i % slotCount) * step;
        rects.emplace_back(area.left() + offset, area.top() + offset, width, height);
    }
    return rects;
}

std::vector<QPoint> IconPositions(const std::vector<QSize>& sizes, QRect area) {
    std::vector<QPoint> points;
    points.reserve(sizes.size());
    int x = area.left();
    int rowBottom = area.top() + area.height();
    int rowHeight = 0;
    for (const QSize& size : sizes) {
        // The first test lets an icon wider than the area have a row of its own instead of
        // wrapping without end to an empty one.
        if (x > area.left() && x + size.width() > area.left() + area.width()) {
            rowBottom -= rowHeight;
            x = area.left();
            rowHeight = 0;
        }
        rowHeight = std::max(rowHeight, size.height());
        // Icons of different heights stand on a common bottom edge; the tallest sets how far up
        // the next row moves.
        points.emplace_back(x, rowBottom - size.height());
        x += size.width();
    }
    return points;
}

}  // namespace zolv

// Arrange.h: where the Window menu's Tile and Arrange Icons put the children.
#pragma once

#include <QRect>
#include <QSize>
#include <vector>

namespace zolv {

// Horizontal tiling: the windows lie one above another, each as wide as the
// area. When `count` windows would come out lower than `minimumHeight`, they
// are spread over as few columns as keep them at least that high; the rows of
// the last column take up what the others leave.
std::vector<QRect> TileHorizontally(int count, QRect area, int minimumHeight);

// The usual MDI cascade: each window `step` below and right of the one
// before, so that every title bar shows, all of one size: as large as lets
// the last one end inside `area`, but never smaller than `minimum` or half the
// area. When that leaves too few slots the cascade starts at the top left again.
std::vector<QRect> CascadeRects(int count, QRect area, int step, QSize minimum);

// Minimised windows in rows along the bottom of `area`, left to right, a new
// row above when one is full.
std::vector<QPoint> IconPositions(const std::vector<QSize>& sizes, QRect area);

}  // namespace zolv

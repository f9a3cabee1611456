// RecordingCanvas.h: a canvas that keeps every drawing call and can show them as a character grid.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zolv/platform/Canvas.h"

namespace zolv::sim {

struct CanvasOp {
    enum class Kind { Fill, Text, StyledText, Invert, Frame } kind = Kind::Fill;
    Rect area;  // the fill, invert or frame area; for text, its clip
    int x = 0;
    int y = 0;
    std::string text;
    Rgb foreground;  // fill and frame colours too
    Rgb background;
    FontStyle style;  // styled text only
    friend bool operator==(const CanvasOp&, const CanvasOp&) = default;
};

// How pixels map onto the grid: cell (col, row) covers the pixels from
// originX + col * cellWidth and originY + row * cellHeight.
struct GridLayout {
    int columns = 80;
    int rows = 25;
    int cellWidth = 7;
    int cellHeight = 15;  // 14-pixel characters plus the core's one pixel
    int originX = 0;
    int originY = 0;
};

struct CanvasGrid {
    std::vector<std::string> rows;      // the characters, UTF-8; blank cells are spaces
    std::vector<std::string> inverted;  // '#' where a cell is inverted an odd number of times, else '.'
};

class RecordingCanvas final : public Canvas {
public:
    void FillRect(Rect area, Rgb colour) override;
    void DrawTextOpaque(int x, int y, Rect clip, std::string_view text, Rgb foreground, Rgb background) override;
    void DrawStyledText(int x, int y, Rect clip, std::string_view text, Rgb foreground, FontStyle style) override;
    void InvertRect(Rect area) override;
    void FrameRect(Rect area, Rgb colour) override;

    const std::vector<CanvasOp>& Ops() const { return ops; }
    // The text calls only (opaque and styled), in order.
    std::vector<CanvasOp> TextOps() const;
    void Clear() { ops.clear(); }

    // Replays the calls onto a grid. A character lands in the cell holding its
    // top-left pixel when that pixel is inside the clip; a fill, and the clip
    // of opaque text, blank the cells whose top-left pixel they cover.
    CanvasGrid Render(const GridLayout& layout) const;
    // The grid's rows with trailing blanks removed.
    std::vector<std::string> RenderText(const GridLayout& layout) const;

private:
    std::vector<CanvasOp> ops;
};

}  // namespace zolv::sim

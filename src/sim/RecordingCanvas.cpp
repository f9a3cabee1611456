// RecordingCanvas.cpp: recorded painting replayed onto a character grid.
#include "zolv/sim/RecordingCanvas.h"

#include "zolv/util/Utf8.h"

namespace zolv::sim {

namespace {

// Records paint calls as a list of operations and replays them onto a character grid on demand.
// Each drawing method appends a CanvasOp; Render starts from blank cells and applies the list in
// order, so later painting covers earlier, with inversion kept in a second grid beside the
// characters. Rendering leaves the list untouched, so one recording can be replayed with several
// layouts. Rectangles include their left and top edges and exclude the right and bottom ones.
bool Inside(Rect area, int x, int y) { return x >= area.left && x < area.right && y >= area.top && y < area.bottom; }

// Floor division, so pixels left of or above the origin fall outside the grid.
int CellOf(int pixel, int origin, int cell) {
    const int d = pixel - origin;
    // With cells 8 wide, d = -1 gives -((1 + 7) / 8) = -1; plain division would give 0 and draw in
    // the first column.
    return d >= 0 ? d / cell : -((-d + cell - 1) / cell);
}

}  // namespace

void RecordingCanvas::FillRect(Rect area, Rgb colour) {
    ops.push_back({CanvasOp::Kind::Fill, area, 0, 0, {}, colour, {}});
}

void RecordingCanvas::DrawTextOpaque(int x, int y, Rect clip, std::string_view text, Rgb foreground, Rgb background) {
    ops.push_back({CanvasOp::Kind::Text, clip, x, y, std::string(text), foreground, background});
}

void RecordingCanvas::DrawStyledText(int x, int y, Rect clip, std::string_view text, Rgb foreground, FontStyle style) {
    ops.push_back({CanvasOp::Kind::Text, clip, x, y, std::string(text), foreground, {}, style});
    // Render tells the two kinds apart: styled text does not blank its clip first.
    ops.back().kind = CanvasOp::Kind::StyledText;
}

void RecordingCanvas::InvertRect(Rect area) { ops.push_back({CanvasOp::Kind::Invert, area, 0, 0, {}, {}, {}}); }

void RecordingCanvas::FrameRect(Rect area, Rgb colour) {
    ops.push_back({CanvasOp::Kind::Frame, area, 0, 0, {}, colour, {}});
}

std::vector<CanvasOp> RecordingCanvas::TextOps() const {
    std::vector<CanvasOp> out;
    for (const CanvasOp& op : ops)
        if (op.kind == CanvasOp::Kind::Text || op.kind == CanvasOp::Kind::StyledText) out.push_back(op);
    return out;
}

CanvasGrid RecordingCanvas::Render(const GridLayout& g) const {
    const int columns = g.columns > 0 ? g.columns : 0;
    const int rows = g.rows > 0 ? g.rows : 0;
    // A cell size below 1 becomes 1, so CellOf cannot divide by zero.
    const int cw = g.cellWidth > 0 ? g.cellWidth : 1;
    const int ch = g.cellHeight > 0 ? g.cellHeight : 1;
    std::vector<std::vector<char32_t>> cells(rows, std::vector<char32_t>(columns, U' '));
    std::vector<std::vector<bool>> inverted(rows, std::vector<bool>(columns, false));
    auto eachCell = [&](Rect area, auto&& visit) {
        // A cell is covered when its top left pixel is inside the area: with 8-pixel cells from
        // origin 0, an area from x = 1 to 16 covers column 1 alone.
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < columns; ++col)
                if (Inside(area, g.originX + col * cw, g.originY + row * ch)) visit(row, col);
    };
    for (const CanvasOp& op : ops) {
        switch (op.kind) {
            case CanvasOp::Kind::Fill:
                eachCell(op.area, [&](int row, int col) {
                    cells[row][col] = U' ';
                    inverted[row][col] = false;
                });
                break;
            case CanvasOp::Kind::Text:
            case CanvasOp::Kind::StyledText: {
                // Opaque text repaints its whole clip first.
                if (op.kind == CanvasOp::Kind::Text) {
                    eachCell(op.area, [&](int row, int col) {
                        cells[row][col] = U' ';
                        inverted[row][col] = false;
                    });
                }
                std::size_t pos = 0;
                // DecodeChar moves pos on, while i counts characters, so a multi-byte character
                // still takes one cell.
                for (int i = 0; pos < op.text.size(); ++i) {
                    const char32_t c = DecodeChar(op.text, pos);
                    const int px = op.x + i * cw;
                    // Skips rather than stops, since text starting left of the clip may enter it
                    // later.
                    if (!Inside(op.area, px, op.y)) continue;
                    const int col = CellOf(px, g.originX, cw);
                    const int row = CellOf(op.y, g.originY, ch);
                    // The inverted mark is left as it was, so styled text over an inverted cell
                    // stays inverted.
                    if (row >= 0 && row < rows && col >= 0 && col < columns) cells[row][col] = c;
                }
                break;
            }
            case CanvasOp::Kind::Invert:
                eachCell(op.area, [&](int row, int col) { inverted[row][col] = !inverted[row][col]; });
                break;
            case CanvasOp::Kind::Frame:
                break;
        }
    }
    CanvasGrid out;
    for (int row = 0; row < rows; ++row) {
        std::string text, marks;
        for (int col = 0; col < columns; ++col) {
            AppendUtf8(text, cells[row][col]);
            marks += inverted[row][col] ? '#' : '.';
        }
        out.rows.push_back(std::move(text));
        out.inverted.push_back(std::move(marks));
    }
    return out;
}

std::vector<std::string> RecordingCanvas::RenderText(const GridLayout& layout) const {
    auto rows = Render(layout).rows;
    // On a row of spaces the search returns npos, and npos + 1 wraps to 0, which empties the row.
    for (std::string& row : rows) row.erase(row.find_last_not_of(' ') + 1);
    return rows;
}

}  // namespace zolv::sim

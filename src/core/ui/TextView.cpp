// TextView.cpp: re-cutting, painting, scrolling and mouse selection of a window's text area.
#include "ui/WindowList.h"

#include <algorithm>

#include "config/Settings.h"
#include "ui/Formatting.h"
#include "ui/TextLayout.h"
#include "ui/WindowOptions.h"
#include "zolv/util/Utf8.h"

namespace zolv {
namespace {

constexpr int kScrollToEnd = 32000;
constexpr int kSelectionStarted = 500;  // the move counter once the anchor is set

// The same range as the buffer's stored widths. Without it a width above 65535 would never equal
// the stored one, and BringLinesUpToDate would cut the same group without end.
int Clamp16(int value) { return std::clamp(value, 0, 65535); }

// What a display line shows: its text without formatting codes. Selecting,
// copying and finding the character under the pointer work on these.
std::string VisibleText(std::string_view text) {
    return HasFormatCodes(text) ? StripFormatCodes(text) : std::string(text);
}

// Byte offset of character `index` in `text` (the length when past the end).
std::size_t ByteOfChar(std::string_view text, int index) {
    // An index of zero or less gives 0. Callers pass the last character plus one to get the end of
    // a range that includes it.
    std::size_t pos = 0;
    for (int i = 0; i < index && pos < text.size(); ++i) DecodeChar(text, pos);
    return pos;
}

int CharCount(std::string_view text) {
    int count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) DecodeChar(text, pos);
    return count;
}

// The limit protects blanks that belong to the text: with an indent of 4, a line starting with six
// blanks keeps two.
std::string_view StripBlanks(std::string_view text, int most) {
    std::size_t n = 0;
    while (n < text.size() && int(n) < most && text[n] == ' ') ++n;
    return text.substr(n);
}

// A display line's text without the indent of a continuation line.
std::string_view OwnText(const BufferLine& line) {
    // The result is a view into the line's own storage and holds only until that line is replaced
    // or removed.
    std::string_view text = line.Text();
    if (!line.Continuation()) return text;
    std::size_t blanks = 0;
    while (blanks < text.size() && int(blanks) < line.Indent() && text[blanks] == ' ') ++blanks;
    return text.substr(blanks);
}

// The style a display line starts in: a continuation line goes on in the
// style the lines before it in its group ended with.
TextStyle StyleBefore(const TextBuffer& buffer, std::size_t index) {
    // Walks back to the start of the logical line and runs the style forward through each line
    // before `index`. Lines without codes cannot change it and are skipped; the runs themselves
    // are thrown away. When trimming has removed the start, the walk stops at index 0 and begins
    // plain there.
    TextStyle style;
    if (!buffer[index].Continuation()) return style;
    std::size_t first = index;
    while (first > 0 && buffer[first].Continuation()) --first;
    std::vector<StyledRun> runs;
    for (std::size_t i = first; i < index; ++i)
        if (HasFormatCodes(buffer[i].Text())) StyledRuns(OwnText(buffer[i]), style, runs);
    return style;
}

// The kinds whose lines are cut again for the current width before painting; the others are
// painted as they were stored.
bool HasTextArea(WindowKind kind) {
    return kind == WindowKind::Status || kind == WindowKind::Channel || kind == WindowKind::Query;
}

}  // namespace

// The buffer index of the line on the bottom row. With 100 lines, scrollMax 80 and scrollPos 70,
// the view is 10 lines back and the result is 89; at scrollPos 80 it is 99. An empty window gives
// a negative index, which callers must check.
int WindowList::BottomIndex(const WindowRecord& window) const {
    const int index = window.lineCount - (window.scrollMax - window.scrollPos) - 1;
    return std::min(index, window.lineCount - 1);
}

// Cuts the whole logical line around `index` again for `width`, whichever of its display lines
// `index` names. Returns the index of the line in front of it, or -1 when it starts the buffer.
// The number of lines can change, so indices behind the group do not survive the call.
int WindowList::RewrapGroup(WindowRecord& window, int index, int width) {
    TextBuffer& buffer = window.textBuffer;
    if (index < 0 || std::size_t(index) >= buffer.size()) return index - 1;
    std::size_t first = std::size_t(index);
    while (first > 0 && buffer[first].Continuation()) --first;
    std::size_t last = std::size_t(index);
    while (last + 1 < buffer.size() && buffer[last + 1].Continuation()) ++last;
    const LineFormat head = buffer[first].Format();
    const int before = int(first) - 1;

    // Stamps the group with the current width and font although its text stays, so that
    // BringLinesUpToDate no longer takes it for outdated.
    auto markCurrent = [&] {
        for (std::size_t i = first; i <= last; ++i) buffer.SetCutFor(i, width, window.charWidth);
    };
    // A cut by columns depends on neither width nor font: cutting again
    // would give the same lines.
    if (head.wrapColumns > 0) {
        markCurrent();
        return before;
    }
    // Taking the indent off the continuation lines gives back the logical line. The blank at a cut
    // stays at the end of the earlier piece, so joining needs no separator.
    std::string joined(buffer[first].Text());
    for (std::size_t i = first + 1; i <= last; ++i) joined.append(StripBlanks(buffer[i].Text(), head.indent));

    std::vector<CutPiece> pieces;
    CutLinePieces(joined, CutRule{0, head.indent, width}, &platform.ui.Metrics(window.id), pieces);
    std::vector<std::string> texts;
    texts.reserve(pieces.size());
    std::vector<TextBuffer::NewLine> lines;
    lines.reserve(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::string text(i == 0 ? 0 : std::size_t(head.indent), ' ');
        text.append(std::string_view(joined).substr(pieces[i].begin, pieces[i].end - pieces[i].begin));
        texts.push_back(std::move(text));
    }
    // A second loop, because NewLine holds only a view: the strings must have reached their final
    // place in `texts` before anything points at them.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Group, colour and indent carry over from the first line. Its continuation flag is set
        // anew, so a group whose start was trimmed away becomes a logical line of its own.
        LineFormat format = head;
        format.width = width;
        format.charWidth = window.charWidth;
        format.continuation = i > 0;
        lines.push_back({texts[i], format});
    }
    if (!buffer.Replace(first, last - first + 1, lines)) {
        // Keep the old cut rather than trying again on every paint.
        markCurrent();
        OutOfMemory();
        return before;
    }
    // The caller's UpdateScrollRange and the next BottomIndex work from this count, so it must
    // follow the buffer at once.
    window.lineCount = int(buffer.size());
    return before;
}

// Only groups that reach into the view are cut again; lines further up wait until they are
// scrolled to. The loop ends because RewrapGroup leaves the group marked as current on each path,
// even when memory runs out.
void WindowList::BringLinesUpToDate(WindowRecord& window) {
    const Rect area = GetTextArea(window);
    const int width = Clamp16(area.right);
    const int charWidth = Clamp16(window.charWidth);
    const int lineHeight = std::max(1, window.lineHeight);
    bool again = true;
    while (again) {
        again = false;
        int index = BottomIndex(window);
        // The same rows as PaintTextArea draws, including one partly above the top edge. With a
        // bottom of 100 and a line height of 20, y runs 79, 59, 39, 19, -1.
        for (int y = area.bottom - lineHeight - 1; index >= 0 && y >= -lineHeight; y -= lineHeight, --index) {
            const BufferLine& line = window.textBuffer[std::size_t(index)];
            if (line.Width() == width && line.CharWidth() == charWidth) continue;
            // Asked before the cut, which can change the line count; UpdateScrollRange is then
            // told where the view stood.
            const bool newest = window.ShowsNewest();
            RewrapGroup(window, index, width);
            UpdateScrollRange(window, newest);
            again = true;  // the lines in view have moved: look again from the bottom
            break;
        }
    }
}

void WindowList::EraseBackground(Canvas& canvas, Rect area) const { canvas.FillRect(area, colours[kColourBackground]); }

// `style` is what StyleBefore found for this line. It is a copy, so advancing it here does not
// affect other rows.
void WindowList::PaintStyledLine(const WindowRecord& window, std::size_t index, TextStyle style, int y, Rect clip,
                                 Canvas& canvas) const {
    const BufferLine& line = window.textBuffer[index];
    std::vector<StyledRun> runs;
    const TextMetrics& metrics = platform.ui.Metrics(window.id);
    const Rgb background = colours[kColourBackground];
    const Rgb lineColour = colours[line.Colour()];
    canvas.FillRect(clip, background);
    const std::string_view text = OwnText(line);
    int x = kTextLeftMargin;
    // The indent's width is added blank by blank but left out of the runs, so a coloured or
    // reversed run does not paint over it. Blanks are one byte each, so the difference in bytes is
    // their number.
    for (std::size_t pos = 0; pos < line.Text().size() - text.size(); ++pos) x += CharPixels(&metrics, U' ');
    StyledRuns(text, style, runs);
    for (const StyledRun& run : runs) {
        const std::string_view part = text.substr(run.begin, run.end - run.begin);
        int width = 0;
        // The run is measured before it is drawn, since its fill has to cover the full width and
        // lie beneath the text.
        for (std::size_t pos = 0; pos < part.size();) width += CharPixels(&metrics, DecodeChar(part, pos));
        // A negative colour means the codes set none, so the line's own colour or the window
        // background applies.
        Rgb foreground = run.style.foreground >= 0 ? FormatColour(run.style.foreground) : lineColour;
        Rgb fill = run.style.background >= 0 ? FormatColour(run.style.background) : background;
        // Swapping after those defaults are filled in lets reverse work without any colour code:
        // the text takes the background colour and the cells the line's colour.
        if (run.style.reverse) std::swap(foreground, fill);
        // The whole clip has the background colour already, so only a differing fill needs
        // drawing.
        if (fill != background) {
            const Rect cells{std::max(x, clip.left), clip.top, std::min(x + width, clip.right), clip.bottom};
            canvas.FillRect(cells, fill);
        }
        canvas.DrawStyledText(x, y, clip, part, foreground, run.style.font);
        x += width;
        if (x >= clip.right) break;
    }
}

void WindowList::PaintTextArea(WindowId id, Canvas& canvas) {
    WindowRecord* window = FindWindowRecord(id);
    if (!window || Minimised(*window)) return;
    if (window->kind == WindowKind::Transfer) return;  // its session draws it
    if (window->kind == WindowKind::Links && settings.options[Opt::LinksShowList] != 0) return;
    if (window->lineCount == 0) return;
    // This has to come before BottomIndex, because cutting again can change both the line count
    // and the scroll position.
    if (HasTextArea(window->kind)) BringLinesUpToDate(*window);

    const Rect area = GetTextArea(*window);
    const int lineHeight = std::max(1, window->lineHeight);
    const Rgb background = colours[kColourBackground];
    // A pressed button alone does not count: until MouseMove sets the anchor, the window keeps its
    // normal look.
    const bool selecting = selection.window == id && selection.anchor.has_value();
    const TextMetrics& metrics = platform.ui.Metrics(id);
    int index = BottomIndex(*window);
    // Rows count upwards from 0 at the bottom, the same numbering TextPosition uses for its line.
    int row = 0;
    for (int y = area.bottom - lineHeight - 1; y >= -lineHeight; y -= lineHeight, ++row) {
        const Rect clip{kTextLeftMargin, y, area.right, y + lineHeight};
        // Rows above the oldest line are drawn too, with a single blank.
        if (index < 0) {
            canvas.DrawTextOpaque(kTextLeftMargin, y, clip, " ", colours[LineColour::kNormal], background);
            continue;
        }
        const std::size_t lineIndex = std::size_t(index--);
        const BufferLine& line = window->textBuffer[lineIndex];
        const bool styled = HasFormatCodes(line.Text());
        if (!selecting && settings.showFormatCodes) {
            // A line without codes still needs the styled path when an earlier line of its group
            // left a style on, such as bold text that wraps.
            if (const TextStyle style = StyleBefore(window->textBuffer, lineIndex); styled || !style.Plain()) {
                PaintStyledLine(*window, lineIndex, style, y, clip, canvas);
                continue;
            }
        }
        // While selecting every line is drawn plain in the normal colour, so
        // inverted cells read well. Lines kept from before the codes were
        // switched off show without them too.
        const std::string plain = styled ? StripFormatCodes(line.Text()) : std::string();
        const std::string_view text = styled ? std::string_view(plain) : line.Text();
        const Rgb foreground = selecting ? colours[LineColour::kNormal] : colours[line.Colour()];
        canvas.DrawTextOpaque(kTextLeftMargin, y, clip, text, foreground, background);
        if (!selecting || !selection.end) continue;
        // The selected cells of this row, in reading order from the anchor.
        const TextPosition& from = *selection.anchor;
        const TextPosition& to = *selection.end;
        if (row > from.line || row < to.line) continue;
        const int count = CharCount(text);
        // The anchor's row starts at its character, the end's row stops at its own, and rows
        // between are taken whole. PositionAt may return one past the last character, hence the
        // limit; an empty line gets a lastChar of -1 and is skipped.
        const int firstChar = row == from.line ? from.character : 0;
        const int lastChar = std::min(row == to.line ? to.character : count - 1, count - 1);
        if (firstChar > lastChar) continue;
        int x = kTextLeftMargin;
        int left = x;
        int right = x;
        int i = 0;
        for (std::size_t pos = 0; pos < text.size() && i <= lastChar; ++i) {
            const int w = CharPixels(&metrics, DecodeChar(text, pos));
            if (i == firstChar) left = x;
            x += w;
            right = x;
        }
        // Inverting comes after the text is drawn, as it works on what is already on the canvas.
        const Rect cells{left, y, std::min(right, area.right), y + lineHeight};
        if (cells.Width() > 0) canvas.InvertRect(cells);
    }
}

void WindowList::PaintActivityMark(WindowId id, Canvas& canvas, Rect client) const {
    const WindowRecord* window = FindWindowRecord(id);
    if (!window || window->iconState == IconState::Nothing) return;
    const Rgb mark = colours[window->iconState == IconState::Highlight ? kColourMarkHighlight : kColourMarkNewText];
    // Two frames, one inside the other, make a mark two pixels thick. For a client area of 100 by
    // 50 they are (1, 1, 97, 47) and (2, 2, 96, 46).
    Rect inner = client;
    inner.right -= 2;
    inner.bottom -= 2;
    canvas.FrameRect(Rect{inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1}, mark);
    canvas.FrameRect(Rect{inner.left + 2, inner.top + 2, inner.right - 2, inner.bottom - 2}, mark);
}

void WindowList::PaintIcon(WindowId id, Canvas& canvas) const {
    const WindowRecord* window = FindWindowRecord(id);
    if (!window) return;
    // The background is filled even when there is nothing to mark, so that an earlier mark
    // disappears.
    canvas.FillRect(Rect{0, 0, 50, 50}, colours[kColourIconBackground]);
    if (window->iconState == IconState::Nothing) return;
    const Rgb mark = colours[window->iconState == IconState::Highlight ? kColourMarkHighlight : kColourMarkNewText];
    canvas.FrameRect(Rect{2, 2, 34, 33}, mark);
    canvas.FrameRect(Rect{1, 1, 35, 34}, mark);
}

void WindowList::ScrollText(WindowId id, ScrollRequest request, int thumbPosition) {
    WindowRecord* window = FindWindowRecord(id);
    if (!window) return;
    // Both limits matter: the inner one prevents a division by zero, and the outer one makes a
    // page move at least one line in a window lower than a single line.
    const int page = std::max(1, GetTextArea(*window).bottom / std::max(1, window->lineHeight));
    int change = 0;
    switch (request) {
        case ScrollRequest::LineUp:
            change = -1;
            break;
        case ScrollRequest::LineDown:
            change = 1;
            break;
        case ScrollRequest::PageUp:
            change = -page;
            break;
        case ScrollRequest::PageDown:
            change = page;
            break;
        case ScrollRequest::Thumb:
            // The absolute thumb position becomes a relative step, so that all requests share the
            // clamp below.
            change = thumbPosition - window->scrollPos;
            break;
        case ScrollRequest::Top:
            change = -kScrollToEnd;
            break;
        case ScrollRequest::Bottom:
            change = kScrollToEnd;
            break;
    }
    const bool listWindow = window->kind == WindowKind::ChannelsList || window->kind == WindowKind::UrlList ||
                            window->kind == WindowKind::NotifyList ||
                            (window->kind == WindowKind::Links && settings.options[Opt::LinksShowList] != 0);
    // Windows showing a list move their selection by the step instead of the text, and their
    // scroll position is not touched here.
    if (listWindow) {
        if (change != 0) outputHooks->MoveListSelection(*window, change);
        return;
    }
    const int position = std::clamp(window->scrollPos + change, 0, window->scrollMax);
    if (position == window->scrollPos) return;
    window->scrollPos = position;
    platform.ui.SetScrollBar(id, window->scrollMax, window->scrollPos);
    platform.ui.InvalidateText(id);
}

// Finds the row, counted from the bottom, and the character under a point. With a bottom of 100
// and a line height of 20, y 79 to 98 is row 0 and y 78 is row 1. Points below the text count as
// row 0, points above the oldest line as that line.
TextPosition WindowList::PositionAt(const WindowRecord& window, int x, int y) const {
    const Rect area = GetTextArea(window);
    const int lineHeight = std::max(1, window.lineHeight);
    // Row r is drawn from area.bottom - lineHeight - 1 - r * lineHeight on.
    int row = y > area.bottom - 2 ? 0 : (area.bottom - 2 - y) / lineHeight;
    const int bottom = BottomIndex(window);
    if (bottom < 0) return {};
    row = std::clamp(row, 0, bottom);
    const std::string text = VisibleText(window.textBuffer[std::size_t(bottom - row)].Text());
    const TextMetrics& metrics = platform.ui.Metrics(window.id);
    int cellRight = kTextLeftMargin;
    int character = 0;
    for (std::size_t pos = 0; pos < text.size(); ++character) {
        cellRight += CharPixels(&metrics, DecodeChar(text, pos));
        // The first character whose right edge lies beyond x. With 8-pixel characters the edges
        // are at 10, 18 and so on, so x 12 gives character 1; anything left of the text gives 0.
        if (x < cellRight) return {row, character};
    }
    return {row, character};  // past the end of the line
}

void WindowList::Redraw(const WindowRecord& window) { platform.ui.InvalidateText(window.id); }

void WindowList::EndSelection() {
    if (!selection.window) return;
    // Without an anchor nothing was painted differently, so a simple click causes no redraw.
    if (const WindowRecord* window = FindWindowRecord(selection.window); window && selection.anchor) Redraw(*window);
    selection = Selection{};
}

// Only notes where the button went down; MouseMove sets the anchor later. An earlier selection is
// ended first, so its window is redrawn.
void WindowList::MouseDown(WindowId id, int x, int y) {
    const WindowRecord* window = FindWindowRecord(id);
    if (!window || window->kind == WindowKind::Transfer) return;
    EndSelection();
    selection.window = id;
    selection.downX = x;
    selection.downY = y;
    selection.moves = 0;
    // The threshold counts move events: a character width of 12 gives 4, so the fourth move starts
    // the selection, and narrow fonts need at least 2.
    selection.threshold = std::max(2, window->charWidth / 3);
}

void WindowList::MouseMove(WindowId id, int x, int y, bool leftButtonDown) {
    // A move with the button up means the drag ended without MouseUp; the selection is dropped and
    // nothing is copied.
    if (!leftButtonDown) {
        EndSelection();
        return;
    }
    if (!selection.window || id != selection.window) return;
    const WindowRecord* window = FindWindowRecord(id);
    if (!window) return;
    if (!selection.anchor) {
        // A few pixels of jitter during a click do not start a selection.
        if (++selection.moves < selection.threshold) return;
        // The anchor is where the button went down, not where the pointer is now, so the
        // characters passed before the threshold are included. The end stays unset until a later
        // move.
        selection.anchor = PositionAt(*window, selection.downX, selection.downY);
        selection.moves = kSelectionStarted;
        Redraw(*window);  // every line in the normal colour, so inverted cells read well
        return;
    }
    const TextPosition at = PositionAt(*window, x, y);
    const TextPosition& anchor = *selection.anchor;
    // A smaller line number is further down and therefore later in the text. Positions before the
    // anchor are ignored and the previous end stays.
    const bool atOrAfter = at.line < anchor.line || (at.line == anchor.line && at.character >= anchor.character);
    if (!atOrAfter || at == selection.end) return;
    selection.end = at;
    Redraw(*window);
}

void WindowList::MouseUp(WindowId id, int x, int y, bool shiftHeld) {
    (void)x;
    (void)y;
    if (!selection.window) return;
    if (id == selection.window) {
        // The text must be fetched before EndSelection clears the positions. The release point is
        // not used: the end is the one the last move set. A release over another window copies
        // nothing.
        const std::string text = SelectedText(shiftHeld);
        if (!text.empty()) platform.clipboard.SetText(text);
    }
    EndSelection();
}

std::string WindowList::SelectedText(bool shiftHeld) const {
    if (!selection.window || !selection.anchor || !selection.end) return {};
    const WindowRecord* window = FindWindowRecord(selection.window);
    if (!window) return {};
    const TextPosition from = *selection.anchor;
    const TextPosition to = *selection.end;
    const bool after = to.line < from.line || (to.line == from.line && to.character > from.character);
    if (!after) return {};
    const int bottom = BottomIndex(*window);
    const int firstIndex = bottom - from.line;
    const int lastIndex = bottom - to.line;
    if (firstIndex < 0 || lastIndex < firstIndex || lastIndex >= window->lineCount) return {};
    const TextBuffer& buffer = window->textBuffer;

    auto upTo = [](std::string_view text, int lastChar) { return text.substr(0, ByteOfChar(text, lastChar + 1)); };
    std::string copied;
    if (firstIndex == lastIndex) {
        const std::string text = VisibleText(buffer[std::size_t(firstIndex)].Text());
        const int lastChar = std::min(to.character, CharCount(text) - 1);
        // A single character is not copied. In "hello", a drag from character 4 to past the end
        // has a lastChar of 4, which is one character, and returns nothing.
        if (lastChar - from.character + 1 < 2) return {};
        const std::size_t begin = ByteOfChar(text, from.character);
        copied = std::string(upTo(text, lastChar).substr(begin));
    } else {
        const std::string head = VisibleText(buffer[std::size_t(firstIndex)].Text());
        // An anchor past the end of its line contributes no text, only the starting point for the
        // lines after it.
        copied = std::string(head.substr(std::min(head.size(), ByteOfChar(head, from.character))));
        for (int i = firstIndex + 1; i <= lastIndex; ++i) {
            const BufferLine& line = buffer[std::size_t(i)];
            const std::string visible = VisibleText(line.Text());
            std::string_view text = visible;
            // The end is applied before the indent is removed, because to.character counts the
            // indent too: with an indent of 4 and an end at character 6, three characters remain.
            if (i == lastIndex) text = upTo(text, to.character);
            // Normally wrapped lines are joined back into their logical line, without break or
            // indent. With Shift held the copy keeps the breaks and indents as displayed.
            if (shiftHeld || !line.Continuation()) {
                copied += "\r\n";
            }
            if (!shiftHeld && line.Continuation()) text = StripBlanks(text, line.Indent());
            copied.append(text);
        }
    }
    // The clipboard of this system ends lines with LF alone.
    std::string out;
    out.reserve(copied.size());
    for (std::size_t i = 0; i < copied.size(); ++i) {
        // Only a CR directly before an LF is dropped; one standing alone is copied as it is.
        if (copied[i] == '\r' && i + 1 < copied.size() && copied[i + 1] == '\n') continue;
        out += copied[i];
    }
    return out;
}

}  // namespace zolv

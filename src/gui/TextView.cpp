// TextView.cpp: the Qt canvas, font metrics and the text-area widget.
#include "TextView.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "QtText.h"
#include "zolv/util/Ascii.h"

namespace zolv {

namespace {

// Draws a window's text area with Qt and measures the fonts its lines are laid out with. A repaint
// request goes through a throttle to the widget's paint event, which wraps a painter in a canvas
// and has the core draw on it through the link. Canvas and measurements share one font, so drawn
// text matches the computed widths. Mouse and wheel input goes the other way, to the core under
// the window's id.
QColor ToColor(Rgb c) { return QColor(c.red, c.green, c.blue); }
QRect ToQRect(Rect r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

}  // namespace

// The core gives y as the top of a line while QPainter draws from the baseline, so the ascent is
// kept and added to y. Styled text uses this same ascent, which keeps mixed styles on one
// baseline.
QtCanvas::QtCanvas(QPainter& painter, const QFont& font) : painter(painter), font(font) {
    painter.setFont(font);
    ascent = painter.fontMetrics().ascent();
}

void QtCanvas::FillRect(Rect area, Rgb colour) {
    if (area.Width() <= 0 || area.Height() <= 0) return;
    painter.fillRect(ToQRect(area), ToColor(colour));
}

// The whole clip is filled even when the text is empty, so old pixels there are erased.
void QtCanvas::DrawTextOpaque(int x, int y, Rect clip, std::string_view text, Rgb foreground, Rgb background) {
    if (clip.Width() <= 0 || clip.Height() <= 0) return;
    const QRect box = ToQRect(clip);
    painter.fillRect(box, ToColor(background));
    if (text.empty()) return;
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setPen(ToColor(foreground));
    painter.drawText(QPoint(x, y + ascent), FromBytes(text));
    painter.restore();
}

void QtCanvas::DrawStyledText(int x, int y, Rect clip, std::string_view text, Rgb foreground, FontStyle style) {
    if (clip.Width() <= 0 || clip.Height() <= 0 || text.empty()) return;
    QFont styled = font;
    if (style.monospace) {
        styled = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // pixelSize() is -1 for a font sized in points, hence the fallback.
        styled.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() : 12);
        // The replacement font does not carry the hinting and kerning settings of the window font,
        // so they are applied again.
        QtTextMetrics::UseWholePixels(styled);
    }
    if (style.bold) styled.setWeight(QFont::Bold);
    styled.setItalic(style.italic);
    styled.setUnderline(style.underline);
    styled.setStrikeOut(style.strikeOut);
    painter.save();
    painter.setClipRect(ToQRect(clip), Qt::IntersectClip);
    painter.setFont(styled);
    painter.setPen(ToColor(foreground));
    painter.drawText(QPoint(x, y + ascent), FromBytes(text));
    painter.restore();
}

// XOR with white flips every colour bit, 0x20 becoming 0xDF, so inverting the same area twice
// restores it.
void QtCanvas::InvertRect(Rect area) {
    if (area.Width() <= 0 || area.Height() <= 0) return;
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(ToQRect(area), Qt::white);
    painter.restore();
}

void QtCanvas::FrameRect(Rect area, Rgb colour) {
    if (area.Width() <= 0 || area.Height() <= 0) return;
    const QColor c = ToColor(colour);
    const QRect r = ToQRect(area);
    // Four one-pixel strips: a pen would straddle the edge under scaling.
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
    // QRect::bottom() is top + height - 1: with top 10 and height 5 the strip is row 14, still
    // inside the area.
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
}

// The array starts as zeros, which CharWidth would take for cached widths; SetFont fills it with
// -1 before anything is measured.
QtTextMetrics::QtTextMetrics() : font(QFontDatabase::systemFont(QFontDatabase::FixedFont)), metrics(font) {
    SetFont("FixedSys", 12, 0);
}

void QtTextMetrics::SetFont(std::string_view face, int pixelHeight, int weight) {
    if (face.empty() || EqualsNoCase(face, "FixedSys")) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    } else {
        font = QFont(FromBytes(face));
    }
    font.setPixelSize(pixelHeight > 0 ? pixelHeight : 12);
    if (weight > 0) font.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    UseWholePixels(font);
    // Measured only after size, weight and hinting are final; both width caches belong to the
    // previous font and are dropped with it.
    metrics = QFontMetrics(font);
    latin.fill(-1);
    others.clear();
}

void QtTextMetrics::UseWholePixels(QFont& font) {
    // Full hinting rounds every glyph advance to a whole pixel; kerning
    // would move characters by pairs, which the cut does not see.
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setKerning(false);
}

// Code points below 256 are cached in the array, where -1 means not yet measured, and the rest in
// the map. The caches are mutable because measuring is const to callers.
int QtTextMetrics::CharWidth(char32_t codePoint) const {
    if (codePoint < latin.size() && latin[codePoint] >= 0) return latin[codePoint];
    if (codePoint >= latin.size()) {
        if (auto it = others.find(codePoint); it != others.end()) return it->second;
    }
    const char32_t one[1] = {codePoint};
    const int width = metrics.horizontalAdvance(QString::fromUcs4(one, 1));
    if (codePoint < latin.size()) {
        latin[codePoint] = width;
    } else {
        others.emplace(codePoint, width);
    }
    return width;
}

int QtTextMetrics::Height() const { return metrics.height() + metrics.leading(); }

// The width of "x", as the old text metrics defined the average: the font
// tables' own average differs from it for some monospaced fonts (Noto Sans
// Mono gives 8 for 7-pixel cells), which would shift selections and sizes.
int QtTextMetrics::AverageCharWidth() const { return CharWidth(U'x'); }

TextView::TextView(WindowId id, CoreLink& link, const QtTextMetrics& metrics, QWidget* parent)
    : QWidget(parent), id(id), link(link), metrics(metrics), throttle(this, [this] { update(); }) {
    // The core paints every pixel of the area, background included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    // Without tracking, Qt sends moves only while a button is held; the core gets the others too,
    // with the flag false.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

void TextView::RequestPaint() { throttle.Request(); }

void TextView::paintEvent(QPaintEvent*) {
    // Runs for each paint event, including those Qt raises itself, such as after a resize.
    throttle.Ran();
    emit AboutToPaint();
    QPainter painter(this);
    QtCanvas canvas(painter, metrics.Font());
    link.PaintText(id, canvas, Rect{0, 0, width(), height()});
}

void TextView::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        link.MouseDown(id, p.x(), p.y());
    } else if (event->button() == Qt::RightButton) {
        link.ContextMenu(id, Control::TextArea, p.x(), p.y(), false);
    }
}

void TextView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    link.MouseMove(id, p.x(), p.y(), event->buttons().testFlag(Qt::LeftButton));
}

void TextView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    link.MouseUp(id, p.x(), p.y(), event->modifiers().testFlag(Qt::ShiftModifier));
}

// Qt sends this in place of the second press, so the core sees MouseDown, MouseUp, DoubleClick,
// MouseUp.
void TextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) link.DoubleClick(id);
}

void TextView::wheelEvent(QWheelEvent* event) {
    // One notch (120) scrolls three lines, as the desktop does elsewhere.
    wheelRest += event->angleDelta().y();
    // Fine-grained wheels and touchpads send small deltas, so the remainder is carried over: three
    // events of 15 add up to 45, which scrolls one line and leaves 5. Between events the remainder
    // stays within -39 to 39.
    while (wheelRest >= 40) {
        link.Scroll(id, ScrollRequest::LineUp, 0);
        wheelRest -= 40;
    }
    while (wheelRest <= -40) {
        link.Scroll(id, ScrollRequest::LineDown, 0);
        wheelRest += 40;
    }
    event->accept();
}

}  // namespace zolv

// TextView.h: the text area of a child window, painted by the core through a Canvas.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QWidget>
#include <array>
#include <unordered_map>

#include "FrameThrottle.h"
#include "zolv/FrontEnd.h"
#include "zolv/platform/Canvas.h"
#include "zolv/platform/Ids.h"
#include "zolv/platform/TextMetrics.h"

class QPainter;

namespace zolv {

// Canvas on a QPainter that is active for the duration of one paint.
class QtCanvas final : public Canvas {
public:
    QtCanvas(QPainter& painter, const QFont& font);
    void FillRect(Rect area, Rgb colour) override;
    void DrawTextOpaque(int x, int y, Rect clip, std::string_view text, Rgb foreground, Rgb background) override;
    void DrawStyledText(int x, int y, Rect clip, std::string_view text, Rgb foreground, FontStyle style) override;
    void InvertRect(Rect area) override;
    void FrameRect(Rect area, Rgb colour) override;

private:
    QPainter& painter;
    QFont font;
    int ascent;
};

// A window font and its measurements. "FixedSys" is the system's fixed-width font.
class QtTextMetrics final : public TextMetrics {
public:
    QtTextMetrics();
    // Makes `font` draw a string exactly as wide as the sum of its
    // characters' integer widths, which is how lines are cut: fractional
    // advances (7.2 pixels for a 12-pixel monospaced font) would otherwise
    // let a long line run several characters past the text area.
    static void UseWholePixels(QFont& font);
    // `pixelHeight` <= 0 means 12; `weight` 0 means normal.
    void SetFont(std::string_view face, int pixelHeight, int weight);
    const QFont& Font() const { return font; }

    int CharWidth(char32_t codePoint) const override;
    int Height() const override;
    int AverageCharWidth() const override;

private:
    QFont font;
    QFontMetrics metrics;
    // Widths are asked for every character of every line cut to pixels.
    mutable std::array<int, 256> latin{};
    mutable std::unordered_map<char32_t, int> others;
};

class TextView final : public QWidget {
    Q_OBJECT
public:
    TextView(WindowId id, CoreLink& link, const QtTextMetrics& metrics, QWidget* parent);

    // Asks for a repaint. A flood prints thousands of lines a second; the
    // view paints at most once per frame interval, always showing the newest
    // state, so the user sees the same as with a paint after every line.
    void RequestPaint();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

signals:
    // Emitted before painting so pending size notifications reach the core first.
    void AboutToPaint();

private:
    WindowId id;
    CoreLink& link;
    const QtTextMetrics& metrics;
    int wheelRest = 0;
    FrameThrottle throttle;
};

}  // namespace zolv

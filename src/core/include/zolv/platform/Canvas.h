// Canvas.h: the drawing operations that painting a text area needs.
#pragma once

#include <cstdint>
#include <string_view>

namespace zolv {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;   // exclusive
    int bottom = 0;  // exclusive
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    friend constexpr bool operator==(Rect, Rect) = default;
};

// The font variant of a run of styled text.
struct FontStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool monospace = false;  // the system's fixed-width font
    friend constexpr bool operator==(FontStyle, FontStyle) = default;
};

class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void FillRect(Rect area, Rgb colour) = 0;
    // Fills `clip` with `background`, then draws `text` (bytes, decoded by the
    // canvas as UTF-8 with a Windows-1252 fallback) with its top-left corner at
    // (x, y), clipped to `clip`.
    virtual void DrawTextOpaque(int x, int y, Rect clip, std::string_view text, Rgb foreground, Rgb background) = 0;
    // Draws `text` in the window font varied by `style` over what is there,
    // with its top-left corner at (x, y), clipped to `clip`.
    virtual void DrawStyledText(int x, int y, Rect clip, std::string_view text, Rgb foreground, FontStyle style) = 0;
    // Inverts the colours inside `area` (selected character cells).
    virtual void InvertRect(Rect area) = 0;
    // Draws a one-pixel frame along the inside of `area`.
    virtual void FrameRect(Rect area, Rgb colour) = 0;
};

}  // namespace zolv

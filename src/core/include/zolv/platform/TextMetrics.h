// TextMetrics.h: what cutting text into display lines needs to know of a font.
#pragma once

namespace zolv {

class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    // Advance width in pixels of one character. Text in the core is bytes;
    // the caller decodes UTF-8 (falling back to Windows-1252 for bytes that
    // are not valid UTF-8) before asking.
    virtual int CharWidth(char32_t codePoint) const = 0;
    // Character height plus external leading: the core adds its one pixel.
    virtual int Height() const = 0;
    virtual int AverageCharWidth() const = 0;
};

}  // namespace zolv

// Clipboard.h: plain text on the system clipboard.
#pragma once

#include <string>
#include <string_view>

namespace zolv {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Text uses LF between lines; the core joins with LF when copying.
    virtual void SetText(std::string_view text) = 0;
    virtual std::string Text() const = 0;
};

}  // namespace zolv

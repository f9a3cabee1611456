// Help.h: the program's help pages.
#pragma once

#include <string_view>

namespace zolv {

class Help {
public:
    virtual ~Help() = default;
    virtual void ShowContents() = 0;
    virtual bool ShowContext(int context) = 0;
    // Shows the first topic whose keyword begins with `prefix`; false if none.
    virtual bool ShowKeyword(std::string_view prefix) = 0;
    // Shows a help page of the user's own (an HTML file, full path); false
    // when it cannot be read.
    virtual bool ShowFile(std::string_view path) = 0;
};

}  // namespace zolv

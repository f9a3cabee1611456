// Help.h: the program's help pages.
#pragma once

#include <string_view>

namespace zolv {

class Help {
public:
    virtual ~Help() = default;
    virtual void ShowContents() = 0;
    virtual bool ShowContext(int context) = 0;
    // Shows a page of the program's manual, at a section when `page` ends in
    // "#section" ("commands.html#cmd-join"); false when the manual has no
    // such page or section.
    virtual bool ShowPage(std::string_view page) = 0;
    // The manual's search: empty `words` open it for the user to type; else
    // the sections holding every word are listed. False when none does.
    virtual bool ShowKeyword(std::string_view words) = 0;
    // Shows a help page of the user's own (an HTML file, full path); false
    // when it cannot be read.
    virtual bool ShowFile(std::string_view path) = 0;
};

}  // namespace zolv

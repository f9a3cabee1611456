// Manual.h: the program's manual: its pages, their sections and a word search.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zolv::qt {

// The manual is a folder of HTML pages with "contexts.tsv" beside them, which
// names the page of each help context number ("24<TAB>getting-started.html#setup").
// A section is a heading of a page (h1 to h3) and the text up to the next one;
// it is addressed by the heading's id, or by the page alone when it has none.
// The pages are read when first asked about, the search's index on the first
// search, and both are kept for the life of the object.
class Manual {
public:
    // `directory` ends in "/" (one is added otherwise).
    explicit Manual(std::string directory);
    ~Manual();

    const std::string& Directory() const { return directory; }
    // "page.html" or "page.html#section": a page of the manual that, when a
    // section is named, has an element with that id (or an anchor of that name).
    bool Has(std::string_view page) const;
    // The page's file:// address, section included.
    std::string Address(std::string_view page) const;
    // The page of a help context, or empty when the table has none.
    std::string ContextPage(int context) const;

    struct Hit {
        std::string page;   // "commands.html#cmd-join"
        std::string title;  // "Commands: /join"
    };
    // The sections that hold every word of `words` (letter case ignored), the
    // best first: words in a section's heading count above words in its text.
    std::vector<Hit> Search(std::string_view words) const;
    // The manual's page files, sorted.
    std::vector<std::string> Pages() const;

    // What Has and the search read of one page.
    struct Section {
        std::string anchor;  // empty: the page's top
        std::string title;
        std::string text;  // the visible text, lower case, single spaces
    };
    struct Page {
        std::string title;
        std::set<std::string> anchors;
        std::vector<Section> sections;
        std::vector<std::string> links;  // every href, as written
    };
    // The page read and cut into sections; null when it cannot be read.
    const Page* Read(std::string_view file) const;

    // The visible text of an HTML fragment: tags dropped, entities decoded,
    // white space collapsed.
    static std::string VisibleText(std::string_view html);

private:
    std::string directory;
    std::map<int, std::string> contexts;
    mutable std::map<std::string, std::unique_ptr<Page>, std::less<>> pages;
};

}  // namespace zolv::qt

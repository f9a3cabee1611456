// Manual.cpp: reading the manual's pages, their sections and the word search.
#include "zolv/qt/Manual.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "zolv/util/Ascii.h"
#include "zolv/util/Utf8.h"

namespace zolv::qt {

namespace {

namespace fs = std::filesystem;

// Answers questions about a directory of HTML help pages: which page belongs to a context number,
// whether a page or anchor exists, and where given words occur. The constructor loads the context
// table; pages are parsed on first use. Read walks a page with ReadTag, splits it into sections at
// its headings, reduces them to lower-case text through VisibleText and keeps the result in the
// pages cache. Has and Search both go through that cache, so a page already read is not looked up
// on disk again.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Compares with fixed ASCII characters, so the locale plays no part and the bytes of a UTF-8
// sequence do not count as space.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Decodes the entity at `html[i]` ("&amp;"), appending it to `out`; returns
// the index after it, or i + 1 with a plain "&" for anything else.
std::size_t DecodeEntity(std::string_view html, std::size_t i, std::string& out) {
    const std::size_t end = html.find(';', i);
    // A semicolon more than 10 bytes on is taken as unrelated, so a bare ampersand in prose does
    // not swallow text. The limit also leaves at most eight digits after the "#", which keeps
    // std::stoul below from overflowing.
    if (end == std::string_view::npos || end - i > 10) {
        out += '&';
        return i + 1;
    }
    const std::string_view name = html.substr(i + 1, end - i - 1);
    static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
        {"lt", "<"},   {"gt", ">"},         {"amp", "&"},        {"quot", "\""},       {"apos", "'"},
        {"nbsp", " "}, {"mdash", "\u2014"}, {"ndash", "\u2013"}, {"hellip", "\u2026"}, {"rarr", "\u2192"},
    };
    for (const auto& [entity, text] : kNamed) {
        if (name == entity) {
            out += text;
            return end + 1;
        }
    }
    if (name.size() > 1 && name[0] == '#') {
        // For "&#x2014;" the name is "#x2014": hex is set and the digits are "2014".
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string digits(name.substr(hex ? 2 : 1));
        // std::stoul accepts signs and leading blanks and throws when it finds no digit, so the
        // text is checked first. "&#x;" fails here and stays plain text.
        if (!digits.empty() &&
            digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") == std::string::npos) {
            unsigned long code = std::stoul(digits, nullptr, hex ? 16 : 10);
            // Zero, surrogate halves and values beyond Unicode's last code point become U+FFFD,
            // the replacement character.
            if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
            AppendUtf8(out, char32_t(code));
            return end + 1;
        }
    }
    // Consumes just the ampersand, so the rest follows as ordinary text and an unknown "&foo;"
    // comes out unchanged.
    out += '&';
    return i + 1;
}

// One tag of a page: its lower-case name ("h2", "/h2", "!--") and attributes.
struct Tag {
    std::string name;
    // Keys are lower-cased; values stay as written, entities included. Of a repeated attribute the
    // first is kept, since emplace does not overwrite.
    std::map<std::string, std::string> attributes;
    std::size_t begin = 0;  // the "<"
    std::size_t end = 0;    // after the ">"
};

// The tag beginning at `html[at]` == '<'.
Tag ReadTag(std::string_view html, std::size_t at) {
    Tag tag;
    tag.begin = at;
    // Tested before the general case because a comment may contain ">" itself. One that is not
    // closed runs to the end of the text.
    if (html.substr(at, 4) == "<!--") {
        const std::size_t close = html.find("-->", at + 4);
        tag.name = "!--";
        tag.end = close == std::string_view::npos ? html.size() : close + 3;
        return tag;
    }
    std::size_t i = at + 1;
    // A slash ends the name except directly after the "<", so a closing h2 reads as "/h2" and a
    // self-closing br as "br".
    while (i < html.size() && !IsSpace(html[i]) && html[i] != '>' && !(html[i] == '/' && i > at + 1))
        tag.name += AsciiLower(html[i++]);
    while (i < html.size() && html[i] != '>') {
        if (IsSpace(html[i]) || html[i] == '/') {
            ++i;
            continue;
        }
        // The loop moves on in every pass: the character here either goes into the key or is a
        // "=", which the value branch consumes. A key without "=" gets an empty value.
        std::string key;
        while (i < html.size() && !IsSpace(html[i]) && html[i] != '=' && html[i] != '>') key += AsciiLower(html[i++]);
        while (i < html.size() && IsSpace(html[i])) ++i;
        std::string value;
        if (i < html.size() && html[i] == '=') {
            ++i;
            while (i < html.size() && IsSpace(html[i])) ++i;
            if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                const char quote = html[i++];
                const std::size_t close = html.find(quote, i);
                const std::size_t stop = close == std::string_view::npos ? html.size() : close;
                value = std::string(html.substr(i, stop - i));
                i = stop + 1;
            } else {
                while (i < html.size() && !IsSpace(html[i]) && html[i] != '>') value += html[i++];
            }
        }
        if (!key.empty()) tag.attributes.emplace(std::move(key), std::move(value));
    }
    // An unclosed quote leaves i one past the size, so the end is clamped to stay usable as a
    // position in html.
    tag.end = std::min(html.size(), i + 1);
    return tag;
}

// Closing names such as "/h2" do not match, so Read meets a heading once. Deeper levels do not
// split a page; their text stays in the surrounding section.
bool IsHeading(std::string_view name) { return name == "h1" || name == "h2" || name == "h3"; }

// Tags that do not break a word: "<code>/join</code>s" reads as one.
bool IsInline(std::string_view name) {
    if (!name.empty() && name.front() == '/') name.remove_prefix(1);
    if (name == "!--") return true;  // a comment is no text at all
    static constexpr std::string_view kInline[] = {"a",   "b",   "i",    "em",   "strong", "code", "tt",
                                                   "kbd", "var", "samp", "span", "small",  "sub",  "sup"};
    return std::find(std::begin(kInline), std::end(kInline), name) != std::end(kInline);
}

std::string Lower(std::string_view text) { return ToLowerAscii(text); }

// Counts without overlap: "aa" occurs twice in "aaaa". The word must not be empty, or the search
// position would stand still; Search passes words split at white space, which are not.
std::size_t CountOf(std::string_view text, std::string_view word) {
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + word.size()))
        ++count;
    return count;
}

}  // namespace

Manual::Manual(std::string dir) : directory(std::move(dir)) {
    if (directory.empty() || directory.back() != '/') directory += '/';
    std::istringstream table(ReadWhole(directory + "contexts.tsv"));
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line.front() == '#') continue;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) continue;
        // The trimming below also removes the "\r" that getline leaves on lines with Windows
        // endings.
        std::string page = line.substr(tab + 1);
        while (!page.empty() && IsSpace(page.back())) page.pop_back();
        try {
            std::size_t used = 0;
            const int number = std::stoi(line.substr(0, tab), &used);
            // The number must fill the whole field: for "12x" std::stoi stops after 2 characters
            // while the tab is at 3, so the line is skipped.
            if (used == tab && !page.empty()) contexts.emplace(number, std::move(page));
        } catch (const std::exception&) {
            // Not a number: the line is no entry.
        }
    }
}

Manual::~Manual() = default;

// Works in two passes: the first drops tags and decodes entities, the second collapses runs of
// spaces and trims both ends. Without the second, nested block tags would leave several spaces
// between words and a search hit's title would show them.
std::string Manual::VisibleText(std::string_view html) {
    std::string out;
    std::size_t skipUntil = std::string_view::npos;  // inside <style>, <script> or <head>'s title
    for (std::size_t i = 0; i < html.size();) {
        const char c = html[i];
        if (c == '<') {
            const Tag tag = ReadTag(html, i);
            i = tag.end;
            if (skipUntil != std::string_view::npos) {
                if (tag.name == "/style" || tag.name == "/script") skipUntil = std::string_view::npos;
                continue;
            }
            if (tag.name == "style" || tag.name == "script") {
                // Any value but npos switches skipping on; the index itself is not used.
                skipUntil = i;
                continue;
            }
            // A block tag separates words: two table cells holding "a" and "b" give "a b", not
            // "ab".
            if (!IsInline(tag.name)) out += ' ';
            continue;
        }
        if (skipUntil != std::string_view::npos) {
            ++i;
            continue;
        }
        if (c == '&') {
            i = DecodeEntity(html, i, out);
            continue;
        }
        out += IsSpace(c) ? ' ' : c;
        ++i;
    }
    // Collapse the spaces.
    std::string text;
    for (char c : out) {
        if (c == ' ' && (text.empty() || text.back() == ' ')) continue;
        text += c;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Returns the parsed page, or null if the name is refused or is no regular file. The cache keeps
// ownership of the result. A failure is not cached, so a page added later is found by the next
// call.
const Manual::Page* Manual::Read(std::string_view file) const {
    if (auto it = pages.find(file); it != pages.end()) return it->second.get();
    // Only the manual's own pages: a name, never a path.
    if (file.empty() || file.find_first_of("/\\") != std::string_view::npos || file.front() == '.') return nullptr;
    std::error_code ec;
    const std::string path = directory + std::string(file);
    if (!fs::is_regular_file(path, ec)) return nullptr;
    const std::string html = ReadWhole(path);

    auto page = std::make_unique<Page>();
    struct Heading {
        Section section;
        // Where the section's text starts, after the heading's closing tag; begin, the heading's
        // own "<", is where the section before it stops.
        std::size_t bodyBegin;
        std::size_t begin;
    };
    std::vector<Heading> headings;
    std::size_t titleBegin = std::string::npos;
    for (std::size_t i = html.find('<'); i != std::string::npos; i = html.find('<', i)) {
        const Tag tag = ReadTag(html, i);
        i = std::max(tag.end, i + 1);
        if (tag.name == "title") titleBegin = tag.end;
        if (tag.name == "/title" && titleBegin != std::string::npos)
            page->title = VisibleText(std::string_view(html).substr(titleBegin, tag.begin - titleBegin));
        // An id makes an anchor on any element, a name only on an a element: on a meta element,
        // for instance, it is no link target. The first letter is enough to tell the two keys
        // apart.
        for (const char* key : {"id", "name"}) {
            if (auto it = tag.attributes.find(key); it != tag.attributes.end() && (*key == 'i' || tag.name == "a"))
                page->anchors.insert(it->second);
        }
        if (tag.name == "a") {
            if (auto it = tag.attributes.find("href"); it != tag.attributes.end()) page->links.push_back(it->second);
        }
        if (!IsHeading(tag.name)) continue;
        const std::string close = "</" + tag.name;
        std::size_t closeAt = html.find(close, tag.end);
        if (closeAt == std::string::npos) closeAt = html.size();
        Heading heading{{}, std::min(html.size(), html.find('>', closeAt) + 1), tag.begin};
        // For a heading that is not closed, find gave npos and npos + 1 wrapped to 0. Moving the
        // body to the end leaves the section without text instead of giving it the whole page.
        if (closeAt == html.size()) heading.bodyBegin = html.size();
        const std::string_view inner = std::string_view(html).substr(tag.end, closeAt - tag.end);
        heading.section.title = VisibleText(inner);
        // The heading's own id comes first. Otherwise the first tag inside is asked, id before
        // name.
        if (auto it = tag.attributes.find("id"); it != tag.attributes.end()) {
            heading.section.anchor = it->second;
        } else if (const std::size_t a = inner.find('<'); a != std::string_view::npos) {
            // An anchor inside the heading names it too.
            const Tag first = ReadTag(inner, a);
            for (const char* key : {"id", "name"})
                if (auto it = first.attributes.find(key);
                    it != first.attributes.end() && heading.section.anchor.empty())
                    heading.section.anchor = it->second;
        }
        headings.push_back(std::move(heading));
    }
    // The text before the first heading belongs to the page's top.
    const std::size_t bodyAt = html.find("<body");
    const std::size_t firstBegin = headings.empty() ? html.size() : headings.front().begin;
    // Without headings the whole body becomes one section. The body has to start before the first
    // heading, or the length computed below would wrap around.
    if (bodyAt != std::string::npos && bodyAt < firstBegin) {
        std::string text = Lower(VisibleText(std::string_view(html).substr(bodyAt, firstBegin - bodyAt)));
        // The empty anchor makes Search point at the page itself, and the page's own title keeps
        // the hit from naming it twice.
        if (!text.empty()) page->sections.push_back({"", page->title, std::move(text)});
    }
    for (std::size_t k = 0; k < headings.size(); ++k) {
        const std::size_t end = k + 1 < headings.size() ? headings[k + 1].begin : html.size();
        Section section = std::move(headings[k].section);
        // A heading closed late can have its body start after the next heading. With a body at 800
        // and an end at 500, from becomes 500 and the text is empty; unclamped, the length would
        // wrap around.
        const std::size_t from = std::min(headings[k].bodyBegin, end);
        section.text = Lower(VisibleText(std::string_view(html).substr(from, end - from)));
        page->sections.push_back(std::move(section));
    }
    // Taken before the move; the Page stays at its address on the heap when the cache takes over
    // the pointer.
    const Page* result = page.get();
    pages.emplace(std::string(file), std::move(page));
    return result;
}

// Accepts "page" or "page#anchor". Without a "#", hash is npos and substr yields the whole name.
bool Manual::Has(std::string_view page) const {
    const std::size_t hash = page.find('#');
    const Page* read = Read(page.substr(0, hash));
    if (!read) return false;
    return hash == std::string_view::npos || read->anchors.contains(std::string(page.substr(hash + 1)));
}

std::string Manual::Address(std::string_view page) const { return "file://" + directory + std::string(page); }

// An empty result means an unknown context, since the constructor stores no entry with an empty
// page.
std::string Manual::ContextPage(int context) const {
    auto it = contexts.find(context);
    return it == contexts.end() ? std::string{} : it->second;
}

std::vector<std::string> Manual::Pages() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(directory, ec)) {
        const std::string name = entry.path().filename().string();
        std::error_code kind;
        if (entry.is_regular_file(kind) && name.ends_with(".html")) names.push_back(name);
    }
    // Directory order is unspecified; sorting gives Search a fixed order for hits with equal
    // scores.
    std::sort(names.begin(), names.end());
    return names;
}

// A section is a hit when it contains all the words, in title or text, in any order. Words match
// as substrings, so "port" also finds "support". A word in the title and 3 times in the text
// scores 103, a second one 30 times in the text adds 20: 123 in total.
std::vector<Manual::Hit> Manual::Search(std::string_view words) const {
    std::vector<std::string> wanted;
    std::istringstream split{std::string(words)};
    for (std::string word; split >> word;) wanted.push_back(Lower(word));
    if (wanted.empty()) return {};

    struct Scored {
        std::size_t score;
        Hit hit;
    };
    std::vector<Scored> found;
    for (const std::string& file : Pages()) {
        const Page* page = Read(file);
        if (!page) continue;
        for (const Section& section : page->sections) {
            const std::string title = Lower(section.title);
            std::size_t score = 0;
            bool all = true;
            for (const std::string& word : wanted) {
                const bool inTitle = title.find(word) != std::string::npos;
                // The cap keeps a word repeated in a long text below the 100 points of one title
                // match.
                const std::size_t inText = std::min<std::size_t>(CountOf(section.text, word), 20);
                if (!inTitle && inText == 0) {
                    all = false;
                    break;
                }
                score += (inTitle ? 100 : 0) + inText;
            }
            if (!all) continue;
            Hit hit;
            hit.page = section.anchor.empty() ? file : file + "#" + section.anchor;
            hit.title = section.title.empty() || section.title == page->title ? page->title
                                                                              : page->title + ": " + section.title;
            found.push_back({score, std::move(hit)});
        }
    }
    // Stable, so equal scores stay in page order and, within a page, in section order.
    std::stable_sort(found.begin(), found.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
    std::vector<Hit> hits;
    hits.reserve(found.size());
    for (Scored& s : found) hits.push_back(std::move(s.hit));
    return hits;
}

}  // namespace zolv::qt

// IniFile.cpp: parsing, look-ups and line-preserving edits of one INI text.
#include "config/IniFile.h"

#include <algorithm>

#include "zolv/util/Utf8.h"

namespace zolv {
namespace {

// Holds one INI text as sections of lines that keep their wording, so that edits change only the
// lines they concern. Parse splits the text and Serialise joins it again. Look-ups ignore letter
// case and use two indexes: one from section name to position, and one per section from key to
// line, built on first use by Keys. In both the first of several equal names wins, and code that
// shifts positions must rebuild or invalidate them.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

bool IsBlankLine(std::string_view line) { return Trim(line).empty(); }

// A header holds no '=' so that keys named after nicks ("[Bob]=on") stay keys.
bool IsHeaderLine(std::string_view line) {
    const auto t = Trim(line);
    return !t.empty() && t[0] == '[' && line.find('=') == std::string_view::npos;
}

// The line must satisfy IsHeaderLine, since substr(1) throws on an empty one. Text after the
// closing bracket is ignored and a missing bracket is tolerated: [ Servers ] x and [Servers both
// give Servers.
std::string_view HeaderName(std::string_view line) {
    auto t = Trim(line).substr(1);
    if (auto close = t.find(']'); close != std::string_view::npos) t = t.substr(0, close);
    return Trim(t);
}

// A value is stored on one line: anything from a line break or NUL on would
// otherwise become lines (or sections) of its own.
std::string_view OneLine(std::string_view value) {
    // The length is given because the literal holds a NUL, which would otherwise end the set.
    const auto cut = value.find_first_of(std::string_view("\r\n\0", 3));
    return cut == std::string_view::npos ? value : value.substr(0, cut);
}

}  // namespace

// Key and value are kept as offsets and not as views, because moving or copying a line may move
// its text. With two leading blanks, Nick = Bob has its key at 2 with length 4 and its value at 9
// with length 3. Lines that are blank, comments or without an equals sign keep entry false.
IniDocument::Line IniDocument::MakeLine(std::string text) {
    Line line;
    line.text = std::move(text);
    const std::string_view t = line.text;
    const auto first = t.find_first_not_of(" \t");
    if (first == std::string_view::npos || t[first] == ';') return line;
    const auto eq = t.find('=');
    if (eq == std::string_view::npos) return line;
    line.entry = true;
    const auto key = Trim(t.substr(0, eq));
    const auto value = Trim(t.substr(eq + 1));
    line.keyPos = static_cast<std::size_t>(key.data() - t.data());
    line.keyLen = key.size();
    line.valuePos = static_cast<std::size_t>(value.data() - t.data());
    line.valueLen = value.size();
    return line;
}

IniDocument IniDocument::Parse(std::string_view bytes) {
    IniDocument doc;
    while (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    doc.sections.push_back(Section{});  // the lines before the first header
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        auto end = bytes.find('\n', pos);
        std::string_view line = bytes.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? bytes.size() : end + 1;
        // Every CR before the line end goes, so that writing back (LF only)
        // and reading again gives the same lines.
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (IsHeaderLine(line)) {
            Section s;
            s.hasHeader = true;
            s.header = std::string(line);
            s.name = std::string(HeaderName(line));
            doc.sections.push_back(std::move(s));
        } else {
            doc.sections.back().lines.push_back(MakeLine(std::string(line)));
        }
    }
    // The section for lines before the first header stays only if it has lines or is the only one.
    // It must go before the index is built, because erasing it shifts the other positions.
    if (doc.sections.front().lines.empty() && doc.sections.size() > 1) doc.sections.erase(doc.sections.begin());
    doc.RebuildSectionIndex();
    return doc;
}

// Ends each line with LF, so a last line that had none gains one. A byte order mark or CRs dropped
// by Parse do not return.
std::string IniDocument::Serialise() const {
    std::size_t total = 0;
    for (const auto& s : sections) {
        if (s.hasHeader) total += s.header.size() + 1;
        for (const auto& l : s.lines) total += l.text.size() + 1;
    }
    std::string out;
    out.reserve(total);
    for (const auto& s : sections) {
        if (s.hasHeader) {
            out += s.header;
            out += '\n';
        }
        for (const auto& l : s.lines) {
            out += l.text;
            out += '\n';
        }
    }
    return out;
}

void IniDocument::RebuildSectionIndex() {
    sectionIndex.clear();
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (sections[i].hasHeader) sectionIndex.emplace(sections[i].name, i);
}

const std::unordered_map<std::string, std::size_t, HashNoCase, EqualNoCase>& IniDocument::Section::Keys() const {
    if (!keysValid) {
        keys.clear();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].entry) keys.emplace(std::string(lines[i].Key()), i);
        keysValid = true;
    }
    return keys;
}

const IniDocument::Section* IniDocument::FindSection(std::string_view name) const {
    auto it = sectionIndex.find(name);
    return it == sectionIndex.end() ? nullptr : &sections[it->second];
}

IniDocument::Section* IniDocument::FindSection(std::string_view name) {
    auto it = sectionIndex.find(name);
    return it == sectionIndex.end() ? nullptr : &sections[it->second];
}

std::optional<std::string_view> IniDocument::Find(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return std::nullopt;
    const auto& keys = s->Keys();
    auto it = keys.find(key);
    if (it == keys.end()) return std::nullopt;
    return s->lines[it->second].Value();
}

std::string IniDocument::Get(std::string_view section, std::string_view key, std::string_view fallback,
                             std::size_t size) const {
    // The fallback passes through the same NUL cut and size cut as a stored value.
    std::string_view value = fallback;
    if (auto found = Find(section, key)) value = *found;
    if (auto nul = value.find('\0'); nul != std::string_view::npos) value = value.substr(0, nul);
    return std::string(value.substr(0, CutPoint(value, size)));
}

std::vector<std::string> IniDocument::KeyNames(std::string_view section) const {
    std::vector<std::string> out;
    const Section* s = FindSection(section);
    if (!s) return out;
    const auto& keys = s->Keys();
    for (std::size_t i = 0; i < s->lines.size(); ++i) {
        if (!s->lines[i].entry) continue;
        auto it = keys.find(s->lines[i].Key());
        // Lists a key only at the line the index holds for it: A=1, B=2, a=3 gives A and B.
        // Walking the lines supplies the file order, which the unordered index lacks.
        if (it != keys.end() && it->second == i) out.emplace_back(s->lines[i].Key());
    }
    return out;
}

bool IniDocument::HasSection(std::string_view section) const { return FindSection(section) != nullptr; }

bool IniDocument::HasEntries(std::string_view section) const {
    const Section* s = FindSection(section);
    return s && !s->Keys().empty();
}

// Parse trims names and ends them at the first closing bracket, so a padded name or one holding
// that bracket could not be found again after saving.
bool IniDocument::IsValidSectionName(std::string_view section) {
    return !Trim(section).empty() && Trim(section) == section &&
           section.find_first_of(std::string_view("]\r\n\0", 4)) == std::string_view::npos;
}

// A key starting with a semicolon would be read back as a comment, and one holding an equals sign
// would be split too early.
bool IniDocument::IsValidKeyName(std::string_view key) {
    return !Trim(key).empty() && Trim(key) == key && key[0] != ';' &&
           key.find_first_of(std::string_view("=\r\n\0", 4)) == std::string_view::npos;
}

std::string IniDocument::CleanValue(std::string_view value) { return std::string(OneLine(value)); }

void IniDocument::EnsureTrailingBlank() {
    // Walks back to the last line or header. A blank follows a non-blank line or a header with no
    // lines; a document with neither gets none, so a new file does not start with a blank line.
    for (auto s = sections.rbegin(); s != sections.rend(); ++s) {
        if (!s->lines.empty()) {
            if (!IsBlankLine(s->lines.back().text)) sections.back().lines.push_back(MakeLine({}));
            return;
        }
        if (s->hasHeader) {
            sections.back().lines.push_back(MakeLine({}));
            return;
        }
    }
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    if (!IsValidSectionName(section) || !IsValidKeyName(key)) return false;
    value = OneLine(value);
    Section* s = FindSection(section);
    if (!s) {
        EnsureTrailingBlank();
        Section added;
        added.hasHeader = true;
        added.header = "[" + std::string(section) + "]";
        added.name = std::string(section);
        added.lines.push_back(MakeLine(std::string(key) + "=" + std::string(value)));
        sections.push_back(std::move(added));
        sectionIndex.emplace(std::string(section), sections.size() - 1);
        return true;
    }
    const auto& keys = s->Keys();
    if (auto it = keys.find(key); it != keys.end()) {
        Line& line = s->lines[it->second];
        if (line.Value() == value) return false;
        // Keeps the key's existing spelling, so its index entry stays right, but drops blanks
        // around the equals sign: setting nick to Al turns Nick = Bob into Nick=Al.
        line = MakeLine(std::string(line.Key()) + "=" + std::string(value));
        return true;
    }
    // After the last entry, so trailing blank lines and comments stay
    // where they separate this section from the next.
    std::size_t at = s->lines.size();
    while (at > 0 && !s->lines[at - 1].entry) --at;
    s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at),
                    MakeLine(std::string(key) + "=" + std::string(value)));
    // Only non-entry lines moved, so the key index stays right.
    s->keys.emplace(std::string(key), at);
    return true;
}

bool IniDocument::DeleteKey(std::string_view section, std::string_view key) {
    Section* s = FindSection(section);
    if (!s) return false;
    const auto before = s->lines.size();
    // Removes every entry of that name; deleting just the indexed one would let a later duplicate
    // take its place.
    std::erase_if(s->lines, [&](const Line& l) { return l.entry && EqualsNoCase(l.Key(), key); });
    if (s->lines.size() == before) return false;
    // Lines behind the removed ones moved up, so the positions in the key index are out of date.
    s->keysValid = false;
    return true;
}

bool IniDocument::DeleteSection(std::string_view section) {
    const auto before = sections.size();
    std::erase_if(sections, [&](const Section& s) { return s.hasHeader && EqualsNoCase(s.name, section); });
    if (sections.size() == before) return false;
    RebuildSectionIndex();
    return true;
}

void IniDocument::AppendSection(std::string_view section,
                                const std::vector<std::pair<std::string, std::string>>& entries) {
    EnsureTrailingBlank();
    Section added;
    added.hasHeader = true;
    added.header = "[" + std::string(OneLine(section)) + "]";
    // The name is read back from the header as Parse would do it, so memory and saved file agree:
    // a]b is stored as [a]b] and named a.
    added.name = std::string(HeaderName(added.header));
    added.lines.reserve(entries.size());
    for (const auto& [key, value] : entries)
        added.lines.push_back(MakeLine(std::string(OneLine(key)) + "=" + std::string(OneLine(value))));
    sections.push_back(std::move(added));
    // If the name is already indexed, the earlier section keeps it and look-ups by name still go
    // there.
    sectionIndex.emplace(sections.back().name, sections.size() - 1);
}

std::size_t IniDocument::LineCount() const {
    std::size_t n = 0;
    for (const auto& s : sections) n += (s.hasHeader ? 1 : 0) + s.lines.size();
    return n;
}

// A parsed empty text still holds one section without header or lines, so counting sections would
// not be enough.
bool IniDocument::Empty() const {
    return std::all_of(sections.begin(), sections.end(),
                       [](const Section& s) { return !s.hasHeader && s.lines.empty(); });
}

}  // namespace zolv

// IniFile.h: one INI document in memory, edited line by line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zolv/util/Ascii.h"

namespace zolv {

// The size of a value buffer unless a smaller field is named.
inline constexpr std::size_t kValueSize = 700;

// A parsed INI text that writes back exactly what it read, except the
// lines an edit touched. Rules:
//  - a header is a line whose first non-blank byte is '[' and which holds
//    no '=' ("[Bob]=on" is a key, since nicks and window names hold brackets);
//  - an entry is a line with '='; key and value are trimmed of blanks;
//  - lines starting with ';' are comments: never matched, always kept;
//  - sections and keys compare ASCII case-insensitively, the first of
//    duplicates wins for reading;
//  - LF and CR LF both end a line, a UTF-8 byte-order mark is dropped,
//    LF is written; bytes are never decoded.
class IniDocument {
public:
    IniDocument() = default;
    static IniDocument Parse(std::string_view bytes);
    std::string Serialise() const;

    // The trimmed value, or nullopt when the section or key is missing.
    std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;
    // The value, or `fallback`, cut to at most `size` bytes (never inside a
    // UTF-8 sequence, never past a NUL byte).
    std::string Get(std::string_view section, std::string_view key, std::string_view fallback,
                    std::size_t size = kValueSize) const;
    // The section's key names in file order (first spelling of duplicates).
    std::vector<std::string> KeyNames(std::string_view section) const;
    bool HasSection(std::string_view section) const;
    bool HasEntries(std::string_view section) const;

    // Edits change only their own lines. A new key goes after the section's
    // last entry, a new section at the end after one blank line. A value is
    // cut at its first line break so it cannot add lines. Each returns
    // whether the document changed; false also for a section or key name
    // that could not be stored (empty, or holding a line break, '=' in a
    // key, ']' in a section).
    bool Set(std::string_view section, std::string_view key, std::string_view value);
    // Removes every entry of that key in the section, so a duplicate
    // cannot come back in its place.
    bool DeleteKey(std::string_view section, std::string_view key);
    // Removes every section of that name, header to the next header.
    bool DeleteSection(std::string_view section);
    // Adds a section at the end (after one blank line) without looking for
    // an existing one, entries in the given order.
    void AppendSection(std::string_view section, const std::vector<std::pair<std::string, std::string>>& entries);

    // Raw lines, for the readers that work on lines (list sections).
    std::size_t LineCount() const;
    // Calls `visit(line)` for every line in file order until it returns false.
    template <class Visit>
    void ForEachLine(Visit&& visit) const {
        for (const auto& s : sections) {
            if (s.hasHeader && !visit(std::string_view(s.header))) return;
            for (const auto& l : s.lines)
                if (!visit(std::string_view(l.text))) return;
        }
    }

    bool Empty() const;

    static bool IsValidSectionName(std::string_view section);
    // A value as it can be stored: cut at its first line break or NUL.
    static std::string CleanValue(std::string_view value);
    static bool IsValidKeyName(std::string_view key);

private:
    struct Line {
        std::string text;
        // For entries: the trimmed key and value as offsets into `text`.
        bool entry = false;
        std::size_t keyPos = 0, keyLen = 0, valuePos = 0, valueLen = 0;
        std::string_view Key() const { return std::string_view(text).substr(keyPos, keyLen); }
        std::string_view Value() const { return std::string_view(text).substr(valuePos, valueLen); }
    };
    struct Section {
        bool hasHeader = false;  // false only for the lines before the first header
        std::string header;      // the header line as read
        std::string name;        // trimmed text between '[' and ']'
        std::vector<Line> lines;
        // First line of each key; rebuilt when lines are removed.
        mutable std::unordered_map<std::string, std::size_t, HashNoCase, EqualNoCase> keys;
        mutable bool keysValid = false;
        const std::unordered_map<std::string, std::size_t, HashNoCase, EqualNoCase>& Keys() const;
    };

    static Line MakeLine(std::string text);
    const Section* FindSection(std::string_view name) const;
    Section* FindSection(std::string_view name);
    void RebuildSectionIndex();
    void EnsureTrailingBlank();

    std::vector<Section> sections;
    std::unordered_map<std::string, std::size_t, HashNoCase, EqualNoCase> sectionIndex;  // first of each name
};

}  // namespace zolv

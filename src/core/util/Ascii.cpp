// Ascii.cpp: case-insensitive search and case conversion of byte strings.
#include "zolv/util/Ascii.h"

namespace zolv {

// Searches and converts byte strings without regard to ASCII case. FindNoCase gives an offset into
// the whole text, not one counted from `from`; an empty needle is found at `from` itself unless
// that lies past the end.
std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from) {
    if (needle.empty()) return from <= text.size() ? from : std::string_view::npos;
    if (needle.size() > text.size()) return std::string_view::npos;
    const char first = AsciiUpper(needle[0]);
    for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
        // A cheap test of one byte spares most positions the full comparison.
        if (AsciiUpper(text[i]) != first) continue;
        if (EqualsNoCase(text.substr(i, needle.size()), needle)) return i;
    }
    return std::string_view::npos;
}

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = AsciiLower(c);
    return out;
}

std::string ToUpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = AsciiUpper(c);
    return out;
}

}  // namespace zolv

// MessageTags.h: the "@key=value;..." part before a server line, and the server-time tag.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zolv {

struct TaggedLine {
    std::string_view tags;  // without the '@'; empty when the line has none
    std::string_view rest;  // the line as the dispatcher reads it
};

// Splits off the tags of a line that begins with '@'; blanks after them go too.
TaggedLine SplitTags(std::string_view line);
// The unescaped value of `key` in a tags part; an empty string for a key
// without a value, none when it is missing. The first of duplicates wins.
std::optional<std::string> TagValue(std::string_view tags, std::string_view key);
// \: \s \\ \r \n become ; space \ CR LF; a backslash before anything else
// is dropped, as is a lone trailing one.
std::string UnescapeTagValue(std::string_view value);
// "YYYY-MM-DDThh:mm:ss[.sss]Z" as seconds since 1970 UTC; none when malformed.
std::optional<std::int64_t> ParseServerTime(std::string_view text);

}  // namespace zolv

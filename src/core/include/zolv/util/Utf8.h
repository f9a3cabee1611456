// Utf8.h: reading the core's byte strings as characters at the edges.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zolv {

// Decodes the character at `pos` and moves `pos` past it. A byte that does not
// start a valid UTF-8 sequence is read as one Windows-1252 character.
char32_t DecodeChar(std::string_view text, std::size_t& pos);

// The largest length not above `limit` that does not split a UTF-8 sequence.
std::size_t CutPoint(std::string_view text, std::size_t limit);

// Appends the UTF-8 form of one character.
void AppendUtf8(std::string& out, char32_t c);

// `text` as valid UTF-8: valid sequences kept, other bytes read as Windows-1252.
std::string ToUtf8(std::string_view text);

}  // namespace zolv

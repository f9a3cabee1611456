// CommandWords.h: numbers as the built-in commands read and print them.
#pragma once

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "protocol/Formats.h"

namespace zolv {

// The leading decimal number of a command word (sign allowed, as the C
// library reads it), held within +-1e9 so that it fits an int.
inline int WordNumber(std::string_view word) {
    return static_cast<int>(std::clamp<long>(LeadingNumber(word), -1'000'000'000L, 1'000'000'000L));
}

inline std::string NumberText(long long value) {
    char buffer[24];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

}  // namespace zolv

// Address.cpp: converting IPv4 addresses between text and numbers.
#include "net/Address.h"

#include <cstdio>

namespace zolv {

// Converts a 32-bit address to dotted text and back without shared state, the top byte being the
// first part.
std::string FormatDotted(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (address >> 24) & 0xFFu, (address >> 16) & 0xFFu,
                  (address >> 8) & 0xFFu, address & 0xFFu);
    return text;
}

std::optional<std::uint32_t> ParseDotted(std::string_view text) {
    std::uint32_t address = 0;
    int parts = 0;
    std::size_t pos = 0;
    while (parts < 4) {
        std::uint32_t part = 0;
        std::size_t digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 4) {
            part = part * 10 + std::uint32_t(text[pos] - '0');
            ++pos;
            ++digits;
        }
        // The digit loop stops at four, so a long run cannot overflow `part` yet still shows as
        // too long: "0001" fails.
        if (digits == 0 || digits > 3 || part > 255) return std::nullopt;
        address = (address << 8) | part;
        ++parts;
        if (parts < 4) {
            if (pos >= text.size() || text[pos] != '.') return std::nullopt;
            ++pos;
        }
    }
    if (pos != text.size()) return std::nullopt;
    return address;
}

}  // namespace zolv

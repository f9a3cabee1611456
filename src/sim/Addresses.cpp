// Addresses.cpp: dotted-quad text to and from IPv4 numbers.
#include "zolv/sim/Addresses.h"

#include <charconv>

namespace zolv::sim {

std::optional<std::uint32_t> ParseDottedQuad(std::string_view text) {
    std::uint32_t address = 0;
    std::size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.') return std::nullopt;
            ++pos;
        }
        // Takes at most three digits: in "1234.0.0.1" the 4 is left over, fails the dot check of
        // the next round and rejects the text. "010" is read as decimal 10.
        const std::size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3) ++pos;
        unsigned value = 0;
        if (pos == start || std::from_chars(text.data() + start, text.data() + pos, value).ec != std::errc{} ||
            value > 255)
            return std::nullopt;
        address = (address << 8) | value;
    }
    if (pos != text.size()) return std::nullopt;
    return address;
}

std::string DottedQuad(std::uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
           std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

}  // namespace zolv::sim

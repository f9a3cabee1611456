// Addresses.h: IPv4 addresses in host byte order, written and read the usual way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zolv::sim {

constexpr std::uint32_t Ipv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return (std::uint32_t(a) << 24) | (std::uint32_t(b) << 16) | (std::uint32_t(c) << 8) | std::uint32_t(d);
}
inline constexpr std::uint32_t kLoopback = Ipv4(127, 0, 0, 1);

// "a.b.c.d" in host byte order, or nothing when `text` is not one.
std::optional<std::uint32_t> ParseDottedQuad(std::string_view text);
std::string DottedQuad(std::uint32_t address);

}  // namespace zolv::sim

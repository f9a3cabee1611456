// Address.h: IPv4 addresses as dotted text and as 32-bit numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zolv {

// "a.b.c.d", most significant byte first, from a host-order address.
std::string FormatDotted(std::uint32_t address);
// Exactly four decimal parts of 0 to 255; anything else is a host name.
std::optional<std::uint32_t> ParseDotted(std::string_view text);
constexpr bool IsLoopback(std::uint32_t address) { return (address >> 24) == 127; }

}  // namespace zolv

// Sha256.h: the SHA-256 digest of a byte string.
#pragma once

#include <array>
#include <string_view>

namespace zolv {

std::array<unsigned char, 32> Sha256(std::string_view data);

}  // namespace zolv

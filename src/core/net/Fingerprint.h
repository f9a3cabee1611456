// Fingerprint.h: certificate fingerprints as users write and read them.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zolv {

// "AB:CD:..." for the bytes of a digest.
std::string FormatFingerprint(std::span<const unsigned char> digest);
// The same form from a SHA-256 fingerprint as typed: hex with or without
// colons or blanks, any case. Empty when it is not 32 bytes of hex.
std::string NormaliseFingerprint(std::string_view text);

}  // namespace zolv

// Fingerprint.cpp: formatting and normalising certificate fingerprints.
#include "net/Fingerprint.h"

namespace zolv {

namespace {

// Digest length in bytes; typed text must therefore hold exactly 64 hex digits.
constexpr std::size_t kSha256Bytes = 32;
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// Gives 0 to 15, or -1 for a non-hex character, which NormaliseFingerprint uses as its validity
// test.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string FormatFingerprint(std::span<const unsigned char> digest) {
    std::string out;
    for (unsigned char byte : digest) {
        if (!out.empty()) out += ':';
        // High half first: 0xAF gives "AF".
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0x0f];
    }
    return out;
}

std::string NormaliseFingerprint(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c == ':' || c == ' ' || c == '\t') continue;
        if (HexValue(c) < 0) return {};
        digits += c;
    }
    // Checked before decoding, so the loop below can't index past the digits.
    if (digits.size() != kSha256Bytes * 2) return {};
    unsigned char digest[kSha256Bytes];
    for (std::size_t i = 0; i < kSha256Bytes; ++i) {
        // "aF" becomes 10 * 16 + 15 = 175, which is printed as "AF".
        digest[i] = static_cast<unsigned char>(HexValue(digits[2 * i]) * 16 + HexValue(digits[2 * i + 1]));
    }
    return FormatFingerprint(digest);
}

}  // namespace zolv

// DccParse.h: the words of DCC requests, and offered file names made safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolv {

// The CTCP text split at single blanks into at most 41 tokens; token 0 is
// "\001DCC". The closing \001 stays on the last token: numbers stop at it.
std::vector<std::string_view> SplitDccTokens(std::string_view text);

// Decimal digits from the start, stopping at the first other byte; none
// when there is no digit or the value does not fit.
std::optional<std::uint64_t> ParseDccNumber(std::string_view token, std::uint64_t maximum);

struct DccChatOffer {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
};
// Tokens 3 and 4; none when missing, zero or not numbers.
std::optional<DccChatOffer> ParseChatOffer(const std::vector<std::string_view>& tokens);

struct DccFileOffer {
    std::string name;  // as offered, quotes removed
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    std::uint64_t size = 0;  // 0 when not given
    bool sizeKnown = false;
};
// The name from token 2 (quoted over several tokens: at most 50 tokens and
// 359 characters, closed), then address, port and an optional size. None
// when anything required is missing or is not a number, and for address 0
// or port 0 (a passive offer we cannot connect to).
std::optional<DccFileOffer> ParseFileOffer(const std::vector<std::string_view>& tokens);

struct DccResume {
    std::uint16_t port = 0;
    std::uint64_t position = 0;
};
// RESUME and ACCEPT: "file port position". A quoted name with blanks makes
// more tokens, so the port and position are the last two tokens.
std::optional<DccResume> ParseResume(const std::vector<std::string_view>& tokens);

// An offered file name as it may be stored: every directory part dropped,
// control bytes removed, leading dots (which would hide the file) removed,
// cut to what a directory entry holds. Empty when nothing usable is left.
std::string SafeOfferedName(std::string_view offered);

// The name as it goes into an offer: blanks become '_'.
std::string OfferName(std::string_view fileName);

}  // namespace zolv

// DccParse.cpp: tokens, numbers and names of the DCC requests.
#include "dcc/DccParse.h"

#include <algorithm>

#include "zolv/util/Utf8.h"

namespace zolv {
namespace {

// Counting stops here: SplitDccTokens puts everything that is left, blanks included, into the last
// token it makes.
constexpr std::size_t kMaxTokens = 41;
constexpr std::size_t kMaxQuotedTokens = 50;
constexpr std::size_t kMaxQuotedName = 359;
// The longest name a Linux directory entry holds, in bytes.
constexpr std::size_t kMaxNameBytes = 255;
// An extension this short is kept when a long name is cut.
constexpr std::size_t kMaxKeptExtension = 16;

}  // namespace

// Each blank ends a token, so two blanks in a row give an empty token between them, and
// ParseFileOffer can rebuild a quoted name with its double blanks. Empty text gives one empty
// token. The views point into text, which must outlive them.
std::vector<std::string_view> SplitDccTokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (at <= text.size() && tokens.size() < kMaxTokens) {
        const std::size_t blank = text.find(' ', at);
        if (blank == std::string_view::npos || tokens.size() + 1 == kMaxTokens) {
            tokens.push_back(text.substr(at));
            break;
        }
        tokens.push_back(text.substr(at, blank - at));
        at = blank + 1;
    }
    return tokens;
}

// Stopping at the first other byte lets "5000\001" read as 5000. The maximum must be at least 9,
// or maximum - digit would wrap below zero.
std::optional<std::uint64_t> ParseDccNumber(std::string_view token, std::uint64_t maximum) {
    std::uint64_t value = 0;
    std::size_t digits = 0;
    for (char c : token) {
        if (c < '0' || c > '9') break;
        const std::uint64_t digit = std::uint64_t(c - '0');
        // Tested before multiplying, so value never overflows. With maximum 65535 and value 6553,
        // a digit 5 passes (6553 <= 6553), but a digit 6 is refused (6553 > 6552).
        if (value > (maximum - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    return value;
}

std::optional<DccChatOffer> ParseChatOffer(const std::vector<std::string_view>& tokens) {
    if (tokens.size() < 5) return std::nullopt;
    const auto address = ParseDccNumber(tokens[3], 0xFFFFFFFFu);
    const auto port = ParseDccNumber(tokens[4], 0xFFFFu);
    if (!address || !port || *address == 0 || *port == 0) return std::nullopt;
    return DccChatOffer{std::uint32_t(*address), std::uint16_t(*port)};
}

// The place of the address depends on the name: next stays 3 for a plain name and moves behind the
// closing quote for a quoted one.
std::optional<DccFileOffer> ParseFileOffer(const std::vector<std::string_view>& tokens) {
    if (tokens.size() < 4) return std::nullopt;
    DccFileOffer offer;
    std::size_t next = 3;
    if (!tokens[2].empty() && tokens[2].front() == '"') {
        std::string name(tokens[2].substr(1));
        std::size_t last = 2;
        bool closed = false;
        // Joins tokens until one ends in a quote. The tokens "my and file.txt" give the name my
        // file.txt and next = 4. The test comes before the next token is taken, so a name quoted
        // within a single token closes at once.
        for (;;) {
            if (!name.empty() && name.back() == '"') {
                name.pop_back();
                closed = true;
                break;
            }
            if (++last >= tokens.size() || last - 2 >= kMaxQuotedTokens) break;
            name += ' ';
            name += tokens[last];
        }
        if (!closed || name.size() > kMaxQuotedName) return std::nullopt;
        offer.name = std::move(name);
        next = last + 1;
    } else {
        offer.name = std::string(tokens[2]);
    }
    if (tokens.size() < next + 2) return std::nullopt;
    const auto address = ParseDccNumber(tokens[next], 0xFFFFFFFFu);
    const auto port = ParseDccNumber(tokens[next + 1], 0xFFFFu);
    if (!address || !port || *address == 0 || *port == 0) return std::nullopt;
    offer.address = std::uint32_t(*address);
    offer.port = std::uint16_t(*port);
    if (tokens.size() > next + 2) {
        // A size that is given must be a number: a made-up one would end
        // the transfer at the wrong place.
        const std::string_view sizeToken = tokens[next + 2];
        const auto size = ParseDccNumber(sizeToken, ~std::uint64_t{0});
        if (!size) {
            // A lone \001 or an empty token after the port means no size was given, so sizeKnown
            // stays false. Other text without a leading digit, or a number too large for 64 bits,
            // refuses the whole offer.
            if (!sizeToken.empty() && sizeToken != "\001") return std::nullopt;
        } else {
            offer.size = *size;
            offer.sizeKnown = true;
        }
    }
    return offer;
}

std::optional<DccResume> ParseResume(const std::vector<std::string_view>& tokens) {
    if (tokens.size() < 4) return std::nullopt;
    // Five tokens or more are read from the end, so blanks in the name do no harm. With exactly
    // four there is no name, and tokens 2 and 3 are the port and the position.
    const std::size_t portAt = tokens.size() >= 5 ? tokens.size() - 2 : 2;
    const auto port = ParseDccNumber(tokens[portAt], 0xFFFFu);
    const auto position = ParseDccNumber(tokens[portAt + 1], ~std::uint64_t{0});
    if (!port || !position) return std::nullopt;
    return DccResume{std::uint16_t(*port), *position};
}

// The order of the steps matters: control bytes go before the leading dots, since a control byte
// in front of a dot would otherwise shield it from the dot test.
std::string SafeOfferedName(std::string_view offered) {
    // Both separators count: a name from another system may use either.
    const std::size_t slash = offered.find_last_of("/\\");
    if (slash != std::string_view::npos) offered.remove_prefix(slash + 1);
    std::string name;
    for (char c : offered) {
        // Where char is signed, bytes from 0x80 up are negative and would fall below 0x20, so the
        // cast keeps UTF-8 names whole.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) continue;
        name += c;
    }
    const std::size_t firstKept = name.find_first_not_of('.');
    // Covers an empty name as well as one of dots alone, such as "..".
    if (firstKept == std::string::npos) return {};
    name.erase(0, firstKept);
    // Trailing blanks are invisible in a listing.
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.size() > kMaxNameBytes) {
        std::string extension;
        const std::size_t dot = name.rfind('.');
        // The length includes the dot. A 300-byte name ending in ".txt" keeps those 4 bytes, and
        // its stem is cut to at most 251, so the sum stays within 255.
        if (dot != std::string::npos && dot > 0 && name.size() - dot <= kMaxKeptExtension) extension = name.substr(dot);
        std::string stem = name.substr(0, name.size() - extension.size());
        stem.resize(CutPoint(stem, kMaxNameBytes - extension.size()));
        name = stem + extension;
    }
    return name;
}

// The receiver splits the request at blanks, so a blank left in the name would shift the address,
// port and size to later tokens.
std::string OfferName(std::string_view fileName) {
    std::string name(fileName);
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

}  // namespace zolv

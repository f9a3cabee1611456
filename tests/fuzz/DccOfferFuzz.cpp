// DccOfferFuzz.cpp: arbitrary DCC request texts through the parsers, and the
// names they offer through the rule that keeps files in their directory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dcc/DccParse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zolv;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto tokens = SplitDccTokens(text);
    if (tokens.size() > 41) std::abort();
    (void)ParseChatOffer(tokens);
    (void)ParseResume(tokens);
    const auto offer = ParseFileOffer(tokens);
    if (offer && (offer->port == 0 || offer->address == 0)) std::abort();
    // Every text is also tried as an offered name.
    for (std::string_view name : {text, offer ? std::string_view(offer->name) : std::string_view{}}) {
        const std::string safe = SafeOfferedName(name);
        if (safe.size() > 255) std::abort();
        if (safe.find('/') != std::string::npos || safe.find('\\') != std::string::npos) std::abort();
        if (!safe.empty() && safe.front() == '.') std::abort();
        for (char c : safe)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
    }
    return 0;
}

// DccOffers.h: reading the DCC offers the core sent to the server.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zolv::test {

// The port of the first offer of that CTCP kind ("CHAT", "SEND") among the
// lines sent: CHAT ends with address and port, SEND with address, port and size.
inline std::uint16_t OfferedDccPort(const std::vector<std::string>& sentLines, std::string_view kind) {
    for (const std::string& line : sentLines) {
        if (line.find("\001DCC " + std::string(kind) + " ") == std::string::npos) continue;
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;) words.push_back(word);
        return std::uint16_t(std::stoul(words[words.size() - (kind == "CHAT" ? 1 : 2)]));
    }
    ADD_FAILURE() << "no offer sent";
    return 0;
}

}  // namespace zolv::test

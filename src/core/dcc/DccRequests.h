// DccRequests.h: where the CTCP handler hands the DCC requests it receives.
#pragma once

#include <string_view>

namespace zolv {

// One incoming DCC CHAT, SEND, RESUME or ACCEPT request, as the CTCP handler
// found it in a PRIVMSG.
struct DccRequest {
    std::string_view nick;      // the sender's nick
    std::string_view userHost;  // the sender's user@host
    std::string_view text;      // the whole CTCP text, leading \001 included
    std::string_view target;    // word 2 of the PRIVMSG: our nick or a channel
};

// The DCC side parses the request, applies its options and limits and prints
// its own messages.
class DccRequests {
public:
    virtual ~DccRequests() = default;
    virtual void HandleDccRequest(const DccRequest& request) = 0;
};

}  // namespace zolv

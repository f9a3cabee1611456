// Ctcp.h: where \001-framed requests and replies inside PRIVMSG and NOTICE go.
#pragma once

#include "zolv/platform/Ids.h"

namespace zolv {

class ServerMessage;

class CtcpHandler {
public:
    virtual ~CtcpHandler() = default;
    // A request in a PRIVMSG (word 3 is the text with its \001 bytes);
    // `window` is the channel or query window found for it, or empty.
    virtual void HandleCtcpRequest(const ServerMessage& message, WindowId window) = 0;
    // A reply in a NOTICE.
    virtual void HandleCtcpReply(const ServerMessage& message) = 0;
};

// Answers nothing and shows nothing.
class NullCtcpHandler final : public CtcpHandler {
public:
    void HandleCtcpRequest(const ServerMessage&, WindowId) override {}
    void HandleCtcpReply(const ServerMessage&) override {}
};

}  // namespace zolv

// Notify.h: what the message handlers tell the notify list.
#pragma once

#include <string_view>

namespace zolv {

class ServerMessage;

class NotifyList {
public:
    virtual ~NotifyList() = default;
    // Evidence that a nick is on IRC, or has left it.
    virtual void NickSeen(std::string_view nick) = 0;
    virtual void NickGone(std::string_view nick) = 0;
    // The ISON reply (303); true when the notify list took it (it then shows
    // whatever it shows), false to display the reply as any other numeric.
    virtual bool HandleIsonReply(const ServerMessage& message) = 0;
    // The server's 005 lines (MONITOR= says it watches nicks itself).
    virtual void OnIsupport(const ServerMessage& message) { (void)message; }
    // The MONITOR replies 730 to 734; true when taken.
    virtual bool HandleMonitorReply(int number, const ServerMessage& message) {
        (void)number;
        (void)message;
        return false;
    }
};

// No notify list: nothing is tracked and 303 shows like any reply.
class NullNotifyList final : public NotifyList {
public:
    void NickSeen(std::string_view) override {}
    void NickGone(std::string_view) override {}
    bool HandleIsonReply(const ServerMessage&) override { return false; }
};

}  // namespace zolv

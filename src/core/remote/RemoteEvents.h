// RemoteEvents.h: the entry into the remote event, CTCP and raw handlers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zolv/platform/Ids.h"

namespace zolv {

class ServerMessage;

// The section a definition is looked up in.
enum class RemoteSection { Raw = 0, Events = 1, Commands = 2 };

// One operator or ban change of a channel mode line, in the order given.
struct ModeChange {
    enum class Kind { OpGiven, OpTaken, BanSet };
    std::string subject;  // the nick or the ban mask
    Kind kind = Kind::OpGiven;
    friend bool operator==(const ModeChange&, const ModeChange&) = default;
};

// What the caller knows about the event; every field may be empty.
struct RemoteEventInput {
    const ServerMessage* message = nullptr;  // the line that caused the event
    WindowId window;                         // the window the event was shown in
    std::string_view nick;
    std::string_view address;  // user@host
    std::string_view channel;  // channel or target
    std::string_view second;   // the kicked nick, the new nick
    std::string_view text;     // the message text or parameters
    // ON MODE: the operator and ban changes, and the channel whose modes
    // changed and still need a "MODE %s" query (empty when none).
    const std::vector<ModeChange>* modeChanges = nullptr;
    std::string_view pendingModeQuery;
    // The channel key known before the mode line changed it.
    std::string_view keyBefore;
};

// Runs the best-matching remote definition; false means a definition halted
// the default display or answer. The caller checks the section's listening
// switch before calling.
class RemoteEvents {
public:
    virtual ~RemoteEvents() = default;
    virtual bool FireRemoteEvent(std::string_view name, RemoteSection section, const RemoteEventInput& input) = 0;
};

// No definitions: everything is shown and answered as usual.
class NullRemoteEvents final : public RemoteEvents {
public:
    bool FireRemoteEvent(std::string_view, RemoteSection, const RemoteEventInput&) override { return true; }
};

}  // namespace zolv

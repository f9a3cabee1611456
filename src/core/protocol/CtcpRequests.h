// CtcpRequests.h: answers and shows the client-to-client requests inside
// PRIVMSG and the replies inside NOTICE, and the /ctcp command.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "config/Settings.h"
#include "dcc/DccRequests.h"
#include "protocol/Ctcp.h"
#include "protocol/ProtocolWindows.h"
#include "remote/RemoteEvents.h"
#include "script/CommandInterpreter.h"
#include "zolv/platform/Clock.h"

namespace zolv {

class ServerMessage;

inline constexpr std::string_view kCtcpVersionReply = "Zolv16 v4.52 IRC Client Quorral";

// A line an incoming SOUND request shows in its window.
struct SoundRequestLine {
    std::string text;
    int colour = 0;
};

// What the handler needs of the rest of the program; every hook may be empty.
struct CtcpHooks {
    // Seconds since the user last entered a line (or since the start).
    std::function<std::int64_t()> idleSeconds;
    // The Query event sound, when a query or message window opens for a request.
    std::function<void()> querySound;
    // An incoming SOUND request (the text after "SOUND "), played as the
    // sound options say; the line to show, none when nothing is shown.
    std::function<std::optional<SoundRequestLine>(std::string_view nick, std::string_view rest, WindowId window)>
        soundRequest;
    // The user information dialog: whether it is open for this nick, and
    // the reply line it shows instead of the status window.
    std::function<bool(std::string_view nick)> userInfoOpenFor;
    std::function<void(std::string_view line)> userInfoReply;
};

class CtcpRequests final : public CtcpHandler {
public:
    CtcpRequests(const Clock& clock, const Settings& settings, ProtocolWindows& windows, ProtocolServer& server);

    // Where the remote CTCP and event handlers are found, asked at each use
    // (the remote lists may be wired after this handler).
    void SetRemote(std::function<RemoteEvents*()> source) { remote = std::move(source); }
    void SetDcc(DccRequests* requests) { dcc = requests; }
    void SetHooks(CtcpHooks given) { hooks = std::move(given); }

    void HandleCtcpRequest(const ServerMessage& message, WindowId window) override;
    void HandleCtcpReply(const ServerMessage& message) override;

    // /ctcp nick command [arguments].
    int CtcpCommand(const CommandCall& call, bool connected);

private:
    bool Option(Opt option) const;
    bool EventsOn() const { return Option(Opt::RemoteEvents); }
    bool CommandsOn() const { return Option(Opt::RemoteCommands); }
    // A bracketed line into the status window between separators.
    void ShowStatus(std::string_view text, bool wide = false);
    // Text into a window, framed by separators in the status window.
    void PrintIn(WindowId window, std::string_view text, int colour);
    void Reply(std::string_view nick, std::string_view body);
    // The window an ACTION or a SOUND goes to; empty when none can be had.
    WindowId ChooseWindow(const ServerMessage& message, WindowId given);
    void ShowAction(const ServerMessage& message, WindowId window, std::string_view text);
    void ShowUnknown(std::string_view nick, std::string_view text);
    std::string IdentityReply(std::string_view word) const;
    std::string TimeText() const;

    const Clock& clock;
    const Settings& settings;
    ProtocolWindows& windows;
    ProtocolServer& server;
    RemoteEvents* Remote() const { return remote ? remote() : nullptr; }

    std::function<RemoteEvents*()> remote;
    DccRequests* dcc = nullptr;
    CtcpHooks hooks;
};

// Registers "ctcp" with the interpreter; `connected` tells whether the
// server connection is established.
void RegisterCtcpCommand(CommandInterpreter& interpreter, CtcpRequests& ctcp, std::function<bool()> connected);

}  // namespace zolv

// FingerClient.h: asks a machine's finger service (RFC 1288) about a user,
// a host, or an IRC nick whose host a WHOIS finds, and shows the answer in
// the "Finger Window".
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/Settings.h"
#include "protocol/ProtocolWindows.h"
#include "protocol/ServerMessage.h"
#include "script/CommandInterpreter.h"
#include "zolv/platform/Platform.h"

namespace zolv {

inline constexpr std::uint16_t kFingerPort = 79;
// The finger menu's commands: its first entry, then the latest targets.
inline constexpr int kFingerMenuBase = 3631;
inline constexpr int kFingerMenuTargets = 5;

struct FingerHooks {
    // The server connection is established.
    std::function<bool()> connected;
    // nick!user@host of a nick seen on a channel, if known.
    std::function<std::optional<std::string>(std::string_view nick)> findAddress;
    // The history changed: write [Finger] and rebuild the menu's list.
    std::function<void()> historyChanged;
    // The query runs or ended (menu entry and toolbar button).
    std::function<void(bool running)> runningChanged;
    // The finger dialog (no target given).
    std::function<void()> openDialog;
};

class FingerClient {
public:
    FingerClient(Platform& platform, Settings& settings, ProtocolWindows& windows, ProtocolServer& server);
    ~FingerClient();
    FingerClient(const FingerClient&) = delete;
    FingerClient& operator=(const FingerClient&) = delete;

    void SetHooks(FingerHooks given) { hooks = std::move(given); }
    // The port fingered (79; tests use another).
    void SetPort(std::uint16_t port) { fingerPort = port; }

    void StartFinger(std::string_view target, bool counted);
    // Ends the query; `message` (when not empty) goes into the finger window.
    void StopFinger(std::string_view message);
    bool Running() const { return running; }
    // The server connection closed: a WHOIS that was awaited never comes.
    void OnConnectionClosed();

    // The WHOIS replies for the awaited nick (311, 318, 401).
    bool OfferWhoisUser(const ServerMessage& message);
    bool HoldsWhois(std::string_view nick) const;
    bool EndWhois(std::string_view nick);
    void NoSuchNick(std::string_view nick);

    // /finger [target] and the menu's Finger command.
    int FingerCommand(const CommandCall& call);
    void MenuCommand();
    // The finger menu: "Fin&ger..." (or the cancel of a running query) and
    // the latest targets, numbered from kFingerMenuBase.
    std::vector<PopupItem> MenuItems() const;
    // A command of that menu; false when the number is not one of its.
    bool RunMenuItem(int command);
    // The finger dialog's OK with a target, and its clear button.
    void DialogAccepted(std::string_view target);
    void ClearHistory();

private:
    void BeginQuery(const std::string& target);
    WindowId Window() const;
    void Print(std::string_view text, int colour);
    void Separator();
    void OnResolved(const LookupResult& result);
    void OnSocketEvent(NetEvent event, int error);
    void OnConnected();
    void ReadAnswer();
    void Assemble(char byte);
    void EndSession(std::string_view message);

    Platform& platform;
    Settings& settings;
    ProtocolWindows& windows;
    ProtocolServer& server;
    FingerHooks hooks;
    std::uint16_t fingerPort = kFingerPort;

    bool running = false;
    std::string user;
    std::string host;  // or the nick while its WHOIS is awaited
    int whoisState = 0;
    SocketId socket;
    LookupId lookup;
    std::string line;
};

// Registers "finger".
void RegisterFingerCommand(CommandInterpreter& interpreter, FingerClient& finger);

}  // namespace zolv

// ChannelCommands.h: channel, mode and server commands (join, part, partall, nick, closemsg, ban, pop,
// channel, list, quote, raw, server, disconnect) and timed unbans.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "commands/Messaging.h"
#include "script/CommandInterpreter.h"
#include "script/ScriptHost.h"

namespace zolv {

struct ChannelState;
class ServerMessage;
struct Settings;

// What these commands need of the connection, the windows and the lists,
// beyond the interpreter's host.
class ChannelHost {
public:
    virtual ~ChannelHost() = default;
    virtual ChannelState* Channel(WindowId window) = 0;
    virtual void CloseWindow(WindowId window) = 0;

    // The connection: an attempt under way, the nick prompt of a refused
    // registration, and what /server and /disconnect do to it.
    virtual bool Connecting() const = 0;
    virtual bool Registering() const = 0;
    virtual bool WaitingForNick() const = 0;
    // The alternate nick becomes `nick` and the one in use.
    virtual void AdoptAlternateNick(std::string_view nick) = 0;
    // Sends QUIT when connected, tells the user, and closes.
    virtual void RequestDisconnect() = 0;
    // Closes without a message and without a retry.
    virtual void DropConnection() = 0;
    virtual void ConnectAfter(std::chrono::milliseconds delay, bool fromGroup) = 0;

    // The operator status for `nick` after `seconds`, if it still lacks it then.
    virtual void ScheduleOp(int seconds, std::string_view channel, std::string_view nick) = 0;
    // The channels list: whether one is being received, and the match text
    // of the next one.
    virtual bool ChannelsListActive() const = 0;
    virtual void SetChannelsListMatch(std::string_view match) = 0;
    // Marks the list as arriving before its LIST line goes out.
    virtual void ChannelsListRequested() = 0;
    // Forgets the bans collected for an earlier channel-info request.
    virtual void ClearBanList() = 0;
    // Waits for the WHOIS reply that gives `nick`'s address (the caller
    // sends the WHOIS); `action` gets nick!user@host.
    virtual void LookUpAddress(std::string_view nick, std::function<void(std::string_view address)> action) = 0;
};

class ChannelCommands {
public:
    ChannelCommands(ScriptHost& host, MessagingHost& messaging, ChannelHost& channels, Settings& settings);

    int JoinCommand(const CommandCall& call);
    int PartCommand(const CommandCall& call);  // part and leave
    int PartAllCommand(const CommandCall& call);
    int NickCommand(const CommandCall& call);
    int CloseMsgCommand(const CommandCall& call);
    int BanCommand(const CommandCall& call);
    int PopCommand(const CommandCall& call);
    int ChannelCommand(const CommandCall& call);
    int ListCommand(const CommandCall& call);
    int QuoteCommand(const CommandCall& call);  // quote and raw
    int ServerCommand(const CommandCall& call);
    int DisconnectCommand(const CommandCall& call);

    // The one-second tick: the channel-info cool-down always, the timed
    // unbans while registered.
    void TickCooldown();
    void TickUnbans();
    // Shut-down, and a new connection.
    void Clear();

    std::size_t PendingUnbans() const { return unbans.size(); }
    int ChannelInfoCountdown() const { return infoCountdown; }
    // The channel window whose ban list /channel asked for; InfoDone once it arrived.
    WindowId InfoWindow() const { return infoWindow; }
    void InfoDone() { infoWindow = {}; }

private:
    struct Unban {
        std::string channel;
        std::string mask;
        int countdown = 0;
    };

    int NotConnected();
    void Say(WindowId window, std::string_view text, int colour = kColourInfo);
    void SetBan(WindowId channel, std::string_view address, int type, int unbanSeconds);

    ScriptHost& host;
    MessagingHost& messaging;
    ChannelHost& channels;
    Settings& settings;
    std::deque<Unban> unbans;
    int infoCountdown = 0;
    WindowId infoWindow;
};

void RegisterChannelCommands(CommandInterpreter& interpreter, ChannelCommands& commands);

}  // namespace zolv

// Messaging.h: saying text in a window and the messaging commands (msg, query, notice, me, describe, ame, omsg, away,
// quit).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "script/CommandInterpreter.h"
#include "script/ScriptHost.h"

namespace zolv {

struct Settings;

// Line colours of the echoes and messages.
inline constexpr int kColourEvent = 2;
inline constexpr int kColourError = 3;
inline constexpr int kColourHighlight = 4;
inline constexpr int kColourAction = 5;

// One DCC chat (or file-server) session as the messaging commands see it.
struct ChatSession {
    std::uint64_t id = 0;
    std::string nick;  // the partner
    bool connected = false;
    WindowId window;
};

// The DCC chat sessions. Until DCC exists the program passes none, and
// every chat window reads as having no session.
class DccChatLink {
public:
    virtual ~DccChatLink() = default;
    virtual std::optional<ChatSession> SessionOfWindow(WindowId window) const = 0;
    // The first session with that partner (ASCII case-insensitive); with
    // `connectedOnly`, the first connected one.
    virtual std::optional<ChatSession> FindByNick(std::string_view nick, bool connectedOnly) const = 0;
    // The session whose event handler is running (remote mode), if any.
    virtual std::optional<ChatSession> FiringSession() const = 0;
    // Sends one complete line, "\n" included, over the session.
    virtual void Send(std::uint64_t session, std::string_view line) = 0;
};

// What the messaging commands need beyond the interpreter's ScriptHost.
class MessagingHost {
public:
    virtual ~MessagingHost() = default;
    // Registered with the server and the socket open.
    virtual bool Registered() const = 0;
    // PrintLine: status-window text framed by separators; continuation
    // lines indented by `indent` blanks.
    virtual void Echo(WindowId window, std::string_view text, int colour, int indent) = 0;
    virtual bool Away() const = 0;
    virtual void SetAway(bool away) = 0;
    // The coming disconnection was asked for: no automatic reconnect.
    virtual void SetQuitting() = 0;
    // Opens a query window for `nick` (not minimised, whatever the option
    // says); empty when it could not be opened.
    virtual WindowId OpenQueryWindow(std::string_view nick) = 0;
    // Restores the window if minimised and brings it to the top.
    virtual void RaiseWindow(WindowId window) = 0;
    virtual DccChatLink* Chats() { return nullptr; }
};

// The say operation and the command handlers. Reads the own-message
// options and the quit message from `settings` at each use.
class Messaging {
public:
    Messaging(ScriptHost& host, MessagingHost& messaging, const Settings& settings);

    // Says `text` in `window` (channel, query, DCC chat, file server).
    // `remote`: sends count for the flood check. 1 when sent, else 0.
    int Say(WindowId window, std::string_view text, bool remote);

    int SayCommand(const CommandCall& call);
    int MsgCommand(const CommandCall& call);  // msg and query
    int NoticeCommand(const CommandCall& call);
    int MeCommand(const CommandCall& call);  // me and action
    int DescribeCommand(const CommandCall& call);
    int AllChannelsCommand(const CommandCall& call);  // ame and amsg
    int OpsCommand(const CommandCall& call);          // omsg and onotice
    int AwayCommand(const CommandCall& call);
    int QuitCommand(const CommandCall& call);

private:
    int MessageColour() const;
    int ActionColour() const;
    std::string OwnPrefix() const;
    bool IsChatWindow(WindowId window) const;
    int NotConnected();
    int MsgToChat(const CommandCall& call, std::string_view nick, std::string_view text);
    void Send(std::string_view line, bool counted) { host.SendServerLine(line, counted); }

    ScriptHost& host;
    MessagingHost& messaging;
    const Settings& settings;
};

// Registers say, msg, query, notice, me, action, describe, ame, amsg, omsg,
// onotice, away and quit, and makes `messaging` the interpreter's say
// operation. `messaging` must outlive the interpreter.
void RegisterMessagingCommands(CommandInterpreter& interpreter, Messaging& messaging);

}  // namespace zolv

// ProtocolWindows.h: what the message handlers need of the windows and of the server connection.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "net/ServerConnection.h"
#include "protocol/NickList.h"
#include "zolv/platform/Ids.h"
#include "zolv/platform/Ui.h"

namespace zolv {

// The channel-mode query sent after an own JOIN or a mode change: none,
// outstanding (its 324 is consumed silently), or outstanding and changed
// again meanwhile (the 324 asks once more).
enum class ModeQuery { None, Outstanding, ChangedAgain };

// What a channel window carries for the handlers. The window record owns
// one per channel window and frees it with the window.
struct ChannelState {
    NickList nicks;
    std::string topic;       // at most 246 bytes
    std::string modes;       // "[+nt]" or empty
    std::string key;         // the last key seen in a mode change
    bool parted = false;     // the server ended our membership: closing sends no PART
    bool rejoining = false;  // kicked, rejoin under way; input line disabled
    ModeQuery modeQuery = ModeQuery::None;
};

// Layout of one printed line.
struct PrintOptions {
    bool wrapToWidth = false;  // off: lines of at most 85 characters
    int indent = 0;            // blanks before continuation lines, at most 25
    bool beep = false;         // the window may beep for this line
    bool highlight = false;    // test against the highlight words
};

// The window model as the handlers see it. The program implements it over
// its window list; tests use a recording fake.
class ProtocolWindows {
public:
    virtual ~ProtocolWindows() = default;

    virtual WindowId StatusWindow() const = 0;
    virtual WindowId ActiveWindow() const = 0;
    // ASCII case-insensitive; empty when no open window has the name.
    virtual WindowId FindWindowByName(std::string_view name) const = 0;
    // Opens a window of the kind its name implies; empty when it could not
    // be made (the window list has reported why).
    virtual WindowId OpenWindow(std::string_view name, bool minimised) = 0;
    // Closes a window the server ended (a channel marked parted sends no PART).
    virtual void CloseWindow(WindowId window) = 0;
    virtual WindowKind KindOf(WindowId window) const = 0;  // Unset for an unknown window
    virtual std::string NameOf(WindowId window) const = 0;
    // Gives a window a new name and the matching title.
    virtual void RenameWindow(WindowId window, std::string_view name) = 0;
    virtual void SetTitle(WindowId window, std::string_view title) = 0;
    // The channel state of a channel window, null for any other window.
    virtual ChannelState* Channel(WindowId window) = 0;
    // Every open channel window, in window-list order.
    virtual std::vector<WindowId> ChannelWindows() const = 0;

    // Output: text without separators; a separator line into the status
    // window (never two in a row there).
    virtual void PrintText(WindowId window, std::string_view text, int colour, const PrintOptions& options) = 0;
    virtual void PrintSeparator(WindowId window) = 0;

    // Restores a minimised window and brings it to the top.
    virtual void BringToTop(WindowId window) = 0;
    virtual void SetInputEnabled(WindowId window, bool enabled) = 0;
    virtual void FocusInput(WindowId window) = 0;
};

// The server connection as the handlers see it.
class ProtocolServer {
public:
    virtual ~ProtocolServer() = default;
    virtual void SendServerLine(std::string_view text, Counted counted) = 0;
    virtual std::string OwnNick() const = 0;
    virtual bool Registering() const = 0;
    virtual std::string ServerName() const = 0;
    virtual void OnWelcome(std::string_view sender, std::string_view nick) = 0;  // 001
    virtual void OnMotdDone() = 0;                                               // 376, 422
    virtual void OnNickRefused() = 0;                                            // 432, 433
    virtual void SetNick(std::string_view nick) = 0;
    virtual void UpdateStatusCaption() = 0;
    // The /dns look-up waiting on WHOIS replies; null when there is none.
    virtual DnsLookup* Dns() = 0;
};

// ProtocolServer over the real connection.
class ConnectionServer final : public ProtocolServer {
public:
    explicit ConnectionServer(ServerConnection& connection) : connection(connection) {}
    void SendServerLine(std::string_view text, Counted counted) override { connection.SendServerLine(text, counted); }
    std::string OwnNick() const override { return connection.Nick(); }
    bool Registering() const override { return connection.Registering(); }
    std::string ServerName() const override { return connection.ServerName(); }
    void OnWelcome(std::string_view sender, std::string_view nick) override { connection.OnWelcome(sender, nick); }
    void OnMotdDone() override { connection.OnMotdDone(); }
    void OnNickRefused() override { connection.OnNickRefused(); }
    void SetNick(std::string_view nick) override { connection.SetNick(nick); }
    void UpdateStatusCaption() override { connection.UpdateStatusCaption(true); }
    DnsLookup* Dns() override { return &connection.Dns(); }

private:
    ServerConnection& connection;
};

}  // namespace zolv

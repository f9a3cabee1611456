// NotifyWatch.h: the notify list: the people the user wants to know about,
// asked for with ISON (or watched with MONITOR where the server offers it),
// their arrivals and departures, the "Notify List" window and /notify.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/Settings.h"
#include "protocol/Notify.h"
#include "protocol/ProtocolWindows.h"
#include "remote/RemoteEvents.h"
#include "script/CommandInterpreter.h"
#include "zolv/platform/Platform.h"

namespace zolv {

struct NotifyEntry {
    std::string nick;  // without the '+' marker, at most 90 bytes
    std::string note;  // shown after the nick when it arrives
    bool whoisOnArrival = false;
    bool online = false;
    int pollMark = 0;  // 0 not yet seen in this poll, 1 handled, 2 arrived
};

// What the notify list asks of the rest of the program; every hook may be empty.
struct NotifyHooks {
    // The connection is established (registered or registering).
    std::function<bool()> connected;
    // A channel LIST is being received: /notify does not poll meanwhile.
    std::function<bool()> channelsListActive;
    // The toolbar's notify button: lit when a reported poll finds arrivals.
    std::function<void(bool lit)> notifyButton;
    // The notify window is open and the top window of the frame.
    std::function<bool(WindowId window)> onTop;
};

class NotifyWatch final : public NotifyList {
public:
    NotifyWatch(Platform& platform, Settings& settings, ProtocolWindows& windows, ProtocolServer& server);

    void SetRemote(std::function<RemoteEvents*()> source) { remote = std::move(source); }
    void SetHooks(NotifyHooks given) { hooks = std::move(given); }

    // The stored list ([Notify] as read into the settings), and back.
    void LoadNotifyList();
    void SaveNotifyList();
    // False when `nick` is empty; an entry of the same nick is replaced.
    bool AddNotifyEntry(std::string_view nick, std::string_view note);
    bool RemoveNotifyEntry(std::string_view nick);
    const NotifyEntry* FindNotifyEntry(std::string_view nick) const;
    const std::vector<NotifyEntry>& Entries() const { return entries; }

    void ResetNotifyState();
    void StartNotifyPoll(bool report);

    // NotifyList.
    void NickSeen(std::string_view nick) override;
    void NickGone(std::string_view nick) override;
    bool HandleIsonReply(const ServerMessage& message) override;
    void OnIsupport(const ServerMessage& message) override;
    bool HandleMonitorReply(int number, const ServerMessage& message) override;

    // The connection's steps: a new attempt, the first end of the MOTD,
    // the close.
    void OnConnectStart();
    void OnFirstMotd();
    void OnConnectionClosed();
    // The one-second tick while registered.
    void OnSecondTick();

    // The "Notify List" window and its rows (the nicks on line).
    void ShowNotifyWindow();
    void CloseNotifyWindow();
    WindowId Window() const;
    int RowCount() const { return int(rows.size()); }
    std::string RowText(int row) const;

    int NotifyCommand(const CommandCall& call);

    // Read by tests and the toolbar.
    bool PollRunning() const { return pollRunning; }
    bool UsingMonitor() const { return monitorLimit >= 0 && monitorActive; }

private:
    NotifyEntry* Find(std::string_view nick);
    bool Enabled() const { return settings.options[Opt::NotifyActive] != 0; }
    bool Connected() const { return hooks.connected && hooks.connected(); }
    bool CanMonitor() const;
    void Sync();  // the list back into settings.notify
    void AddRow(std::string_view nick);
    void RemoveRow(std::string_view nick);
    void OpenSeparator();
    // An arrival or departure line: the status window (stamped) and the
    // active window when the option says so.
    void Announce(const std::string& text);
    void Arrived(NotifyEntry& entry, std::string& whois);
    void Left(NotifyEntry& entry);
    void FinishPoll();
    void StartMonitor(bool report);
    void FireNotify();
    void Print(WindowId window, std::string_view text, int colour, bool framed);

    Platform& platform;
    Settings& settings;
    ProtocolWindows& windows;
    ProtocolServer& server;
    std::function<RemoteEvents*()> remote;
    NotifyHooks hooks;

    std::vector<NotifyEntry> entries;  // in nick order, without case
    std::vector<std::string> rows;     // the notify window's list
    WindowId extraWindow;              // where this poll's arrivals also go

    bool pollRunning = false;
    int repliesOutstanding = 0;
    int pollCounter = 0;
    bool reportThisPoll = false;
    bool separatorShown = false;
    bool someoneArrived = false;
    bool someoneLeft = false;
    bool firstMotdSeen = false;

    // MONITOR: the server's limit (-1 when it offers none, 0 for no limit),
    // whether the list is watched that way, and a report waiting for the
    // end of the MONITOR list.
    int monitorLimit = -1;
    bool monitorActive = false;
    bool monitorReport = false;
};

// Registers "notify" with the interpreter.
void RegisterNotifyCommand(CommandInterpreter& interpreter, NotifyWatch& notify);

}  // namespace zolv

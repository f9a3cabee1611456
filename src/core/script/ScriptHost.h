// ScriptHost.h: everything the command interpreter and the identifiers ask of the rest of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zolv/platform/Clock.h"
#include "zolv/platform/Dialogs.h"
#include "zolv/platform/Ids.h"
#include "zolv/platform/Ui.h"

namespace zolv {

// Line colours the interpreter prints with.
inline constexpr int kColourNormal = 0;
inline constexpr int kColourInfo = 1;

// One member of a channel's nick list, as the identifiers see it.
struct ChannelMember {
    std::string nick;  // without "@" or "+"
    bool op = false;
    bool voice = false;
    bool selected = false;
};

// The values of the remote event being handled. Filled by the remote
// scripting subsystem while one of its handlers runs; every field may be empty.
struct RemoteEvent {
    std::string nick;
    std::string address;  // user@host, or the DCC peer's address
    std::string chan;
    int level = 0;       // the level the event matched at; shown only when positive
    std::string second;  // $banmask, $knick, $opnick, $newnick share it
    std::vector<std::string> parms;
    std::string filename;
    std::string cd;
};

// The rest of the program as plain questions and actions. The program
// implements it over its real subsystems; tests use a small fake. Features
// that are not there yet keep the defaults, which answer "nothing known".
class ScriptHost {
public:
    virtual ~ScriptHost() = default;

    // Output and the server.
    virtual void Print(WindowId window, std::string_view text, int colour) = 0;
    // One complete line with its line end. `counted`: it comes from a remote
    // handler and counts for the flood check.
    virtual void SendServerLine(std::string_view line, bool counted) = 0;
    // The server socket is connected (registered or not).
    virtual bool ServerConnected() const = 0;
    virtual std::string OwnNick() const = 0;
    virtual std::string ServerName() const = 0;  // empty when unknown
    virtual int ServerPort() const = 0;
    virtual void Beep() = 0;
    // Asks the frame to close the program (the exit command).
    virtual void RequestExit() = 0;

    // Windows, in window-list order.
    virtual WindowId StatusWindow() const = 0;
    virtual WindowId ActiveWindow() const = 0;
    virtual std::size_t WindowCount() const = 0;
    virtual WindowId WindowAt(std::size_t index) const = 0;        // empty past the end
    virtual WindowId FindWindow(std::string_view name) const = 0;  // ASCII case-insensitive
    virtual std::string WindowName(WindowId window) const = 0;
    virtual WindowKind KindOf(WindowId window) const = 0;  // Unset for an unknown window

    // Channel nick lists, for $nick(N,#chan) and friends; the window is a channel window.
    virtual std::size_t MemberCount(WindowId channel) const = 0;
    virtual ChannelMember Member(WindowId channel, std::size_t index) const = 0;

    // Settings the interpreter reads or keeps.
    virtual char CommandChar() const = 0;
    virtual int MaxDepth() const = 0;
    virtual void SetMaxDepth(int depth) = 0;
    // The writable base directory, ending in "/".
    virtual std::string BaseDirectory() const = 0;
    virtual std::string GetDirectory() const { return {}; }
    virtual std::string LogDirectory() const { return {}; }
    virtual std::string WaveDirectory() const { return {}; }

    // Time, through the platform's clock.
    virtual const Clock& GetClock() const = 0;
    // A uniformly drawn integer from `low` to `high` inclusive (low <= high).
    virtual int RandomInt(int low, int high) = 0;

    // Questions to the user. No value when cancelled or when no dialog can be shown.
    virtual std::optional<std::string> AskText(std::string_view prompt) = 0;
    virtual std::optional<std::string> ChooseFile(FileDialogKind kind, std::string_view title, std::string_view start) {
        (void)kind, (void)title, (void)start;
        return std::nullopt;
    }

    // The break chord, asked of the input device while a script runs.
    virtual bool BreakChordHeld() const = 0;

    // The help hook: shows the help page of a command when one exists (a
    // partial-key search for `key`, or its index when `key` is empty).
    virtual bool OpenCommandHelp(std::string_view command, std::string_view key) {
        (void)command, (void)key;
        return false;
    }

    // Identifier sources answering "nothing known" until their subsystems exist.
    virtual bool Away() const { return false; }
    virtual std::string ClipboardText() const { return {}; }
    virtual std::string LocalHostName() const { return {}; }
    virtual std::string LocalIp() const { return {}; }  // empty until connected
    // The most recent nick that sent a private message (the message window's $nick).
    virtual std::string LastMessageSender() const { return {}; }
    // The selected entry of a window with a list of names.
    virtual std::string SelectedListEntry(WindowId window) const {
        (void)window;
        return {};
    }
    // "nick!user@host" from the internal address list.
    virtual std::optional<std::string> InternalAddress(std::string_view nick) const {
        (void)nick;
        return std::nullopt;
    }
    // A ban/ignore mask of `type` (0..4) built from nick!user@host.
    virtual std::optional<std::string> BuildMask(std::string_view address, int type) const {
        (void)address, (void)type;
        return std::nullopt;
    }
    // The level list of the first users-list entry matching nick!user@host, or the default level.
    virtual std::optional<std::string> UserLevel(std::string_view address) const {
        (void)address;
        return std::nullopt;
    }
    virtual std::vector<std::string> OnlineNotifyNicks() const { return {}; }
    virtual std::optional<std::string> SelectedNotifyEntry() const { return std::nullopt; }
    // The target of the file /play is playing.
    virtual std::optional<std::string> PlayTarget() const { return std::nullopt; }
    // A synchronous inter-program request with a time-out; no value on failure.
    virtual std::optional<std::string> DdeRequest(std::string_view service, std::string_view topic,
                                                  std::string_view item) {
        (void)service, (void)topic, (void)item;
        return std::nullopt;
    }
    // The address the web browser shows.
    virtual std::optional<std::string> BrowserUrl() { return std::nullopt; }
    // The lists the conditions isauto, isignore, isprotect and isnotify ask
    // about; `channel` and `kinds` may be empty.
    virtual bool OnAutoOpList(std::string_view who, std::string_view channel) const {
        (void)who, (void)channel;
        return false;
    }
    virtual bool OnIgnoreList(std::string_view who, std::string_view kinds) const {
        (void)who, (void)kinds;
        return false;
    }
    virtual bool OnProtectList(std::string_view nick, std::string_view channel) const {
        (void)nick, (void)channel;
        return false;
    }
    virtual bool OnNotifyList(std::string_view nick) const {
        (void)nick;
        return false;
    }
    // The event being handled while a remote handler runs; null otherwise.
    virtual const RemoteEvent* CurrentRemoteEvent() const { return nullptr; }
};

}  // namespace zolv

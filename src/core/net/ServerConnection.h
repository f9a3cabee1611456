// ServerConnection.h: the one connection to an IRC server, from look-up to registration and line traffic.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/Settings.h"
#include "net/Capabilities.h"
#include "net/LineAssembler.h"
#include "zolv/platform/Ids.h"
#include "zolv/platform/Net.h"
#include "zolv/platform/Platform.h"

namespace zolv {

inline constexpr int kTimerConnect{124};  // connect now: a first attempt
inline constexpr int kTimerRetry{125};    // retry a failed attempt
inline constexpr std::chrono::milliseconds kRetryDelay{1500};
inline constexpr std::size_t kReceiveBlock = 700;
// A TLS handshake that has not finished by then is given up.
inline constexpr std::chrono::seconds kTlsHandshakeTimeout{30};
inline constexpr int kReceiveBlocksPerEvent = 16;

// How a line counts for the flood check: commands run from remote handlers
// and CTCP replies count; typed commands and protocol replies never do.
enum class Counted { No, Yes };

// What the connection asks of the rest of the program. Every hook may be left
// empty; the connection then skips that step.
struct ConnectionHooks {
    // Each assembled server line (without its line end), to the dispatcher.
    std::function<void(std::string_view line)> serverLine;
    // A line the capability negotiation took for itself (CAP, AUTHENTICATE,
    // 900-908): it goes to the raw log only.
    std::function<void(std::string_view line)> negotiationLine;
    // Prints into a window; an empty id means the status window.
    std::function<void(WindowId window, std::string_view text, int colour)> print;
    // The next print into the status window wraps at the window width.
    std::function<void()> nextPrintWindowWidth;
    std::function<WindowId()> statusWindow;
    // Runs one command line in a window (the perform list on connect).
    std::function<void(WindowId window, std::string_view line)> runCommand;
    // The identity or server is incomplete: open the setup dialog's first page.
    std::function<void()> openSetup;
    // A new attempt starts: every per-connection list of other subsystems is
    // emptied, channel windows closed, notify state reset, command timers deleted.
    std::function<void()> resetForConnect;
    // The first data arrived: the connection is established.
    std::function<void()> established;
    // The connection is gone: other subsystems drop their per-connection state
    // (finger look-up, SOCKS socket, /play, channels-list file, pending joins,
    // notify window, channel folder).
    std::function<void()> connectionClosed;
    // Sets the status window's caption; without it the Ui's title is set.
    std::function<void(std::string_view caption)> statusCaption;
    // SOCKS: the attempt hands its server address over instead of connecting.
    std::function<void(Endpoint server)> connectThroughSocks;
    // Registration finished with the first end of the message of the day:
    // the notify list starts, its window and the channel folder may pop up.
    std::function<void()> firstMotdDone;
    // The event beep sequence (the "/nick " prompt and the disconnect sound).
    std::function<void()> eventBeep;
    // Online time for the caption: hours and minutes, none when the online timer is off.
    std::function<std::optional<std::pair<int, int>>()> onlineTime;
    // Resets the online timer on connect when it is set to do so.
    std::function<void()> onlineTimerConnected;
    // The identd server is re-armed for a new attempt.
    std::function<void()> rearmIdentd;
    // The channels to join after connecting ("JOIN %s\n"), emptied when taken.
    std::function<std::string()> takePendingJoins;
    // The own user-mode text for the caption, "[+]" after a new attempt.
    std::function<std::string()> userModeText;
};

struct LocalHostInfo {
    std::string name;           // "unknown" when it cannot be found
    std::uint32_t address = 0;  // host byte order, 0 when unknown
    std::string dotted;
};

// Why the local address is needed; it names the failure message.
enum class LocalPurpose { FileServer = 0, DccSend = 1, DccChat = 2 };

// Flood control set by /flood: lines per period, period and pause in seconds.
struct FloodState {
    bool enabled = false;
    int lineLimit = 0;
    int periodSeconds = 0;
    int pauseSeconds = 0;
    int secondsInPeriod = 0;
    int pauseLeft = 0;  // > 0 while a flood pause runs
    int linesSent = 0;  // counted lines sent in the current period
};

class DnsLookup;

class ServerConnection {
public:
    // The settings are read live: a dialog or command that changes one is seen
    // by the next step that needs it. The connection writes back only the
    // nickname slots, the current server (group rotation, command line) and
    // the [Local] record.
    ServerConnection(Platform& platform, Settings& settings, ConnectionHooks hooks = {});
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    void SetHooks(ConnectionHooks hooks);
    ConnectionHooks& Hooks() { return hooks; }
    void SetLineHandler(std::function<void(std::string_view line)> handler);
    void SetCommandRunner(std::function<void(WindowId window, std::string_view line)> runner);

    // The platform's socket service is ready; until then an attempt only says so.
    void SetWinsockReady(bool ready) { winsockReady = ready; }
    // A server named on the command line, used by the next first attempt only.
    void SetCommandLineServer(std::string text) { commandLineServer = std::move(text); }
    // The current server was taken from a group's ring, so retries walk the group.
    void UseServerGroup(bool fromGroup) { serverFromGroup = fromGroup; }

    // Starts a first attempt after `delay` (timer 124): 100 ms, or 1000 ms after
    // closing an old connection.
    void ArmConnectTimer(std::chrono::milliseconds delay);
    // Begins an attempt now: a first one (timer 124, the Connect command) or a retry (timer 125).
    void StartConnect(bool firstAttempt = true);
    // The Connect menu command: disconnects or cancels when busy, else connects.
    void ConnectCommand();
    // QUIT when connected, "Connect cancelled" while connecting, then closes.
    void RequestDisconnect();
    // Closes at once, without QUIT, message or retry.
    void DropConnection();
    // A nick given while registering after both nicks were refused: it
    // becomes the alternate nick and the one in use.
    void AdoptAlternateNick(std::string_view nick);
    // Tears everything down; arms a retry when one is due. True when an
    // attempt or a connection existed.
    bool CloseServerConnection(std::string_view message = {});
    // Sends "QUIT :..." with the quit message (the user asked to leave): no
    // reconnect and no disconnect sound follow.
    void SendQuit();
    // The user or a command sent its own QUIT line.
    void MarkUserQuit() { userQuit = true; }

    // Sends one complete line; the caller supplies its end ("\r\n" or "\n").
    // True when it was sent or dropped by a flood pause, false when it was
    // queued or failed.
    bool SendServerLine(std::string_view text, Counted counted);
    void FlushServerQueue();
    // Splits received bytes into lines and hands each to the line handler.
    void AssembleServerLines(std::string_view bytes);

    // Numeric replies during registration.
    void OnWelcome(std::string_view sender, std::string_view nick);  // 001
    void OnMotdDone();                                               // 376, 422
    void OnNickRefused();                                            // 432, 433 while registering
    // The own nick changed (a NICK for us): the slot in use takes it.
    void SetNick(std::string_view nick);

    // Counts the attempt's time-out; called by the one-second tick.
    void OnSecondTick();
    // The flood check's per-second step, run by the tick while registered.
    void TickFloodCheck();
    void SetFlood(int lines, int seconds, int pause);
    void FloodOff();
    const FloodState& Flood() const { return flood; }

    void UpdateStatusCaption(bool withNick);

    // Local host, for identd, DCC offers and the finger client.
    LocalHostInfo LocalHost() const;
    bool LocalLookupPending() const { return localLookupPending; }
    // The address to put in DCC offers: the manual override, else the local
    // address unless it is a loopback one, else the server socket's own end.
    std::optional<std::uint32_t> LocalAddressForDcc() const;
    // Prints the matching message and returns false when no local address is known.
    bool NeedLocalAddress(LocalPurpose purpose);

    DnsLookup& Dns() { return *dns; }

    // The record's flags, read by every other subsystem.
    bool Connecting() const { return connecting; }
    bool Connected() const { return connected; }
    bool Registering() const { return registering; }
    bool Registered() const { return connected && !registering; }
    bool NickPromptShown() const { return nickPromptShown; }
    bool HasSocket() const { return static_cast<bool>(socket); }
    int NickIndex() const { return nickIndex; }
    int RetriesLeft() const { return retriesLeft; }
    int TimeoutLeft() const { return timeoutLeft; }
    bool UserQuit() const { return userQuit; }
    const std::string& ServerName() const { return serverName; }
    // The nickname in use: the main one, or the alternate after a refusal.
    const std::string& Nick() const;
    std::size_t QueuedLines() const { return outputQueue.size(); }
    std::optional<Endpoint> ServerLocalEndpoint() const;
    // The capabilities the server enabled, and the SASL outcome.
    const CapNegotiation& Capabilities() const { return caps; }
    // The TLS session of the connection; not secured for a plain one.
    TlsState Tls() const;

    // The SOCKS firewall hands over its socket once the firewall has
    // connected it, then forwards that socket's events.
    void OnSocksConnected(SocketId socksSocket);
    void OnServerSocketEvent(NetEvent event, int error);

    // Prints into the status window (framed by separator lines there), or into a window.
    void PrintStatus(std::string_view text, int colour);
    void Print(WindowId window, std::string_view text, int colour);

private:
    void ResolveLocalHost();
    bool ProbeLocalAddress();
    void OnLocalHostResolved(const LookupResult& result);
    void LocalHostUnresolved();
    void ResolveServerHost();
    void OpenServerSocket(const LookupResult* result);
    void ConnectToNextCandidate();
    void OnServerSocketConnected(int error);
    void OnSecured(int error);
    void Register();
    void ReceiveFromServer();
    void OnFirstServerData();
    void AskForNick();
    void PlayDisconnectSound();
    ServerEntry& CurrentServer();
    bool SendWhole(std::string_view text, std::string* rest, bool& failed);
    void KillConnectTimers();
    void SetLocalAddress(std::uint32_t address);
    WindowId StatusId() const;
    void SetStatusCaption(std::string_view caption);

    Platform& platform;
    Settings& settings;
    ConnectionHooks hooks;

    SocketId socket;
    bool winsockReady = true;
    bool localLookupPending = false;
    bool connecting = false;
    bool connected = false;
    bool registering = false;
    bool nickPromptShown = false;
    int nickIndex = 0;
    bool firstMotdPending = false;
    bool userQuit = false;
    int retriesLeft = 0;
    int timeoutLeft = 0;
    std::string serverName;
    LookupId localLookupTask;
    LookupId serverLookupTask;
    std::optional<std::uint32_t> serverAddressNumeric;
    std::vector<Endpoint> candidates;  // addresses still to try for this attempt
    bool serverFromGroup = false;
    std::string commandLineServer;
    LineAssembler lines;
    struct QueuedLine {
        std::string text;
        Counted counted = Counted::No;
    };
    std::deque<QueuedLine> outputQueue;
    FloodState flood;
    TimerId connectTimer;
    TimerId retryTimer;
    TimerId tlsTimer;
    bool tlsPending = false;
    CapNegotiation caps;
    std::unique_ptr<DnsLookup> dns;
    // Bumped by every close, so a caller can tell the connection went away
    // under it (a line handler, a perform command).
    std::uint64_t closeCount = 0;
    std::uint64_t socketGeneration = 0;
    // Posted calls hold a weak reference and do nothing once this is gone.
    std::shared_ptr<char> lifeToken = std::make_shared<char>();
};

}  // namespace zolv

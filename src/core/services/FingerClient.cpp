// FingerClient.cpp: the finger query from target to answer.
#include "services/FingerClient.h"

#include <array>

#include "net/Address.h"
#include "ui/WindowList.h"
#include "zolv/util/Ascii.h"
#include "zolv/util/Utf8.h"

namespace zolv {
namespace {

// Turns a finger target into an answer printed in the finger window. StartFinger passes a target
// with a dot straight to BeginQuery; one without a dot is treated as a nick, whose host comes from
// the findAddress hook or from a WHOIS followed in whoisState. From BeginQuery the path runs
// through lookup, connect and request to ReadAnswer, driven by resolver and socket callbacks, and
// StopFinger releases the lookup and socket. The host field is shared: it holds the nick while a
// WHOIS is awaited, and the machine name once a query runs.
constexpr int kColourAnswer = 0;
constexpr int kColourProgress = 2;
constexpr int kColourProblem = 3;
constexpr std::size_t kMaxTarget = 90;
constexpr std::size_t kMaxAnswerLine = 695;
constexpr std::size_t kHistoryLimit = 21;

bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Strips a leading mark from a user name, so "~bob" becomes "bob". Text without a letter or digit
// comes back empty, which leaves a target like "@host" and so a query without a user.
std::string_view SkipNonAlnum(std::string_view text) {
    while (!text.empty() && !IsAlnum(text.front())) text.remove_prefix(1);
    return text;
}

}  // namespace

FingerClient::FingerClient(Platform& platform, Settings& settings, ProtocolWindows& windows, ProtocolServer& server)
    : platform(platform), settings(settings), windows(windows), server(server) {}

// The lookup and socket callbacks capture this, so both are ended before the object goes.
FingerClient::~FingerClient() {
    if (lookup) platform.resolver.Cancel(lookup);
    if (socket) platform.net.Close(socket);
}

// The window is looked up by name on each call rather than kept, so Print and Separator do nothing
// once it is gone.
WindowId FingerClient::Window() const { return windows.FindWindowByName(kFingerWindowName); }

void FingerClient::Print(std::string_view text, int colour) {
    if (const WindowId window = Window()) windows.PrintText(window, text, colour, {});
}

void FingerClient::Separator() {
    if (const WindowId window = Window()) windows.PrintSeparator(window);
}

void FingerClient::StartFinger(std::string_view target, bool counted) {
    // A leading '@' asks about the machine itself: the user part of a nick's address is then left
    // out.
    const bool atFirst = !target.empty() && target[0] == '@';
    if (atFirst) target.remove_prefix(1);
    whoisState = 0;
    std::string wanted(target.substr(0, std::min(target.size(), CutPoint(target, kMaxTarget))));
    if (wanted.empty()) return;
    if (wanted.find('.') == std::string::npos) {
        // A nick: its host comes from the channels seen, or from a WHOIS.
        if (auto address = hooks.findAddress ? hooks.findAddress(wanted) : std::nullopt) {
            const std::size_t bang = address->find('!');
            // Without a '!' the whole address is taken as user@host.
            const std::string_view userHost =
                std::string_view(*address).substr(bang == std::string::npos ? 0 : bang + 1);
            const std::size_t at = userHost.find('@');
            if (at != std::string_view::npos) {
                BeginQuery(atFirst
                               ? std::string(userHost.substr(at + 1))
                               : std::string(SkipNonAlnum(userHost.substr(0, at))) + std::string(userHost.substr(at)));
                return;
            }
        }
        // An unset hook counts as not connected, since no WHOIS could be expected to answer.
        if (!(hooks.connected && hooks.connected())) {
            const WindowId status = windows.StatusWindow();
            windows.PrintSeparator(status);
            windows.PrintText(status, "*** Not connected to server", 1, {});
            windows.PrintSeparator(status);
            return;
        }
        // States: 0 no WHOIS pending, 1 awaiting the user reply for user and host, 3 the same for
        // the host alone, 2 reply taken and its end awaited. The nick goes into host because the
        // reply handlers compare against it.
        whoisState = atFirst ? 3 : 1;
        host = wanted;
        server.SendServerLine("WHOIS " + wanted + "\n", counted ? Counted::Yes : Counted::No);
        return;
    }
    BeginQuery(wanted);
}

void FingerClient::BeginQuery(const std::string& target) {
    whoisState = 0;
    const std::string first = target.substr(0, target.find(' '));
    // An earlier entry that differs at most in case is removed first, so a repeated target moves
    // to the front instead of appearing twice. The loop stops right after Erase because the
    // indexes have shifted.
    for (std::size_t i = 0; i < settings.finger.size(); ++i) {
        if (!EqualsNoCase(settings.finger[i].text, first)) continue;
        settings.finger.Erase(i);
        break;
    }
    settings.finger.PushFront(first, 0, kHistoryLimit);
    if (hooks.historyChanged) hooks.historyChanged();
    const std::size_t at = target.find('@');
    user = at == std::string::npos ? std::string{} : target.substr(0, at);
    host = at == std::string::npos ? target : target.substr(at + 1);
    // Set before anything below can fail: StopFinger reports the end through runningChanged only
    // while running is true.
    running = true;
    if (hooks.runningChanged) hooks.runningChanged(true);
    if (Window()) {
        Separator();
    } else if (!windows.OpenWindow(kFingerWindowName, false)) {
        StopFinger("Unable to open Finger window!");
        return;
    }
    Print("Trying " + host, kColourProgress);
    // A numeric address needs no resolver; a ready-made result takes the same path as a real
    // lookup.
    if (const auto dotted = ParseDotted(host)) {
        LookupResult result;
        result.status = LookupStatus::Found;
        result.addresses = {*dotted};
        OnResolved(result);
        return;
    }
    lookup = platform.resolver.ByName(host, [this](const LookupResult& result) {
        // The lookup is finished, so its handle is dropped before OnResolved can reach StopFinger,
        // which would cancel it.
        lookup = {};
        OnResolved(result);
    });
    if (!lookup) StopFinger("Unable to resolve specified address");
}

void FingerClient::OnResolved(const LookupResult& result) {
    // A result that arrives after the query was stopped must not open a connection.
    if (!running) return;
    if (result.status != LookupStatus::Found || result.addresses.empty()) {
        StopFinger("Unable to resolve specified address");
        return;
    }
    // Just the first address is tried; a failed connect ends the query without going on to the
    // others.
    socket = platform.net.Connect(Endpoint{result.addresses.front(), fingerPort},
                                  [this](NetEvent event, int error) { OnSocketEvent(event, error); });
    if (!socket) StopFinger("Unable to create Finger socket");
}

void FingerClient::OnSocketEvent(NetEvent event, int error) {
    if (event == NetEvent::Connect) {
        if (error != 0) {
            StopFinger("Unable to connect to specified address");
            return;
        }
        OnConnected();
        return;
    }
    // An event after the query ended has nothing to print to; StopFinger still closes a socket
    // that is held.
    if (!running) {
        StopFinger({});
        return;
    }
    if (error != 0) {
        EndSession("Error receiving Finger information");
        return;
    }
    // Close is read like Read because answer bytes may still be waiting; ReadAnswer prints them
    // and then ends the session.
    if (event == NetEvent::Read || event == NetEvent::Close) ReadAnswer();
}

void FingerClient::OnConnected() {
    std::string request;
    if (!user.empty()) {
        Print("Attempting to finger " + user + "@" + host, kColourProgress);
        request = user + "\r\n";
        user.clear();
    } else {
        Print("Attempting to finger @" + host, kColourProgress);
        request = "\r\n";
    }
    Separator();
    // A partial line left by a stopped query must not run into the new answer.
    line.clear();
    const IoResult sent = platform.net.Send(socket, request);
    // There is no buffer for an unsent rest, so a short send is a failure: for user "bob" all 5
    // bytes, line end included, must go at once.
    if (sent.status != IoStatus::Done || sent.bytes != request.size()) StopFinger("Unable to send finger request");
}

// Builds the answer byte by byte, so lines may be split anywhere between reads. Carriage returns
// are dropped, which makes "\r\n" and "\n" end a line alike.
void FingerClient::Assemble(char byte) {
    if (byte == '\r') return;
    if (byte == '\n') {
        Print(line.empty() ? std::string(" ") : line, kColourAnswer);
        line.clear();
        return;
    }
    // An overlong line is printed in pieces. The test comes before the byte is added, so a tab can
    // still carry a line of 694 characters to 696; the next byte other than a line end then
    // flushes it.
    if (line.size() >= kMaxAnswerLine) {
        Print(line, kColourAnswer);
        line.clear();
    }
    if (byte == '\t') {
        // Tabs fill to the next multiple of 8 and add at least one space: length 3 grows to 8, and
        // length 8 to 16.
        do {
            line += ' ';
        } while (line.size() % 8 != 0);
        return;
    }
    line += byte;
}

void FingerClient::ReadAnswer() {
    std::array<char, 700> block;
    // Reads until the socket would block, the peer is done or an error comes. A Done result with 0
    // bytes falls through to the end of the answer.
    for (;;) {
        const IoResult got = platform.net.Receive(socket, block);
        if (got.status == IoStatus::WouldBlock) return;
        if (got.status == IoStatus::Done && got.bytes > 0) {
            for (std::size_t i = 0; i < got.bytes; ++i) Assemble(block[i]);
            continue;
        }
        if (got.status == IoStatus::Failed) {
            EndSession("Error receiving Finger information");
            return;
        }
        // The far end is done: what is left of the last line shows too.
        if (!line.empty()) Print(line, kColourAnswer);
        line.clear();
        EndSession({});
        return;
    }
}

// StopFinger goes first so that its message stands above the separator and the closing line.
void FingerClient::EndSession(std::string_view message) {
    StopFinger(message);
    Separator();
    Print("End of finger session", kColourProgress);
}

// Can be called with nothing running: it then prints nothing and leaves runningChanged alone, but
// still drops a pending WHOIS.
void FingerClient::StopFinger(std::string_view message) {
    if (running && !message.empty()) Print(message, kColourProblem);
    whoisState = 0;
    if (lookup) platform.resolver.Cancel(lookup);
    lookup = {};
    if (socket) platform.net.Close(socket);
    socket = {};
    if (running) {
        // Cleared before the hook runs, so a hook that asks Running() or builds MenuItems sees the
        // ended state.
        running = false;
        if (hooks.runningChanged) hooks.runningChanged(false);
    }
}

void FingerClient::OnConnectionClosed() {
    // With no WHOIS pending, host may belong to a running query and is kept.
    if (whoisState != 0) host.clear();
    whoisState = 0;
}

bool FingerClient::HoldsWhois(std::string_view nick) const {
    return whoisState != 0 && !host.empty() && EqualsNoCase(nick, host);
}

bool FingerClient::OfferWhoisUser(const ServerMessage& message) {
    if ((whoisState != 1 && whoisState != 3) || !EqualsNoCase(message.Word(3), host)) return false;
    const std::string_view userName = message.Word(4);
    const std::string_view hostName = message.Word(5);
    host = whoisState == 3 ? std::string(hostName) : std::string(SkipNonAlnum(userName)) + "@" + std::string(hostName);
    whoisState = 2;
    return true;
}

bool FingerClient::EndWhois(std::string_view nick) {
    if (whoisState == 0) return false;
    // In state 2 host no longer holds the nick, so there is nothing to compare. In states 1 and 3
    // the WHOIS ended without a user reply, and the wait is given up.
    if (whoisState != 2) {
        if (!EqualsNoCase(nick, host)) return false;
        whoisState = 0;
        host.clear();
        return false;
    }
    const std::string target = host;
    BeginQuery(target);
    return true;
}

void FingerClient::NoSuchNick(std::string_view nick) {
    if (whoisState == 0 || whoisState == 2 || !EqualsNoCase(nick, host)) return;
    host.clear();
    whoisState = 0;
}

int FingerClient::FingerCommand(const CommandCall& call) {
    // While a query runs the command cancels it, even when a new target is given.
    if (running) {
        StopFinger({});
        Print("Finger Cancelled", kColourProblem);
        platform.ui.Beep();
        return kRunCompleted;
    }
    if (call.Count() > 1) {
        if (const WindowId window = Window(); window && platform.ui.GetShowState(window) == ShowState::Minimised)
            platform.ui.SetShowState(window, ShowState::Normal);
        StartFinger(call.Word(1), call.remote);
        return kRunCompleted;
    }
    if (hooks.openDialog)
        hooks.openDialog();
    else
        platform.ui.Beep();
    return kRunCompleted;
}

void FingerClient::MenuCommand() {
    if (running) {
        StopFinger({});
        Print("Finger Cancelled", kColourProblem);
        platform.ui.Beep();
        return;
    }
    if (hooks.openDialog)
        hooks.openDialog();
    else
        platform.ui.Beep();
}

std::vector<PopupItem> FingerClient::MenuItems() const {
    std::vector<PopupItem> items;
    // Command numbers start at 3631 for this entry; the targets follow as 3632 to 3636, and
    // RunMenuItem reverses this, so 3633 is history index 1.
    items.push_back({kFingerMenuBase, running ? "Cancel Fin&ger\tAlt+G" : "Fin&ger...\tAlt+G", {}, true});
    for (std::size_t i = 0; i < settings.finger.size() && i < std::size_t(kFingerMenuTargets); ++i)
        items.push_back({kFingerMenuBase + 1 + int(i), settings.finger[i].text, {}, true});
    return items;
}

bool FingerClient::RunMenuItem(int command) {
    if (command < kFingerMenuBase || command > kFingerMenuBase + kFingerMenuTargets) return false;
    if (command == kFingerMenuBase) {
        MenuCommand();
        return true;
    }
    const std::size_t index = std::size_t(command - kFingerMenuBase - 1);
    // A stale entry (the history was cleared meanwhile) does nothing.
    if (index >= settings.finger.size()) {
        platform.ui.Beep();
        return true;
    }
    // Copied: starting the query moves the entry to the front.
    const std::string target = settings.finger[index].text;
    // Unlike the menu's first entry, picking a target replaces the running query without a cancel
    // message.
    if (running) StopFinger({});
    StartFinger(target, false);
    return true;
}

void FingerClient::DialogAccepted(std::string_view target) {
    // A target over the limit is refused here, before StartFinger would shorten it.
    if (target.empty() || target.size() > kMaxTarget) {
        platform.ui.Beep();
        return;
    }
    if (const WindowId window = Window(); window && platform.ui.GetShowState(window) == ShowState::Minimised)
        platform.ui.SetShowState(window, ShowState::Normal);
    StartFinger(target, false);
}

void FingerClient::ClearHistory() {
    settings.finger.Clear();
    if (hooks.historyChanged) hooks.historyChanged();
}

void RegisterFingerCommand(CommandInterpreter& interpreter, FingerClient& finger) {
    // The handler keeps a reference, so finger must outlive the registered command.
    interpreter.RegisterCommand("finger", [&finger](CommandCall& call) { return finger.FingerCommand(call); });
}

}  // namespace zolv

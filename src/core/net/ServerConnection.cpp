// ServerConnection.cpp: connecting, registering, line traffic, retries and reconnection.
#include "net/ServerConnection.h"

#include <algorithm>
#include <cstdio>

#include "net/Address.h"
#include "net/DnsLookup.h"
#include "zolv/util/Ascii.h"
#include "zolv/util/Utf8.h"

namespace zolv {

namespace {

// Caps nicks too: SetNick, AdoptAlternateNick and OnWelcome cut to this same length.
constexpr std::size_t kMaxHostName = 100;
constexpr std::size_t kMaxQuitMessage = 256;

constexpr std::string_view kTextStillStarting = "*** Still trying to initialize Winsock...";
constexpr std::string_view kTextNoSuchGroup = "*** No such server group";
constexpr std::string_view kTextNoServer = "*** Unable to resolve IRC server";
constexpr std::string_view kTextNoSocket = "*** Unable to create socket";
constexpr std::string_view kTextNoConnect = "*** Unable to connect to IRC server";
constexpr std::string_view kTextTimedOut = "*** Connection attempt timed out...";
constexpr std::string_view kTextNotConnected = "*** Not connected to IRC server";
constexpr std::string_view kTextSendFailed = "*** Unable to send query to IRC server";
constexpr std::string_view kTextDisconnected = "*** Disconnected";
constexpr std::string_view kTextCancelled = "*** Connect cancelled";
constexpr std::string_view kTextTlsTimedOut = "*** TLS failed: the server did not finish the handshake";
constexpr std::string_view kTextFloodOver = "*** Flood pause complete";
constexpr std::string_view kUnknownHost = "unknown";
constexpr std::string_view kNoNick = "[no nick]";
constexpr std::string_view kNickPrompt = "/nick ";

std::string Cut(std::string_view text, std::size_t limit) { return std::string(text.substr(0, CutPoint(text, limit))); }

// The user name for USER: the e-mail address up to its '@'.
std::string UserName(std::string_view email) {
    // "ann@host" gives "ann" and text without an '@' is used whole. An empty part before the '@'
    // gives "user", because an empty first parameter would shift the others in the USER line.
    const auto at = email.find('@');
    if (at == std::string_view::npos) return std::string(email);
    if (at == 0) return "user";
    return std::string(email.substr(0, at));
}

// The options of the setup dialog and the switches the connection follows.
bool AlwaysGetLocalHost(const Settings& s) { return s.options[Opt::AlwaysLookUpHost] != 0; }
bool AlwaysGetLocalIp(const Settings& s) { return s.options[Opt::AlwaysLookUpAddress] != 0; }
bool QuickIpMethod(const Settings& s) { return s.options[Opt::QuickAddress] == 1; }
bool RetryOn(const Settings& s) { return s.options[Opt::RetryConnect] != 0; }
// A stored count below 1 still means one retry; RetryOn is the switch that turns retries off.
int RetryCount(const Settings& s) { return s.options[Opt::Retries] < 1 ? 1 : s.options[Opt::Retries]; }
int TimeoutDelay(const Settings& s) {
    return s.options[Opt::ConnectTimeout] < 10 ? 10 : s.options[Opt::ConnectTimeout];
}
bool ReconnectOn(const Settings& s) { return s.options[Opt::Reconnect] != 0; }
bool PerformOn(const Settings& s) { return s.options[Opt::PerformOnConnect] != 0; }
int DisconnectSound(const Settings& s) { return s.options[Opt::DisconnectSound]; }

// Reads leading digits and stops at the first other character, so "6667x" gives 6667 and empty
// text gives 0. Testing the range after each digit keeps value at 655359 or less, so it can't
// overflow. A number above 65535 gives 0, which StartConnect replaces with the default port.
int ParsePort(std::string_view text) {
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > 65535) return 0;
    }
    return static_cast<int>(value);
}

}  // namespace

ServerConnection::ServerConnection(Platform& platform, Settings& settings, ConnectionHooks hooks)
    : platform(platform),
      settings(settings),
      hooks(std::move(hooks)),
      caps(platform.timers, CapHooks{[this](std::string_view line) { SendServerLine(line, Counted::No); },
                                     [this](std::string_view text, int colour) { PrintStatus(text, colour); }}),
      dns(std::make_unique<DnsLookup>(*this, platform.resolver)) {}

// Tears down directly instead of through CloseServerConnection, so no hook is called and no retry
// is armed. The timers and look-ups carry callbacks that capture this object, so they are stopped
// first. The DNS helper holds a reference to this connection and goes while the other members
// still exist.
ServerConnection::~ServerConnection() {
    KillConnectTimers();
    if (localLookupTask) platform.resolver.Cancel(localLookupTask);
    if (serverLookupTask) platform.resolver.Cancel(serverLookupTask);
    dns.reset();
    if (socket) platform.net.Close(socket);
}

// Replaces the whole set, including what SetLineHandler and SetCommandRunner stored, so those two
// have to be called after this one.
void ServerConnection::SetHooks(ConnectionHooks newHooks) { hooks = std::move(newHooks); }
void ServerConnection::SetLineHandler(std::function<void(std::string_view line)> handler) {
    hooks.serverLine = std::move(handler);
}
void ServerConnection::SetCommandRunner(std::function<void(WindowId window, std::string_view line)> runner) {
    hooks.runCommand = std::move(runner);
}

WindowId ServerConnection::StatusId() const { return hooks.statusWindow ? hooks.statusWindow() : WindowId{}; }

void ServerConnection::Print(WindowId window, std::string_view text, int colour) {
    if (hooks.print) hooks.print(window, text, colour);
}

void ServerConnection::PrintStatus(std::string_view text, int colour) { Print(StatusId(), text, colour); }

void ServerConnection::SetStatusCaption(std::string_view caption) {
    if (hooks.statusCaption) {
        hooks.statusCaption(caption);
    } else {
        platform.ui.SetTitle(StatusId(), caption);
    }
}

// nickIndex 1 selects the alternate nick, anything else the main one. The reference is into the
// settings and changes with them.
const std::string& ServerConnection::Nick() const { return nickIndex == 1 ? settings.anick : settings.nick; }

// The own nick changed: whichever was in use, the new one is the main nick now.
void ServerConnection::SetNick(std::string_view nick) {
    settings.nick = Cut(nick, kMaxHostName);
    nickIndex = 0;
    if (connected) UpdateStatusCaption(true);
}

LocalHostInfo ServerConnection::LocalHost() const { return {settings.localHost, settings.longIp, settings.localIp}; }

// With 0 the old dotted text stays in localIp; longIp alone says whether the address is known, and
// ResolveServerHost tests it before printing the text.
void ServerConnection::SetLocalAddress(std::uint32_t address) {
    settings.longIp = address;
    if (address != 0) settings.localIp = FormatDotted(address);
}

std::optional<Endpoint> ServerConnection::ServerLocalEndpoint() const {
    if (!socket) return std::nullopt;
    return platform.net.LocalEndpoint(socket);
}

std::optional<std::uint32_t> ServerConnection::LocalAddressForDcc() const {
    // The machine's own name usually maps to a loopback address here, which
    // no peer could reach; the end of the server connection is the address
    // the outside world sees. Only a connection that itself runs over
    // loopback leaves a loopback address to offer.
    const std::uint32_t known = settings.longIp;
    if (known != 0 && !IsLoopback(known)) return known;
    if (auto end = ServerLocalEndpoint(); end && end->address != 0) return end->address;
    return std::nullopt;
}

bool ServerConnection::NeedLocalAddress(LocalPurpose purpose) {
    if (LocalAddressForDcc()) return true;
    std::string_view text = "*** Still attempting to resolve local host...";
    // While the look-up is still running the answer may yet come, so the user is told to wait; the
    // message naming the purpose is for when it is over.
    if (!localLookupPending) {
        switch (purpose) {
            case LocalPurpose::FileServer:
                text = "*** Unable to resolve local host for Fileserver";
                break;
            case LocalPurpose::DccSend:
                text = "*** Unable to resolve local host for DCC Send";
                break;
            case LocalPurpose::DccChat:
                text = "*** Unable to resolve local host for DCC Chat";
                break;
        }
    }
    PrintStatus(text, 2);
    return false;
}

// Stops the timers but leaves retriesLeft and timeoutLeft alone. A caller that wants to give up
// for good has to zero retriesLeft as well, or CloseServerConnection arms a new retry timer for an
// attempt in progress.
void ServerConnection::KillConnectTimers() {
    if (connectTimer) platform.timers.Stop(connectTimer);
    if (retryTimer) platform.timers.Stop(retryTimer);
    if (tlsTimer) platform.timers.Stop(tlsTimer);
    connectTimer = {};
    retryTimer = {};
    tlsTimer = {};
}

TlsState ServerConnection::Tls() const {
    if (!socket) return {};
    return platform.net.Tls(socket);
}

void ServerConnection::ArmConnectTimer(std::chrono::milliseconds delay) {
    if (connectTimer) platform.timers.Stop(connectTimer);
    connectTimer = platform.timers.Start(delay, Repeat::Once, [this] {
        // The timer has fired, so its handle is cleared before StartConnect, whose
        // KillConnectTimers would otherwise stop a finished timer.
        connectTimer = {};
        StartConnect(true);
    });
}

ServerEntry& ServerConnection::CurrentServer() { return settings.servers.current; }

void ServerConnection::ConnectCommand() {
    // One command toggles: it cancels an attempt as well as ending a connection. In the pause
    // between two retries all three are unset, so the command starts a fresh attempt, and
    // StartConnect stops the waiting retry timer.
    if (socket || connecting || connected) {
        RequestDisconnect();
    } else {
        StartConnect(true);
    }
}

// Begins an attempt and runs it as a chain of callbacks: local address, server address, socket,
// optional TLS, then Register. With firstAttempt the retry budget is filled anew; the retry timer
// passes false, so the count left by CloseServerConnection goes on falling. The attempt stays in
// the connecting state until the server's first data arrives.
void ServerConnection::StartConnect(bool firstAttempt) {
    KillConnectTimers();
    if (!winsockReady) {
        PrintStatus(kTextStillStarting, 1);
        return;
    }
    if (settings.user.empty() || settings.email.empty() || settings.nick.empty() || CurrentServer().host.empty() ||
        CurrentServer().port <= 0) {
        platform.ui.ConnectionStateChanged(ConnectionState::Disconnected);
        platform.ui.Beep();
        if (hooks.openSetup) hooks.openSetup();
        return;
    }
    // An attempt started over a live one (a timer armed without closing
    // first) must not leave the old socket or look-ups behind.
    if (socket) platform.net.Close(socket);
    socket = {};
    // Events still on their way from the old socket carry the earlier number, and the callback set
    // in ConnectToNextCandidate drops them.
    ++socketGeneration;
    if (localLookupTask) platform.resolver.Cancel(localLookupTask);
    if (serverLookupTask) platform.resolver.Cancel(serverLookupTask);
    localLookupTask = {};
    serverLookupTask = {};
    if (hooks.rearmIdentd) hooks.rearmIdentd();
    platform.ui.ConnectionStateChanged(ConnectionState::Connecting);
    outputQueue.clear();
    lines.Clear();
    if (hooks.resetForConnect) hooks.resetForConnect();
    localLookupPending = false;
    connected = false;
    registering = false;
    nickPromptShown = false;
    userQuit = false;
    // Set before the look-ups start, since their results continue to ResolveServerHost only while
    // an attempt is in progress.
    connecting = true;
    firstMotdPending = true;

    if (!commandLineServer.empty()) {
        // Taken out of the member so it applies once; retries and later connects then use the
        // entry it selected in the settings.
        const std::string text = std::move(commandLineServer);
        commandLineServer.clear();
        // A dot marks a host, with an optional port after a colon: "a.b:7000" gives host "a.b" and
        // port 7000, and "a.b" alone gets the default port. Text without a dot is looked up as a
        // server group.
        if (text.find('.') != std::string::npos) {
            const auto colon = text.find(':');
            const std::string host = text.substr(0, colon);
            const int port = colon == std::string::npos ? 0 : ParsePort(text.substr(colon + 1));
            if (!host.empty()) {
                ServerEntry& server = CurrentServer();
                // A different host starts from an empty entry, so the password and TLS switch of
                // the previous server are not carried over to it. The same host, in whatever case,
                // keeps them.
                if (!EqualsNoCase(server.host, host)) server = ServerEntry{};
                server.host = host;
                server.description = host;
                server.port = port > 0 ? port : kDefaultIrcPort;
            }
            serverFromGroup = false;
        } else {
            if (!settings.servers.SelectGroup(text) || !settings.servers.PickNext()) {
                PrintStatus(kTextNoSuchGroup, 1);
                return;
            }
            serverFromGroup = true;
        }
    }

    flood = {};
    // Forgetting the address here is what sends the attempt through ResolveLocalHost below, which
    // is skipped while longIp is known.
    if (AlwaysGetLocalHost(settings) || AlwaysGetLocalIp(settings)) {
        settings.longIp = 0;
        settings.localIp.clear();
    }
    // The configured host for now; OnWelcome replaces it with the name the server uses for itself.
    serverName = Cut(CurrentServer().host, kMaxHostName);

    char message[200];
    if (firstAttempt) {
        retriesLeft = RetryCount(settings);
        timeoutLeft = TimeoutDelay(settings);
        std::snprintf(message, sizeof message, "*** Connecting to %s (%d)", serverName.c_str(), CurrentServer().port);
    } else {
        // CloseServerConnection has already taken one off retriesLeft when this runs: with 5
        // retries the first one prints 5 - 4 = 1.
        std::snprintf(message, sizeof message, "*** Connect retry #%d (%s)", RetryCount(settings) - retriesLeft,
                      serverName.c_str());
    }
    PrintStatus(message, 1);
    if (CurrentServer().tls) platform.net.PrepareTls();

    if (settings.longIp != 0) {
        ResolveServerHost();
    } else {
        ResolveLocalHost();
    }
}

// Finds the machine's name if it is missing or has to be refreshed, then its address. Whether this
// succeeds or not, the attempt is meant to go on to ResolveServerHost, as the local address is
// useful but not required for connecting.
void ServerConnection::ResolveLocalHost() {
    localLookupPending = true;
    const std::string oldName = settings.localHost;
    if (AlwaysGetLocalHost(settings) || settings.localHost.empty() || EqualsNoCase(settings.localHost, kUnknownHost)) {
        settings.localHost = Cut(platform.resolver.LocalHostName(), kMaxHostName);
        if (settings.localHost.empty()) settings.localHost = kUnknownHost;
    }
    // With the address known and the name unchanged there is nothing to look up. StartConnect
    // calls this only with longIp at 0, so the shortcut serves other calls.
    if (!AlwaysGetLocalIp(settings) && settings.longIp != 0 && settings.localHost == oldName) {
        localLookupPending = false;
        if (connecting) ResolveServerHost();
        return;
    }
    // The probe reads the server socket, and StartConnect has just closed any old one, so during
    // an attempt this falls through to the look-up by name. OnFirstServerData probes again once a
    // socket exists.
    if (QuickIpMethod(settings) && ProbeLocalAddress()) {
        localLookupPending = false;
        ResolveServerHost();
        return;
    }
    if (!EqualsNoCase(settings.localHost, kUnknownHost)) {
        if (localLookupTask) platform.resolver.Cancel(localLookupTask);
        localLookupTask = platform.resolver.ByName(settings.localHost, [this](const LookupResult& result) {
            // Cleared first, so that a close triggered by the result does not try to cancel a
            // look-up that has already finished.
            localLookupTask = {};
            OnLocalHostResolved(result);
        });
        if (localLookupTask || connected) return;
    }
    LocalHostUnresolved();
}

void ServerConnection::LocalHostUnresolved() {
    // Containers and fresh installs often have a host name that nothing
    // resolves. The server does not need our address, and once connected
    // the server socket's own end tells it (and DCC uses that end anyway),
    // so the attempt goes on with what is known.
    localLookupPending = false;
    // Zero makes ResolveServerHost print "unknown" and makes OnFirstServerData take the address
    // from the connected socket.
    SetLocalAddress(0);
    if (connecting) ResolveServerHost();
}

bool ServerConnection::ProbeLocalAddress() {
    // Asking which interface routes outward needs a socket the platform does
    // not offer before connecting; the server socket, once there, answers it.
    auto end = ServerLocalEndpoint();
    if (!end || end->address == 0) return false;
    SetLocalAddress(end->address);
    return true;
}

void ServerConnection::OnLocalHostResolved(const LookupResult& result) {
    if (result.status == LookupStatus::Found && !result.addresses.empty()) {
        // The resolver may know a fuller name than the machine gave; it replaces the stored one
        // and is what Register later puts in the USER line.
        if (!result.hostName.empty()) settings.localHost = Cut(result.hostName, kMaxHostName);
        SetLocalAddress(result.addresses.front());
        localLookupPending = false;
        if (settings.longIp != 0 && connecting) ResolveServerHost();
        return;
    }
    // By now OnFirstServerData may have taken an address from the socket, and LocalHostUnresolved
    // would reset it to 0.
    if (connected) return;
    LocalHostUnresolved();
}

// Prints what is known of the local side, for example "Local host: box (unknown)", then turns the
// server's name into addresses. A dotted address needs no resolver and goes straight to
// OpenServerSocket, with a null result to mark that case.
void ServerConnection::ResolveServerHost() {
    std::string line = "Local host:";
    if (!settings.localHost.empty()) line += " " + settings.localHost;
    line += " (" + (settings.longIp != 0 ? settings.localIp : std::string(kUnknownHost)) + ")";
    PrintStatus(line, 2);

    serverAddressNumeric = ParseDotted(serverName);
    if (serverAddressNumeric) {
        OpenServerSocket(nullptr);
        return;
    }
    if (serverLookupTask) platform.resolver.Cancel(serverLookupTask);
    serverLookupTask = platform.resolver.ByName(serverName, [this](const LookupResult& result) {
        // The handle is cleared before going on, because OpenServerSocket can end in
        // CloseServerConnection, which cancels whatever look-up is still recorded.
        serverLookupTask = {};
        OpenServerSocket(&result);
    });
    if (!serverLookupTask && !connected) CloseServerConnection(kTextNoServer);
}

// Fills the candidate list from a look-up, or from serverAddressNumeric when result is null, and
// starts on the first entry. The endpoints are collected with port 0 and all get the server's port
// afterwards, in one place.
void ServerConnection::OpenServerSocket(const LookupResult* result) {
    candidates.clear();
    if (result) {
        if (result->status != LookupStatus::Found || (result->addresses.empty() && result->ordered.empty())) {
            if (!connected) CloseServerConnection(kTextNoServer);
            return;
        }
        // The ordered list comes first because its endpoints can be IPv6 as well; the plain
        // addresses are 32-bit IPv4 values and serve only when it is empty.
        if (!result->ordered.empty()) {
            candidates = result->ordered;
        } else {
            for (std::uint32_t address : result->addresses) candidates.push_back(Endpoint{address, 0});
        }
    } else {
        candidates.push_back(Endpoint{serverAddressNumeric.value_or(0), 0});
    }
    for (Endpoint& candidate : candidates) candidate.port = static_cast<std::uint16_t>(CurrentServer().port);
    if (settings.socks.enabled) {
        // Without the firewall wired in, connecting directly would go around
        // the very firewall the user asked for. It speaks IPv4 only.
        const auto v4 = std::find_if(candidates.begin(), candidates.end(), [](const Endpoint& e) { return !e.v6; });
        if (!hooks.connectThroughSocks || v4 == candidates.end()) {
            CloseServerConnection(kTextNoConnect);
            return;
        }
        const Endpoint server = *v4;
        // Emptied so that no direct connection to one of the other addresses can follow. The
        // socket member stays unset until OnSocksConnected hands one over.
        candidates.clear();
        hooks.connectThroughSocks(server);
        return;
    }
    ConnectToNextCandidate();
}

// The addresses are tried in the resolver's order, both families mixed: the
// first that connects wins, and only when every one failed is the attempt lost.
void ServerConnection::ConnectToNextCandidate() {
    // Needs at least one candidate: OpenServerSocket has just added some, and
    // OnServerSocketConnected checks before calling. The entry is removed before connecting, so
    // each address is tried once per attempt.
    const Endpoint server = candidates.front();
    candidates.erase(candidates.begin());
    const std::uint64_t generation = ++socketGeneration;
    socket = platform.net.Connect(server, [this, generation](NetEvent event, int error) {
        // The callback remembers the generation of its own socket. If candidate one ran as 5 and
        // candidate two runs as 6, a late event from 5 no longer matches and is ignored, instead
        // of being applied to the new socket.
        if (generation != socketGeneration || !socket) return;
        if (event == NetEvent::Connect) {
            OnServerSocketConnected(error);
        } else if (event == NetEvent::Secured) {
            OnSecured(error);
        } else {
            OnServerSocketEvent(event, error);
        }
    });
    if (!socket) {
        PrintStatus(kTextNoSocket, 1);
        // RequestDisconnect rather than a plain close: it zeroes retriesLeft, so failing to create
        // a socket ends the attempts instead of arming a retry.
        RequestDisconnect();
    }
}

// Takes over a socket already connected through the firewall and continues as if a direct connect
// had succeeded. If the attempt was cancelled or finished in the meantime, the socket is neither
// adopted nor closed here. Raising the generation silences the callback of an earlier direct
// socket.
void ServerConnection::OnSocksConnected(SocketId socksSocket) {
    if (!connecting || connected) return;
    if (socket && socket != socksSocket) platform.net.Close(socket);
    ++socketGeneration;
    socket = socksSocket;
    OnServerSocketConnected(0);
}

void ServerConnection::OnServerSocketConnected(int error) {
    if (connected || !connecting) return;
    if (error != 0) {
        // One failed address does not fail the attempt: the socket is closed and the next
        // candidate tried, without using up a retry. Only the last failure reaches
        // CloseServerConnection.
        if (!candidates.empty()) {
            platform.net.Close(socket);
            socket = {};
            ConnectToNextCandidate();
            return;
        }
        CloseServerConnection(kTextNoConnect);
        return;
    }
    // An address has answered, so the others are dropped; a later TLS failure ends the attempt and
    // does not move on to the next address.
    candidates.clear();
    if (CurrentServer().tls) {
        const ServerSecurity security = SecurityFor(settings.security, CurrentServer().host);
        TlsSetup setup;
        setup.hostName = CurrentServer().host;
        setup.caFile = security.caFile;
        setup.clientCertFile = security.clientCertFile;
        setup.acceptUnverified = security.acceptUnverified;
        setup.pinnedSha256 = security.pinnedSha256;
        // Set before StartTls, because OnSecured ignores its event unless a handshake is pending.
        // Register waits until then, so nothing, the password included, is sent before the
        // handshake is done.
        tlsPending = true;
        if (tlsTimer) platform.timers.Stop(tlsTimer);
        // Works on its own, apart from the countdown in OnSecondTick, which runs only with retries
        // switched on; a stalled handshake therefore ends with retries off too.
        tlsTimer = platform.timers.Start(kTlsHandshakeTimeout, Repeat::Once, [this] {
            tlsTimer = {};
            if (tlsPending) CloseServerConnection(kTextTlsTimedOut);
        });
        platform.net.StartTls(socket, std::move(setup));
        return;
    }
    Register();
}

void ServerConnection::OnSecured(int error) {
    if (!tlsPending || connected || !connecting) return;
    tlsPending = false;
    if (tlsTimer) platform.timers.Stop(tlsTimer);
    tlsTimer = {};
    // Read before CloseServerConnection closes the socket that this state belongs to. On failure
    // the fingerprint is printed so that the user can compare it with the one expected or pinned.
    const TlsState state = platform.net.Tls(socket);
    if (error != 0) {
        PrintStatus("*** TLS failed: " + (state.failure.empty() ? std::string("handshake failed") : state.failure), 1);
        if (!state.fingerprint.empty()) {
            PrintStatus("*** The server's certificate has the SHA-256 fingerprint " + state.fingerprint, 1);
        }
        CloseServerConnection(kTextNoConnect);
        return;
    }
    std::string line = "*** TLS connection established";
    if (!state.version.empty()) line += " (" + state.version + ", " + state.cipher + ")";
    PrintStatus(line, 2);
    Register();
}

// Sends the opening lines in the order IRC expects: capability negotiation, PASS, NICK, USER. PASS
// has to come before the other two to count. The server's replies then reach OnWelcome or
// OnNickRefused.
void ServerConnection::Register() {
    registering = true;
    nickPromptShown = false;
    // Each registration begins with the main nick, even if the last connection ended on the
    // alternate one.
    nickIndex = 0;
    const std::string caption = "Status: " + settings.nick;
    SetStatusCaption(caption);
    // Any send below may fail and close the connection. The count is compared after each step,
    // because carrying on would make every further SendServerLine find no socket and run the whole
    // close again, hooks included.
    const std::uint64_t closes = closeCount;
    const ServerSecurity security = SecurityFor(settings.security, CurrentServer().host);
    if (NegotiatesCapabilities(CurrentServer(), security)) {
        SaslLogin login;
        login.mechanism = security.sasl;
        login.account = security.account.empty() ? settings.nick : security.account;
        if (security.sasl == SaslMechanism::Plain) login.password = CurrentServer().password;
        // Raised before negotiation starts, since lines with message tags may follow from it;
        // CloseServerConnection puts the usual limit back.
        lines.SetLimit(kMaxTaggedLine);
        caps.Begin(std::move(login));
        if (closes != closeCount) return;
    }
    // With SASL PLAIN the password is the account's and goes only there.
    if (!CurrentServer().password.empty() && security.sasl != SaslMechanism::Plain) {
        SendServerLine("PASS " + CurrentServer().password + "\r\n", Counted::No);
    }
    if (closes != closeCount) return;
    SendServerLine("NICK " + settings.nick + "\r\n", Counted::No);
    if (closes != closeCount) return;
    // With e-mail "ann@host", local host "box" and server "a.b" this gives: USER ann "box" "a.b"
    // :Real Name. The colon lets the last parameter contain blanks.
    SendServerLine("USER " + UserName(settings.email) + " \"" + settings.localHost + "\" \"" + serverName +
                       "\" :" + settings.user + "\r\n",
                   Counted::No);
}

void ServerConnection::OnServerSocketEvent(NetEvent event, int error) {
    // The callback in ConnectToNextCandidate sends Secured straight to OnSecured, so this branch
    // is for events passed in another way.
    if (event == NetEvent::Secured) {
        OnSecured(error);
    } else if (error == 0 && event == NetEvent::Read) {
        ReceiveFromServer();
    } else if (error == 0 && event == NetEvent::Write) {
        FlushServerQueue();
    } else {
        // Errors and the close event are handled by reading too: lines that arrived before the end
        // are still delivered, and the failing or empty read then runs the closing code.
        ReceiveFromServer();
    }
}

void ServerConnection::ReceiveFromServer() {
    if (!socket) return;
    // From here the attempt counts as connected, so a later loss follows the reconnect setting and
    // not the retry count.
    if (connecting) OnFirstServerData();
    char block[kReceiveBlock];
    // A few blocks per read event while full ones come: a burst then costs
    // far fewer turns of the loop, yet no flood keeps the loop from the
    // user's input, the timers or other sockets for long.
    IoResult got;
    for (int blocks = 0; blocks < kReceiveBlocksPerEvent; ++blocks) {
        got = platform.net.Receive(socket, std::span<char>(block, sizeof block));
        if (got.status != IoStatus::Done || got.bytes == 0) break;
        const std::uint64_t closes = closeCount;
        AssembleServerLines(std::string_view(block, got.bytes));
        // A handled line may close the connection and even begin another, so a socket being
        // present proves nothing; only an unchanged closeCount does. A block that is not full
        // means nothing more is waiting for now, which spares a further call.
        if (closes != closeCount || !socket || got.bytes < sizeof block) return;
    }
    if (got.status == IoStatus::Done && got.bytes > 0) return;  // the rest on the next event
    // What passes this line is the end of the connection: a finished read of 0 bytes, or an error.
    if (got.status == IoStatus::WouldBlock) return;
    if (connected) PrintStatus(kTextDisconnected, 1);
    // SendQuit sets userQuit, so when the server hangs up after a QUIT there is neither a
    // reconnect nor a sound.
    if (!userQuit) {
        if (ReconnectOn(settings)) {
            // A new first attempt, after this close has finished; one the
            // user started meanwhile is left alone.
            platform.poster.Post([this, alive = std::weak_ptr<char>(lifeToken)] {
                // The posted task may run after this object is gone; the weak pointer is tested
                // before any member is touched.
                if (alive.expired()) return;
                if (!socket && !connecting && !connected) StartConnect(true);
            });
        }
        PlayDisconnectSound();
    }
    // No text is passed, as the message was already printed above. userQuit is reset only
    // afterwards, so it covers just this one close.
    CloseServerConnection();
    userQuit = false;
}

void ServerConnection::PlayDisconnectSound() {
    // 1 beeps and 2 plays the chosen wave; with other values, or with 2 and no wave set, nothing
    // sounds.
    if (DisconnectSound(settings) == 1) {
        if (hooks.eventBeep) {
            hooks.eventBeep();
        } else {
            platform.ui.Beep();
        }
    } else if (DisconnectSound(settings) == 2 && !settings.waves.disconnect.empty()) {
        // A bare name lives in the wave directory.
        std::string path = settings.waves.disconnect;
        // "bye.wav" with the directory "/snd" becomes "/snd/bye.wav"; a name containing a slash is
        // used as it stands.
        if (path.find('/') == std::string::npos && !settings.dirs.wavesDir.empty()) {
            std::string dir = settings.dirs.wavesDir;
            if (dir.back() != '/') dir += '/';
            path = dir + path;
        }
        platform.sound.Play(path, SoundMode::NoStop);
    }
}

// Turns the attempt into a connection. Both flags change before the hooks run, so code called from
// them already sees the connected state. Zeroing the two counters ends the countdown in
// OnSecondTick and leaves no retry from the attempt.
void ServerConnection::OnFirstServerData() {
    connecting = false;
    connected = true;
    platform.ui.ConnectionStateChanged(ConnectionState::Connected);
    timeoutLeft = 0;
    retriesLeft = 0;
    lines.Clear();
    // Now a socket exists whose own end can supply the address that the look-up did not.
    if (settings.longIp == 0) ProbeLocalAddress();
    if (hooks.established) hooks.established();
    if (hooks.onlineTimerConnected) hooks.onlineTimerConnected();
    if (hooks.onlineTime && hooks.onlineTime()) {
        UpdateStatusCaption(true);
    } else {
        const std::string caption = "Status: " + Nick() + " on " + serverName;
        SetStatusCaption(caption);
    }
    userQuit = false;
}

void ServerConnection::AssembleServerLines(std::string_view bytes) {
    const std::uint64_t closes = closeCount;
    lines.Feed(bytes, [&](std::string_view line) {
        // Negotiation gets the first look at each line. What it takes goes to negotiationLine and
        // never to the ordinary line handler.
        if (caps.Take(line)) {
            if (hooks.negotiationLine) hooks.negotiationLine(line);
            return closes == closeCount;
        }
        if (hooks.serverLine) hooks.serverLine(line);
        // A line that closed the connection leaves the rest of the block unread.
        return closes == closeCount;
    });
}

// Has three outcomes: true when all was taken; false with failed unset when the socket is full,
// the remainder being in rest; false with failed set on an error, rest then being untouched. If 12
// of 30 bytes go out before the socket fills, rest holds the last 18.
bool ServerConnection::SendWhole(std::string_view text, std::string* rest, bool& failed) {
    failed = false;
    while (!text.empty()) {
        const IoResult sent = platform.net.Send(socket, text);
        if (sent.status == IoStatus::Done && sent.bytes > 0) {
            text.remove_prefix(std::min(sent.bytes, text.size()));
            continue;
        }
        // A finished send of 0 bytes is treated as a full socket; trying again at once could loop
        // without end.
        if (sent.status == IoStatus::WouldBlock || (sent.status == IoStatus::Done && sent.bytes == 0)) {
            if (rest) *rest = std::string(text);
            return false;
        }
        failed = true;
        return false;
    }
    return true;
}

// The return value does not say whether a line is lost: false can mean that it is queued for
// FlushServerQueue or that the connection was closed, and true can mean that it was dropped on
// purpose. A caller that must know about a close compares closeCount, as Register does.
bool ServerConnection::SendServerLine(std::string_view text, Counted counted) {
    if (!socket) {
        CloseServerConnection(kTextNotConnected);
        return false;
    }
    // In a flood pause counted lines are dropped, not queued, and reported as sent. Lines marked
    // Counted::No, such as those of registration and QUIT, still go out.
    if (counted == Counted::Yes && flood.enabled && flood.pauseLeft > 0) return true;
    // A NUL would end the line early on many servers and hide what follows
    // it from the user: the line ends there, as received lines do.
    std::string cut;
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        // The line end is kept when the text is cut: "AB", a NUL, "CD" and CR LF becomes "AB" and
        // CR LF, so the server still sees a complete line.
        const std::size_t end = text.ends_with("\r\n") ? 2 : text.ends_with('\n') ? 1 : 0;
        if (nul == 0) return true;  // nothing of the line is left to send
        cut.assign(text.substr(0, nul));
        cut.append(text.substr(text.size() - end));
        text = cut;
    }
    // Lines already waiting go first: the server must see them in order.
    if (!outputQueue.empty()) {
        // The mark travels with the line, so that FlushServerQueue counts it towards the flood
        // limit when it is really sent.
        outputQueue.push_back({std::string(text), counted});
        return false;
    }
    std::string rest;
    bool failed = false;
    if (SendWhole(text, &rest, failed)) {
        if (counted == Counted::Yes) ++flood.linesSent;
        return true;
    }
    if (failed) {
        CloseServerConnection(kTextSendFailed);
        return false;
    }
    // Only the part the socket did not take waits, so nothing goes out twice.
    outputQueue.push_back({std::move(rest), counted});
    return false;
}

// Runs when the socket can take data again, and sends the queue in order until it is empty or the
// socket is full. A line leaves the queue only after its last byte was accepted.
void ServerConnection::FlushServerQueue() {
    while (socket && !outputQueue.empty()) {
        QueuedLine& head = outputQueue.front();
        if (!head.text.empty()) {
            std::string rest;
            bool failed = false;
            if (!SendWhole(head.text, &rest, failed)) {
                if (failed) {
                    CloseServerConnection(kTextSendFailed);
                    // Has to return at once: the close has cleared the queue, so head no longer
                    // refers to anything.
                    return;
                }
                // The unsent tail stays at the front, so the next write event continues in the
                // middle of the line and no other line gets in between.
                head.text = std::move(rest);
                return;
            }
            if (head.counted == Counted::Yes) ++flood.linesSent;
        }
        outputQueue.pop_front();
    }
}

void ServerConnection::SendQuit() {
    if (!socket) return;
    // Set before sending, so that the end of the connection that QUIT brings about is not taken
    // for a loss and answered with a reconnect.
    userQuit = true;
    const std::string message = Cut(settings.quitMessage, kMaxQuitMessage);
    SendServerLine("QUIT :" + (message.empty() ? std::string("Leaving") : message) + "\n", Counted::No);
}

void ServerConnection::RequestDisconnect() {
    KillConnectTimers();
    // Zeroed before the close below, which would otherwise see an attempt with retries left and
    // arm the retry timer.
    retriesLeft = 0;
    timeoutLeft = 0;
    if (connected) {
        SendQuit();
        userQuit = true;
        PrintStatus(kTextDisconnected, 1);
    } else if (connecting) {
        PrintStatus(kTextCancelled, 1);
    }
    CloseServerConnection();
}

// Ends things as RequestDisconnect does, retries included, but sends no QUIT and prints nothing.
void ServerConnection::DropConnection() {
    KillConnectTimers();
    retriesLeft = 0;
    timeoutLeft = 0;
    if (connected) userQuit = true;
    CloseServerConnection();
}

// Stores the new nick in the alternate slot and makes it current; SetNick is the counterpart that
// goes back to the main slot.
void ServerConnection::AdoptAlternateNick(std::string_view nick) {
    settings.anick = Cut(nick, kMaxHostName);
    nickIndex = 1;
    nickPromptShown = false;
    UpdateStatusCaption(true);
}

// The common end for attempts and connections, whoever asks for it. It releases look-ups, socket,
// queue and negotiation, then arms a retry if an attempt was cut short with retries left. It may
// be called with nothing open: the clean-up runs again, but the message stays unprinted and the
// result is false.
bool ServerConnection::CloseServerConnection(std::string_view message) {
    const bool existed = connecting || connected;
    const bool wasConnecting = connecting;
    // Raised first, so that callers further up the stack, such as Register and ReceiveFromServer,
    // notice the close once control returns to them.
    ++closeCount;
    platform.ui.ConnectionStateChanged(ConnectionState::Disconnected);
    if (existed && !message.empty()) PrintStatus(message, 1);
    dns->Cancel();
    if (localLookupTask) platform.resolver.Cancel(localLookupTask);
    if (serverLookupTask) platform.resolver.Cancel(serverLookupTask);
    localLookupTask = {};
    serverLookupTask = {};
    if (socket) platform.net.Close(socket);
    socket = {};
    // Closing may leave events of this socket under way; the new number makes its callback ignore
    // them.
    ++socketGeneration;
    outputQueue.clear();
    lines.Clear();
    caps.Reset();
    candidates.clear();
    lines.SetLimit(kMaxServerLine);
    tlsPending = false;
    if (tlsTimer) platform.timers.Stop(tlsTimer);
    tlsTimer = {};
    SetStatusCaption("Status");
    // The hook runs while connecting and connected still have their old values. An attempt started
    // from inside it would have its flags cleared at the end of this method, which is why
    // ReceiveFromServer posts its reconnect for later.
    if (hooks.connectionClosed) hooks.connectionClosed();

    // Uses the value saved at the top: only a failed attempt is retried here, while the loss of an
    // established connection is left to the reconnect option.
    if (wasConnecting && RetryOn(settings) && retriesLeft > 0) {
        // A server picked from a group gives way to the group's next one, so the retry goes
        // elsewhere; a single server is tried again.
        if (serverFromGroup) settings.servers.PickNext();
        --retriesLeft;
        timeoutLeft = TimeoutDelay(settings);
        if (retryTimer) platform.timers.Stop(retryTimer);
        retryTimer = platform.timers.Start(kRetryDelay, Repeat::Once, [this] {
            retryTimer = {};
            StartConnect(false);
        });
    }
    localLookupPending = false;
    connected = false;
    connecting = false;
    registering = false;
    return existed;
}

// Counts an attempt down by one per call: from 10, the tenth call reaches 0 and closes it. As the
// attempt is still marked as connecting at that moment, the close itself arms the next retry.
void ServerConnection::OnSecondTick() {
    if (!connecting || !RetryOn(settings) || timeoutLeft <= 0 || retriesLeft <= 0) return;
    if (--timeoutLeft > 0) return;
    PrintStatus(kTextTimedOut, 1);
    CloseServerConnection();
}

void ServerConnection::AskForNick() {
    UpdateStatusCaption(false);
    platform.ui.SetInputText(StatusId(), kNickPrompt);
    if (hooks.eventBeep) {
        hooks.eventBeep();
    } else {
        platform.ui.Beep();
    }
    // Keeps OnNickRefused from putting the prompt in again, which would overwrite what the user is
    // typing.
    nickPromptShown = true;
}

// The first refusal moves on to the alternate nick; if that is refused too, or none is set, the
// user is asked. Outside registration a refusal concerns a nick change of the user's own, and
// nothing is sent on their behalf.
void ServerConnection::OnNickRefused() {
    if (!registering || nickPromptShown) return;
    if (nickIndex == 1 || settings.anick.empty()) {
        AskForNick();
        return;
    }
    nickIndex = 1;
    SendServerLine("NICK :" + settings.anick + "\r\n", Counted::No);
    UpdateStatusCaption(true);
}

void ServerConnection::OnWelcome(std::string_view sender, std::string_view nick) {
    caps.Registered();
    registering = false;
    nickPromptShown = false;
    // The server's spelling wins, since it may have shortened the nick. It goes into the slot in
    // use, so the other nick is kept.
    if (!nick.empty()) (nickIndex == 1 ? settings.anick : settings.nick) = Cut(nick, kMaxHostName);
    if (!sender.empty()) serverName = Cut(sender, kMaxHostName);
    UpdateStatusCaption(true);
}

void ServerConnection::OnMotdDone() {
    registering = false;
    nickPromptShown = false;
    // StartConnect sets the flag once per attempt, so asking for the message of the day again
    // later neither joins the channels nor runs the perform list a second time.
    if (!firstMotdPending) return;
    firstMotdPending = false;
    if (hooks.firstMotdDone) hooks.firstMotdDone();
    if (hooks.takePendingJoins) {
        const std::string joins = hooks.takePendingJoins();
        // The socket is tested because the hooks called just before may have closed the
        // connection.
        if (!joins.empty() && socket) SendServerLine("JOIN " + joins + "\n", Counted::No);
    }
    if (PerformOn(settings) && hooks.runCommand) {
        // A copy: a perform command may edit the very list being run.
        const std::vector<std::string> perform = settings.perform.Texts();
        const WindowId status = StatusId();
        for (const std::string& command : perform) hooks.runCommand(status, command);
    }
}

// Builds, for example, "Status: ann [+] on a.b (01:05)", with "[no nick]" in place of the nick
// when withNick is false. Without a live connection the caption is plain "Status".
void ServerConnection::UpdateStatusCaption(bool withNick) {
    std::string caption = "Status";
    if (connected && socket) {
        caption = "Status: ";
        caption += withNick ? Nick() : std::string(kNoNick);
        caption += " " + (hooks.userModeText ? hooks.userModeText() : std::string("[+]"));
        caption += " on " + serverName;
        if (hooks.onlineTime) {
            if (auto online = hooks.onlineTime()) {
                char clock[32];
                std::snprintf(clock, sizeof clock, " (%02d:%02d)", online->first, online->second);
                caption += clock;
            }
        }
    }
    SetStatusCaption(caption);
}

// The parameter called lines hides the member of that name, the line assembler, inside this
// method. Starting from an empty state also ends a pause that is still running.
void ServerConnection::SetFlood(int lines, int seconds, int pause) {
    flood = {};
    flood.enabled = true;
    flood.lineLimit = lines;
    flood.periodSeconds = seconds;
    flood.pauseSeconds = pause;
}

void ServerConnection::FloodOff() { flood = {}; }

// Counts in fixed periods: with a limit of 5 and a period of 10, the tenth call looks at the lines
// sent since the last reset, and 5 or more start a pause. During it SendServerLine drops counted
// lines.
void ServerConnection::TickFloodCheck() {
    if (!flood.enabled) return;
    if (flood.pauseLeft > 0) {
        // A pause of 3 returns here on two calls and ends on the third, after which a new period
        // starts from zero.
        if (--flood.pauseLeft > 0) return;
        PrintStatus(kTextFloodOver, 1);
        flood.secondsInPeriod = 0;
        flood.linesSent = 0;
        return;
    }
    if (++flood.secondsInPeriod < flood.periodSeconds) return;
    if (flood.linesSent >= flood.lineLimit) {
        flood.pauseLeft = flood.pauseSeconds;
        char text[80];
        std::snprintf(text, sizeof text, "*** Flood detected, pausing %d seconds...", flood.pauseSeconds);
        PrintStatus(text, 1);
    }
    // Reset whether or not the limit was reached, so lines of one period never count in the next.
    flood.secondsInPeriod = 0;
    flood.linesSent = 0;
}

}  // namespace zolv

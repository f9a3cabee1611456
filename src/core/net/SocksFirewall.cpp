// SocksFirewall.cpp: SOCKS 4 CONNECT for the server connection.
#include "net/SocksFirewall.h"

#include <array>

#include "net/Address.h"

namespace zolv {

namespace {

// A SOCKS 4 answer: version, result code, port and address.
constexpr std::size_t kReplyLength = 8;
// The answer's second byte is compared with these four codes; any other value counts as an invalid
// reply.
constexpr char kGranted = 90;
constexpr char kRejected = 91;
constexpr char kNoIdentd = 92;
constexpr char kBadUser = 93;

}  // namespace

std::string BuildSocks4Request(Endpoint server, std::string_view userId) {
    std::string request;
    // Nine fixed bytes surround the user ID: version, command, two of port, four of address and
    // the closing 0.
    request.reserve(9 + userId.size());
    request += char(4);
    request += char(1);
    // The high byte goes first, so port 6667 (0x1A0B) is sent as 1A 0B.
    request += char(server.port >> 8);
    request += char(server.port & 0xFF);
    // Shifts of 24, 16, 8 and 0 send the top byte first: 0x7F000001 goes out as 7F 00 00 01.
    for (int shift = 24; shift >= 0; shift -= 8) request += char((server.address >> shift) & 0xFF);
    request += userId;
    request += char(0);
    return request;
}

SocksFirewall::SocksFirewall(Platform& platform, Settings& settings, ServerConnection& connection)
    : platform(platform), settings(settings), connection(connection) {}

SocksFirewall::~SocksFirewall() { Reset(); }

void SocksFirewall::Reset() {
    // Look-up and socket callbacks keep the number they started with, so raising it first makes
    // late ones from the old attempt do nothing.
    ++generation;
    if (lookup) platform.resolver.Cancel(lookup);
    lookup = {};
    // A socket handed over belongs to the connection, which closes it.
    if (socksSocket && !handedOver) platform.net.Close(socksSocket);
    socksSocket = {};
    handedOver = false;
    reply.clear();
}

// Callers do nothing more after this, because the disconnect ends the attempt they were working
// on.
void SocksFirewall::Fail(std::string_view text) {
    connection.PrintStatus(text, 1);
    connection.RequestDisconnect();
}

void SocksFirewall::StartSocksConnect(Endpoint server) {
    Reset();
    // The user ID is cut at its first NUL: the request ends there.
    const std::string& userId = settings.socks.userId;
    request = BuildSocks4Request(server, std::string_view(userId).substr(0, userId.find('\0')));
    // The environment is asked only when no host is set. Its value, cut to 100 characters, is
    // stored in the settings, so later attempts find it there.
    if (settings.socks.hostName.empty())
        if (auto fromEnvironment = platform.env.Variable("SOCKS_HOST"))
            settings.socks.hostName = fromEnvironment->substr(0, 100);
    if (settings.socks.hostName.empty()) {
        connection.PrintStatus(kTextSocksNoHost, 1);
        platform.ui.Beep();
        if (openFirewallPage) openFirewallPage();
        connection.RequestDisconnect();
        return;
    }
    // A dotted address needs no look-up and goes straight to the connect step.
    if (const auto dotted = ParseDotted(settings.socks.hostName)) {
        OnSocksHostResolved(dotted);
        return;
    }
    const std::uint64_t current = generation;
    lookup = platform.resolver.ByName(settings.socks.hostName, [this, current](const LookupResult& result) {
        if (current != generation) return;
        lookup = {};
        if (result.status != LookupStatus::Found || result.addresses.empty()) {
            OnSocksHostResolved(std::nullopt);
        } else {
            // Only the first address is tried; if it fails, the attempt ends.
            OnSocksHostResolved(result.addresses.front());
        }
    });
    if (!lookup && !connection.Connected()) Fail(kTextSocksNoResolve);
}

void SocksFirewall::OnSocksHostResolved(std::optional<std::uint32_t> address) {
    // The attempt may have been cancelled or completed while the look-up ran; its result is then
    // dropped.
    if (!connection.Connecting() || connection.Connected()) return;
    if (!address) {
        Fail(kTextSocksNoResolve);
        return;
    }
    const Endpoint proxy{*address, std::uint16_t(settings.socks.port)};
    const std::uint64_t current = generation;
    socksSocket = platform.net.Connect(proxy, [this, current](NetEvent event, int error) {
        if (current == generation) OnSocksEvent(event, error);
    });
    if (!socksSocket) Fail(kTextSocksNoSocket);
}

void SocksFirewall::OnSocksEvent(NetEvent event, int error) {
    if (handedOver) {
        // The socket is the server connection's now: its events go there.
        connection.OnServerSocketEvent(event, error);
        return;
    }
    if (!connection.Connecting() || connection.Connected()) return;
    if (event == NetEvent::Connect) {
        // The request goes out once the proxy took the connection; a socket
        // still connecting would not take it.
        if (error != 0) {
            Fail(kTextSocksNoConnect);
            return;
        }
        const IoResult sent = platform.net.Send(socksSocket, request);
        // A partial send counts as a failure, since the rest is not kept for a later Write event.
        if (sent.status != IoStatus::Done || sent.bytes != request.size()) Fail(kTextSocksNoSend);
        return;
    }
    if (event == NetEvent::Write) return;
    OnSocksReply(error);
}

void SocksFirewall::OnSocksReply(int error) {
    if (error != 0) {
        Fail(kTextSocksReceiveError);
        return;
    }
    // Only the answer itself is read: what follows it is the IRC server's.
    std::array<char, kReplyLength> buffer{};
    // An answer may come in pieces: with 3 bytes held, at most 5 more are asked for, so the reply
    // never grows past 8.
    const IoResult got = platform.net.Receive(socksSocket, std::span<char>(buffer.data(), kReplyLength - reply.size()));
    if (got.status == IoStatus::WouldBlock) return;
    if (got.status == IoStatus::Failed) {
        Fail(kTextSocksReceiveError);
        return;
    }
    if (got.status == IoStatus::Closed || got.bytes == 0) {
        // With two or more bytes the result code had arrived but the answer was cut short, hence
        // invalid; with fewer, the host simply closed.
        Fail(reply.size() >= 2 ? kTextSocksInvalid : kTextSocksClosed);
        return;
    }
    reply.append(buffer.data(), got.bytes);
    if (reply.size() < kReplyLength) return;
    switch (reply[1]) {
        case kGranted: {
            connection.PrintStatus(kTextSocksGranted, 1);
            // Set before the call, so that events arriving during it are already forwarded and a
            // Reset leaves the socket open.
            handedOver = true;
            const SocketId socket = socksSocket;
            connection.OnSocksConnected(socket);
            return;
        }
        case kRejected:
            Fail(kTextSocksRejected);
            return;
        case kNoIdentd:
            Fail(kTextSocksNoIdentd);
            return;
        case kBadUser:
            Fail(kTextSocksBadUser);
            return;
        default:
            Fail(kTextSocksInvalid);
            return;
    }
}

}  // namespace zolv

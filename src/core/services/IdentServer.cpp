// IdentServer.cpp: the identification server: listen, take one query,
// answer it and close.
#include "services/IdentServer.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "net/Address.h"

namespace zolv {
namespace {

constexpr std::size_t kMaxQuery = 256;
constexpr int kBacklog = 5;
constexpr int kColourIdent = 5;

// A decimal number after leading blanks, as the C library reads one; -1
// when the text holds none or it is out of range.
long PortNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    long value = 0;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 6) {
        value = value * 10 + (text[i++] - '0');
        ++digits;
    }
    if (digits == 0 || digits > 5 || value < 1 || value > 65535) return -1;
    return value;
}

}  // namespace

IdentServer::IdentServer(Platform& platform, const Settings& settings, PrintFn print)
    : platform(platform), settings(settings), print(std::move(print)) {}

IdentServer::~IdentServer() { ResetIdentServer(true); }

int IdentServer::Port() const {
    if (!listener) return 0;
    const auto local = platform.net.LocalEndpoint(listener);
    return local ? local->port : 0;
}

void IdentServer::StartIdentServer() {
    ResetIdentServer(true);
    if (!settings.IdentServerOn()) return;
    int error = 0;
    const int port = settings.identPort < 0 ? 0 : settings.identPort;
    Endpoint any;
    any.port = static_cast<std::uint16_t>(port > 65535 ? 0 : port);
    listener = platform.net.Listen(
        any, kBacklog, [this](NetEvent event, int e) { OnListenerEvent(event, e); }, error);
    if (listener) return;
    // Port 113 needs privileges on Linux: say so once, and the connection
    // goes on without identd.
    if (!toldListenFailure && print) {
        toldListenFailure = true;
        print("*** Identd server unable to listen on port " + std::to_string(port) + " (" +
                  std::string(std::strerror(error)) + ")",
              1, true, true);
    }
}

void IdentServer::ResetIdentServer(bool closeListener) {
    if (client) platform.net.Close(client);
    client = {};
    clientTimeout = 0;
    buffer.clear();
    replying = false;
    if (!listener) return;
    if (closeListener) {
        platform.net.Close(listener);
        listener = {};
    } else {
        platform.net.PauseAccepting(listener, false);
    }
}

void IdentServer::OnConnectStart() {
    if (!settings.IdentServerOn()) return;
    if (listener) {
        ResetIdentServer(false);
    } else {
        StartIdentServer();
    }
}

void IdentServer::OnSecondTick() {
    if (clientTimeout <= 0) return;
    if (--clientTimeout == 0) ResetIdentServer(false);
}

void IdentServer::OnListenerEvent(NetEvent event, int error) {
    if (event != NetEvent::Accept) return;
    if (error != 0) {
        ResetIdentServer(false);
        return;
    }
    AcceptIdentQuery();
}

void IdentServer::AcceptIdentQuery() {
    if (client) {
        // One query at a time: the next waits in the backlog.
        platform.net.PauseAccepting(listener, true);
        return;
    }
    int error = 0;
    client = platform.net.Accept(
        listener, [this](NetEvent event, int e) { OnClientEvent(event, e); }, error);
    if (!client) {
        ResetIdentServer(false);
        return;
    }
    platform.net.PauseAccepting(listener, true);
    if (settings.options[Opt::ShowIdentRequests] && print) {
        const auto peer = platform.net.PeerEndpoint(client);
        print(peer ? "*** Identd request from " + FormatDotted(peer->address) : std::string("*** Identd request..."),
              kColourIdent, true, false);
    }
    clientTimeout = kIdentQueryTimeout;
    buffer.clear();
}

void IdentServer::OnClientEvent(NetEvent event, int error) {
    if (!client) return;
    if (error != 0 || event == NetEvent::Close) {
        // A query cut short before its line end is still answered.
        if (!replying && event == NetEvent::Close && error == 0 && !buffer.empty()) {
            ReadIdentQuery();
            return;
        }
        ResetIdentServer(false);
        return;
    }
    if (event == NetEvent::Read && !replying) ReadIdentQuery();
    if (event == NetEvent::Write && replying) SendIdentReply();
}

void IdentServer::ReadIdentQuery() {
    std::array<char, kMaxQuery> block;
    bool ended = false;
    while (buffer.size() < kMaxQuery) {
        const std::size_t room = kMaxQuery - buffer.size();
        const IoResult got = platform.net.Receive(client, std::span<char>(block.data(), room));
        if (got.status == IoStatus::Done && got.bytes > 0) {
            buffer.append(block.data(), got.bytes);
            continue;
        }
        if (got.status == IoStatus::WouldBlock) break;
        ended = true;  // closed or failed: take what came
        break;
    }
    // A query is one line; wait for its end unless the peer is done or the
    // buffer is full.
    const std::size_t lineEnd = buffer.find('\n');
    if (lineEnd == std::string::npos && !ended && buffer.size() < kMaxQuery) return;
    std::string_view query(buffer);
    if (lineEnd != std::string::npos) query = query.substr(0, lineEnd);
    const std::size_t comma = query.find(',');
    if (comma == std::string_view::npos) {
        ResetIdentServer(false);
        return;
    }
    const long serverPort = PortNumber(query.substr(0, comma));
    const long clientPort = PortNumber(query.substr(comma + 1));
    std::string reply;
    if (serverPort < 0 || clientPort < 0) {
        // Not a pair of port numbers: the protocol's own error, not our name.
        reply = std::to_string(serverPort < 0 ? 0 : serverPort) + ", " +
                std::to_string(clientPort < 0 ? 0 : clientPort) + " : ERROR : INVALID-PORT";
    } else {
        reply = std::to_string(serverPort) + ", " + std::to_string(clientPort) + " : USERID : " + settings.identSystem +
                " : " + settings.identUserId;
        if (settings.options[Opt::ShowIdentRequests] && print)
            print("*** Identd replied: " + reply, kColourIdent, false, true);
    }
    buffer = reply + "\r\n";
    replying = true;
    SendIdentReply();
}

void IdentServer::SendIdentReply() {
    while (client && !buffer.empty()) {
        const IoResult sent = platform.net.Send(client, buffer);
        if (sent.status == IoStatus::WouldBlock) return;  // the rest on the next write event
        if (sent.status != IoStatus::Done || sent.bytes == 0) break;
        buffer.erase(0, sent.bytes);
    }
    ResetIdentServer(false);
}

}  // namespace zolv

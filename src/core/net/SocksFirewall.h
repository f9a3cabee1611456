// SocksFirewall.h: the server connection through a SOCKS 4 firewall: the
// proxy's look-up and connect, the CONNECT request, its answer, and the
// hand-over of the proxy's socket to the server connection.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "config/Settings.h"
#include "net/ServerConnection.h"
#include "zolv/platform/Platform.h"

namespace zolv {

inline constexpr std::string_view kTextSocksNoHost = "*** Unable to find SOCKS host";
inline constexpr std::string_view kTextSocksNoResolve = "*** Unable to resolve SOCKS host";
inline constexpr std::string_view kTextSocksNoSocket = "*** Unable to create socket for SOCKS host";
inline constexpr std::string_view kTextSocksNoConnect = "*** Unable to connect to SOCKS host";
inline constexpr std::string_view kTextSocksNoSend = "*** Unable to send request to SOCKS host";
inline constexpr std::string_view kTextSocksReceiveError = "*** Error receiving from SOCKS host";
inline constexpr std::string_view kTextSocksClosed = "*** Socket closed by SOCKS host";
inline constexpr std::string_view kTextSocksGranted = "*** SOCKS access granted, connecting...";
inline constexpr std::string_view kTextSocksRejected = "*** SOCKS: Rejected/Failed";
inline constexpr std::string_view kTextSocksNoIdentd = "*** SOCKS: No Identd";
inline constexpr std::string_view kTextSocksBadUser = "*** SOCKS: UserID is bad";
inline constexpr std::string_view kTextSocksInvalid = "*** Invalid SOCKS reply";

// The CONNECT request for an IPv4 server: version 4, command 1, the port and
// address in network order, the user ID and a closing 0.
std::string BuildSocks4Request(Endpoint server, std::string_view userId);

class SocksFirewall {
public:
    SocksFirewall(Platform& platform, Settings& settings, ServerConnection& connection);
    ~SocksFirewall();
    SocksFirewall(const SocksFirewall&) = delete;
    SocksFirewall& operator=(const SocksFirewall&) = delete;

    // No proxy host known: the setup dialog on its Firewall page.
    void SetOpenFirewallPage(std::function<void()> open) { openFirewallPage = std::move(open); }

    // Connects to `server` through the proxy; the connection attempt is
    // running. Every failure ends the attempt with its message.
    void StartSocksConnect(Endpoint server);
    // The connection is gone: a proxy socket not yet handed over is closed.
    void Reset();

private:
    void OnSocksHostResolved(std::optional<std::uint32_t> address);
    void OnSocksEvent(NetEvent event, int error);
    void OnSocksReply(int error);
    void Fail(std::string_view text);

    Platform& platform;
    Settings& settings;
    ServerConnection& connection;
    std::function<void()> openFirewallPage;
    SocketId socksSocket;
    LookupId lookup;
    std::string request;
    std::string reply;
    bool handedOver = false;
    std::uint64_t generation = 0;
};

}  // namespace zolv

// Net.h: non-blocking TCP sockets (IPv4, and IPv6 for connecting out), optionally under TLS, whose events arrive on the
// loop.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zolv/platform/Ids.h"

namespace zolv {

// An IPv4 address in host byte order with a port. DCC offers carry the
// address as this very 32-bit number. The server connection may also go to
// an IPv6 address: `v6` set, the address in `address6` (network order).
struct Endpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    bool v6 = false;
    std::array<std::uint8_t, 16> address6{};
    friend constexpr bool operator==(const Endpoint&, const Endpoint&) = default;
};

enum class NetEvent {
    Connect,  // a Connect finished; error 0 means the socket is connected
    Read,     // data can be received; delivered again while data is left unread
    Write,    // the socket takes data again after a Send that would block
    Close,    // the peer closed and every byte it sent has been received
    Accept,   // a listening socket has a connection waiting
    Secured,  // a StartTls finished; error 0 means the session is up and trusted
};

// `error` is 0 or an errno value (ECONNREFUSED, ETIMEDOUT, ECONNRESET, ...).
using NetHandler = std::function<void(NetEvent event, int error)>;

enum class IoStatus {
    Done,        // `bytes` were taken or received (Send may take fewer than given)
    WouldBlock,  // nothing now; a Write (send) or Read (receive) event follows
    Closed,      // receive only: the peer closed and nothing is left to read
    Failed,      // `error` says why; the socket stays open until Close
};

struct IoResult {
    IoStatus status = IoStatus::Failed;
    std::size_t bytes = 0;
    int error = 0;
};

// What a TLS session on a connected socket is to check.
struct TlsSetup {
    std::string hostName;        // sent as SNI and checked against the certificate (a name or an IP literal)
    std::string caFile;          // trusted besides the system's store; empty: the store only
    std::string clientCertFile;  // PEM holding the certificate and its key; empty: none
    // The certificate may fail verification when its SHA-256 fingerprint is
    // `pinnedSha256`. A pin set without this must match a verified certificate too.
    bool acceptUnverified = false;
    std::string pinnedSha256;  // hex, with or without colons, any case
};

struct TlsState {
    bool secured = false;
    std::string failure;      // why the session did not come up ("certificate expired", ...)
    std::string fingerprint;  // the server certificate's SHA-256, "AB:CD:..." (once it was seen)
    std::string version;      // "TLSv1.3"
    std::string cipher;
};

// Events for a socket go to the handler given when it was made, one at a
// time, never from inside the call that made it, and never after Close.
class Net {
public:
    virtual ~Net() = default;
    // Starts connecting. Always completes with exactly one Connect event,
    // carrying the error when the attempt failed (a refused port included).
    virtual SocketId Connect(Endpoint remote, NetHandler handler) = 0;
    // Binds and listens (port 0 picks a free one). Returns an empty id and
    // sets `error` when the address cannot be bound.
    virtual SocketId Listen(Endpoint local, int backlog, NetHandler handler, int& error) = 0;
    // Takes the waiting connection of a listener after an Accept event.
    virtual SocketId Accept(SocketId listener, NetHandler handler, int& error) = 0;
    // Stops or resumes Accept events of a listener.
    virtual void PauseAccepting(SocketId listener, bool paused) = 0;
    virtual IoResult Send(SocketId socket, std::string_view bytes) = 0;
    virtual IoResult Receive(SocketId socket, std::span<char> buffer) = 0;
    // Closes at once; events already queued for the socket are dropped.
    virtual void Close(SocketId socket) = 0;
    // Starts TLS on a connected socket; exactly one Secured event follows
    // (error 0, or EPROTO with the reason in Tls()). Until then Send and
    // Receive would block; afterwards they carry the plain text.
    virtual void StartTls(SocketId socket, TlsSetup setup) = 0;
    virtual TlsState Tls(SocketId socket) const = 0;
    // A TLS connection is coming: what every session needs (the trusted
    // certificates) may be read now, while a look-up runs. Later, never
    // from inside the call.
    virtual void PrepareTls() {}
    virtual std::optional<Endpoint> LocalEndpoint(SocketId socket) const = 0;
    virtual std::optional<Endpoint> PeerEndpoint(SocketId socket) const = 0;
};

}  // namespace zolv

// PosixNet.cpp: non-blocking IPv4 and IPv6 sockets, their notifiers and their event queue.
#include "zolv/qt/PosixNet.h"

#include "zolv/qt/TlsSession.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QMetaObject>
#include <QSocketNotifier>
#include <cerrno>
#include <deque>
#include <utility>

namespace zolv::qt {

namespace {

// Runs non-blocking TCP sockets, plain or under TLS, on the Qt event loop and reports to a handler
// per socket. Notifiers call Readable and Writable, which advance the socket's state and post
// events through Queue; Deliver later runs the handler from the event loop, not from inside the
// call that caused the event. Events carry a handle that is looked up afresh, so one for a closed
// socket is dropped. Because notifiers are level-triggered, reading is switched off while an event
// waits and on again once Deliver has dealt with it.
constexpr int kDefaultBacklog = 5;

sockaddr_in ToSockaddr(Endpoint endpoint) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(endpoint.address);
    address.sin_port = htons(endpoint.port);
    return address;
}

Endpoint FromSockaddr(const sockaddr_in& address) {
    return Endpoint{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

sockaddr_in6 ToSockaddr6(const Endpoint& endpoint) {
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    // The IPv6 bytes are already in network order and are copied as they stand; just the port
    // needs swapping.
    for (std::size_t i = 0; i < endpoint.address6.size(); ++i) address.sin6_addr.s6_addr[i] = endpoint.address6[i];
    address.sin6_port = htons(endpoint.port);
    return address;
}

// Either family from what getsockname or getpeername filled in.
std::optional<Endpoint> FromStorage(const sockaddr_storage& storage) {
    // sockaddr_storage is large and aligned enough for both families, and ss_family tells which
    // one the kernel wrote.
    if (storage.ss_family == AF_INET) return FromSockaddr(reinterpret_cast<const sockaddr_in&>(storage));
    if (storage.ss_family != AF_INET6) return std::nullopt;
    const auto& address = reinterpret_cast<const sockaddr_in6&>(storage);
    Endpoint endpoint;
    endpoint.v6 = true;
    for (std::size_t i = 0; i < endpoint.address6.size(); ++i) endpoint.address6[i] = address.sin6_addr.s6_addr[i];
    endpoint.port = ntohs(address.sin6_port);
    return endpoint;
}

// What a look at the receive queue without taking anything says.
enum class Pending { Data, PeerClosed, Nothing, Error };

// Tells waiting data from a closed peer, which a read notifier signals alike. MSG_PEEK leaves the
// byte for the owner's Receive. The error is nonzero only with Pending::Error, so an orderly close
// reports 0.
Pending PeekPending(int fd, int& error) {
    char byte;
    ssize_t n;
    do n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    error = 0;
    if (n > 0) return Pending::Data;
    if (n == 0) return Pending::PeerClosed;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Pending::Nothing;
    error = errno;
    return Pending::Error;
}

}  // namespace

// What is known about one socket, including the flags that keep an event from being queued twice.
// A handler may close its own socket, so a pointer to this must not be used after a handler has
// run without a new lookup by handle.
struct PosixNet::Socket {
    int fd = -1;
    State state = State::Failed;
    // Shared so that Deliver can keep the callable alive while it runs, even if it closes this
    // socket.
    std::shared_ptr<NetHandler> handler;
    std::unique_ptr<QSocketNotifier> readNotifier;
    std::unique_ptr<QSocketNotifier> writeNotifier;
    bool readQueued = false;   // a Read or Accept waits in the queue
    bool peerClosed = false;   // the Close event is queued or delivered
    bool writeWanted = false;  // a Send would block: one Write is owed
    bool acceptPaused = false;
    // While set, Deliver puts further events into deferred, so the handler is not entered a second
    // time from a nested event loop.
    bool inHandler = false;
    std::deque<std::pair<NetEvent, int>> deferred;  // arrived while the handler ran
    std::unique_ptr<TlsSession> tls;
    bool handshaking = false;
    bool readWantsWrite = false;  // a TLS receive waits for the socket to take data
    TlsState tlsState;            // kept after a failed session is dropped

    ~Socket() {
        // The session works on the descriptor, so it is ended and destroyed while that is still
        // open.
        if (tls) tls->Shutdown();
        tls.reset();
        // Notifiers go before the descriptor they watch.
        readNotifier.reset();
        writeNotifier.reset();
        if (fd >= 0) ::close(fd);
    }
};

// context receives the queued calls and the notifier signals, so handlers run in the thread that
// created this object. Destroying it removes events still posted to it.
PosixNet::PosixNet() : context(std::make_unique<QObject>()) {}

PosixNet::~PosixNet() {
    context.reset();  // drops the queued events first
    for (std::uint64_t handle : sockets.Handles()) sockets.Erase(handle);
}

// Takes over the descriptor and returns the new socket's handle. Both notifiers start switched
// off; the caller arms the one its state needs. With fd -1 there are none, and such a socket has
// nothing but its queued events. The lambdas hold the handle, not the pointer, because the socket
// may be gone when they run.
std::uint64_t PosixNet::Add(int fd, State state, NetHandler handler) {
    auto socket = std::make_unique<Socket>();
    socket->fd = fd;
    socket->state = state;
    socket->handler = std::make_shared<NetHandler>(std::move(handler));
    Socket* raw = socket.get();
    const std::uint64_t handle = sockets.Insert(std::move(socket));
    if (fd >= 0) {
        raw->readNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        raw->readNotifier->setEnabled(false);
        QObject::connect(raw->readNotifier.get(), &QSocketNotifier::activated, context.get(),
                         [this, handle] { Readable(handle); });
        raw->writeNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
        // QSocketNotifier starts enabled. Left on, this one would fire continually, as an idle
        // connected socket is nearly always writable.
        raw->writeNotifier->setEnabled(false);
        QObject::connect(raw->writeNotifier.get(), &QSocketNotifier::activated, context.get(),
                         [this, handle] { Writable(handle); });
    }
    return handle;
}

void PosixNet::ArmRead(Socket& socket, bool on) {
    if (socket.readNotifier) socket.readNotifier->setEnabled(on);
}

void PosixNet::ArmWrite(Socket& socket, bool on) {
    if (socket.writeNotifier) socket.writeNotifier->setEnabled(on);
}

// Posts the event instead of calling the handler, so a caller of Connect has its SocketId before
// the handler hears of it. Events posted from one thread arrive in the order they were queued.
void PosixNet::Queue(std::uint64_t handle, NetEvent event, int error) {
    QMetaObject::invokeMethod(
        context.get(), [this, handle, event, error] { Deliver(handle, event, error); }, Qt::QueuedConnection);
}

// Failures come back as a Connect event too, not as a return value: the outcome is queued here if
// known at once, otherwise by Writable.
SocketId PosixNet::Connect(Endpoint remote, NetHandler handler) {
    const int fd = ::socket(remote.v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        // Still a socket to the caller, so the failure arrives the one way
        // every connect ends: as its Connect event.
        const int error = errno;
        const std::uint64_t handle = Add(-1, State::Failed, std::move(handler));
        Queue(handle, NetEvent::Connect, error);
        return SocketId{handle};
    }
    int rc;
    if (remote.v6) {
        const sockaddr_in6 address = ToSockaddr6(remote);
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } else {
        const sockaddr_in address = ToSockaddr(remote);
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    const int error = rc == 0 ? 0 : errno;
    if (rc == 0) {
        const std::uint64_t handle = Add(fd, State::Connected, std::move(handler));
        // Data may be waiting already, but its Read is queued when the notifier fires, and so
        // behind the Connect posted here.
        ArmRead(*sockets.Find(handle), true);
        Queue(handle, NetEvent::Connect, 0);
        return SocketId{handle};
    }
    // An interrupted connect goes on in the background, like one in progress.
    if (error == EINPROGRESS || error == EINTR) {
        const std::uint64_t handle = Add(fd, State::Connecting, std::move(handler));
        // The kernel makes the socket writable when the connect ends, well or badly; Writable then
        // asks which.
        ArmWrite(*sockets.Find(handle), true);
        return SocketId{handle};
    }
    // The descriptor stays with the failed socket, its notifiers off, until the caller closes the
    // id.
    const std::uint64_t handle = Add(fd, State::Failed, std::move(handler));
    Queue(handle, NetEvent::Connect, error);
    return SocketId{handle};
}

// Unlike Connect, this reports failure directly, through error and an empty id. A backlog of zero
// or less means kDefaultBacklog.
SocketId PosixNet::Listen(Endpoint local, int backlog, NetHandler handler, int& error) {
    error = 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = errno;
        return {};
    }
    // Lets a restarted program bind its port while connections of the previous run are still in
    // TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = ToSockaddr(local);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, backlog > 0 ? backlog : kDefaultBacklog) != 0) {
        // Saved before close, which may change errno.
        error = errno;
        ::close(fd);
        return {};
    }
    const std::uint64_t handle = Add(fd, State::Listening, std::move(handler));
    ArmRead(*sockets.Find(handle), true);
    return SocketId{handle};
}

// Takes one waiting connection. The new socket is connected from the start, so no Connect event is
// sent for it.
SocketId PosixNet::Accept(SocketId listener, NetHandler handler, int& error) {
    Socket* socket = sockets.Find(listener.value);
    if (!socket) {
        error = EBADF;
        return {};
    }
    if (socket->state != State::Listening) {
        error = EINVAL;
        return {};
    }
    int fd;
    // The flags are passed here because on Linux an accepted socket does not inherit non-blocking
    // mode from its listener.
    do fd = ::accept4(socket->fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A client may have gone again since the Accept event, so finding nothing is an ordinary
        // result. It is reported as EWOULDBLOCK, which leaves callers one value to test.
        error = (errno == EAGAIN) ? EWOULDBLOCK : errno;
        return {};
    }
    error = 0;
    const std::uint64_t handle = Add(fd, State::Connected, std::move(handler));
    ArmRead(*sockets.Find(handle), true);
    return SocketId{handle};
}

// While paused, new connections wait in the kernel's backlog. An Accept already queued is dropped
// by Deliver if the pause still holds then; if accepting was resumed before that, it is delivered
// as usual.
void PosixNet::PauseAccepting(SocketId listener, bool paused) {
    Socket* socket = sockets.Find(listener.value);
    if (!socket || socket->state != State::Listening) return;
    socket->acceptPaused = paused;
    // Resuming re-arms at once unless an Accept is queued or its handler runs:
    // both re-arm when they are done.
    ArmRead(*socket, !paused && !socket->readQueued && !socket->inHandler);
}

// May take fewer bytes than given, and Done then brings no Write event. If 3000 of 8000 bytes are
// taken, the caller sends the other 5000 itself, until WouldBlock tells it to wait for Write.
IoResult PosixNet::Send(SocketId id, std::string_view bytes) {
    Socket* socket = sockets.Find(id.value);
    if (!socket) return {IoStatus::Failed, 0, EBADF};
    if (socket->state == State::Failed || socket->state == State::Listening) return {IoStatus::Failed, 0, ENOTCONN};
    if (bytes.empty()) return {IoStatus::Done, 0, 0};
    if (socket->handshaking) {
        // Only noted here, because the handshake controls both notifiers; StepHandshake arms the
        // write side when it is done.
        socket->writeWanted = true;
        return {IoStatus::WouldBlock, 0, 0};
    }
    if (socket->tls) {
        std::size_t taken = 0;
        switch (socket->tls->Write(bytes, taken)) {
            case TlsSession::Step::Done:
                return {IoStatus::Done, taken, 0};
            case TlsSession::Step::WantRead:
            case TlsSession::Step::WantWrite:
                socket->writeWanted = true;
                ArmWrite(*socket, true);
                return {IoStatus::WouldBlock, 0, 0};
            case TlsSession::Step::Closed:
            case TlsSession::Step::Failed:
                return {IoStatus::Failed, 0, EPROTO};
        }
    }
    ssize_t n;
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE,
    // which would end the process by default.
    do n = ::send(socket->fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n >= 0) return {IoStatus::Done, static_cast<std::size_t>(n), 0};
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK) {
        socket->writeWanted = true;
        // While connecting, the write notifier already waits for the connect
        // to finish; the Write follows from there.
        if (socket->state == State::Connected) ArmWrite(*socket, true);
        return {IoStatus::WouldBlock, 0, 0};
    }
    return {IoStatus::Failed, 0, error};
}

IoResult PosixNet::Receive(SocketId id, std::span<char> buffer) {
    Socket* socket = sockets.Find(id.value);
    if (!socket) return {IoStatus::Failed, 0, EBADF};
    if (socket->state == State::Failed || socket->state == State::Listening) return {IoStatus::Failed, 0, ENOTCONN};
    // Answered early because recv with no room returns 0, which would read as a closed peer below.
    if (buffer.empty()) return {IoStatus::Done, 0, 0};
    if (socket->handshaking) return {IoStatus::WouldBlock, 0, 0};
    if (socket->tls) {
        std::size_t got = 0;
        switch (socket->tls->Read(buffer.data(), buffer.size(), got)) {
            case TlsSession::Step::Done:
                return {IoStatus::Done, got, 0};
            case TlsSession::Step::WantRead:
                return {IoStatus::WouldBlock, 0, 0};
            case TlsSession::Step::WantWrite:
                // TLS may have to send before it can go on reading. The flag makes Writable queue
                // a Read once the socket takes data.
                socket->readWantsWrite = true;
                ArmWrite(*socket, true);
                return {IoStatus::WouldBlock, 0, 0};
            case TlsSession::Step::Closed:
                return {IoStatus::Closed, 0, 0};
            case TlsSession::Step::Failed:
                return {IoStatus::Failed, 0, EPROTO};
        }
    }
    ssize_t n;
    do n = ::recv(socket->fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n > 0) return {IoStatus::Done, static_cast<std::size_t>(n), 0};
    if (n == 0) return {IoStatus::Closed, 0, 0};
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK) return {IoStatus::WouldBlock, 0, 0};
    return {IoStatus::Failed, 0, error};
}

// A handler may call this for its own socket: Deliver holds a reference to the handler and looks
// the handle up again afterwards.
void PosixNet::Close(SocketId id) {
    // Events still queued for it find nothing and are dropped.
    sockets.Erase(id.value);
}

// Turns a connected plain socket into a TLS one. The outcome arrives as Secured: 0 when encrypted,
// EPROTO when the handshake failed, ENOTCONN when the socket was not connected or had TLS already.
// An unknown id gets no event.
void PosixNet::StartTls(SocketId id, TlsSetup setup) {
    Socket* socket = sockets.Find(id.value);
    if (!socket) return;
    if (socket->state != State::Connected || socket->tls || socket->handshaking) {
        socket->tlsState.failure = "the socket is not connected";
        Queue(id.value, NetEvent::Secured, ENOTCONN);
        return;
    }
    // Records go out as they are made: waiting for the ACK of the handshake's
    // last flight before the first line would cost a delayed ACK (40 ms).
    const int on = 1;
    ::setsockopt(socket->fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    socket->tls = std::make_unique<TlsSession>(socket->fd, setup);
    // Set before the first step, which may already finish or fail and clear it again.
    socket->handshaking = true;
    StepHandshake(id.value, *socket);
}

// Queued, so the caller carries on first and the work runs in a later turn of the event loop.
void PosixNet::PrepareTls() {
    QMetaObject::invokeMethod(
        context.get(), [] { WarmTrustStore(); }, Qt::QueuedConnection);
}

TlsState PosixNet::Tls(SocketId id) const {
    const Socket* socket = sockets.Find(id.value);
    if (!socket) return {};
    // A failed handshake drops its session, so the copy in tlsState still tells the caller why it
    // failed.
    return socket->tls ? socket->tls->State() : socket->tlsState;
}

// Advances the handshake as far as the socket allows. StartTls makes the first call, Readable and
// Writable the later ones. Both notifiers are switched off and just the one TLS asks for goes on
// again; a write notifier left on during a wait for the peer would fire without pause.
void PosixNet::StepHandshake(std::uint64_t handle, Socket& socket) {
    ArmRead(socket, false);
    ArmWrite(socket, false);
    switch (socket.tls->Handshake()) {
        case TlsSession::Step::WantRead:
            ArmRead(socket, true);
            return;
        case TlsSession::Step::WantWrite:
            ArmWrite(socket, true);
            return;
        case TlsSession::Step::Done:
            socket.handshaking = false;
            socket.tlsState = socket.tls->State();
            ArmRead(socket, true);
            // Lines sent while the handshake ran are owed their Write.
            if (socket.writeWanted) ArmWrite(socket, true);
            Queue(handle, NetEvent::Secured, 0);
            return;
        case TlsSession::Step::Closed:
        case TlsSession::Step::Failed:
            socket.handshaking = false;
            socket.tlsState = socket.tls->State();
            socket.tls.reset();
            // From here Send and Receive answer ENOTCONN. The descriptor stays open, its notifiers
            // off, until Close, and lines that waited for the handshake get no Write.
            socket.state = State::Failed;
            Queue(handle, NetEvent::Secured, EPROTO);
            return;
    }
}

// Asks the kernel, so a listener opened on port 0 reports the port it was really given.
std::optional<Endpoint> PosixNet::LocalEndpoint(SocketId id) const {
    const Socket* socket = sockets.Find(id.value);
    if (!socket || socket->fd < 0) return std::nullopt;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket->fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return std::nullopt;
    return FromStorage(address);
}

// Also empty while a connect is still under way, since getpeername fails until there is a peer.
std::optional<Endpoint> PosixNet::PeerEndpoint(SocketId id) const {
    const Socket* socket = sockets.Find(id.value);
    if (!socket || socket->fd < 0) return std::nullopt;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(socket->fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return std::nullopt;
    return FromStorage(address);
}

void PosixNet::Readable(std::uint64_t handle) {
    Socket* socket = sockets.Find(handle);
    if (!socket) return;
    if (socket->handshaking) {
        StepHandshake(handle, *socket);
        return;
    }
    // Level-triggered: quiet until the queued event has been handled.
    ArmRead(*socket, false);
    if (socket->state == State::Listening) {
        // Leaves the notifier off; PauseAccepting arms it again on resuming.
        if (socket->acceptPaused) return;
        socket->readQueued = true;
        Queue(handle, NetEvent::Accept, 0);
        return;
    }
    if (socket->state != State::Connected || socket->peerClosed) return;
    int error = 0;
    // A notifier fires for data, end of stream and errors alike. The peek sees unread bytes before
    // the end, so Close is not queued while the receive queue still holds data.
    switch (PeekPending(socket->fd, error)) {
        case Pending::Data:
            socket->readQueued = true;
            Queue(handle, NetEvent::Read, 0);
            break;
        case Pending::PeerClosed:
        case Pending::Error:
            // Keeps Close from being sent twice and reading from being armed again: at end of
            // stream a socket stays readable and would fire forever.
            socket->peerClosed = true;
            Queue(handle, NetEvent::Close, error);
            break;
        case Pending::Nothing:
            // A wake-up without cause queues nothing, so no Deliver will arm the notifier; it has
            // to happen here.
            ArmRead(*socket, true);
            break;
    }
}

// Handles one write activation and leaves the notifier off unless something still waits. It may
// mean a handshake step, a TLS read held up by a write, the end of a connect or an owed Write.
void PosixNet::Writable(std::uint64_t handle) {
    Socket* socket = sockets.Find(handle);
    if (!socket) return;
    if (socket->handshaking) {
        StepHandshake(handle, *socket);
        return;
    }
    ArmWrite(*socket, false);
    if (socket->readWantsWrite) {
        socket->readWantsWrite = false;
        if (!socket->readQueued) {
            socket->readQueued = true;
            Queue(handle, NetEvent::Read, 0);
        }
    }
    if (socket->state == State::Connecting) {
        int error = 0;
        socklen_t length = sizeof error;
        // SO_ERROR holds the result of the background connect, 0 for success. If the query itself
        // fails, its errno stands in for the result.
        if (::getsockopt(socket->fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        if (error == 0) {
            socket->state = State::Connected;
            ArmRead(*socket, true);
            // writeWanted stays set, so the next activation queues the owed Write, behind the
            // Connect posted below.
            if (socket->writeWanted) ArmWrite(*socket, true);
        } else {
            socket->state = State::Failed;
        }
        Queue(handle, NetEvent::Connect, error);
        return;
    }
    if (socket->state == State::Connected && socket->writeWanted) {
        // Cleared before queueing, so several Sends that would block share one Write.
        socket->writeWanted = false;
        Queue(handle, NetEvent::Write, 0);
    }
}

// The one place where handlers run. It checks the event against the socket's present state, calls
// the handler, then arms the notifier again or queues what is left.
void PosixNet::Deliver(std::uint64_t handle, NetEvent event, int error) {
    Socket* socket = sockets.Find(handle);
    if (!socket) return;  // closed after the event was queued
    if (socket->inHandler) {
        socket->deferred.emplace_back(event, error);
        return;
    }
    if ((event == NetEvent::Read || event == NetEvent::Close) && socket->handshaking) {
        // The handshake reads the socket itself and tells its end by Secured.
        socket->readQueued = false;
        return;
    }
    if (event == NetEvent::Read) {
        socket->readQueued = false;
        // The owner may have read everything, or the peer may have closed,
        // since this was queued: tell what holds now. Bytes the TLS layer
        // has decrypted already count as data.
        int peekError = 0;
        const Pending pending =
            socket->tls && socket->tls->Pending() > 0 ? Pending::Data : PeekPending(socket->fd, peekError);
        switch (pending) {
            case Pending::Data:
                break;
            case Pending::PeerClosed:
            case Pending::Error:
                // The Read becomes a Close. This happens when the owner took the last bytes during
                // another event and the peer closed before this one was delivered.
                socket->peerClosed = true;
                event = NetEvent::Close;
                error = peekError;
                break;
            case Pending::Nothing:
                ArmRead(*socket, true);
                return;
        }
    } else if (event == NetEvent::Accept) {
        socket->readQueued = false;
        if (socket->acceptPaused) return;  // resuming re-arms
    }

    socket->inHandler = true;
    // The local copy keeps the callable alive if it closes its own socket, which destroys the
    // Socket and its reference.
    const std::shared_ptr<NetHandler> handler = socket->handler;
    if (*handler) (*handler)(event, error);

    socket = sockets.Find(handle);
    if (!socket) return;  // the handler closed it
    socket->inHandler = false;
    // event is what was delivered, so a Read that turned into Close does not arm reading again.
    if (event == NetEvent::Read && !socket->peerClosed) {
        // Decrypted bytes left in the session raise no notifier: ask again.
        if (socket->tls && socket->tls->Pending() > 0 && !socket->readQueued) {
            socket->readQueued = true;
            Queue(handle, NetEvent::Read, 0);
        } else {
            ArmRead(*socket, true);
        }
    }
    // The notifier fires again while clients are still waiting, so a handler may accept just one
    // per event.
    if (event == NetEvent::Accept && !socket->acceptPaused) ArmRead(*socket, true);
    // Queued anew rather than run here, so they pass through the checks above again, in their old
    // order. If the first one closes the socket, the others find no handle and are dropped.
    while (!socket->deferred.empty()) {
        const auto [later, laterError] = socket->deferred.front();
        socket->deferred.pop_front();
        Queue(handle, later, laterError);
    }
}

}  // namespace zolv::qt

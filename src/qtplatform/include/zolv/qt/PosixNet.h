// PosixNet.h: the program's sockets as non-blocking POSIX IPv4 sockets watched by the Qt loop.
#pragma once

#include <QObject>
#include <cstddef>
#include <memory>

#include "zolv/platform/Net.h"
#include "zolv/qt/SlotMap.h"

namespace zolv::qt {

// A socket may carry TLS (StartTls): while its handshake runs the notifiers
// drive the handshake, then Send and Receive move plain text through it.
//
// Each socket has a read and a write QSocketNotifier. A notifier never calls
// the owner: it queues an event, and the event is delivered from the loop
// after checking that the socket still exists, so closing a socket drops its
// queued events. While a socket's handler runs (it may open a modal dialog,
// whose nested loop keeps delivering), further events for that socket wait
// until the handler returns.
//
// Reads are level-triggered: after a Read handler the read notifier is armed
// again, so a Read follows as long as data is left. The peer's close is told
// once, when nothing is left to read. Writes are edge-triggered: the write
// notifier is armed only after a Send would block, and then gives one Write.
class PosixNet final : public Net {
public:
    PosixNet();
    ~PosixNet() override;
    PosixNet(const PosixNet&) = delete;
    PosixNet& operator=(const PosixNet&) = delete;

    SocketId Connect(Endpoint remote, NetHandler handler) override;
    SocketId Listen(Endpoint local, int backlog, NetHandler handler, int& error) override;
    SocketId Accept(SocketId listener, NetHandler handler, int& error) override;
    void PauseAccepting(SocketId listener, bool paused) override;
    IoResult Send(SocketId socket, std::string_view bytes) override;
    IoResult Receive(SocketId socket, std::span<char> buffer) override;
    void Close(SocketId socket) override;
    std::optional<Endpoint> LocalEndpoint(SocketId socket) const override;
    std::optional<Endpoint> PeerEndpoint(SocketId socket) const override;
    void StartTls(SocketId socket, TlsSetup setup) override;
    TlsState Tls(SocketId socket) const override;
    void PrepareTls() override;

    std::size_t OpenSockets() const { return sockets.Size(); }

private:
    enum class State { Connecting, Connected, Listening, Failed };
    struct Socket;
    std::uint64_t Add(int fd, State state, NetHandler handler);
    void Queue(std::uint64_t handle, NetEvent event, int error);
    void Deliver(std::uint64_t handle, NetEvent event, int error);
    void Readable(std::uint64_t handle);
    void Writable(std::uint64_t handle);
    void ArmRead(Socket& socket, bool on);
    void ArmWrite(Socket& socket, bool on);
    void StepHandshake(std::uint64_t handle, Socket& socket);

    std::unique_ptr<QObject> context;
    SlotMap<Socket> sockets;
};

}  // namespace zolv::qt

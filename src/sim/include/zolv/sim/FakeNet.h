// FakeNet.h: sockets whose far end the test plays, on the simulated loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zolv/platform/Net.h"
#include "zolv/sim/Addresses.h"
#include "zolv/sim/HandlePool.h"
#include "zolv/sim/SimLoop.h"

namespace zolv::sim {

class FakeNet;

// Bytes waiting to be received: reading from the front costs nothing until
// the read part is large enough to be worth dropping in one go.
class ByteQueue {
public:
    bool empty() const { return read == bytes.size(); }
    std::size_t size() const { return bytes.size() - read; }
    const char* data() const { return bytes.data() + read; }
    void append(std::string_view more) { bytes.append(more); }
    void clear() {
        bytes.clear();
        read = 0;
    }
    void Consume(std::size_t n) {
        read += n;
        if (read == bytes.size()) {
            clear();
        } else if (read > 65536 && read * 2 > bytes.size()) {
            bytes.erase(0, read);
            read = 0;
        }
    }

private:
    std::string bytes;
    std::size_t read = 0;
};

// How the far end answers a Connect it was not told about one by one.
enum class ConnectAnswer {
    Wait,    // no answer until the test calls Accept, Refuse or Fail on the peer
    Accept,  // Connect event with error 0
    Refuse,  // Connect event with ECONNREFUSED
};

// The far end of one socket, and the test's view of it. It stays readable
// after the client closed the socket, so a test can still look at what was
// sent. Every method that makes the client see something posts an event to
// the loop; nothing reaches the client from inside these calls.
class FakePeer {
public:
    enum class Kind { Outgoing, Listener, Incoming };
    enum class State {
        Connecting,  // an outgoing connect not answered yet
        Waiting,     // an incoming connection not accepted yet
        Connected,
        Listening,
        Failed,  // the connect was refused or failed, or the connection reset
    };

    FakePeer(FakeNet& net, Kind kind);

    SocketId id() const { return socketId; }
    Kind kind() const { return peerKind; }
    State state() const { return peerState; }
    // The client still holds the socket (it has not called Close).
    bool Open() const { return !clientClosed; }
    bool ClosedByClient() const { return clientClosed; }
    Endpoint remote() const { return remoteEndpoint; }
    Endpoint local() const { return localEndpoint; }
    void SetRemote(Endpoint endpoint) { remoteEndpoint = endpoint; }
    void SetLocal(Endpoint endpoint) { localEndpoint = endpoint; }

    // Answering an outgoing connect; each returns false when the connect was
    // already answered, so a socket never gets a second Connect event.
    bool Accept();
    bool Refuse();
    bool Fail(int error);  // ETIMEDOUT, ENETUNREACH, ...

    // Bytes from the far end. Read events follow while any of it is unread.
    void Push(std::string_view bytes);
    void PushLine(std::string_view line) { Push(std::string(line) + "\r\n"); }
    // The far end closes; the client gets Close once it has read every byte.
    void Close();
    // The far end resets: unread data is lost, Close arrives with ECONNRESET.
    void Reset();
    std::size_t Unread() const { return inbound.size(); }
    bool PeerClosed() const { return peerClosed; }

    // From now on Send takes at most `bytes` in all, then would block.
    void LimitSend(std::size_t bytes);
    // The far end takes `bytes` more; a client that was told "would block"
    // gets exactly one Write event.
    void AllowSend(std::size_t bytes);
    // No limit any more; Write as for AllowSend.
    void Drain();
    bool WriteBlocked() const { return writeWanted; }

    // TLS stand-in: no records, only the states. While the handshake runs
    // Send and Receive would block; the test ends it either way.
    enum class Tls { None, Handshaking, Secured, Failed };
    Tls TlsPhase() const { return tlsPhase; }
    const TlsSetup& TlsAsked() const { return tlsSetup; }
    // Ends the handshake with Secured, error 0; false when none runs.
    bool CompleteTls(std::string fingerprint = std::string(kFakeFingerprint));
    // Ends it with Secured, EPROTO, and `reason` as the failure.
    bool FailTls(std::string reason, std::string fingerprint = std::string(kFakeFingerprint));
    static constexpr std::string_view kFakeFingerprint =
        "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF";

    // Everything the client sent, in order.
    const std::string& Sent() const { return sent; }
    // The complete lines sent (LF ends a line, a CR before it is dropped);
    // a trailing piece without its LF is left out.
    std::vector<std::string> SentLines() const;
    // The lines sent since the last call, consumed.
    std::vector<std::string> TakeSentLines();
    void ClearSent() {
        sent.clear();
        taken = 0;
    }

private:
    friend class FakeNet;

    FakeNet& net;
    Kind peerKind;
    State peerState;
    SocketId socketId;
    NetHandler handler;
    Endpoint remoteEndpoint;
    Endpoint localEndpoint;
    ByteQueue inbound;
    std::string sent;
    std::size_t taken = 0;  // bytes of `sent` consumed by TakeSentLines
    std::optional<std::size_t> sendWindow;
    int failure = 0;
    bool clientClosed = false;
    bool peerClosed = false;
    bool closeNotified = false;
    bool writeWanted = false;
    bool readQueued = false;
    // Listeners only.
    int backlog = 0;
    bool paused = false;
    bool acceptQueued = false;
    std::deque<FakePeer*> waiting;
    FakePeer* listener = nullptr;  // incoming connections: where they wait
    Tls tlsPhase = Tls::None;
    TlsSetup tlsSetup;
    TlsState tlsState;
};

// How the far end answers a StartTls.
enum class TlsAnswer {
    Wait,    // the test calls CompleteTls or FailTls
    Accept,  // the handshake completes at once with the fake fingerprint
};

class FakeNet final : public Net {
public:
    explicit FakeNet(SimLoop& loop);
    ~FakeNet() override;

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
    void SetTlsAnswer(TlsAnswer answer) { tlsAnswer = answer; }

    // Scripting connects: an answer for one address and port, and for the rest.
    void Answer(Endpoint remote, ConnectAnswer answer) { answers[Key(remote)] = answer; }
    void SetDefaultAnswer(ConnectAnswer answer) { defaultAnswer = answer; }
    // Runs for every new outgoing socket after its scripted answer was applied
    // (a harness can accept it and push a greeting).
    void OnConnect(std::function<void(FakePeer&)> hook) { connectHook = std::move(hook); }
    // The next Listen on `port` fails with `error` (EADDRINUSE, EACCES, ...).
    void FailListen(std::uint16_t port, int error) { listenFailures[port] = error; }
    // The local address of sockets that connect out (default 127.0.0.1).
    void SetLocalAddress(std::uint32_t address) { localAddress = address; }

    // A connection from `from` arrives at a listener; nullptr when `listener`
    // is not listening. It is refused (state Failed) when the backlog is full.
    FakePeer* Incoming(SocketId listener, Endpoint from);
    FakePeer* Incoming(std::uint16_t listeningPort, Endpoint from);

    // The test's handles. Peers are kept for the whole run.
    FakePeer* Peer(SocketId id);
    FakePeer* LastPeer();                      // the newest outgoing connect
    FakePeer* LastPeerTo(Endpoint remote);     // the newest connect to there
    FakePeer* ListenerOn(std::uint16_t port);  // an open listener on the port
    const std::vector<std::unique_ptr<FakePeer>>& Peers() const { return peers; }
    std::size_t OpenSockets() const { return open.size(); }
    // Events dropped because their socket had been closed.
    std::size_t DroppedEvents() const { return dropped; }

private:
    friend class FakePeer;

    static std::uint64_t Key(Endpoint e) { return (std::uint64_t(e.address) << 16) | e.port; }
    FakePeer* OpenPeer(SocketId id) const;
    FakePeer& NewPeer(FakePeer::Kind kind);
    SocketId Register(FakePeer& peer);
    void Deliver(FakePeer& peer, NetEvent event, int error);
    void QueueRead(FakePeer& peer);
    void QueueClose(FakePeer& peer, int error);
    void QueueAccept(FakePeer& listener);
    std::uint16_t FreePort();

    SimLoop& loop;
    HandlePool handles;
    std::vector<std::unique_ptr<FakePeer>> peers;
    std::unordered_map<std::uint64_t, FakePeer*> open;
    std::map<std::uint64_t, ConnectAnswer> answers;
    std::map<std::uint16_t, int> listenFailures;
    ConnectAnswer defaultAnswer = ConnectAnswer::Wait;
    TlsAnswer tlsAnswer = TlsAnswer::Accept;
    std::function<void(FakePeer&)> connectHook;
    std::uint32_t localAddress = kLoopback;
    std::uint16_t nextPort = 40000;
    std::size_t dropped = 0;
    // Cleared on destruction so that events still queued find nothing.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace zolv::sim

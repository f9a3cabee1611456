// FakeNet.cpp: the scripted far end of every socket, and the event rules of the seam.
#include "zolv/sim/FakeNet.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zolv::sim {

// Simulates a network in memory: a test drives the far end through FakePeer, while the program
// uses socket ids on FakeNet. Calls on either side change the peer's state at once, but the
// program hears of it only through events that Deliver posts to the loop. The open map ties an id
// to its peer until the program closes it, and events still queued for a closed id are counted and
// dropped. Peers themselves stay in the peers list after closing, so what was sent can still be
// inspected.
FakePeer::FakePeer(FakeNet& owner, Kind kind)
    : net(owner), peerKind(kind), peerState(kind == Kind::Listener ? State::Listening : State::Connecting) {
    if (kind == Kind::Incoming) peerState = State::Waiting;
}

bool FakePeer::Accept() {
    // A connection can be answered once: after Accept or Fail the state is no longer Connecting
    // and a second answer returns false.
    if (peerKind != Kind::Outgoing || peerState != State::Connecting || clientClosed) return false;
    peerState = State::Connected;
    net.Deliver(*this, NetEvent::Connect, 0);
    // Bytes the test pushed before answering arrive after the Connect event.
    if (!inbound.empty()) net.QueueRead(*this);
    if (peerClosed && inbound.empty()) net.QueueClose(*this, 0);
    return true;
}

bool FakePeer::Refuse() { return Fail(ECONNREFUSED); }

bool FakePeer::Fail(int error) {
    if (peerKind != Kind::Outgoing || peerState != State::Connecting || clientClosed) return false;
    peerState = State::Failed;
    // A Connect event with error 0 means success, so a failure must carry some other number.
    failure = error != 0 ? error : ECONNREFUSED;
    net.Deliver(*this, NetEvent::Connect, failure);
    return true;
}

void FakePeer::Push(std::string_view bytes) {
    if (peerState == State::Failed || peerState == State::Listening || peerClosed || bytes.empty()) return;
    inbound.append(bytes);
    // Before the connection is up the bytes only collect in inbound; the net's or the peer's
    // Accept announces them later.
    if (peerState == State::Connected) net.QueueRead(*this);
}

void FakePeer::Close() {
    if (peerState == State::Failed || peerState == State::Listening || peerClosed) return;
    if (peerState == State::Connecting) {
        Refuse();
        return;
    }
    peerClosed = true;
    // Unread bytes hold the Close event back. After Push("abc") and Close() the program gets Read
    // first, and the Receive that takes the third byte queues the Close.
    if (peerState == State::Connected && inbound.empty()) net.QueueClose(*this, 0);
}

void FakePeer::Reset() {
    switch (peerState) {
        case State::Failed:
        case State::Listening:
            return;
        case State::Connecting:
            Refuse();
            return;
        case State::Waiting:
            // The program has no id for a waiting connection, so no event is sent; leaving the
            // queue keeps Accept from handing it out.
            if (listener) {
                auto& queue = listener->waiting;
                queue.erase(std::remove(queue.begin(), queue.end(), this), queue.end());
            }
            peerState = State::Failed;
            failure = ECONNRESET;
            return;
        case State::Connected:
            // Unlike Close, a reset throws unread bytes away. A Read already queued then finds
            // inbound empty and stays silent.
            inbound.clear();
            peerState = State::Failed;
            failure = ECONNRESET;
            net.QueueClose(*this, ECONNRESET);
            return;
    }
}

// The window is what may still be sent, not a total: Send subtracts from it and AllowSend adds to
// it.
void FakePeer::LimitSend(std::size_t bytes) { sendWindow = bytes; }

void FakePeer::AllowSend(std::size_t bytes) {
    if (!sendWindow || bytes == 0) return;
    *sendWindow += bytes;
    // A Write event is sent only when an earlier Send was blocked, and once per block; the program
    // has to try again to ask for another.
    if (writeWanted) {
        writeWanted = false;
        net.Deliver(*this, NetEvent::Write, 0);
    }
}

void FakePeer::Drain() {
    sendWindow.reset();
    if (writeWanted) {
        writeWanted = false;
        net.Deliver(*this, NetEvent::Write, 0);
    }
}

bool FakePeer::CompleteTls(std::string fingerprint) {
    if (tlsPhase != Tls::Handshaking || clientClosed) return false;
    tlsPhase = Tls::Secured;
    tlsState.secured = true;
    tlsState.fingerprint = std::move(fingerprint);
    tlsState.version = "TLSv1.3";
    tlsState.cipher = "TLS_AES_256_GCM_SHA384";
    net.Deliver(*this, NetEvent::Secured, 0);
    // A Read that came up during the handshake was discarded by Deliver, so bytes that are still
    // held need a new one.
    if (!inbound.empty()) net.QueueRead(*this);
    if (writeWanted) {
        writeWanted = false;
        net.Deliver(*this, NetEvent::Write, 0);
    }
    return true;
}

bool FakePeer::FailTls(std::string reason, std::string fingerprint) {
    if (tlsPhase != Tls::Handshaking || clientClosed) return false;
    // peerState stays Connected; it is the TLS phase that makes later Send and Receive calls fail
    // with EPROTO.
    tlsPhase = Tls::Failed;
    tlsState.failure = std::move(reason);
    tlsState.fingerprint = std::move(fingerprint);
    net.Deliver(*this, NetEvent::Secured, EPROTO);
    return true;
}

namespace {

// Returns finished lines only, without their line feed and one carriage return before it; text
// after the last line feed is left out.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
    }
    return lines;
}

}  // namespace

std::vector<std::string> FakePeer::SentLines() const { return SplitLines(sent); }

std::vector<std::string> FakePeer::TakeSentLines() {
    const std::size_t lastEnd = sent.rfind('\n');
    // taken is the offset just past the last line handed out. With "NICK a\r\nUS" sent, the first
    // call returns "NICK a" and sets it to 8; "US" waits until its line feed is sent.
    if (lastEnd == std::string::npos || lastEnd + 1 <= taken) return {};
    auto lines = SplitLines(std::string_view(sent).substr(taken, lastEnd + 1 - taken));
    taken = lastEnd + 1;
    return lines;
}

FakeNet::FakeNet(SimLoop& simLoop) : loop(simLoop) {}

FakeNet::~FakeNet() { *alive = false; }

FakePeer& FakeNet::NewPeer(FakePeer::Kind kind) {
    // Each peer has its own allocation because open, the waiting queues and callers keep plain
    // pointers, which must survive growth of the vector.
    peers.push_back(std::make_unique<FakePeer>(*this, kind));
    return *peers.back();
}

SocketId FakeNet::Register(FakePeer& peer) {
    // An incoming peer gets its id only when accepted; until then Deliver and the Queue functions
    // ignore it.
    peer.socketId = SocketId{handles.Allocate()};
    open[peer.socketId.value] = &peer;
    return peer.socketId;
}

FakePeer* FakeNet::OpenPeer(SocketId id) const {
    auto it = open.find(id.value);
    return it == open.end() ? nullptr : it->second;
}

std::uint16_t FakeNet::FreePort() {
    for (;;) {
        const std::uint16_t port = nextPort;
        // Ports run up to 60999 and start again at 40000. Only open listeners block a port; those
        // of outgoing sockets are not checked.
        nextPort = nextPort >= 60999 ? 40000 : std::uint16_t(nextPort + 1);
        if (!ListenerOn(port)) return port;
    }
}

void FakeNet::Deliver(FakePeer& peer, NetEvent event, int error) {
    if (!peer.socketId || peer.clientClosed) return;
    std::weak_ptr<bool> netAlive = alive;
    // The event carries the id, not the peer, so that a Close before delivery is noticed by the
    // look-up.
    const SocketId id = peer.socketId;
    loop.Post([this, netAlive, id, event, error] {
        if (netAlive.expired()) return;
        FakePeer* target = OpenPeer(id);
        if (!target) {
            // Closed since the event was queued: it is dropped, as the seam promises.
            ++dropped;
            return;
        }
        switch (event) {
            case NetEvent::Read:
                // Cleared before the handler runs, so that a Receive inside it can queue the next
                // Read for bytes it left.
                target->readQueued = false;
                // Read meanwhile by a Receive outside the event: nothing to tell.
                if (target->inbound.empty()) return;
                // The handshake holds the bytes back; it queues a Read when done.
                if (target->tlsPhase == FakePeer::Tls::Handshaking) return;
                break;
            case NetEvent::Accept:
                target->acceptQueued = false;
                // The waiting connection may have been accepted or reset, or the listener paused,
                // since the event was queued.
                if (target->paused || target->waiting.empty()) return;
                break;
            default:
                break;
        }
        // A copy, so that the handler may close its own socket while it runs.
        NetHandler handler = target->handler;
        if (handler) handler(event, error);
    });
}

void FakeNet::QueueRead(FakePeer& peer) {
    // One Read at a time is enough: three pushes before the loop runs give one event, and Receive
    // queues another if bytes remain.
    if (peer.readQueued || peer.clientClosed || !peer.socketId) return;
    peer.readQueued = true;
    Deliver(peer, NetEvent::Read, 0);
}

void FakeNet::QueueClose(FakePeer& peer, int error) {
    if (peer.closeNotified || peer.clientClosed || !peer.socketId) return;
    // The mark is never taken back, so a socket gets at most one Close, with the error of
    // whichever cause came first.
    peer.closeNotified = true;
    Deliver(peer, NetEvent::Close, error);
}

void FakeNet::QueueAccept(FakePeer& listener) {
    if (listener.paused || listener.acceptQueued || listener.waiting.empty() || listener.clientClosed) return;
    listener.acceptQueued = true;
    Deliver(listener, NetEvent::Accept, 0);
}

SocketId FakeNet::Connect(Endpoint remote, NetHandler handler) {
    FakePeer& peer = NewPeer(FakePeer::Kind::Outgoing);
    peer.handler = std::move(handler);
    peer.remoteEndpoint = remote;
    peer.localEndpoint = Endpoint{localAddress, FreePort()};
    // The id must exist before the scripted answer is applied, since Deliver drops events for a
    // peer without one.
    const SocketId id = Register(peer);
    auto scripted = answers.find(Key(remote));
    switch (scripted != answers.end() ? scripted->second : defaultAnswer) {
        case ConnectAnswer::Wait:
            break;
        case ConnectAnswer::Accept:
            peer.Accept();
            break;
        case ConnectAnswer::Refuse:
            peer.Refuse();
            break;
    }
    // Runs after the scripted answer but before the caller has the id. With Wait the hook can
    // still accept or refuse the connection itself.
    if (connectHook) connectHook(peer);
    return id;
}

SocketId FakeNet::Listen(Endpoint local, int backlog, NetHandler handler, int& error) {
    if (local.port != 0) {
        if (auto it = listenFailures.find(local.port); it != listenFailures.end()) {
            error = it->second;
            // A scripted failure is used up by one attempt; the next Listen on that port takes the
            // normal path. Port 0 skips these checks and gets a free port.
            listenFailures.erase(it);
            return {};
        }
        if (ListenerOn(local.port)) {
            error = EADDRINUSE;
            return {};
        }
    }
    FakePeer& peer = NewPeer(FakePeer::Kind::Listener);
    peer.handler = std::move(handler);
    peer.localEndpoint = Endpoint{local.address, local.port != 0 ? local.port : FreePort()};
    // A backlog of zero or less still leaves room for one waiting connection.
    peer.backlog = std::max(backlog, 1);
    error = 0;
    return Register(peer);
}

FakePeer* FakeNet::Incoming(SocketId listenerId, Endpoint from) {
    FakePeer* listener = OpenPeer(listenerId);
    if (!listener || listener->peerKind != FakePeer::Kind::Listener) return nullptr;
    FakePeer& peer = NewPeer(FakePeer::Kind::Incoming);
    peer.remoteEndpoint = from;
    // A listener bound to address 0 has no address of its own to report, so the connection shows
    // localAddress instead.
    peer.localEndpoint = Endpoint{listener->localEndpoint.address != 0 ? listener->localEndpoint.address : localAddress,
                                  listener->localEndpoint.port};
    peer.listener = listener;
    // When the queue is full the peer is returned in the Failed state and the listener hears
    // nothing; a null result means there was no such listener.
    if (listener->waiting.size() >= std::size_t(listener->backlog)) {
        peer.peerState = FakePeer::State::Failed;
        peer.failure = ECONNREFUSED;
        return &peer;
    }
    listener->waiting.push_back(&peer);
    QueueAccept(*listener);
    return &peer;
}

FakePeer* FakeNet::Incoming(std::uint16_t listeningPort, Endpoint from) {
    FakePeer* listener = ListenerOn(listeningPort);
    return listener ? Incoming(listener->socketId, from) : nullptr;
}

SocketId FakeNet::Accept(SocketId listenerId, NetHandler handler, int& error) {
    FakePeer* listener = OpenPeer(listenerId);
    if (!listener) {
        error = EBADF;
        return {};
    }
    if (listener->peerKind != FakePeer::Kind::Listener) {
        error = EINVAL;
        return {};
    }
    if (listener->waiting.empty()) {
        error = EAGAIN;
        return {};
    }
    FakePeer& peer = *listener->waiting.front();
    listener->waiting.pop_front();
    peer.handler = std::move(handler);
    peer.peerState = FakePeer::State::Connected;
    peer.listener = nullptr;
    const SocketId id = Register(peer);
    // What the far end did while waiting becomes events now that there is an id: bytes give a
    // Read, and a close gives a Close at once only if nothing is left to read.
    if (!peer.inbound.empty()) QueueRead(peer);
    if (peer.peerClosed && peer.inbound.empty()) QueueClose(peer, 0);
    // Each Accept takes one connection, so those behind it need a further event.
    QueueAccept(*listener);
    error = 0;
    return id;
}

void FakeNet::PauseAccepting(SocketId listenerId, bool paused) {
    FakePeer* listener = OpenPeer(listenerId);
    if (!listener || listener->peerKind != FakePeer::Kind::Listener) return;
    // Pausing discards an Accept event already queued but keeps the waiting connections, which
    // still fill the backlog. Resuming announces them again.
    listener->paused = paused;
    if (!paused) QueueAccept(*listener);
}

IoResult FakeNet::Send(SocketId socket, std::string_view bytes) {
    FakePeer* peer = OpenPeer(socket);
    if (!peer) return {IoStatus::Failed, 0, EBADF};
    switch (peer->peerState) {
        case FakePeer::State::Failed:
            return {IoStatus::Failed, 0, peer->failure};
        case FakePeer::State::Connected:
            break;
        default:
            return {IoStatus::Failed, 0, ENOTCONN};
    }
    if (peer->peerClosed) return {IoStatus::Failed, 0, EPIPE};
    if (peer->tlsPhase == FakePeer::Tls::Failed) return {IoStatus::Failed, 0, EPROTO};
    // Answered before the window is looked at, so an empty send neither blocks nor asks for a
    // Write event.
    if (bytes.empty()) return {IoStatus::Done, 0, 0};
    if (peer->tlsPhase == FakePeer::Tls::Handshaking) {
        peer->writeWanted = true;
        return {IoStatus::WouldBlock, 0, EWOULDBLOCK};
    }
    // A send may be partial. With a window of 4, ten bytes return Done with 4; trying the other
    // six gives WouldBlock and sets writeWanted.
    const std::size_t take = peer->sendWindow ? std::min(bytes.size(), *peer->sendWindow) : bytes.size();
    if (take == 0) {
        peer->writeWanted = true;
        return {IoStatus::WouldBlock, 0, EWOULDBLOCK};
    }
    peer->sent.append(bytes.substr(0, take));
    if (peer->sendWindow) *peer->sendWindow -= take;
    return {IoStatus::Done, take, 0};
}

IoResult FakeNet::Receive(SocketId socket, std::span<char> buffer) {
    FakePeer* peer = OpenPeer(socket);
    if (!peer) return {IoStatus::Failed, 0, EBADF};
    switch (peer->peerState) {
        case FakePeer::State::Failed:
            return {IoStatus::Failed, 0, peer->failure};
        case FakePeer::State::Connecting:
            return {IoStatus::WouldBlock, 0, EWOULDBLOCK};
        case FakePeer::State::Connected:
            break;
        default:
            return {IoStatus::Failed, 0, ENOTCONN};
    }
    if (peer->tlsPhase == FakePeer::Tls::Failed) return {IoStatus::Failed, 0, EPROTO};
    if (peer->tlsPhase == FakePeer::Tls::Handshaking) return {IoStatus::WouldBlock, 0, EWOULDBLOCK};
    if (peer->inbound.empty()) {
        if (!peer->peerClosed) return {IoStatus::WouldBlock, 0, EWOULDBLOCK};
        QueueClose(*peer, 0);
        return {IoStatus::Closed, 0, 0};
    }
    const std::size_t n = std::min(buffer.size(), peer->inbound.size());
    // An empty buffer may have a null pointer, which memcpy must not be given. The call then
    // returns Done with 0 bytes and leaves inbound as it is.
    if (n > 0) std::memcpy(buffer.data(), peer->inbound.data(), n);
    peer->inbound.Consume(n);
    // Ten bytes read through a buffer of four take three calls: the first two queue another Read,
    // and the third queues the Close if the far end has closed.
    if (!peer->inbound.empty())
        QueueRead(*peer);
    else if (peer->peerClosed)
        QueueClose(*peer, 0);
    return {IoStatus::Done, n, 0};
}

void FakeNet::Close(SocketId socket) {
    FakePeer* peer = OpenPeer(socket);
    if (!peer) return;
    open.erase(socket.value);
    handles.Release(socket.value);
    // Stops further events and makes Accept, Fail and the TLS answers on the peer return false.
    peer->clientClosed = true;
    peer->readQueued = peer->acceptQueued = false;
    // Connections still waiting at a closed listener are turned away.
    for (FakePeer* waiting : peer->waiting) {
        waiting->peerState = FakePeer::State::Failed;
        waiting->failure = ECONNREFUSED;
        waiting->listener = nullptr;
    }
    peer->waiting.clear();
}

std::optional<Endpoint> FakeNet::LocalEndpoint(SocketId socket) const {
    const FakePeer* peer = OpenPeer(socket);
    if (!peer) return std::nullopt;
    return peer->localEndpoint;
}

std::optional<Endpoint> FakeNet::PeerEndpoint(SocketId socket) const {
    const FakePeer* peer = OpenPeer(socket);
    if (!peer || peer->peerState != FakePeer::State::Connected) return std::nullopt;
    return peer->remoteEndpoint;
}

void FakeNet::StartTls(SocketId socket, TlsSetup setup) {
    FakePeer* peer = OpenPeer(socket);
    if (!peer) return;
    // A second StartTls is refused like one on an unconnected socket. The program learns of it
    // through a Secured event with ENOTCONN, and the TLS phase stays unchanged.
    if (peer->peerState != FakePeer::State::Connected || peer->tlsPhase != FakePeer::Tls::None) {
        peer->tlsState.failure = "the socket is not connected";
        Deliver(*peer, NetEvent::Secured, ENOTCONN);
        return;
    }
    peer->tlsSetup = std::move(setup);
    // Must be set before CompleteTls, which does nothing in another phase.
    peer->tlsPhase = FakePeer::Tls::Handshaking;
    if (tlsAnswer == TlsAnswer::Accept) peer->CompleteTls();
}

TlsState FakeNet::Tls(SocketId socket) const {
    const FakePeer* peer = OpenPeer(socket);
    return peer ? peer->tlsState : TlsState{};
}

FakePeer* FakeNet::Peer(SocketId id) {
    if (FakePeer* peer = OpenPeer(id)) return peer;
    // Closed sockets are no longer in open but keep their id in the list. An empty id is not
    // matched, since peers that never got one would fit it.
    for (auto& peer : peers)
        if (peer->socketId == id && id) return peer.get();
    return nullptr;
}

FakePeer* FakeNet::LastPeer() {
    for (auto it = peers.rbegin(); it != peers.rend(); ++it)
        if ((*it)->peerKind == FakePeer::Kind::Outgoing) return it->get();
    return nullptr;
}

FakePeer* FakeNet::LastPeerTo(Endpoint remote) {
    for (auto it = peers.rbegin(); it != peers.rend(); ++it)
        if ((*it)->peerKind == FakePeer::Kind::Outgoing && (*it)->remoteEndpoint == remote) return it->get();
    return nullptr;
}

FakePeer* FakeNet::ListenerOn(std::uint16_t port) {
    // Only open sockets are searched, so closing a listener frees its port.
    for (auto& [value, peer] : open)
        if (peer->peerKind == FakePeer::Kind::Listener && peer->localEndpoint.port == port) return peer;
    return nullptr;
}

}  // namespace zolv::sim

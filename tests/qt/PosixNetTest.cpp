// PosixNetTest.cpp: the socket events' semantics on real sockets over 127.0.0.1.
#include "zolv/qt/PosixNet.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <array>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "QtTestSupport.h"

namespace zolv::qt {
namespace {

using namespace std::chrono_literals;
using test::RunFor;
using test::RunUntil;

constexpr std::uint32_t kLoopback = 0x7f000001;

struct Recorded {
    // Compared together with the error by the defaulted ==, so a test can match a whole event list
    // at once, including order and duplicates.
    NetEvent event;
    int error;
    friend bool operator==(const Recorded&, const Recorded&) = default;
};

struct Recorder {
    std::vector<Recorded> events;
    int Count(NetEvent event) const {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto& e : events) n += e.event == event;
        return n;
    }
};

// A listener on 127.0.0.1 and one connection to it: `client` from Connect,
// `server` from Accept. Each side's events are recorded and then handed to
// `onClient` / `onServer` when a test sets them.
class PosixNetTest : public ::testing::Test {
protected:
    PosixNet net;
    SocketId listener, client, server;
    Recorder listenerLog, clientLog, serverLog;
    std::function<void(NetEvent, int)> onClient, onServer;

    // Records first and calls the hook afterwards, so a hook that looks at clientLog already finds
    // the present event in it. The hook is looked up at each event, so a test may set or change it
    // after the socket was made.
    NetHandler ClientHandler() {
        return [this](NetEvent e, int error) {
            clientLog.events.push_back({e, error});
            if (onClient) onClient(e, error);
        };
    }
    NetHandler ServerHandler() {
        return [this](NetEvent e, int error) {
            serverLog.events.push_back({e, error});
            if (onServer) onServer(e, error);
        };
    }

    Endpoint StartListener() {
        // Starts at -1 so that the 0 expected below proves Listen wrote it.
        int error = -1;
        // Port 0 lets the kernel pick a free port, so tests do not collide; the real one is read
        // back at the end. The handler uses the member `listener`, which is set only when Listen
        // returns, so it depends on events coming later from the loop.
        listener = net.Listen(
            {kLoopback, 0}, 5,
            [this](NetEvent e, int err) {
                listenerLog.events.push_back({e, err});
                if (e != NetEvent::Accept) return;
                int acceptError = -1;
                const SocketId accepted = net.Accept(listener, ServerHandler(), acceptError);
                // Only the first connection becomes `server`. Later ones are accepted too and log
                // into serverLog, but their ids are not kept.
                if (accepted && !server) server = accepted;
            },
            error);
        EXPECT_TRUE(listener);
        EXPECT_EQ(error, 0);
        return net.LocalEndpoint(listener).value_or(Endpoint{});
    }

    void MakePair() {
        const Endpoint at = StartListener();
        client = net.Connect(at, ClientHandler());
        // The accept and the connect are reported separately and in no fixed order, so both have
        // to be awaited before a test uses the pair.
        ASSERT_TRUE(RunUntil([&] { return server && clientLog.Count(NetEvent::Connect) == 1; }));
        ASSERT_EQ(clientLog.events.front(), (Recorded{NetEvent::Connect, 0}));
    }

    // Sends everything, waiting for Write events when the peer is slow.
    void SendAllFrom(SocketId from, std::string data, std::function<void(NetEvent, int)>& hook, bool closeAfter) {
        // Shared because `pump` is copied into the hook: the direct call below and the calls from
        // Write events must go on with the same remaining data.
        auto pending = std::make_shared<std::string>(std::move(data));
        auto pump = [this, from, pending, closeAfter] {
            while (!pending->empty()) {
                const IoResult r = net.Send(from, *pending);
                if (r.status != IoStatus::Done) {
                    ASSERT_EQ(r.status, IoStatus::WouldBlock);
                    // Leaves the rest for later: the Send that would block owes a Write event, and
                    // that event calls pump again.
                    return;
                }
                // Send may take only part of the data. Just the bytes it took are removed, and the
                // loop offers the rest again.
                pending->erase(0, r.bytes);
            }
            // Reached only when nothing is pending, so the close follows the last byte handed to
            // the kernel.
            if (closeAfter) net.Close(from);
        };
        // Set before the first pump, so that the hook is in place for any Write that this pump
        // makes due.
        hook = [pump](NetEvent e, int) {
            if (e == NetEvent::Write) pump();
        };
        pump();
    }

    // A port on 127.0.0.1 that nobody listens on.
    Endpoint DeadPort() {
        int error = 0;
        const SocketId probe = net.Listen({kLoopback, 0}, 1, {}, error);
        // Read before the close, since a closed id no longer gives an endpoint. The port was free
        // a moment ago and has no listener now, so a connect to it is refused.
        const Endpoint at = net.LocalEndpoint(probe).value();
        net.Close(probe);
        return at;
    }
};

TEST_F(PosixNetTest, ConnectEndsWithExactlyOneConnectEventNeverInsideTheCall) {
    const Endpoint at = StartListener();
    EXPECT_NE(at.port, 0);
    EXPECT_EQ(at.address, kLoopback);
    client = net.Connect(at, ClientHandler());
    // The outcome must come through the loop even when the kernel knows it at once, because
    // callers store the returned id before their handler runs.
    EXPECT_TRUE(clientLog.events.empty());
    ASSERT_TRUE(RunUntil([&] { return server && !clientLog.events.empty(); }));
    // Time for a second Connect or a stray Write to arrive; the comparison of the whole list would
    // then fail.
    RunFor(100ms);
    EXPECT_EQ(clientLog.events, (std::vector<Recorded>{{NetEvent::Connect, 0}}));
    // No Write without a Send that would block first.
    EXPECT_EQ(clientLog.Count(NetEvent::Write), 0);
    // The two ends must describe one connection: what is local to the client is the peer of the
    // accepted socket.
    EXPECT_EQ(net.LocalEndpoint(client), net.PeerEndpoint(server));
    EXPECT_EQ(net.PeerEndpoint(client), at);
    EXPECT_EQ(net.LocalEndpoint(server)->port, at.port);
}

TEST_F(PosixNetTest, RefusedConnectGivesOneConnectEventWithEconnrefused) {
    client = net.Connect(DeadPort(), ClientHandler());
    EXPECT_TRUE(clientLog.events.empty());
    ASSERT_TRUE(RunUntil([&] { return !clientLog.events.empty(); }));
    RunFor(150ms);
    EXPECT_EQ(clientLog.events, (std::vector<Recorded>{{NetEvent::Connect, ECONNREFUSED}}));
    std::array<char, 16> buffer{};
    // The id stays valid after a refused connect until it is closed, but both directions answer
    // with a failure.
    EXPECT_EQ(net.Receive(client, buffer).status, IoStatus::Failed);
    EXPECT_EQ(net.Send(client, "x").status, IoStatus::Failed);
}

TEST_F(PosixNetTest, SendThatWouldBlockIsFollowedByExactlyOneWriteEvent) {
    MakePair();
    // The server does not read: the client's send fills both kernel buffers.
    const std::string chunk(64 * 1024, 'z');
    std::size_t sent = 0;
    IoResult r;
    // The bound keeps a Send that never blocks from looping for ever: 4096 chunks of 64 KiB are
    // 256 MiB, far beyond what is expected to fit in the buffers.
    for (int i = 0; i < 4096; ++i) {
        r = net.Send(client, chunk);
        if (r.status != IoStatus::Done) break;
        // Counts what was really taken, as a Send that is Done may still have accepted less than
        // the chunk.
        sent += r.bytes;
    }
    ASSERT_EQ(r.status, IoStatus::WouldBlock);
    RunFor(100ms);
    EXPECT_EQ(clientLog.Count(NetEvent::Write), 0);  // the peer still reads nothing

    std::size_t received = 0;
    // Set only now, after earlier Read events went by unused. It still gets started, since Read is
    // delivered again as long as data is left.
    onServer = [&](NetEvent e, int) {
        if (e != NetEvent::Read) return;
        std::array<char, 8192> buffer;
        // Drains the socket until it has no more to give, which makes room for the client and
        // brings the Write it is owed.
        for (;;) {
            const IoResult got = net.Receive(server, buffer);
            if (got.status != IoStatus::Done) break;
            received += got.bytes;
        }
    };
    ASSERT_TRUE(RunUntil([&] { return clientLog.Count(NetEvent::Write) == 1; }));
    ASSERT_TRUE(RunUntil([&] { return received == sent; }));
    // Sending again without blocking owes no further Write.
    EXPECT_EQ(net.Send(client, "tail").status, IoStatus::Done);
    RunFor(150ms);
    EXPECT_EQ(clientLog.Count(NetEvent::Write), 1);
    // The four extra bytes are "tail".
    EXPECT_EQ(received, sent + 4);
}

TEST_F(PosixNetTest, PeerCloseAfterDataGivesAllTheDataThenOneClose) {
    MakePair();
    std::string data;
    // Numbered lines make any lost, doubled or reordered part change the text, which a run of one
    // letter would hide.
    for (int i = 0; data.size() < 300000; ++i) data += "line " + std::to_string(i) + "\n";
    std::string got;
    std::size_t atClose = 0;
    onClient = [&](NetEvent e, int error) {
        if (e == NetEvent::Read) {
            // One small receive per event, as the server connection does.
            std::array<char, 700> buffer;
            const IoResult r = net.Receive(client, buffer);
            if (r.status == IoStatus::Done) got.append(buffer.data(), r.bytes);
        } else if (e == NetEvent::Close) {
            EXPECT_EQ(error, 0);
            // Taken at the moment of the Close, so that data arriving after it would show as a
            // difference from the full size.
            atClose = got.size();
        }
    };
    // The data may exceed what the kernel takes at once, so the server goes on at Write events and
    // closes only when everything is handed over.
    SendAllFrom(server, data, onServer, /*closeAfter=*/true);
    ASSERT_TRUE(RunUntil([&] { return clientLog.Count(NetEvent::Close) == 1; }, 20s));
    RunFor(100ms);
    EXPECT_EQ(atClose, data.size());
    EXPECT_TRUE(got == data);
    EXPECT_EQ(clientLog.Count(NetEvent::Close), 1);
    EXPECT_EQ(clientLog.events.back().event, NetEvent::Close);
    // At most 700 bytes are taken per event, so 300000 bytes need at least 429 Reads. This shows
    // that Read was repeated for data left over from the event before.
    EXPECT_GT(clientLog.Count(NetEvent::Read), 400);
    std::array<char, 16> buffer;
    // After the Close event the socket still answers, and tells an orderly end (Closed) from an
    // error (Failed).
    EXPECT_EQ(net.Receive(client, buffer).status, IoStatus::Closed);
}

TEST_F(PosixNetTest, ReadIsDeliveredAgainWhileDataIsLeftUnread) {
    MakePair();
    ASSERT_EQ(net.Send(server, "0123456789").bytes, 10u);
    std::string got;
    onClient = [&](NetEvent e, int) {
        // The count already includes the present event, as the handler records it before calling
        // this hook: it is 1 and 2 for the ignored ones, and reading starts at 3.
        if (e != NetEvent::Read || clientLog.Count(NetEvent::Read) < 3) return;  // ignore the first two
        std::array<char, 4> buffer;  // and then take only a little each time
        const IoResult r = net.Receive(client, buffer);
        if (r.status == IoStatus::Done) got.append(buffer.data(), r.bytes);
    };
    ASSERT_TRUE(RunUntil([&] { return got.size() == 10; }));
    EXPECT_EQ(got, "0123456789");
    const int reads = clientLog.Count(NetEvent::Read);
    EXPECT_EQ(reads, 5);  // two ignored, then 4 + 4 + 2 bytes
    RunFor(150ms);
    EXPECT_EQ(clientLog.Count(NetEvent::Read), reads);  // drained: quiet
}

TEST_F(PosixNetTest, SocketClosedRightAfterConnectGetsNoEvent) {
    const Endpoint at = StartListener();
    client = net.Connect(at, ClientHandler());
    // Closed before the loop has run, so the Connect event is still to come and must be dropped.
    net.Close(client);
    // The same for a connect that is going to fail: a refusal is not reported either once the id
    // is closed.
    const SocketId refused = net.Connect(DeadPort(), ClientHandler());
    net.Close(refused);
    RunFor(200ms);
    EXPECT_TRUE(clientLog.events.empty());
}

TEST_F(PosixNetTest, SocketClosedInsideItsHandlerGetsNothingMore) {
    MakePair();
    ASSERT_EQ(net.Send(server, std::string(5000, 'q')).bytes, 5000u);
    net.Close(server);  // a Close is owed too, after the data
    // Closes on the first event it sees, the Read. Neither a further Read for the unread bytes nor
    // the Close owed by the server may follow.
    onClient = [&](NetEvent, int) { net.Close(client); };
    // MakePair already left one Connect in the log, so a size above 1 means that the Read has
    // arrived.
    ASSERT_TRUE(RunUntil([&] { return clientLog.events.size() > 1; }));
    RunFor(200ms);
    EXPECT_EQ(clientLog.events, (std::vector<Recorded>{{NetEvent::Connect, 0}, {NetEvent::Read, 0}}));
}

TEST_F(PosixNetTest, StaleSocketIdReachesNothingEvenWhenItsSlotIsReused) {
    MakePair();
    const SocketId old = client;
    net.Close(old);
    Recorder fresh;
    // Has a log of its own, so its events cannot be confused with those of the closed socket.
    const SocketId reused = net.Connect(net.LocalEndpoint(listener).value(), [&](NetEvent e, int error) {
        fresh.events.push_back({e, error});
    });
    EXPECT_NE(reused, old);
    EXPECT_EQ(reused.value & 0xffffffffu, old.value & 0xffffffffu);  // same slot, new generation
    // An old id is refused by its generation, though its slot is in use again; otherwise this byte
    // would go out on the new connection.
    EXPECT_EQ(net.Send(old, "x").error, EBADF);
    std::array<char, 4> buffer;
    EXPECT_EQ(net.Receive(old, buffer).error, EBADF);
    EXPECT_FALSE(net.LocalEndpoint(old));
    net.Close(old);  // does not close the new one
    // Proves that the second close of the old id left the new socket alone, since its connect
    // still completes.
    ASSERT_TRUE(RunUntil([&] { return fresh.Count(NetEvent::Connect) == 1; }));
    EXPECT_EQ(fresh.events.front(), (Recorded{NetEvent::Connect, 0}));
}

TEST_F(PosixNetTest, ListenerGivesAnAcceptEventForEachWaitingConnection) {
    const Endpoint at = StartListener();
    int error = 0;
    EXPECT_FALSE(net.Accept(listener, {}, error));  // nothing is waiting yet
    // Nothing waiting is told by an empty id together with this error, so a caller can tell it
    // from a real failure.
    EXPECT_EQ(error, EWOULDBLOCK);
    std::vector<SocketId> accepted;
    listenerLog.events.clear();
    net.Close(listener);
    // Listens again on the same port, as `at` holds the number the kernel chose. This handler
    // accepts one connection per event, so three clients are all served only if each of them
    // brings an event.
    listener = net.Listen(
        at, 5,
        [&](NetEvent e, int) {
            if (e != NetEvent::Accept) return;
            int acceptError = 0;
            if (const SocketId s = net.Accept(listener, {}, acceptError)) accepted.push_back(s);
        },
        error);
    ASSERT_TRUE(listener) << error;
    Recorder clients;
    // The returned ids are dropped; the sockets stay open inside `net` and still report to their
    // handlers.
    for (int i = 0; i < 3; ++i) net.Connect(at, [&](NetEvent e, int err) { clients.events.push_back({e, err}); });
    ASSERT_TRUE(RunUntil([&] { return accepted.size() == 3 && clients.Count(NetEvent::Connect) == 3; }));
    for (const auto& e : clients.events) EXPECT_EQ(e, (Recorded{NetEvent::Connect, 0}));
}

TEST_F(PosixNetTest, PausedListenerGivesNoAcceptUntilResumed) {
    const Endpoint at = StartListener();
    net.PauseAccepting(listener, true);
    client = net.Connect(at, ClientHandler());
    // Pausing stops only the events. The kernel completes the connection by itself, so the client
    // sees success before anybody accepts.
    ASSERT_TRUE(RunUntil([&] { return clientLog.Count(NetEvent::Connect) == 1; }));  // the kernel's backlog took it
    RunFor(150ms);
    EXPECT_EQ(listenerLog.Count(NetEvent::Accept), 0);
    EXPECT_FALSE(server);
    net.PauseAccepting(listener, false);
    ASSERT_TRUE(RunUntil([&] { return bool(server); }));
    // The connection that waited through the pause is reported once after it, neither lost nor
    // doubled.
    EXPECT_EQ(listenerLog.Count(NetEvent::Accept), 1);
}

TEST_F(PosixNetTest, ListenOnAPortInUseFailsWithTheError) {
    const Endpoint at = StartListener();
    int error = 0;
    // `at` is the port of the listener still open, so the bind must fail; the caller gets an empty
    // id and the reason in `error`.
    const SocketId second = net.Listen(at, 5, {}, error);
    EXPECT_FALSE(second);
    EXPECT_EQ(error, EADDRINUSE);
}

TEST_F(PosixNetTest, EventsForASocketWaitWhileItsHandlerRunsANestedLoop) {
    const Endpoint at = StartListener();
    int depth = 0;
    bool overlapped = false;
    std::string got;
    onClient = [&](NetEvent e, int) {
        // `depth` is above zero only while the Connect call below is in its nested loop, so an
        // event seen then has overlapped its own handler.
        if (depth > 0) overlapped = true;
        if (e == NetEvent::Read) {
            std::array<char, 64> buffer;
            const IoResult r = net.Receive(client, buffer);
            if (r.status == IoStatus::Done) got.append(buffer.data(), r.bytes);
        }
        // Nests only for Connect; the held Read and Close then run at depth 0.
        if (e != NetEvent::Connect) return;
        // A modal dialog opened from a handler runs the loop inside it; the
        // peer's data and close arrive meanwhile.
        ++depth;
        // Due after 50 ms, well inside the nested 300 ms, so the data and the close reach the
        // client while its handler is still on the stack.
        QTimer::singleShot(50, [&] {
            // The accept may itself happen in the nested loop: only the socket whose handler is
            // running is held back, while the listener's events go on.
            ASSERT_TRUE(server);
            (void)net.Send(server, "data");
            net.Close(server);
        });
        RunFor(300ms);
        --depth;
    };
    client = net.Connect(at, ClientHandler());
    ASSERT_TRUE(RunUntil([&] { return clientLog.Count(NetEvent::Close) == 1; }));
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(got, "data");
    // The held events come afterwards in their natural order, with the data before the close.
    EXPECT_EQ(clientLog.events,
              (std::vector<Recorded>{{NetEvent::Connect, 0}, {NetEvent::Read, 0}, {NetEvent::Close, 0}}));
}

TEST_F(PosixNetTest, ZeroLengthCallsAndUnknownIdsAreHarmless) {
    MakePair();
    EXPECT_EQ(net.Send(client, "").status, IoStatus::Done);
    // A receive into no space also yields zero bytes, just as the end of a stream does, but it
    // must not be taken for a close.
    EXPECT_EQ(net.Receive(client, std::span<char>{}).status, IoStatus::Done);
    EXPECT_EQ(net.Send(SocketId{}, "x").status, IoStatus::Failed);
    // A listener's id is known but has no peer, so the error differs from the EBADF of a stale id.
    EXPECT_EQ(net.Send(listener, "x").error, ENOTCONN);
    int error = 0;
    EXPECT_FALSE(net.Accept(client, {}, error));
    EXPECT_EQ(error, EINVAL);
    net.PauseAccepting(client, true);  // not a listener: nothing happens
    net.Close(SocketId{});
    // No peer is given as an empty value, not as an endpoint of zeros.
    EXPECT_FALSE(net.PeerEndpoint(listener));
}

}  // namespace
}  // namespace zolv::qt

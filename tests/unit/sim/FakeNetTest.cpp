// FakeNetTest.cpp: the socket event rules the core relies on, played on the fake network.
#include "zolv/sim/FakeNet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace zolv::sim {
namespace {

// Plays both ends of a socket against the fake network and checks which events the client's
// handler sees, in what order and with which error. The fixture's handler writes each event into a
// list of these records, and the tests act as the far end through a peer object. Actions only
// queue events; they are delivered when the simulated loop runs, so a test acts, runs the loop and
// then compares the list. The clock moves only when told to, which makes long silences cheap to
// check.
struct Seen {
    NetEvent event;
    int error;
    friend bool operator==(const Seen&, const Seen&) = default;
};

// Lets a failed comparison print events by name. The name table is indexed by the enumerator's
// value, so its order must follow that of NetEvent.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
    static const char* const kNames[] = {"Connect", "Read", "Write", "Close", "Accept"};
    return out << kNames[int(s.event)] << "/" << s.error;
}

const Endpoint kServer{kLoopback, 6667};

class Net : public testing::Test {
protected:
    // A handler that records each event and, for Read, reads up to `chunk`.
    NetHandler Recorder(std::vector<Seen>& into, std::size_t chunk = 0) {
        // The list is captured by reference and must outlive any later run of the loop. The read
        // goes to the fixture's socket member, not to the socket the event belongs to, so a
        // nonzero chunk only suits a test that stores its connection there. One event makes one
        // Receive call, which leaves the remainder to a further Read event.
        return [this, &into, chunk](NetEvent event, int error) {
            into.push_back({event, error});
            if (event == NetEvent::Read && chunk > 0) {
                std::string buffer(chunk, '\0');
                IoResult r = net.Receive(socket, buffer);
                if (r.status == IoStatus::Done) received.append(buffer, 0, r.bytes);
            }
        };
    }
    // Gives a test an established connection with a clean slate: the loop is run so that the
    // Connect event is delivered, then the list is cleared, so later comparisons hold only what
    // the test caused. With the default chunk of 0 the handler reads nothing and the test must
    // call Receive itself.
    FakePeer& ConnectAccepted(std::size_t chunk = 0) {
        socket = net.Connect(kServer, Recorder(events, chunk));
        FakePeer& peer = *net.Peer(socket);
        peer.Accept();
        loop.RunPending();
        events.clear();
        return peer;
    }

    // The order matters: the loop is built on the clock and the network on the loop, and members
    // are initialised in the order of declaration.
    SimClock clock;
    SimLoop loop{clock};
    FakeNet net{loop};
    SocketId socket;
    std::vector<Seen> events;
    std::string received;
};

TEST_F(Net, AcceptedConnectGivesOneConnectEventWithoutError) {
    socket = net.Connect(kServer, Recorder(events));
    ASSERT_TRUE(socket);
    EXPECT_TRUE(net.Peer(socket)->Accept());
    EXPECT_TRUE(events.empty());  // never from inside the call
    // A connect can be answered once; the second answer is turned down even though the event of
    // the first has not been delivered yet.
    EXPECT_FALSE(net.Peer(socket)->Accept());
    loop.RunPending();
    EXPECT_EQ(events, (std::vector<Seen>{{NetEvent::Connect, 0}}));
    EXPECT_EQ(net.PeerEndpoint(socket), kServer);
    ASSERT_TRUE(net.LocalEndpoint(socket));
    EXPECT_EQ(net.LocalEndpoint(socket)->address, kLoopback);
}

// A refusal arrives as a Connect event with an error code, not as a Close event. Calling Connect
// still yields a socket and a peer, so the caller learns of the failure only from the loop.
TEST_F(Net, RefusedConnectReportsOneConnectEventWithTheError) {
    net.Answer(kServer, ConnectAnswer::Refuse);
    socket = net.Connect(kServer, Recorder(events));
    EXPECT_TRUE(events.empty());
    loop.AdvanceMs(10000);
    EXPECT_EQ(events, (std::vector<Seen>{{NetEvent::Connect, ECONNREFUSED}}));
    EXPECT_FALSE(net.Peer(socket)->Accept());
    EXPECT_EQ(net.Send(socket, "x").status, IoStatus::Failed);
    // Asked a second time on purpose: reporting the error must not clear it.
    EXPECT_EQ(net.Send(socket, "x").error, ECONNREFUSED);
}

TEST_F(Net, FailedConnectCarriesTheGivenError) {
    socket = net.Connect(kServer, Recorder(events));
    loop.AdvanceMs(30000);
    EXPECT_TRUE(net.Peer(socket)->Fail(ETIMEDOUT));
    // The failure has already settled the connect, so a later refusal is rejected and cannot
    // replace ETIMEDOUT with ECONNREFUSED.
    EXPECT_FALSE(net.Peer(socket)->Refuse());
    loop.RunPending();
    EXPECT_EQ(events, (std::vector<Seen>{{NetEvent::Connect, ETIMEDOUT}}));
}

// Two simulated minutes pass without an event, because the fake has no time limit of its own;
// giving up is left to the code under test. Until the connect is answered, a read would block and
// there is no peer address.
TEST_F(Net, UnansweredConnectStaysSilentSoATimeOutCanHappen) {
    socket = net.Connect(kServer, Recorder(events));
    loop.AdvanceMs(120000);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(net.Peer(socket)->state(), FakePeer::State::Connecting);
    char buffer[16];
    EXPECT_EQ(net.Receive(socket, buffer).status, IoStatus::WouldBlock);
    EXPECT_EQ(net.PeerEndpoint(socket), std::nullopt);
}

// An answer set for one endpoint takes precedence over the default: port 7000 is refused while
// port 6667, which has no entry, is accepted.
TEST_F(Net, ScriptedAnswersApplyPerEndpointAndByDefault) {
    net.SetDefaultAnswer(ConnectAnswer::Accept);
    net.Answer({kLoopback, 7000}, ConnectAnswer::Refuse);
    std::vector<Seen> a, b;
    net.Connect(kServer, Recorder(a));
    net.Connect({kLoopback, 7000}, Recorder(b));
    loop.RunPending();
    EXPECT_EQ(a, (std::vector<Seen>{{NetEvent::Connect, 0}}));
    EXPECT_EQ(b, (std::vector<Seen>{{NetEvent::Connect, ECONNREFUSED}}));
    EXPECT_EQ(net.LastPeerTo(kServer)->state(), FakePeer::State::Connected);
}

// With 1500 and 4 bytes waiting and 700 read per event, the reads take 700, 700 and 104 bytes.
// That makes three Read events for 1504 bytes, and none for an empty buffer afterwards.
TEST_F(Net, ReadIsDeliveredAgainWhileDataIsLeftUnread) {
    FakePeer& peer = ConnectAccepted(700);
    peer.Push(std::string(1500, 'x'));
    peer.Push("tail");  // coalesced into the same pending Read
    loop.RunPending();
    // The parentheses choose the constructor for three equal elements.
    EXPECT_EQ(events, (std::vector<Seen>(3, {NetEvent::Read, 0})));
    EXPECT_EQ(received.size(), 1504u);
    EXPECT_EQ(peer.Unread(), 0u);
    char buffer[8];
    EXPECT_EQ(net.Receive(socket, buffer).status, IoStatus::WouldBlock);
}

// Push has queued a Read event, but the 9 bytes are gone before the loop runs. The event must be
// dropped at delivery, or the handler would be told of data that is no longer there.
TEST_F(Net, DataReadOutsideTheEventLeavesNoStaleReadEvent) {
    FakePeer& peer = ConnectAccepted();
    peer.Push("PING :a\r\n");
    char buffer[64];
    EXPECT_EQ(net.Receive(socket, buffer).bytes, 9u);
    loop.RunPending();
    EXPECT_TRUE(events.empty());
}

// A Write event is owed only once a Send has returned WouldBlock. Two blocked sends followed by
// two drains still give a single event, so a sender may treat it as the one signal to carry on.
TEST_F(Net, SendThatWouldBlockGetsExactlyOneWriteEventAfterTheDrain) {
    FakePeer& peer = ConnectAccepted();
    peer.LimitSend(5);
    IoResult r = net.Send(socket, "NICK alice\r\n");
    EXPECT_EQ(r.status, IoStatus::Done);
    EXPECT_EQ(r.bytes, 5u);  // the part it took
    EXPECT_EQ(net.Send(socket, "ce\r\n").status, IoStatus::WouldBlock);
    EXPECT_EQ(net.Send(socket, "ce\r\n").status, IoStatus::WouldBlock);
    loop.AdvanceMs(1000);
    EXPECT_TRUE(events.empty());  // nothing until the far end takes data
    peer.Drain();
    peer.Drain();
    loop.RunPending();
    EXPECT_EQ(events, (std::vector<Seen>{{NetEvent::Write, 0}}));
    EXPECT_EQ(net.Send(socket, " alice\r\n").bytes, 8u);
    // The first send got through as "NICK " and the last one begins with a blank of its own, hence
    // the two blanks. Nothing from the blocked sends may appear here.
    EXPECT_EQ(peer.Sent(), "NICK  alice\r\n");
}

// Taking 3 of 6 bytes counts as success, so making room later raises no event. A sender must
// therefore try the rest at once and wait for Write only after a WouldBlock.
TEST_F(Net, PartialSendWithoutAWouldBlockGetsNoWriteEvent) {
    FakePeer& peer = ConnectAccepted();
    peer.LimitSend(3);
    EXPECT_EQ(net.Send(socket, "abcdef").bytes, 3u);
    peer.AllowSend(10);
    loop.RunPending();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(net.Send(socket, "def").bytes, 3u);
}

// The line is 21 bytes long and is read as 10, 10 and 1. While bytes remain, each run of the loop
// offers Read again, and Close is held back until the last byte is taken.
TEST_F(Net, PeerCloseIsReportedOnlyAfterEveryByteIsRead) {
    FakePeer& peer = ConnectAccepted();
    peer.Push("ERROR :Closing link\r\n");
    peer.Close();
    loop.RunPending();
    EXPECT_EQ(events, (std::vector<Seen>{{NetEvent::Read, 0}}));
    char buffer[10];
    EXPECT_EQ(net.Receive(socket, buffer).bytes, 10u);
    loop.RunPending();
    EXPECT_EQ(events.back(), (Seen{NetEvent::Read, 0}));
    EXPECT_EQ(net.Receive(socket, buffer).bytes, 10u);
    EXPECT_EQ(net.Receive(socket, buffer).bytes, 1u);
    loop.RunPending();
    EXPECT_EQ(events.back(), (Seen{NetEvent::Close, 0}));
    EXPECT_EQ(net.Receive(socket, buffer).status, IoStatus::Closed);
    loop.RunPending();
    // Receiving Closed from a read and running the loop again must not produce a second Close
    // event.
    EXPECT_EQ(std::count(events.begin(), events.end(), Seen{NetEvent::Close, 0}), 1);
}

// Unlike an orderly close, a reset discards what was not yet read: the queued Read event
// disappears and only Close arrives, carrying the error. Later reads and sends repeat that same
// error.
TEST_F(Net, ResetLosesUnreadDataAndReportsCloseWithTheError) {
    FakePeer& peer = ConnectAccepted();
    peer.Push("lost");
    peer.Reset();
    loop.RunPending();
    EXPECT_EQ(events, (std::vector<Seen>{{NetEvent::Close, ECONNRESET}}));
    char buffer[8];
    EXPECT_EQ(net.Receive(socket, buffer).error, ECONNRESET);
    EXPECT_EQ(net.Send(socket, "x").error, ECONNRESET);
}

// Each script queues at least one event, and the socket is closed before the loop can deliver it.
// The peer object stays usable after that, so the test can go on pushing and draining to show that
// this wakes nothing either.
TEST_F(Net, EventForAClosedSocketIsNeverDelivered) {
    const struct {
        const char* name;
        void (*script)(FakePeer&);
    } cases[] = {
        {"Connect", [](FakePeer& p) { p.Accept(); }},
        {"Refused", [](FakePeer& p) { p.Refuse(); }},
        {"Read",
         [](FakePeer& p) {
             p.Accept();
             p.Push("data");
         }},
        {"Close",
         [](FakePeer& p) {
             p.Accept();
             p.Close();
         }},
        {"Reset",
         [](FakePeer& p) {
             p.Accept();
             p.Reset();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        const SocketId id = net.Connect(kServer, Recorder(events));
        FakePeer& peer = *net.Peer(id);
        c.script(peer);
        net.Close(id);
        peer.Push("more");
        peer.Drain();
        loop.AdvanceMs(1000);
        EXPECT_TRUE(events.empty());
        EXPECT_TRUE(peer.ClosedByClient());
        EXPECT_EQ(net.Send(id, "x").error, EBADF);  // the id is dead for good
    }
    // Every row closed its own socket, so a nonzero count here would mean that closing leaves an
    // entry behind.
    EXPECT_EQ(net.OpenSockets(), 0u);
}

// The connect, the data and the far end's close are all pending when the loop starts. The handler
// closes the socket on the first event, so the others must be discarded even though they were
// queued earlier, and the drop counter has to show it.
TEST_F(Net, HandlerClosingItsSocketGetsNoFurtherEvents) {
    socket = net.Connect(kServer, [&](NetEvent event, int error) {
        events.push_back({event, error});
        net.Close(socket);
    });
    FakePeer& peer = *net.Peer(socket);
    peer.Accept();
    peer.Push("data");
    peer.Close();
    loop.RunPending();
    EXPECT_EQ(events, (std::vector<Seen>{{NetEvent::Connect, 0}}));
    EXPECT_GE(net.DroppedEvents(), 1u);
}

// An unfinished line is held back: "PRIV" appears in neither list until the next send completes it
// to "PRIVMSG #a :hi". A lone line feed ends a line too. SentLines leaves the lines in place,
// while TakeSentLines consumes them.
TEST_F(Net, SentLinesSplitAtLineFeedsAndDropTheCarriageReturn) {
    FakePeer& peer = ConnectAccepted();
    net.Send(socket, "NICK alice\r\nUSER a b c :d\r\nPRIV");
    EXPECT_EQ(peer.SentLines(), (std::vector<std::string>{"NICK alice", "USER a b c :d"}));
    EXPECT_EQ(peer.TakeSentLines(), (std::vector<std::string>{"NICK alice", "USER a b c :d"}));
    EXPECT_TRUE(peer.TakeSentLines().empty());
    net.Send(socket, "MSG #a :hi\n");
    EXPECT_EQ(peer.TakeSentLines(), std::vector<std::string>{"PRIVMSG #a :hi"});
}

TEST_F(Net, ListenerGetsAcceptEventsForIncomingConnections) {
    // Starts at a value that is not 0, so the check below proves that Listen stores 0 on success.
    int error = -1;
    std::vector<Seen> listenerEvents, childEvents;
    const SocketId listener = net.Listen({0, 0}, 5, Recorder(listenerEvents), error);
    ASSERT_TRUE(listener);
    EXPECT_EQ(error, 0);
    const auto local = net.LocalEndpoint(listener);
    ASSERT_TRUE(local);
    EXPECT_NE(local->port, 0);  // port 0 picks a free one

    FakePeer* far = net.Incoming(listener, {kLoopback, 51000});
    ASSERT_NE(far, nullptr);
    // Data may arrive before the connection is accepted. It is kept, and the child socket gets its
    // Read event on the first run of the loop after Accept.
    far->Push("hello\n");
    EXPECT_TRUE(listenerEvents.empty());
    loop.RunPending();
    EXPECT_EQ(listenerEvents, (std::vector<Seen>{{NetEvent::Accept, 0}}));

    const SocketId child = net.Accept(listener, Recorder(childEvents), error);
    ASSERT_TRUE(child);
    EXPECT_EQ(net.PeerEndpoint(child), (Endpoint{kLoopback, 51000}));
    EXPECT_EQ(net.LocalEndpoint(child)->port, local->port);
    loop.RunPending();
    EXPECT_EQ(childEvents, (std::vector<Seen>{{NetEvent::Read, 0}}));
    // The single waiting connection has been taken, so a further Accept yields no socket and sets
    // EAGAIN, the usual sign to wait for the next Accept event.
    EXPECT_FALSE(net.Accept(listener, Recorder(childEvents), error));
    EXPECT_EQ(error, EAGAIN);
}

// Pausing holds the notice back without losing the connection: it still waits, and resuming
// produces the Accept event that was owed. The connection is addressed by port here instead of by
// listener id.
TEST_F(Net, PausedListenerGivesNoAcceptEventsUntilResumed) {
    int error = 0;
    std::vector<Seen> seen;
    const SocketId listener = net.Listen({0, 5000}, 5, Recorder(seen), error);
    net.PauseAccepting(listener, true);
    net.Incoming(std::uint16_t(5000), {kLoopback, 51000});
    loop.RunPending();
    EXPECT_TRUE(seen.empty());
    net.PauseAccepting(listener, false);
    loop.RunPending();
    EXPECT_EQ(seen, (std::vector<Seen>{{NetEvent::Accept, 0}}));
}

// With a backlog of 1 the first connection waits, and the second fails because nobody has accepted
// the first.
TEST_F(Net, FullBacklogRefusesTheConnection) {
    int error = 0;
    const SocketId listener = net.Listen({0, 0}, 1, Recorder(events), error);
    EXPECT_EQ(net.Incoming(listener, {kLoopback, 1})->state(), FakePeer::State::Waiting);
    EXPECT_EQ(net.Incoming(listener, {kLoopback, 2})->state(), FakePeer::State::Failed);
}

// A port that already has a listener gives EADDRINUSE. A scripted failure is used up by one
// attempt, so the third Listen on port 79 in a row would not be needed: the second already
// succeeds.
TEST_F(Net, ListenOnABusyOrScriptedPortFails) {
    int error = 0;
    ASSERT_TRUE(net.Listen({0, 113}, 5, Recorder(events), error));
    EXPECT_FALSE(net.Listen({0, 113}, 5, Recorder(events), error));
    EXPECT_EQ(error, EADDRINUSE);
    net.FailListen(79, EACCES);
    EXPECT_FALSE(net.Listen({0, 79}, 5, Recorder(events), error));
    EXPECT_EQ(error, EACCES);
    EXPECT_TRUE(net.Listen({0, 79}, 5, Recorder(events), error));  // only the next one
}

// Closing the listener cancels the Accept event still queued for it and fails the connection
// nobody accepted.
TEST_F(Net, ClosedListenerTurnsAwayWaitingConnections) {
    int error = 0;
    const SocketId listener = net.Listen({0, 0}, 5, Recorder(events), error);
    FakePeer* waiting = net.Incoming(listener, {kLoopback, 1});
    net.Close(listener);
    loop.RunPending();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(waiting->state(), FakePeer::State::Failed);
}

// The hook supplies the server's side for the connection. Its events wait for the loop, by which
// time the socket member is assigned, and the recorder depends on that when it reads. PushLine
// adds the line ending seen in the received text.
TEST_F(Net, ConnectHookCanPlayTheServer) {
    net.OnConnect([](FakePeer& peer) {
        peer.Accept();
        peer.PushLine(":irc.test NOTICE AUTH :hello");
    });
    socket = net.Connect(kServer, Recorder(events, 700));
    loop.RunPending();
    EXPECT_EQ(events, (std::vector<Seen>{{NetEvent::Connect, 0}, {NetEvent::Read, 0}}));
    EXPECT_EQ(received, ":irc.test NOTICE AUTH :hello\r\n");
}

}  // namespace
}  // namespace zolv::sim

// ServerConnectionTest.cpp: connecting, registration, retries, time-outs, closing and sending.
#include "net/ServerConnection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetFixture.h"

namespace zolv::test {
namespace {

using Strings = std::vector<std::string>;

// The server connection is followed through its life on the simulated platform: connecting and
// registering, retrying, closing, sending, and finding its own address. The test classes add
// nothing to NetFixture; they only group the cases. A test sets options, starts an attempt, moves
// the loop or calls the one-second ticks itself, then checks the peer's bytes and the notices in
// the status window. State carries over between rounds of a table, so loops disconnect, restore
// settings or clear the records as needed.
class Registration : public NetFixture {};

TEST_F(Registration, SendsPassNickUserByteForByte) {
    settings.servers.current.password = "s3cret";
    sim::FakePeer* peer = Connect();
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->Sent(),
              "PASS s3cret\r\n"
              "NICK alice\r\n"
              "USER alice \"zolvhost\" \"irc.test\" :Alice Example\r\n");
    // The local host line belongs to the first attempt; it appears before the server has sent
    // anything.
    EXPECT_EQ(StatusTexts(), (Strings{"*** Connecting to irc.test (6667)", "Local host: zolvhost (192.168.1.20)"}));
    EXPECT_EQ(Caption(), "Status: alice");
    EXPECT_TRUE(connection.Connecting());
    EXPECT_TRUE(connection.Registering());
    // The resolved local address is also written to the settings, as a number here and in dotted
    // form below.
    EXPECT_EQ(settings.longIp, kLanAddress);
    EXPECT_EQ(settings.localIp, "192.168.1.20");
}

TEST_F(Registration, UserNameComesFromTheEmailAddress) {
    // The part before the @ is used. If it is empty the name becomes "user", and an address
    // without an @ is taken whole.
    const struct {
        const char* email;
        const char* user;
    } cases[] = {{"alice@example.org", "alice"}, {"@example.org", "user"}, {"plainname", "plainname"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.email);
        settings.email = c.email;
        sim::FakePeer* peer = Connect();
        ASSERT_NE(peer, nullptr);
        const Strings lines = peer->SentLines();
        // NICK and USER; without a password there is no PASS. The assertion guards the index
        // below.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], std::string("USER ") + c.user + " \"zolvhost\" \"irc.test\" :Alice Example");
        connection.RequestDisconnect();
    }
}

TEST_F(Registration, WelcomeNamesServerAndNick) {
    sim::FakePeer* peer = Connect();
    // The server calls itself by another name than the one connected to and greets with another
    // nick. Both replace the configured values, since the server's view is the one that counts.
    peer->PushLine(":real.irc.test 001 alice2 :Welcome");
    loop.RunPending();
    EXPECT_TRUE(connection.Connected());
    EXPECT_TRUE(connection.Registered());
    EXPECT_EQ(connection.ServerName(), "real.irc.test");
    EXPECT_EQ(connection.Nick(), "alice2");
    EXPECT_EQ(Caption(), "Status: alice2 [+] on real.irc.test");
    EXPECT_EQ(ui.Connection(), ConnectionState::Connected);
}

TEST_F(Registration, RefusedNickTriesTheAlternate) {
    sim::FakePeer* peer = Connect();
    peer->ClearSent();
    peer->PushLine(":irc.test 433 * alice :Nickname is already in use.");
    loop.RunPending();
    // The colon and the CR LF belong to the expected bytes; the first NICK, sent at registration,
    // has no colon.
    EXPECT_EQ(peer->Sent(), "NICK :alice_\r\n");
    EXPECT_EQ(connection.NickIndex(), 1);
    EXPECT_EQ(connection.Nick(), "alice_");
    // Before a 001 has named the server, the caption shows the configured host.
    EXPECT_EQ(Caption(), "Status: alice_ [+] on irc.test");
    EXPECT_FALSE(connection.NickPromptShown());
}

TEST_F(Registration, BothNicksRefusedAsksTheUserOnce) {
    sim::FakePeer* peer = Connect();
    peer->ClearSent();
    peer->PushLine(":irc.test 433 * alice :Nickname is already in use.");
    peer->PushLine(":irc.test 433 * alice_ :Nickname is already in use.");
    loop.RunPending();
    // The alternate is offered once; its refusal sends nothing more and leaves the choice to the
    // user.
    EXPECT_EQ(peer->Sent(), "NICK :alice_\r\n");
    EXPECT_EQ(ui.InputText(status), "/nick ");
    EXPECT_EQ(Caption(), "Status: [no nick] [+] on irc.test");
    EXPECT_EQ(eventBeeps, 1);
    EXPECT_TRUE(connection.NickPromptShown());

    // A further refusal must not beep or prompt again, as that could disturb a command the user is
    // already typing.
    peer->PushLine(":irc.test 433 * alice_ :Nickname is already in use.");
    loop.RunPending();
    EXPECT_EQ(peer->Sent(), "NICK :alice_\r\n");
    EXPECT_EQ(eventBeeps, 1);
}

TEST_F(Registration, NoAlternateNickAsksAtOnce) {
    settings.anick.clear();
    sim::FakePeer* peer = Connect();
    peer->ClearSent();
    // 432, an invalid nick, takes the same path as 433, a nick in use. With no alternate set, the
    // prompt comes at the first refusal.
    peer->PushLine(":irc.test 432 * alice :Erroneous nickname");
    loop.RunPending();
    EXPECT_EQ(peer->Sent(), "");
    EXPECT_EQ(ui.InputText(status), "/nick ");
    EXPECT_EQ(Caption(), "Status: [no nick] [+] on irc.test");
}

TEST_F(Registration, RefusedNickAfterWelcomeIsOnlyShown) {
    sim::FakePeer* peer = Register();
    peer->PushLine(":irc.test 433 alice bob :Nickname is already in use.");
    loop.RunPending();
    // Once registered, the user keeps the current nick, so a refusal must not switch to the
    // alternate.
    EXPECT_EQ(peer->Sent(), "");
    EXPECT_EQ(connection.NickIndex(), 0);
}

TEST_F(Registration, IncompleteIdentityOpensSetup) {
    const struct {
        const char* name;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*spoil)(Settings&);
    } cases[] = {
        {"NoNick", [](Settings& s) { s.nick.clear(); }},
        {"NoRealName", [](Settings& s) { s.user.clear(); }},
        {"NoEmail", [](Settings& s) { s.email.clear(); }},
        {"NoServer", [](Settings& s) { s.servers.current.host.clear(); }},
        {"NoPort", [](Settings& s) { s.servers.current.port = 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restored at the end of the round, so that each case lacks exactly one item.
        Settings saved = settings;
        c.spoil(settings);
        // The counters add up over the rounds, so each case is measured against its own starting
        // point.
        const int beeps = ui.Beeps();
        const int opened = setupOpened;
        connection.StartConnect(true);
        loop.RunPending();
        EXPECT_EQ(ui.Beeps(), beeps + 1);
        EXPECT_EQ(setupOpened, opened + 1);
        EXPECT_FALSE(connection.Connecting());
        EXPECT_EQ(net.OpenSockets(), 0u);
        // Not even "Connecting to" is shown: the check comes before the attempt is announced.
        EXPECT_TRUE(printed.empty());
        settings = saved;
    }
}

TEST_F(Registration, PerformAndJoinsRunOnTheFirstEndOfMotd) {
    settings.options[Opt::PerformOnConnect] = 1;
    settings.perform.Append("/join #zolv");
    // $me reaches the command hook as written; expanding it is left to whoever runs the command.
    settings.perform.Append("/mode $me +i");
    pendingJoins = "#a,#b";
    sim::FakePeer* peer = Connect();
    peer->ClearSent();
    peer->PushLine(":irc.test 001 alice :Welcome");
    peer->PushLine(":irc.test 422 alice :MOTD File is missing");
    loop.RunPending();
    // The pending channels are sent as a single JOIN by the connection itself, while the perform
    // lines go through runCommand.
    EXPECT_EQ(peer->Sent(), "JOIN #a,#b\n");
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], std::make_pair(status, std::string("/join #zolv")));
    EXPECT_EQ(commands[1], std::make_pair(status, std::string("/mode $me +i")));

    // An end of the message of the day can come again later, when the user asks for it; perform
    // must not run a second time.
    peer->PushLine(":irc.test 376 alice :End of /MOTD command.");
    loop.RunPending();
    EXPECT_EQ(commands.size(), 2u);
}

class Retries : public NetFixture {};

TEST_F(Retries, UnreachableServerRetriesTwiceThenStops) {
    SetRetry(2);
    net.SetDefaultAnswer(sim::ConnectAnswer::Refuse);
    connection.StartConnect(true);
    // Far longer than the three attempts take, so a fourth would show up in the counts.
    loop.Advance(std::chrono::seconds(30));

    std::vector<std::pair<std::string, std::int64_t>> attempts;
    for (const auto& p : printed)
        if (p.text.starts_with("*** Connect")) attempts.emplace_back(p.text, p.atMs);
    ASSERT_EQ(attempts.size(), 3u);
    EXPECT_EQ(attempts[0], std::make_pair(std::string("*** Connecting to irc.test (6667)"), std::int64_t{0}));
    // Refusals come at once in simulated time, so the times show the pure delay of 1.5 seconds
    // between attempts.
    EXPECT_EQ(attempts[1], std::make_pair(std::string("*** Connect retry #1 (irc.test)"), std::int64_t{1500}));
    EXPECT_EQ(attempts[2], std::make_pair(std::string("*** Connect retry #2 (irc.test)"), std::int64_t{3000}));
    int failures = 0;
    for (const auto& p : printed) failures += p.text == "*** Unable to connect to IRC server";
    EXPECT_EQ(failures, 3);
    EXPECT_EQ(net.Peers().size(), 3u);
    EXPECT_FALSE(connection.Connecting());
    // A timer still running here would mean that another attempt is planned.
    EXPECT_EQ(loop.ActiveTimers(), 0u);
}

TEST_F(Retries, NoRetryWhenSwitchedOff) {
    net.SetDefaultAnswer(sim::ConnectAnswer::Refuse);
    connection.StartConnect(true);
    loop.Advance(std::chrono::seconds(10));
    // Nothing follows the failure notice, though ten seconds are many times the retry delay.
    EXPECT_EQ(StatusTexts(), (Strings{"*** Connecting to irc.test (6667)", "Local host: zolvhost (192.168.1.20)",
                                      "*** Unable to connect to IRC server"}));
}

TEST_F(Retries, AttemptTimesOutAndRetries) {
    SetRetry(1, 10);
    net.SetDefaultAnswer(sim::ConnectAnswer::Wait);
    connection.StartConnect(true);
    loop.RunPending();
    sim::FakePeer* first = net.LastPeer();
    ASSERT_NE(first, nullptr);
    // Nine ticks stay one short of the ten-second limit. The attempt's age is counted in calls to
    // OnSecondTick(), not read from the simulated clock, so the test has to tick by hand.
    for (int second = 1; second < 10; ++second) connection.OnSecondTick();
    EXPECT_FALSE(Shown("*** Connection attempt timed out..."));
    connection.OnSecondTick();
    EXPECT_TRUE(Shown("*** Connection attempt timed out..."));
    EXPECT_TRUE(first->ClosedByClient());

    // The retry itself does run on the loop's timer, unlike the time-out.
    loop.Advance(std::chrono::milliseconds(1500));
    EXPECT_TRUE(Shown("*** Connect retry #1 (irc.test)"));
    sim::FakePeer* second = net.LastPeer();
    ASSERT_NE(second, first);
    // The last retry has no time-out of its own.
    for (int tick = 0; tick < 30; ++tick) connection.OnSecondTick();
    EXPECT_TRUE(connection.Connecting());
    EXPECT_TRUE(second->Open());
}

TEST_F(Retries, UnknownServerIsReported) {
    settings.servers.current.host = "nowhere.test";
    resolver.NotFound("nowhere.test");
    connection.StartConnect(true);
    loop.RunPending();
    EXPECT_TRUE(Shown("*** Unable to resolve IRC server"));
    EXPECT_FALSE(connection.Connecting());
    // Without an address no socket is opened, so the simulated network saw no attempt.
    EXPECT_EQ(net.Peers().size(), 0u);
}

TEST_F(Retries, UnresolvableLocalHostStillConnects) {
    // A host name nothing resolves, and a machine that gives no name at all.
    const struct {
        const char* name;
        const char* shown;
        const char* user;
    } cases[] = {{"lonely", "Local host: lonely (unknown)", "USER alice \"lonely\" \"irc.test\" :Alice Example"},
                 {"", "Local host: unknown (unknown)", "USER alice \"unknown\" \"irc.test\" :Alice Example"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what an earlier round may have stored, so that the local host is looked up again
        // under the new name.
        settings.localHost.clear();
        settings.longIp = 0;
        settings.localIp.clear();
        printed.clear();
        resolver.SetLocalHostName(c.name);
        resolver.NotFound("lonely");
        // The address that the connected socket will report as its own end.
        net.SetLocalAddress(kLanAddress);
        sim::FakePeer* peer = Connect();
        ASSERT_NE(peer, nullptr);
        EXPECT_EQ(StatusTexts(), (Strings{"*** Connecting to irc.test (6667)", c.shown}));
        ASSERT_EQ(peer->SentLines().size(), 2u);
        EXPECT_EQ(peer->SentLines()[1], c.user);
        // The failed lookup leaves the stored address at zero; the address found below is kept by
        // the connection and not read from this setting.
        EXPECT_EQ(settings.longIp, 0u);
        // The server socket's own end becomes the local address once data flows.
        peer->PushLine(":irc.test 001 alice :Welcome");
        loop.RunPending();
        EXPECT_EQ(connection.LocalHost().address, kLanAddress);
        EXPECT_EQ(connection.LocalHost().dotted, "192.168.1.20");
        // The socket's address is good enough for DCC, so the unresolved name does not block it.
        EXPECT_TRUE(connection.NeedLocalAddress(LocalPurpose::DccChat));
        connection.RequestDisconnect();
        loop.RunPending();
    }
}

TEST_F(Retries, CommandLineGroupWalksItsServers) {
    SetRetry(3);
    // An entry holds a description, then SERVER: with host and port, then optionally GROUP: with a
    // name. The third entry has no group and so must not be tried.
    settings.servers.entries.Append("OneSERVER:one.test:6667GROUP:ring");
    settings.servers.entries.Append("TwoSERVER:two.test:7000GROUP:ring");
    settings.servers.entries.Append("OtherSERVER:other.test:6667");
    // The hosts must resolve, or the attempts would fail at the lookup and never reach the
    // refusing network.
    for (const char* host : {"one.test", "two.test"}) resolver.AddHost(host, {Ipv4(10, 0, 0, 1)});
    net.SetDefaultAnswer(sim::ConnectAnswer::Refuse);
    connection.SetCommandLineServer("ring");
    connection.StartConnect(true);
    loop.Advance(std::chrono::seconds(10));
    Strings attempts;
    for (const auto& text : StatusTexts())
        if (text.starts_with("*** Connect")) attempts.push_back(text);
    // One first attempt and three retries go through a group of two, so after two.test the walk
    // starts again at one.test.
    EXPECT_EQ(attempts, (Strings{"*** Connecting to one.test (6667)", "*** Connect retry #1 (two.test)",
                                 "*** Connect retry #2 (one.test)", "*** Connect retry #3 (two.test)"}));
}

TEST_F(Retries, UnknownGroupIsReported) {
    connection.SetCommandLineServer("nogroup");
    connection.StartConnect(true);
    loop.RunPending();
    EXPECT_EQ(StatusTexts(), (Strings{"*** No such server group"}));
    // The configured irc.test must not be used as a substitute for the missing group.
    EXPECT_EQ(net.Peers().size(), 0u);
}

class Closing : public NetFixture {};

TEST_F(Closing, RemoteCloseBeforeAnyDataIsADisconnection) {
    sim::FakePeer* peer = Connect();
    // The peer accepted the connection but sent nothing. This counts as a lost connection, not as
    // a failed attempt, so the notice is "Disconnected" and not "Unable to connect".
    peer->Close();
    loop.RunPending();
    EXPECT_EQ(StatusTexts().back(), "*** Disconnected");
    EXPECT_FALSE(connection.Connected());
    EXPECT_FALSE(connection.Connecting());
    EXPECT_EQ(ui.Connection(), ConnectionState::Disconnected);
    EXPECT_EQ(Caption(), "Status");
    EXPECT_EQ(eventBeeps, 1);  // the default disconnect sound is the event beep
}

TEST_F(Closing, ReconnectsAfterAnUnexpectedDisconnection) {
    settings.options[Opt::Reconnect] = 1;
    sim::FakePeer* first = Register();
    first->Close();
    // The clock is not advanced: the new attempt starts at once, without the delay used between
    // retries.
    loop.RunPending();
    sim::FakePeer* second = net.LastPeer();
    ASSERT_NE(second, first);
    int connects = 0;
    for (const auto& text : StatusTexts()) connects += text == "*** Connecting to irc.test (6667)";
    EXPECT_EQ(connects, 2);
    EXPECT_TRUE(connection.Connecting());
}

TEST_F(Closing, UserDisconnectSendsQuitAndNeverReconnects) {
    settings.options[Opt::Reconnect] = 1;
    settings.quitMessage = "See you";
    sim::FakePeer* peer = Register();
    printed.clear();
    // The one command serves as a switch: on an open connection it disconnects, and during an
    // attempt it cancels, as CancelWhileConnectingNeverRetries shows.
    connection.ConnectCommand();
    // Leaves time for a reconnection that would be wrong here, although the option is on.
    loop.Advance(std::chrono::seconds(5));
    // QUIT has to be written before the socket is closed.
    EXPECT_EQ(peer->Sent(), "QUIT :See you\n");
    EXPECT_TRUE(peer->ClosedByClient());
    EXPECT_EQ(StatusTexts(), (Strings{"*** Disconnected"}));
    EXPECT_EQ(net.Peers().size(), 1u);
    // The disconnect sound is for connections lost unexpectedly; the user asked for this one.
    EXPECT_EQ(eventBeeps, 0);
}

TEST_F(Closing, EmptyQuitMessageSaysLeaving) {
    sim::FakePeer* peer = Register();
    connection.RequestDisconnect();
    EXPECT_EQ(peer->Sent(), "QUIT :Leaving\n");
}

TEST_F(Closing, CancelWhileConnectingNeverRetries) {
    SetRetry(3);
    net.SetDefaultAnswer(sim::ConnectAnswer::Wait);
    connection.StartConnect(true);
    loop.RunPending();
    printed.clear();
    connection.ConnectCommand();
    loop.Advance(std::chrono::seconds(5));
    // Just the cancel notice: "Unable to connect" would suggest a failure, and a failure would
    // start the retries.
    EXPECT_EQ(StatusTexts(), (Strings{"*** Connect cancelled"}));
    EXPECT_EQ(net.Peers().size(), 1u);
}

TEST_F(Closing, DisconnectSoundFollowsItsSetting) {
    // With 2 the wave file is played in place of the event beep.
    settings.options[Opt::DisconnectSound] = 2;
    settings.waves.disconnect = "gone.wav";
    settings.dirs.wavesDir = "/tmp/waves/";
    sim::FakePeer* peer = Register();
    // A reset by the server is treated like an ordinary close by it.
    peer->Reset();
    loop.RunPending();
    ASSERT_EQ(sound.Requests().size(), 1u);
    // Directory and file name are simply put together, so the directory has to end in its slash.
    EXPECT_EQ(sound.Requests()[0].path, "/tmp/waves/gone.wav");
    EXPECT_EQ(eventBeeps, 0);
}

TEST_F(Closing, ALineThatClosesTheConnectionEndsTheBlock) {
    sim::FakePeer* peer = Register();
    dispatched.clear();
    // Replaces the fixture's hook, so Dispatch() is not called here and the line has to be
    // recorded by hand.
    connection.Hooks().serverLine = [this](std::string_view line) {
        dispatched.emplace_back(line);
        if (line == "ERROR :bye") connection.CloseServerConnection();
    };
    // Both lines arrive in one block. After the first has closed the connection, the second must
    // not be dispatched, as it belongs to a connection that no longer exists.
    peer->Push("ERROR :bye\r\nPING :after\r\n");
    loop.RunPending();
    EXPECT_EQ(dispatched, (Strings{"ERROR :bye"}));
}

class Sending : public NetFixture {};

TEST_F(Sending, LinesJoinedAcrossReceivesReachTheDispatcher) {
    sim::FakePeer* peer = Register();
    dispatched.clear();
    peer->Push(":bob!b@h PRIVMSG #zolv :hel");
    loop.RunPending();
    // The first part has no line end yet, so it is kept rather than passed on as a short line.
    EXPECT_TRUE(dispatched.empty());
    peer->Push("lo\r\n");
    loop.RunPending();
    EXPECT_EQ(dispatched, (Strings{":bob!b@h PRIVMSG #zolv :hello"}));
}

TEST_F(Sending, WouldBlockQueuesAndTheWriteEventFlushes) {
    sim::FakePeer* peer = Register();
    peer->LimitSend(10);
    // False means that not everything went out, not that the line is lost; the rest is queued.
    EXPECT_FALSE(connection.SendServerLine("PRIVMSG #zolv :first line\n", Counted::No));
    EXPECT_FALSE(connection.SendServerLine("PRIVMSG #zolv :second\n", Counted::No));
    EXPECT_EQ(peer->Sent(), "PRIVMSG #z");
    // The unsent rest of the first line and the whole second one. The ten bytes already sent are
    // "PRIVMSG #z".
    EXPECT_EQ(connection.QueuedLines(), 2u);
    peer->Drain();
    loop.RunPending();
    EXPECT_EQ(peer->Sent(), "PRIVMSG #zolv :first line\nPRIVMSG #zolv :second\n");
    EXPECT_EQ(connection.QueuedLines(), 0u);
    // With the queue empty again, a line goes straight to the socket and the result is true.
    EXPECT_TRUE(connection.SendServerLine("PING :x\n", Counted::No));
    EXPECT_EQ(peer->SentLines().back(), "PING :x");
}

TEST_F(Sending, PartialFlushKeepsTheRestInOrder) {
    sim::FakePeer* peer = Register();
    peer->LimitSend(0);
    connection.SendServerLine("AAAA\n", Counted::No);
    connection.SendServerLine("BBBB\n", Counted::No);
    // Seven bytes take the five of "AAAA\n" and two of the next line.
    peer->AllowSend(7);
    loop.RunPending();
    EXPECT_EQ(peer->Sent(), "AAAA\nBB");
    peer->Drain();
    loop.RunPending();
    // The second flush resumes after "BB". Starting that line again would send "BB" twice.
    EXPECT_EQ(peer->Sent(), "AAAA\nBBBB\n");
}

TEST_F(Sending, NewLinesWaitBehindTheQueue) {
    sim::FakePeer* peer = Register();
    peer->LimitSend(5);
    connection.SendServerLine("PRIVMSG #zolv :first\n", Counted::No);
    // The socket takes data again, but the write event has not come yet.
    peer->AllowSend(100);
    // Five bytes of the first line are out. Sending this one directly would put it right after
    // "PRIVM" and garble both lines, so it has to queue although the socket would accept it.
    connection.SendServerLine("PRIVMSG #zolv :second\n", Counted::No);
    loop.RunPending();
    EXPECT_EQ(peer->Sent(), "PRIVMSG #zolv :first\nPRIVMSG #zolv :second\n");
}

TEST_F(Sending, ALineEndsAtItsFirstNul) {
    sim::FakePeer* peer = Register();
    using namespace std::string_literals;
    // The s suffix keeps the NUL and what follows it; a plain literal would be cut before reaching
    // the function and prove nothing.
    connection.SendServerLine("PRIVMSG #c :he\0llo\n"s, Counted::No);
    connection.SendServerLine("NICK a\0b\r\n"s, Counted::No);
    connection.SendServerLine("\0QUIT\n"s, Counted::No);
    // The text after the NUL is dropped, but each line keeps its own ending, LF or CR LF. The
    // third line has nothing before its NUL, so it sends nothing, not even an empty line.
    EXPECT_EQ(peer->Sent(), "PRIVMSG #c :he\nNICK a\r\n");
}

TEST_F(Sending, WithoutASocketNothingIsSent) {
    EXPECT_FALSE(connection.SendServerLine("PRIVMSG #zolv :hi\n", Counted::No));
    EXPECT_TRUE(printed.empty());  // nothing was connecting, so nothing to report
}

TEST_F(Sending, FloodPauseDropsOnlyCountedLines) {
    sim::FakePeer* peer = Register();
    // Two counted lines within five seconds start a pause of ten.
    connection.SetFlood(2, 5, 10);
    EXPECT_TRUE(connection.SendServerLine("PRIVMSG bob :1\n", Counted::Yes));
    EXPECT_TRUE(connection.SendServerLine("PRIVMSG bob :2\n", Counted::Yes));
    for (int second = 0; second < 5; ++second) connection.TickFloodCheck();
    EXPECT_TRUE(Shown("*** Flood detected, pausing 10 seconds..."));
    peer->ClearSent();
    // Dropped, yet the result is true: the line has been dealt with and is not waiting in the
    // queue, so it will not go out after the pause either.
    EXPECT_TRUE(connection.SendServerLine("NOTICE bob :\001VERSION x\001\n", Counted::Yes));
    // Lines marked Counted::No pass during the pause. A PONG held back for ten seconds could cost
    // the connection.
    EXPECT_TRUE(connection.SendServerLine("PONG :irc.test\n", Counted::No));
    EXPECT_EQ(peer->Sent(), "PONG :irc.test\n");
    // Nine of the ten seconds; the tick after the next check is the one that ends the pause.
    for (int second = 0; second < 9; ++second) connection.TickFloodCheck();
    EXPECT_FALSE(Shown("*** Flood pause complete"));
    connection.TickFloodCheck();
    EXPECT_TRUE(Shown("*** Flood pause complete"));
    connection.SendServerLine("PRIVMSG bob :3\n", Counted::Yes);
    EXPECT_EQ(peer->SentLines().back(), "PRIVMSG bob :3");
}

TEST_F(Sending, FewLinesStartNoPause) {
    Register();
    connection.SetFlood(3, 2, 10);
    // Three lines go out, but only this one is counted, which stays below the limit of three.
    connection.SendServerLine("PRIVMSG bob :1\n", Counted::Yes);
    connection.SendServerLine("PRIVMSG bob :2\n", Counted::No);
    connection.SendServerLine("PRIVMSG bob :3\n", Counted::No);
    connection.TickFloodCheck();
    // The second tick completes the two-second window, the point at which a pause would have
    // started.
    connection.TickFloodCheck();
    EXPECT_EQ(connection.Flood().pauseLeft, 0);
    EXPECT_FALSE(Shown("*** Flood detected, pausing 10 seconds..."));
}

class LocalAddress : public NetFixture {};

TEST_F(LocalAddress, LoopbackNameFallsBackToTheServerSocket) {
    // Replaces the fixture's entry with a loopback address, as a machine has whose own name is
    // mapped to itself in its hosts file.
    resolver.AddHost("zolvhost", {Ipv4(127, 0, 1, 1)});
    net.SetLocalAddress(kLanAddress);
    // Before a connection there is neither a resolved name nor a socket to ask.
    EXPECT_EQ(connection.LocalAddressForDcc(), std::nullopt);
    Register();
    EXPECT_EQ(settings.longIp, Ipv4(127, 0, 1, 1));
    // The setting keeps the loopback address, but a DCC partner could not reach it, so the address
    // of the server socket is offered instead.
    EXPECT_EQ(connection.LocalAddressForDcc(), kLanAddress);
}

TEST_F(LocalAddress, StoredAddressIsUsedAsIs) {
    settings.longIp = Ipv4(203, 0, 113, 9);
    settings.localIp = "203.0.113.9";
    // No connection was made, so the stored value must come back without a lookup.
    EXPECT_EQ(connection.LocalAddressForDcc(), Ipv4(203, 0, 113, 9));
    EXPECT_TRUE(connection.NeedLocalAddress(LocalPurpose::DccSend));
}

TEST_F(LocalAddress, MissingAddressNamesThePurpose) {
    const struct {
        LocalPurpose purpose;
        const char* text;
    } cases[] = {
        {LocalPurpose::FileServer, "*** Unable to resolve local host for Fileserver"},
        {LocalPurpose::DccSend, "*** Unable to resolve local host for DCC Send"},
        {LocalPurpose::DccChat, "*** Unable to resolve local host for DCC Chat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        printed.clear();
        // Nothing is stored and no attempt was started, so there is no address; the purpose only
        // selects the text of the notice.
        EXPECT_FALSE(connection.NeedLocalAddress(c.purpose));
        ASSERT_EQ(printed.size(), 1u);
        EXPECT_EQ(printed[0].text, c.text);
        EXPECT_EQ(printed[0].colour, 2);
    }
}

TEST_F(LocalAddress, StillResolvingIsSaid) {
    // The server's own name still resolves; only the lookup of the local host stays open.
    resolver.NeverAnswer("zolvhost");
    connection.StartConnect(true);
    loop.RunPending();
    printed.clear();
    EXPECT_FALSE(connection.NeedLocalAddress(LocalPurpose::DccChat));
    // An open lookup may yet succeed, so the notice asks for patience instead of reporting a
    // failure for DCC Chat.
    EXPECT_EQ(StatusTexts(), (Strings{"*** Still attempting to resolve local host..."}));
}

}  // namespace
}  // namespace zolv::test

// ChannelCommandsTest.cpp: channel, mode and server commands: the lines they send and the texts they show.
#include <gtest/gtest.h>

#include "Scenario.h"
#include "protocol/ProtocolWindows.h"

namespace zolv::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::string_view kStatus = "Status Window";

// A registered scenario with alice in #zolv as an operator beside bob.
void JoinZolv(Scenario& s) {
    // The order matters: registration first, then the server's JOIN for alice, then the names. The
    // @ before alice in the 353 reply makes her an operator, which /pop asks for. The JOIN is
    // received and not typed, so no JOIN for #zolv is among the sent lines.
    s.Register();
    s.Recv(":alice!a@h JOIN :#zolv");
    s.Recv(":irc.test 353 alice = #zolv :@alice bob");
    s.Recv(":irc.test 366 alice #zolv :End of NAMES");
}

TEST(ChannelCommands, SendTheirLines) {
    // The window counts where the line names no channel: "/part see you all" in #zolv parts #zolv
    // with the whole text as its message. In "/leave #a #b" only the first word is the channel and
    // the second becomes the message, while "#a,#b" is passed on as one list. "/pop 0" sends at
    // once, without the usual delay. "/ban" with a nickname sends only a WHOIS, since the mask is
    // built from the reply, and "/raw -q" drops the switch before sending.
    const struct {
        std::string_view window, line, sent;
    } kCases[] = {
        {"Status Window", "/join #new key", "JOIN #new key"},
        {"#zolv", "/part", "PART #zolv"},
        {"Status Window", "/leave #a #b", "PART #a :#b"},
        {"#zolv", "/part #zolv see you all", "PART #zolv :see you all"},
        {"#zolv", "/part see you all", "PART #zolv :see you all"},
        {"#zolv", "/part #zolv :said with its colon", "PART #zolv :said with its colon"},
        {"Status Window", "/part #a,#b gone", "PART #a,#b :gone"},
        {"Status Window", "/wallops the server restarts", "WALLOPS :the server restarts"},
        {"Status Window", "/knock #locked let me in", "KNOCK #locked :let me in"},
        {"Status Window", "/quit good night all", "QUIT :good night all"},
        {"Status Window", "/away back in an hour", "AWAY :back in an hour"},
        {"Status Window", "/nick carol", "NICK :carol"},
        {"#zolv", "/quote PRIVMSG bob :hi there", "PRIVMSG bob :hi there"},
        {"#zolv", "/raw -q WHO #zolv", "WHO #zolv"},
        {"#zolv", "/channel", "MODE #zolv +b"},
        {"#zolv", "/pop 0 bob", "MODE #zolv +o bob"},
        {"Status Window", "/pop 0 #zolv bob", "MODE #zolv +o bob"},
        {"Status Window", "/list", "LIST"},
        {"Status Window", "/ban #zolv bob", "WHOIS bob"},
        {"Status Window", "/topic #zolv a new topic", "TOPIC #zolv :a new topic"},
        {"Status Window", "/kick #zolv bob go away", "KICK #zolv bob :go away"},
        {"Status Window", "/whois bob", "WHOIS bob"},
        {"Status Window", "/invite bob #zolv", "INVITE bob :#zolv"},
        {"Status Window", "/mode #zolv +v bob", "MODE #zolv +v bob"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        // A fresh scenario for each row, so that a line sent by an earlier row cannot satisfy this
        // one.
        Scenario s;
        JoinZolv(s);
        s.Type(c.window, c.line);
        EXPECT_TRUE(s.Sent(c.sent));
    }
}

TEST(ChannelCommands, RefuseMissingAndBadParameters) {
    // shownIn is separate from window because the /server errors go to the status window even when
    // typed in #zolv. Several rows fail only because of where they are typed: "/ban bob" and "/pop
    // 3 bob" have no channel to fall back on in the status window, and "#elsewhere" and "#nowhere"
    // are channels alice is not on.
    const struct {
        std::string_view window, line, shownIn, text;
    } kCases[] = {
        {"#zolv", "/join", "#zolv", "* /join: No channel specified"},
        {"Status Window", "/part", "Status Window", "* /part: No channel specified"},
        {"#zolv", "/nick", "#zolv", "* /nick: No nickname specified"},
        {"#zolv", "/closemsg", "#zolv", "* /closemsg: insufficient parameters"},
        {"#zolv", "/ban", "#zolv", "* /ban: insufficient parameters"},
        {"#zolv", "/ban -u20", "#zolv", "* /ban: insufficient parameters"},
        {"Status Window", "/ban bob", "Status Window", "* /ban: invalid parameters"},
        {"#zolv", "/ban #elsewhere bob", "#zolv", "* /ban: invalid parameters"},
        {"#zolv", "/pop x bob", "#zolv", "* /pop: Invalid parameters"},
        {"#zolv", "/pop 3", "#zolv", "* /pop: Invalid parameters"},
        {"Status Window", "/pop 3 bob", "Status Window", "* /pop: Invalid parameters"},
        {"#zolv", "/pop 3 #nowhere bob", "#zolv", "* /pop: Invalid parameters"},
        {"Status Window", "/channel", "Status Window", "* /channel: You're not on a channel"},
        {"#zolv", "/quote", "#zolv", "* /quote: insufficient parameters"},
        {"#zolv", "/raw -q", "#zolv", "* /raw: insufficient parameters"},
        {"#zolv", "/server 0", "Status Window", "* /server: Invalid server format"},
        {"#zolv", "/server 7", "Status Window", "* /server: Invalid server number"},
        {"#zolv", "/server nogroup", "Status Window", "* /server: No such server group"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        Scenario s;
        JoinZolv(s);
        // Counted after joining, because registration sends lines of its own.
        const std::size_t before = s.SentLines().size();
        s.Type(c.window, c.line);
        EXPECT_TRUE(s.Shown(c.shownIn, c.text));
        EXPECT_EQ(s.SentLines().size(), before) << "a refused command sends nothing";
    }
}

TEST(ChannelCommands, WithoutAConnectionSayNotConnected) {
    // Some of these lines would also fail when connected: "/ban bob" in the status window has no
    // channel, and "/channel" is not on one. The missing connection has to be reported for them
    // too. Start without Register leaves the scenario unconnected.
    for (std::string_view line : {"/join #a", "/part #a", "/ban bob", "/pop 1 bob", "/channel", "/list", "/quote X",
                                  "/closemsg bob", "/topic #a hi", "/disconnect"}) {
        SCOPED_TRACE(line);
        Scenario s;
        s.Start();
        s.Type(kStatus, line);
        EXPECT_TRUE(s.Shown(kStatus, "*** Not connected to server"));
    }
}

TEST(ChannelCommands, JoinOfAnOpenChannelRaisesItWithABeep) {
    Scenario s;
    JoinZolv(s);
    // Read beforehand so that only the beep of this command is counted.
    const int beeps = s.sim.ui.Beeps();
    // Typed in capitals: the name must match the open #zolv whatever its case.
    s.Type(kStatus, "/join #ZOLV");
    EXPECT_EQ(s.CountSent("JOIN"), 0);
    EXPECT_EQ(s.sim.ui.Beeps(), beeps + 1);
    EXPECT_EQ(s.core->Windows().ActiveWindow(), s.core->Windows().FindWindowByName("#zolv")->id);
}

TEST(ChannelCommands, PartAllSplitsLongLines) {
    Scenario s;
    s.Register();
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) {
        // Names of 41 characters, told apart by their letter from a to t. All 20 with their commas
        // come to 839 characters, or 844 with "PART ", which is more than one line of 650 may
        // hold. 15 names need 634 and a 16th would make 676, so two lines are enough.
        names.push_back("#" + std::string(40, char('a' + i)));
        s.Recv(":alice!a@h JOIN :" + names.back());
    }
    s.Type(kStatus, "/partall");
    int parts = 0;
    std::string all;
    for (const std::string& line : s.SentLines()) {
        if (!line.starts_with("PART ")) continue;
        ++parts;
        EXPECT_LE(line.size(), 650u);
        // Skips the 5 characters of "PART " and puts a comma after the last name of each line.
        // Every name is then followed by a comma, and the search below cannot take a shortened
        // name for a whole one.
        all += line.substr(5) + ",";
    }
    EXPECT_EQ(parts, 2);
    for (const std::string& name : names) EXPECT_NE(all.find(name + ","), std::string::npos) << name;
    EXPECT_TRUE(s.Shown(kStatus, "*** Parted all channels"));
}

TEST(ChannelCommands, NickWhileDisconnectedChangesTheSettings) {
    Scenario s;
    s.Start();
    // The first word becomes the nickname and the second the alternate; without a connection they
    // go straight into the settings.
    s.Type(kStatus, "/nick zed zed_");
    EXPECT_EQ(s.core->GetSettings().nick, "zed");
    EXPECT_EQ(s.core->GetSettings().anick, "zed_");
    EXPECT_TRUE(s.Shown(kStatus, "*** Your nickname is now zed", 2));
    EXPECT_TRUE(s.Shown(kStatus, "*** Your alternate nickname is now zed_", 2));
}

TEST(ChannelCommands, NickAfterBothWereRefusedBecomesTheAlternate) {
    Scenario s;
    s.Start();
    // Connects without Register, because both refusals have to arrive before the server has
    // welcomed the client. The first 433 refuses the nickname, the second the alternate, and only
    // then does a typed nickname count as the new alternate.
    s.core->RunMenuCommand(kCmdConnect);
    s.Settle();
    s.Recv(":irc.test 433 * alice :Nickname is already in use");
    s.Recv(":irc.test 433 * alice_ :Nickname is already in use");
    s.Type(kStatus, "/nick third");
    EXPECT_TRUE(s.Sent("NICK :third"));
    EXPECT_EQ(s.core->GetSettings().anick, "third");
    EXPECT_EQ(s.core->Connection().Nick(), "third");
}

TEST(ChannelCommands, BanBuildsTheMaskFromTheWhoisReply) {
    Scenario s;
    JoinZolv(s);
    // No channel is given, so the ban is for the channel of the window it was typed in.
    s.Type("#zolv", "/ban -u bob 2");
    EXPECT_TRUE(s.Sent("WHOIS bob"));
    // The 311 reply carries the user name and host from which the mask is made.
    s.Recv(":irc.test 311 alice bob bobuser bob.example.org * :Bob");
    s.Recv(":irc.test 318 alice bob :End of WHOIS");
    EXPECT_EQ(s.CountShown(kStatus, "bob is bobuser@bob.example.org * Bob"), 0) << "the reply is taken, not shown";
    ASSERT_EQ(s.CountSent("MODE #zolv +b "), 1);
    std::string mask;
    for (const std::string& line : s.SentLines())
        if (line.starts_with("MODE #zolv +b ")) mask = line.substr(14);
    EXPECT_FALSE(mask.empty());
    // 29 seconds and then one more pin the moment down to the second. The removal must name
    // exactly the mask that was set, or the server would keep the ban.
    s.Advance(seconds(29));
    EXPECT_EQ(s.CountSent("MODE #zolv -b "), 0);
    s.Advance(seconds(1));
    EXPECT_TRUE(s.Sent("MODE #zolv -b " + mask)) << "-u alone lifts the ban after 30 seconds";
}

TEST(ChannelCommands, ShortTimedBanLastsTenSeconds) {
    Scenario s;
    JoinZolv(s);
    // The 5 after -u is raised: nothing is lifted after 9 seconds, and the ban goes at 10. The 311
    // reply alone is enough to place the ban; this test sends no 318.
    s.Type("#zolv", "/ban -u5 #zolv bob");
    s.Recv(":irc.test 311 alice bob bobuser bob.example.org * :Bob");
    s.Advance(seconds(9));
    EXPECT_EQ(s.CountSent("MODE #zolv -b "), 0);
    s.Advance(seconds(1));
    EXPECT_EQ(s.CountSent("MODE #zolv -b "), 1);
}

TEST(ChannelCommands, PopNeedsOpAndWaitsItsRandomisedDelay) {
    Scenario s;
    JoinZolv(s);
    // Takes operator status away, so the first /pop is refused on the spot with a text and not
    // after its delay.
    s.Recv(":irc.test MODE #zolv -o alice");
    s.Type("#zolv", "/pop 3 bob");
    EXPECT_TRUE(s.Shown("#zolv", "*** You are not an Op on #zolv"));
    s.Recv(":irc.test MODE #zolv +o alice");
    s.Type("#zolv", "/pop 20 bob");
    // One second short of the earliest possible delay of 8. Together with the next step this makes
    // 15, the latest possible, so the result does not depend on the random choice.
    s.Advance(seconds(7));
    EXPECT_EQ(s.CountSent("MODE #zolv +o bob"), 0);
    s.Advance(seconds(8));
    EXPECT_EQ(s.CountSent("MODE #zolv +o bob"), 1) << "15 randomised: 12 to 15 seconds, or 8";
}

TEST(ChannelCommands, ChannelInfoWaitsForThePreviousRequest) {
    Scenario s;
    JoinZolv(s);
    s.Type("#zolv", "/channel");
    EXPECT_TRUE(s.Shown("#zolv", "*** Retrieving #zolv channel info...", 2));
    // The wait for a reply is 25 seconds in all: after 5 of them the text says 20 remain, and a
    // repeated command sends nothing.
    s.Advance(seconds(5));
    s.Type("#zolv", "/channel");
    EXPECT_TRUE(s.Shown("#zolv", "*** Waiting 20s for reply to previous request...", 2));
    EXPECT_EQ(s.CountSent("MODE #zolv +b"), 1);
    // 5 and 20 seconds make up the full 25, after which a new request may go out although the
    // first was never answered.
    s.Advance(seconds(20));
    s.Type("#zolv", "/channel");
    EXPECT_EQ(s.CountSent("MODE #zolv +b"), 2);
}

TEST(ChannelCommands, ListOnUndernetSendsTheBounds) {
    Scenario s(std::string(kIdentity) + "[Servers]\nsv0=UnderSERVER:us.undernet.test:6667\n");
    // The simulated network knows only names added here; the connection needs an address for this
    // host.
    s.sim.resolver.AddHost("us.undernet.test", {sim::Ipv4(127, 0, 0, 1)});
    s.Start();
    s.Type(kStatus, "/server us.undernet.test");
    s.Advance(milliseconds(200));
    // The welcome is fed by hand, as it has to come from this server's name.
    s.Recv(":us.undernet.test 001 alice :Welcome");
    s.Recv(":us.undernet.test 376 alice :End of MOTD");
    s.Type(kStatus, "/list -min 5 -max 20 *chat*");
    // The server compares strictly, while -min and -max include their own values: at least 5
    // becomes >4 and at most 20 becomes <21. The *chat* pattern is not part of the line sent.
    EXPECT_TRUE(s.Sent("LIST >4,<21"));
    // Ends the first listing before the second is asked for. A plain /list then sends the default
    // bounds.
    s.Recv(":us.undernet.test 323 alice :End of LIST");
    s.Type(kStatus, "/list");
    EXPECT_TRUE(s.Sent("LIST >0,<1000"));
}

TEST(ChannelCommands, ServerWithAHostConnectsToItsPort) {
    Scenario s;
    s.sim.resolver.AddHost("other.test", {sim::Ipv4(127, 0, 0, 2)});
    s.Register();
    s.Type(kStatus, "/server other.test");
    EXPECT_TRUE(s.Sent("QUIT :Leaving"));
    EXPECT_TRUE(s.Shown(kStatus, "*** Disconnected"));
    // The new connection is not made at once after the old one closes; the clock has to move on
    // before it is looked for.
    s.Advance(milliseconds(1100));
    EXPECT_EQ(s.core->GetSettings().servers.current.host, "other.test");
    // No port was typed, so 6667 is used.
    EXPECT_EQ(s.core->GetSettings().servers.current.port, 6667);
    // The closed first connection is still counted, so two means exactly one new connection.
    EXPECT_EQ(s.sim.net.Peers().size(), 2u);
}

TEST(ChannelCommands, ServerTakesAPlusBeforeThePortAsTls) {
    // Only the plus turns TLS on: port 6697 without it stays plain. The port may follow a space or
    // a colon, and a word after it is the password. The brackets around ::1 keep its own colons
    // apart from the one before the port, and are not part of the stored host.
    const struct {
        std::string_view line, host;
        int port;
        bool tls;
        std::string_view password;
    } kCases[] = {
        {"/server other.test +6697", "other.test", 6697, true, ""},
        {"/server other.test 6697 secret", "other.test", 6697, false, "secret"},
        {"/server other.test +6697 secret", "other.test", 6697, true, "secret"},
        {"/server other.test:+6697", "other.test", 6697, true, ""},
        {"/server other.test:6660 secret", "other.test", 6660, false, "secret"},
        {"/server [::1]:+6697", "::1", 6697, true, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        Scenario s;
        s.Start();
        s.Type(kStatus, c.line);
        // The entry is checked straight after typing, since the command stores it whether or not a
        // connection succeeds.
        const ServerEntry& current = s.core->GetSettings().servers.current;
        EXPECT_EQ(current.host, c.host);
        EXPECT_EQ(current.port, c.port);
        EXPECT_EQ(current.tls, c.tls);
        EXPECT_EQ(current.password, c.password);
    }
}

TEST(ChannelCommands, DisconnectClosesWithoutQuit) {
    Scenario s;
    s.Register();
    s.Type(kStatus, "/disconnect");
    EXPECT_TRUE(s.Shown(kStatus, "*** Disconnected"));
    EXPECT_EQ(s.CountSent("QUIT"), 0);
    EXPECT_FALSE(s.core->Connection().Connected());
    // Gives a reconnect timer, had one been started, time to fire; the peer count would then be 2.
    s.Advance(seconds(60));
    EXPECT_EQ(s.sim.net.Peers().size(), 1u) << "no reconnect";
}

TEST(ChannelCommands, CloseMsgClosesTheQuery) {
    Scenario s;
    s.Register();
    s.Recv(":bob!b@h PRIVMSG alice :hi");
    // Makes sure the private message did open a window; otherwise the last check would pass
    // without /closemsg doing anything.
    ASSERT_NE(s.core->Windows().FindWindowByName("bob"), nullptr);
    // In capitals, to show that the nickname is matched regardless of case.
    s.Type(kStatus, "/closemsg BOB");
    EXPECT_EQ(s.core->Windows().FindWindowByName("bob"), nullptr);
}

}  // namespace
}  // namespace zolv::test

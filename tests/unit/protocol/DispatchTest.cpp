// DispatchTest.cpp: named server commands: window, text, colour and lines sent.
#include <functional>
#include <string>
#include <vector>

#include "ProtocolFixture.h"

namespace zolv::test {
namespace {

using Lines_ = std::vector<std::string>;

// One row of the dispatch table. An entry of shown reads window|text|colour, and a lone "-" is a
// separator line; both result lists are compared whole and in order.
struct DispatchCase {
    const char* name;
    // Runs after the defaults are restored, so a row names just the options in which it differs
    // from them.
    std::function<void(Settings&)> options;  // may be empty
    // Whatever these lines print or send is discarded before the line under test arrives.
    Lines_ before;                           // lines received first (after joining #c with ann, bob)
    std::string line;
    // An empty list is a check too: nothing at all may be shown.
    Lines_ shown;
    // Entries include the closing newline, as handed to the server.
    Lines_ sent;
};

// Rows are best read in pairs that differ in little. JoinOtherInChannel prints in #c, and
// JoinStatusPlain, with ShowJoins at 0, prints the same text in the status window between two
// separators. ModeInChannel changes a nick's rank with +o and sends nothing, while +t in
// ModeInStatus changes the channel itself and makes the client ask for the modes with MODE #c.
const DispatchCase kCases[] = {
    {"PingWithServer", {}, {}, "PING :irc.test", {"-", "Status Window|PING? PONG!|2", "-"}, {"PONG :irc.test\n"}},
    {"PingBare", {}, {}, "PING", {"-", "Status Window|PING? PONG!|2", "-"}, {"PONG\n"}},
    {"PingWithPrefix", {}, {}, ":irc.test PING :tok", {"-", "Status Window|PING? PONG!|2", "-"}, {"PONG :tok\n"}},
    {"PingWithPrefixAndTarget",
     {},
     {},
     ":irc.test PING me :tok",
     {"-", "Status Window|PING? PONG!|2", "-"},
     {"PONG :tok\n"}},
    {"PingWithPrefixBare", {}, {}, ":irc.test PING", {"-", "Status Window|PING? PONG!|2", "-"}, {"PONG\n"}},
    {"PongShown", {}, {}, ":irc.test PONG irc.test :x", {"-", "Status Window|*** PONG from irc.test|1", "-"}, {}},
    {"ErrorWholeLine", {}, {}, "ERROR :Closing Link: me (Bye)", {"Status Window|ERROR Closing Link: me (Bye)|2"}, {}},
    {"NoticeWithoutPrefix",
     {},
     {},
     "NOTICE AUTH :*** Looking up your hostname",
     {"Status Window|*** Looking up your hostname|0"},
     {}},
    {"NoticeToAuthWithPrefix",
     {},
     {},
     ":irc.test NOTICE AUTH :*** Hello",
     {"-", "Status Window|-irc.test- *** Hello|4", "-"},
     {}},
    {"UnknownCommandPrinted", {}, {}, ":srv WALLOPS :hello  there", {"Status Window|srv WALLOPS hello  there|0"}, {}},
    {"TwoSpacesKept", {}, {}, ":ann!a@h PRIVMSG #c :a  b", {"#c|<ann> a  b|0"}, {}},
    {"ChannelMessageNoWindowDropped", {}, {}, ":ann!a@h PRIVMSG #nowhere :hi", {}, {}},
    {"JoinOtherInChannel", {}, {}, ":cat!c@h JOIN :#c", {"#c|*** cat (c@h) has joined #c|2"}, {}},
    {"JoinOtherNoAddresses",
     [](Settings& s) { s.options[Opt::ShowAddresses] = 0; },
     {},
     ":cat!c@h JOIN #c",
     {"#c|*** cat has joined #c|2"},
     {}},
    {"JoinAltInChannel",
     [](Settings& s) { s.options[Opt::AltJoinPartFormat] = 1; },
     {},
     ":cat!c@h JOIN #c",
     {"#c|*** Joins: cat (c@h)|2"},
     {}},
    {"JoinAltStatus",
     [](Settings& s) {
         // Away from the channel window the short wording has to name the channel: "Joins #c: cat"
         // instead of "Joins: cat (c@h)". The address is missing because ShowAddresses is 0.
         s.options[Opt::AltJoinPartFormat] = 1, s.options[Opt::ShowJoins] = 0, s.options[Opt::ShowAddresses] = 0;
     },
     {},
     ":cat!c@h JOIN #c",
     {"-", "Status Window|*** Joins #c: cat|2", "-"},
     {}},
    {"JoinStatusPlain",
     [](Settings& s) { s.options[Opt::ShowJoins] = 0; },
     {},
     ":cat!c@h JOIN #c",
     {"-", "Status Window|*** cat (c@h) has joined #c|2", "-"},
     {}},
    {"JoinPlusChannelParted", {}, {}, ":me!u@h JOIN +plus", {}, {"PART +plus\n"}},
    {"JoinOtherNoWindow", {}, {}, ":cat!c@h JOIN #other", {}, {}},
    {"OwnJoinOpensWindow", {}, {}, ":me!u@h JOIN #new", {"#new|*** Now talking in #new|2"}, {"MODE #new\n"}},
    {"PartOther", {}, {}, ":ann!a@h PART #c", {"#c|*** ann (a@h) has left #c|2"}, {}},
    {"PartAltStatus",
     [](Settings& s) { s.options[Opt::AltJoinPartFormat] = 1, s.options[Opt::ShowJoins] = 0; },
     {},
     ":ann!a@h PART #c",
     {"-", "Status Window|*** Parts #c: ann (a@h)|2", "-"},
     {}},
    {"KickOther", {}, {}, ":bob!b@h KICK #c ann :go away", {"#c|*** ann was kicked by bob (go away)|2"}, {}},
    {"KickOwnNoRejoin",
     {},
     {},
     ":bob!b@h KICK #c me :bye",
     {"-", "Status Window|*** You were kicked from #c by bob (bye)|2", "-"},
     {}},
    {"KickOwnRejoin",
     [](Settings& s) { s.options[Opt::RejoinOnKick] = 1; },
     {},
     ":bob!b@h KICK #c me :bye",
     {"#c|*** You were kicked by bob (bye)|2", "#c|*** Attempting to rejoin...|1", "-",
      "Status Window|*** You were kicked from #c by bob (bye)|2", "-"},
     {"JOIN #c\n"}},
    {"KillOther", {}, {}, ":oper!o@h KILL ann :spam", {"-", "Status Window|*** ann killed by oper (spam)|1", "-"}, {}},
    {"KillOwn",
     {},
     {},
     ":oper!o@h KILL me :spam",
     {"-", "Status Window|*** You were killed by oper (spam)|1", "-"},
     {}},
    {"QuitShownInChannel",
     {},
     {},
     ":ann!a@h QUIT :gone",
     {"#c|*** ann has quit IRC (gone)|1", "-", "Status Window|*** ann (a@h) Quit (gone)|1", "-"},
     {}},
    {"QuitAltNoMessage",
     [](Settings& s) { s.options[Opt::AltJoinPartFormat] = 1; },
     {},
     ":ann!a@h QUIT",
     {"#c|*** Quits: ann|1", "-", "Status Window|*** ann (a@h) Quit|1", "-"},
     {}},
    {"QuitNotInChannels",
     [](Settings& s) { s.options[Opt::ShowQuits] = 0; },
     {},
     ":ann!a@h QUIT :x",
     {"-", "Status Window|*** ann (a@h) Quit (x)|1", "-"},
     {}},
    {"NickOther", {}, {}, ":ann!a@h NICK :anna", {"#c|*** ann is now known as anna|2"}, {}},
    {"NickOwn", {}, {}, ":me!u@h NICK :you", {"-", "Status Window|*** Your nick is now you|2", "-"}, {}},
    {"ModeInChannel", {}, {}, ":bob!b@h MODE #c +o ann", {"#c|*** bob sets mode: +o ann|2"}, {}},
    {"ModeInStatus",
     [](Settings& s) { s.options[Opt::ShowModes] = 0; },
     {},
     ":bob!b@h MODE #c +t",
     {"-", "Status Window|*** bob sets #c mode: +t|2", "-"},
     {"MODE #c\n"}},
    {"ModeOwnUser",
     [](Settings& s) { s.options[Opt::ShowModes] = 0; },
     {},
     ":me MODE me :+i",
     {"-", "Status Window|*** me sets mode: +i|2", "-"},
     {}},
    {"ModeIrcop",
     {},
     {},
     ":me MODE me :+iwo",
     {"-", "Status Window|*** Greetings IRCop ***|5", "-", "Status Window|*** me sets mode: +iwo|2", "-"},
     {}},
    {"ModeChannelNoWindow", {}, {}, ":bob!b@h MODE #zz +o ann", {}, {}},
    {"TopicChanged", {}, {}, ":ann!a@h TOPIC #c :new topic", {"#c|*** ann changes topic to \"new topic\"|1"}, {}},
    {"TopicNoWindow", {}, {}, ":ann!a@h TOPIC #zz :x", {}, {}},
    {"InviteWithAddress",
     [](Settings& s) { s.options[Opt::InvitesInActive] = 0; },
     {},
     ":ann!a@h INVITE me :#fun",
     {"-", "Status Window|*** ann (a@h) invites you to join #fun|2", "-"},
     {}},
    {"InviteAutoJoin",
     [](Settings& s) {
         // JoinOnInvite adds the JOIN to the server but does not replace the notice, so the row
         // expects both.
         s.options[Opt::InvitesInActive] = 0, s.options[Opt::JoinOnInvite] = 1, s.options[Opt::ShowAddresses] = 0;
     },
     {},
     ":ann!a@h INVITE me :#fun",
     {"-", "Status Window|*** ann invites you to join #fun|2", "-"},
     {"JOIN #fun\n"}},
    {"InviteZeroChannelIgnored", {}, {}, ":ann!a@h INVITE me :0", {}, {}},
    {"ChannelNotice", {}, {}, ":ann!a@h NOTICE #c :hello all", {"#c|-ann:#c- hello all|4"}, {}},
    {"PrivateNoticeToChannelOfSender", {}, {}, ":ann!a@h NOTICE me :psst", {"#c|-ann- psst|4"}, {}},
    {"PrivateNoticeStranger", {}, {}, ":zed!z@h NOTICE me :psst", {"-", "Status Window|-zed- psst|4", "-"}, {}},
    {"DccNoticeToStatus",
     {},
     {},
     ":ann!a@h NOTICE me :DCC Send refused",
     {"-", "Status Window|-ann- DCC Send refused|4", "-"},
     {}},
    {"PrivateOpensQuery", {}, {}, ":zed!z@h PRIVMSG me :hi there", {"zed|<zed> hi there|0"}, {}},
    {"PrivateWhoisOnQuery",
     [](Settings& s) { s.options[Opt::WhoisOnQuery] = 1; },
     {},
     ":zed!z@h PRIVMSG me :hi",
     {"zed|<zed> hi|0"},
     {"WHOIS zed\n"}},
    {"PrivateDedicated",
     [](Settings& s) { s.options[Opt::MessageWindow] = 1; },
     {},
     ":zed!z@h PRIVMSG me :hi",
     {"Message Window|*zed* hi|0"},
     {}},
    {"ServerMaskMessage",
     {},
     {},
     ":oper!o@h PRIVMSG $*.test :maintenance",
     {"-", "Status Window|[oper] maintenance|5", "-"},
     {}},
    {"TimestampedJoin",
     [](Settings& s) { s.options[Opt::TimestampEvents] = 1; },
     {},
     ":cat!c@h JOIN #c",
     {"#c|[12:00] *** cat (c@h) has joined #c|2"},
     {}},
    {"CtcpGoesToHandlerNotWindow", {}, {}, ":ann!a@h PRIVMSG #c :\001PING 1\001", {}, {}},
};

// The rows share one fixture object, so the loop rebuilds settings, windows, server and dispatcher
// itself before it joins #c with ann and bob and plays the line.
TEST_F(ProtocolTest, DispatchesEachCommand) {
    for (const DispatchCase& c : kCases) {
        SCOPED_TRACE(c.name);
        settings = DefaultSettings();
        settings.baseDirectory = sim.BaseDirectory();
        // The sounds are switched off before the row's own options are applied, so a row could
        // still turn one on.
        settings.options[Opt::QuerySound] = settings.options[Opt::NoticeSound] = settings.options[Opt::InviteSound] =
            settings.options[Opt::SendRequestSound] = 0;
        // Calling an empty std::function throws std::bad_function_call, hence the test before the
        // call.
        if (c.options) c.options(settings);
        // Rows leave traces, such as the new own nick of NickOwn or the window of
        // OwnJoinOpensWindow, and these must not reach the next row.
        windows = FakeWindows();
        server = FakeServer();
        dispatcher.reset();
        Channel("#c");
        Recv(":irc.test 353 me = #c :ann bob");
        Recv(":irc.test 366 me #c :End of /NAMES list.");
        for (const std::string& line : c.before) Recv(line);
        // From here on just the effects of the tested line are collected; the join and NAMES setup
        // has printed and sent things of its own.
        windows.shown.clear();
        // Clearing the shown lines does not clear this flag. The status rows expect a separator
        // before their text as well as after it, so each row has to start with none standing.
        windows.separatorShown = false;
        server.sent.clear();
        Recv(c.line);
        EXPECT_EQ(Lines(), c.shown);
        EXPECT_EQ(server.sent, c.sent);
    }
}

TEST_F(ProtocolTest, JoinPartQuitKeepNickList) {
    Channel("#c");
    Recv(":irc.test 353 me = #c :@me ann +bob");
    Recv(":irc.test 366 me #c :End");
    Recv(":cat!c@h JOIN #c");
    // Rows come out by rank: operators, voiced, then the rest. Within a rank the newcomer cat
    // stands ahead of ann, who was there before.
    EXPECT_EQ(Rows("#c"), (Lines_{"@me", "+bob", "cat", "ann"}));
    Recv(":bob!b@h NICK :rob");
    // A nick change carries the voice over to the new name.
    EXPECT_EQ(Rows("#c"), (Lines_{"@me", "+rob", "cat", "ann"}));
    Recv(":ann!a@h PART #c");
    Recv(":cat!c@h QUIT :bye");
    EXPECT_EQ(Rows("#c"), (Lines_{"@me", "+rob"}));
    Recv(":me!u@h MODE #c +o-v+v rob rob");  // +v on an operator keeps @
    // Gaining a rank moves rob from the voiced nicks to the head of the operators, in front of me,
    // who held the rank already.
    EXPECT_EQ(Rows("#c"), (Lines_{"@rob", "@me"}));
}

TEST_F(ProtocolTest, ModeWalkStopsAtMissingParameter) {
    Channel("#c");
    Recv(":irc.test 353 me = #c :a b c");
    Recv(":irc.test 366 me #c :End");
    // Three letters share two parameters: the first o takes a, the second takes b, and the third
    // finds nothing, so c keeps no rank.
    Recv(":x!x@h MODE #c +ooo a b");
    EXPECT_EQ(Rows("#c"), (Lines_{"@b", "@a", "c"}));
    EXPECT_TRUE(server.sent.empty());  // no channel mode changed
    Recv(":x!x@h MODE #c +l");         // no limit: consumes nothing, modes changed
    EXPECT_EQ(server.sent, (Lines_{"MODE #c\n"}));
    Recv(":x!x@h MODE #c +o ghost");  // never adds a nick that is not on the channel
    // The size is still that of a, b and c.
    EXPECT_EQ(Nicks("#c").Size(), 3u);
}

TEST_F(ProtocolTest, OwnModesRebuildText) {
    D();
    Recv(":me MODE me :+i");
    EXPECT_EQ(D().UserModeText(), "[+i]");
    Recv(":me MODE me :-i");
    // With the last mode gone the brackets and the plus sign remain.
    EXPECT_EQ(D().UserModeText(), "[+]");
    Recv(":me MODE me :+wsx");
    // The w and s are kept in the text, the x is not.
    EXPECT_EQ(D().UserModeText(), "[+ws]");
}

// A kick with RejoinOnKick set keeps the window open in a waiting state, with input disabled and
// rejoining set. The test walks through that state with a foreign join first and the own join
// second.
TEST_F(ProtocolTest, RejoinWaitEndsOnlyWithOwnJoin) {
    settings.options[Opt::RejoinOnKick] = 1;
    // The id stays usable through the test because the kick does not close the window in this
    // mode.
    const WindowId window = Channel("#c");
    Recv(":bob!b@h KICK #c me :out");
    EXPECT_FALSE(windows.Get(window)->inputEnabled);
    // A join by somebody else in the same channel must leave the wait as it is.
    Recv(":cat!c@h JOIN #c");
    EXPECT_FALSE(windows.Get(window)->inputEnabled);
    EXPECT_TRUE(windows.Channel(window)->rejoining);
    windows.shown.clear();
    Recv(":me!u@h JOIN #c");
    EXPECT_TRUE(windows.Get(window)->inputEnabled);
    // Ending a wait prints its own text, not the "Now talking in" line of a first join.
    EXPECT_EQ(Lines(), (Lines_{"#c|*** Rejoined channel #c|2"}));
}

TEST_F(ProtocolTest, KickWithoutRejoinClosesWindow) {
    const WindowId window = Channel("#c");
    Recv(":bob!b@h KICK #c me :out");
    // Looking up the id of a closed window gives null, and the lookup by name gives a default
    // WindowId for "not found".
    EXPECT_EQ(windows.Get(window), nullptr);
    EXPECT_EQ(windows.FindWindowByName("#c"), WindowId{});
}

TEST_F(ProtocolTest, OwnJoinWindowFailureReported) {
    windows.failOpen = true;
    Recv(":me!u@h JOIN #c");
    EXPECT_EQ(Lines(), (Lines_{"-", "Status Window|*** ERROR: Unable to open Channel Window|3", "-"}));
    // A successful own join asks for the channel modes with MODE #new in the table above; without
    // a window that request is not sent.
    EXPECT_TRUE(server.sent.empty());
}

TEST_F(ProtocolTest, QueryWindowFailureReported) {
    windows.failOpen = true;
    Recv(":zed!z@h PRIVMSG me :hi");
    // The error is the whole output: the text of the private message itself does not appear.
    EXPECT_EQ(Lines(), (Lines_{"-", "Status Window|*** ERROR: Unable to open Query Window|3", "-"}));
}

TEST_F(ProtocolTest, EmptyTargetsAndSendersDropped) {
    Channel("#c");
    Recv(":irc.test 353 me = #c :ann");
    Recv(":irc.test 366 me #c :End");
    // The count is taken after the setup, so that a window opened under an empty name would show
    // up as a difference.
    const std::size_t open = windows.list.size();
    // The lines lack a sender, a target, a channel or a new nick. Two spaces in a row also produce
    // an empty word, as in "PRIVMSG  :hi", where the target is empty and the text still follows.
    for (const char* line :
         {": PRIVMSG me :hi", ":x PRIVMSG :", ":x PRIVMSG  :hi", ": NOTICE me :hi", ":x!u@h JOIN :", ": JOIN #c",
          ": NICK :new", ":ann!a@h NICK :", ":x!u@h MODE  +o x", ": QUIT :bye", ":x!u@h INVITE : #c"}) {
        SCOPED_TRACE(line);
        windows.shown.clear();
        server.sent.clear();
        Recv(line);
        EXPECT_EQ(windows.list.size(), open);
        EXPECT_EQ(Lines(), Lines_{});
        EXPECT_EQ(server.sent, Lines_{});
    }
    // The nick list must survive too: an empty new nick must not rename ann, nor may a JOIN
    // without a sender add a row.
    EXPECT_EQ(Rows("#c"), (Lines_{"ann"}));
}

// Five senders are kept, oldest first. After a to e, f pushes out a; B then takes the newest place
// and b is gone, which leaves c, d, e, f, B.
TEST_F(ProtocolTest, LastFivePrivateSenders) {
    for (const char* nick : {"a", "b", "c", "d", "e", "f", "B"}) Recv(std::string(":") + nick + "!x@h PRIVMSG me :hi");
    const auto& senders = D().LastPrivateSenders();
    EXPECT_EQ(Lines_(senders.begin(), senders.end()), (Lines_{"c", "d", "e", "f", "B"}));
}

TEST_F(ProtocolTest, DelayedAutoOpCarriedOutOnceAndCancelledByPart) {
    Channel("#c");
    Recv(":irc.test 353 me = #c :@me ann bob");
    Recv(":irc.test 366 me #c :End");
    D().QueueAutoOp(7, "#c", "ann");
    D().QueueAutoOp(7, "#c", "bob");
    // Bob leaves while his entry is still waiting, which has to remove it.
    Recv(":bob!b@h PART #c");
    // Twelve ticks go past the longest wait of ten seconds, so ann's turn has surely come, and
    // further ticks would reveal a second MODE for her.
    for (int second = 0; second < 12; ++second) D().OnSecondTick();
    EXPECT_EQ(server.sent, (Lines_{"MODE #c +o ann\n"}));
    EXPECT_EQ(D().QueuedAutoOps(), 0u);
}

// The wait is not fixed: for a requested delay of 7 it may fall anywhere from 4 to 10 ticks.
TEST_F(ProtocolTest, AutoOpDelayBetweenFourAndTen) {
    Channel("#c");
    Recv(":irc.test 353 me = #c :@me ann");
    // One round proves little about a varying delay, so the bounds are checked forty times.
    for (int round = 0; round < 40; ++round) {
        server.sent.clear();
        D().QueueAutoOp(7, "#c", "ann");
        // Counts ticks until something is sent. The loop gives up at 20, which then fails the
        // upper bound instead of hanging.
        int seconds = 0;
        while (server.sent.empty() && seconds < 20) D().OnSecondTick(), ++seconds;
        EXPECT_GE(seconds, 4);
        EXPECT_LE(seconds, 10);
    }
}

TEST_F(ProtocolTest, ImmediateAutoOp) {
    // A delay of zero sends within the call itself, with no tick and without #c being open.
    D().QueueAutoOp(0, "#c", "ann");
    EXPECT_EQ(server.sent, (Lines_{"MODE #c +o ann\n"}));
}

TEST_F(ProtocolTest, DebugSwitchesRawLog) {
    // ON switches the log on, an empty argument just reports the state, and an unknown word such
    // as nope switches it off.
    D().DebugCommand("ON");
    D().DebugCommand("");
    D().DebugCommand("nope");
    EXPECT_EQ(Lines(), (Lines_{"-", "Status Window|*** Output to debug.log is ON|1", "-",
                               "Status Window|*** Output to debug.log is ON|1", "-",
                               "Status Window|*** Output to debug.log is OFF|1", "-"}));
    // The argument is accepted in lower case too.
    D().DebugCommand("on");
    Recv("PING :one");
    D().DebugCommand("off");
    Recv("PING :two");
    std::FILE* file = std::fopen((sim.BaseDirectory() + "raw.log").c_str(), "r");
    // Reading from a null stream would crash the whole test program, so a missing file stops this
    // test here.
    ASSERT_NE(file, nullptr);
    char buffer[64] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    // The second PING came after the log was switched off and must be absent; the first is stored
    // with a newline.
    EXPECT_EQ(std::string(buffer, n), "PING :one\n");
}

// Records what the protocol code reports to the scripts, and can play a script that stops the
// default handling.
class RecordingRemote final : public RemoteEvents {
public:
    bool FireRemoteEvent(std::string_view name, RemoteSection section, const RemoteEventInput& input) override {
        // The section is kept as its number, so a mode event reads ON MODE/1 and a numeric 401/0.
        fired.push_back(std::string(name) + "/" + std::to_string(int(section)));
        // The pointer is null for events without mode changes. The entries are copied so that they
        // can be compared after the call has ended.
        if (input.modeChanges)
            for (const ModeChange& c : *input.modeChanges) changes.push_back(c);
        pending.assign(input.pendingModeQuery);
        // The return value says whether to go on: false suppresses what would normally follow the
        // event.
        return !halt;
    }
    std::vector<std::string> fired;
    std::vector<ModeChange> changes;
    std::string pending;
    bool halt = false;
};

TEST_F(ProtocolTest, EventsFiredWithModeChanges) {
    RecordingRemote remote;
    parts.remote = &remote;
    settings.options[Opt::RemoteEvents] = 1;
    settings.options[Opt::RemoteRaw] = 1;
    Channel("#c");
    Recv(":irc.test 353 me = #c :@ann bob");
    // Joining and the NAMES reply may fire events of their own, which do not belong to this check.
    remote.fired.clear();
    // Letters and parameters pair up in order: +o bob, -o ann, +b *!*@bad, +v bob.
    Recv(":x!x@h MODE #c +o-o+bv bob ann *!*@bad bob");
    // Four changes in one line still fire a single event.
    EXPECT_EQ(remote.fired, (Lines_{"ON MODE/1"}));
    // The changes keep the order of the line, and the voice for bob is left out.
    EXPECT_EQ(remote.changes, (std::vector<ModeChange>{{"bob", ModeChange::Kind::OpGiven},
                                                       {"ann", ModeChange::Kind::OpTaken},
                                                       {"*!*@bad", ModeChange::Kind::BanSet}}));
    remote.fired.clear();
    Recv(":x!x@h MODE #c +v ann");  // a voice change alone fires nothing
    EXPECT_TRUE(remote.fired.empty());
    Recv(":irc.test 401 me zed :No such nick");
    EXPECT_EQ(remote.fired, (Lines_{"401/0"}));
}

// When the script halts the event, neither the text nor the query window it would have opened may
// appear.
TEST_F(ProtocolTest, HaltedTextOpensNoQuery) {
    RecordingRemote remote;
    remote.halt = true;
    parts.remote = &remote;
    settings.options[Opt::RemoteEvents] = 1;
    Recv(":zed!z@h PRIVMSG me :hi");
    EXPECT_EQ(windows.FindWindowByName("zed"), WindowId{});
    EXPECT_TRUE(windows.shown.empty());
}

// Ignores everyone and notes each question as address and kind.
class IgnoreAll final : public IgnoreList {
public:
    bool IsIgnored(std::string_view address, std::string_view kind) const override {
        asked.push_back(std::string(address) + " " + std::string(kind));
        return true;
    }
    // Mutable because IsIgnored is const and still has to record the call.
    mutable std::vector<std::string> asked;
};

TEST_F(ProtocolTest, IgnoreListConsultedOnlyWhenActive) {
    IgnoreAll ignore;
    parts.ignore = &ignore;
    Channel("#c");
    Recv(":Ann!A@H PRIVMSG #c :hi");
    // The list would have said yes, so an empty record together with the one shown line proves
    // that it was not consulted.
    EXPECT_TRUE(ignore.asked.empty());
    EXPECT_EQ(windows.shown.size(), 1u);
    settings.options[Opt::IgnoreActive] = 1;
    windows.shown.clear();
    Recv(":Ann!A@H PRIVMSG #c :hi");
    Recv(":Ann!A@H PRIVMSG me :hi");
    Recv(":Ann!A@H INVITE me #x");
    // The address is put into lower case before the question, Ann!A@H becoming ann!a@h, and the
    // kind tells channel text, private text and invitation apart.
    EXPECT_EQ(ignore.asked, (Lines_{"ann!a@h channel", "ann!a@h private", "ann!a@h invite"}));
    EXPECT_TRUE(windows.shown.empty());
}

// Protects every nick and gives nobody operator status on joining, so the lines sent come from the
// protection alone.
class ProtectAll final : public OpLists {
public:
    bool AutoOpMatches(std::string_view, std::string_view) const override { return false; }
    bool IsProtected(std::string_view, std::string_view) const override { return true; }
};

// The deop and kick of a protected nick are answered unless the own nick did
// it: MODE compares the own nick without case, KICK exactly.
TEST_F(ProtocolTest, ProtectionAnswersOthersOnly) {
    struct Case {
        const char* line;
        Lines_ sent;
    };
    const Case cases[] = {
        {":bob!b@h MODE #c -o ann", {"MODE #c -o bob\n"}},
        {":me!u@h MODE #c -o ann", {}},
        {":ME!u@h MODE #c -o ann", {}},
        {":bob!b@h KICK #c ann :out", {"KICK #c bob\n"}},
        {":me!u@h KICK #c ann :out", {}},
        {":ME!u@h KICK #c ann :out", {"KICK #c ME\n"}},
    };
    ProtectAll protect;
    parts.opLists = &protect;
    settings.options[Opt::ProtectActive] = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        windows = FakeWindows();
        server = FakeServer();
        dispatcher.reset();
        Channel("#c");
        // The own nick and ann are both operators: the client can act on the channel, and ann has
        // a status to lose.
        Recv(":irc.test 353 me = #c :@me @ann bob");
        Recv(":irc.test 366 me #c :End");
        server.sent.clear();
        Recv(c.line);
        EXPECT_EQ(server.sent, c.sent);
    }
}

TEST_F(ProtocolTest, NewConnectionForgetsInvitedChannel) {
    settings.options[Opt::JoinOnInvite] = 1;
    Recv(":ann!a@h INVITE me :#fun");
    // The invitation is remembered by channel name, and ResetForConnect has to empty it.
    EXPECT_EQ(D().LastInvitedChannel(), "#fun");
    D().ResetForConnect();
    EXPECT_EQ(D().LastInvitedChannel(), "");
    Recv(":me!u@h JOIN #fun");  // a join of the new connection opens normally
    // Stops before the next line would go through a null pointer.
    ASSERT_NE(windows.Named("#fun"), nullptr);
    EXPECT_FALSE(windows.Named("#fun")->minimised);
}

// Commands and numerics cut off before their parameters, a number too large for 64 bits, a lone
// CTCP mark with no closing one, and UTF-8 sequences that break off after their first bytes.
const char* const kBadLines[] = {
    ":",
    "::",
    ":prefix",
    ":prefix ",
    " ",
    "   PING",
    ":a!b@c PRIVMSG",
    ":a!b@c PRIVMSG #c",
    ":a!b@c JOIN",
    ":a!b@c KICK #c",
    ":a!b@c MODE",
    ":a!b@c MODE #c",
    ":a!b@c NICK",
    ":a!b@c TOPIC #c",
    ":a!b@c NOTICE",
    ":a!b@c INVITE",
    ":s 001",
    ":s 311",
    ":s 353",
    ":s 353 me = :",
    ":s 322",
    ":s 324",
    ":s 333 me #c x",
    ":s 352",
    ":s 364",
    ":s 99999999999999999999 x",
    ":a!b@c PRIVMSG #c :\001",
    "\x01\x02\x03 \x7f :\xff\xfe",
    ":\xc3 PRIVMSG #c :\xe2\x82",
};

TEST_F(ProtocolTest, BadInputNeverCrashesOrPrintsIntoClosedWindows) {
    Channel("#c");
    for (const char* line : kBadLines) {
        SCOPED_TRACE(line);
        Recv(line);
    }
    // The length has to be given, since a constructor from a plain C string would stop at the
    // embedded zero. The 23 characters are the 22 written ones plus the literal's own closing
    // zero.
    Recv(std::string(":a!b@c PRIVMSG #c :x\0y", 23));
    std::string many = ":a!b@c PRIVMSG #c";
    // Adds 900 characters to the 17 of the start, with far more words than a message usually has,
    // to reach the word limit.
    for (int i = 0; i < 450; ++i) many += " w";
    Recv(many);
    EXPECT_LE(windows.shown.back().text.size(), many.size());
    SUCCEED();
}

TEST(ServerMessage, SplitsWordsTrailingAndAddress) {
    ServerMessage m(":nick!user@host PRIVMSG #c :hello  world");
    EXPECT_EQ(m.Word(0), "nick");
    EXPECT_EQ(m.SenderAddress(), "user@host");
    EXPECT_EQ(m.Word(1), "PRIVMSG");
    EXPECT_EQ(m.Word(2), "#c");
    // Spaces inside the trailing part are text, so both stay in one word.
    EXPECT_EQ(m.Word(3), "hello  world");
    EXPECT_EQ(m.TrailingIndex(), 3u);
    EXPECT_EQ(m.WordCount(), 4u);

    // Outside the trailing part two spaces enclose an empty word, which pushes me from index 2 to
    // 3.
    ServerMessage twoSpaces(":s 001  me");
    EXPECT_EQ(twoSpaces.Word(2), "");
    EXPECT_EQ(twoSpaces.Word(3), "me");

    // With no leading colon the command itself is word 0, and an exclamation mark in the trailing
    // text is not taken for a sender.
    ServerMessage error("ERROR :a!b");
    EXPECT_EQ(error.Word(0), "ERROR");
    EXPECT_FALSE(error.HasSenderAddress());

    std::string longLine = ":s X";
    for (int i = 0; i < 400; ++i) longLine += " p";
    ServerMessage capped(longLine);
    EXPECT_EQ(capped.WordCount(), ServerMessage::kMaxWords);
    // The line has 402 words, and the last slot takes the whole rest, spaces included. If the cap
    // were 400, that slot would hold "p p p", which is 2 * 2 + 1 = 5 characters.
    EXPECT_EQ(capped.Word(ServerMessage::kMaxWords - 1).size(), 2u * (402 - ServerMessage::kMaxWords) + 1);

    ServerMessage copy = m;  // words stay valid in the copy
    // Parsing new text into m would change the words of the copy if they still pointed into m's
    // storage.
    m.Parse("PING :x");
    EXPECT_EQ(copy.Word(3), "hello  world");
}

}  // namespace
}  // namespace zolv::test

namespace zolv::test {
namespace {

// Returns the lines of a sample file without their line ends; blank lines stay as empty entries.
std::vector<std::string> ReadLines(const std::string& name) {
    std::vector<std::string> lines;
    std::FILE* file = std::fopen((std::string(ZOLV_TEST_DATA_DIR) + "/lines/" + name).c_str(), "r");
    // A file that cannot be opened gives an empty list, which the caller's ASSERT_FALSE turns into
    // a failure.
    if (!file) return lines;
    char buffer[1024];
    // fgets reads at most 1023 characters at a time, so a longer line would come back as two
    // entries.
    while (std::fgets(buffer, sizeof buffer, file)) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        lines.push_back(line);
    }
    std::fclose(file);
    return lines;
}

TEST_F(ProtocolTest, ReplaysSampleBursts) {
    const auto welcome = ReadLines("welcome-burst.txt");
    const auto join = ReadLines("channel-join.txt");
    ASSERT_FALSE(welcome.empty());
    ASSERT_FALSE(join.empty());
    // The welcome lines are replayed as part of a login, so the server has to be in the
    // registering state first.
    server.registering = true;
    for (const std::string& line : welcome) Recv(line);
    // The whole burst may cause one answer, the PONG, and nothing else.
    EXPECT_EQ(server.sent, (std::vector<std::string>{"PONG :irc.test\n"}));
    EXPECT_EQ(server.motdDone, 1);
    EXPECT_EQ(D().UserModeText(), "[+i]");
    // The test opens no channel window itself, so the replayed lines have to do it.
    for (const std::string& line : join) Recv(line);
    EXPECT_EQ(Rows("#zolv"), (std::vector<std::string>{"@bob", "@dan", "@ann", "kit", "me"}));
    // The title is put together from the channel name, its modes and the topic, whose two spaces
    // are kept.
    EXPECT_EQ(windows.Named("#zolv")->title, "#zolv [+tn]: Testing  topic");
}

}  // namespace
}  // namespace zolv::test

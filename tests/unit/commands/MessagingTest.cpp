// MessagingTest.cpp: typed text and the messaging commands: lines sent, echoes with window, colour and indent.
#include "commands/Messaging.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "script/CommandInterpreter.h"
#include "unit/commands/FakeHost.h"

namespace zolv {
namespace {

using testing::FakeHost;
using testing::Printed;
using testing::Sent;
using ChatLine = FakeHost::ChatLine;

// A world with a channel where we and two others are ops, a query with bob,
// the message window, a connected chat with ann and one with zed still
// connecting. Defaults: own messages prefixed, actions in purple.
class MessagingWorld {
public:
    // Messaging takes the same fake for its first two parameters, so sent lines, echoes and window
    // changes all end up in one object that a test can inspect. The commands have to be registered
    // before a slash line such as /msg can reach messaging.
    MessagingWorld() : messaging(host, host, settings), interpreter(host) {
        RegisterMessagingCommands(interpreter, messaging);
        // #chan has to be the first window added here: the NoChannels case removes the channel by
        // erasing the second entry of host.windows. The member order matters too. NotOp changes
        // members[0], which must be our own entry, and /omsg lists the other ops in this order,
        // giving "bob,dave".
        host.AddChannel("#chan", {{"me", true, false, false},
                                  {"bob", true, false, false},
                                  {"carol", false, true, false},
                                  {"dave", true, false, false}});
        host.AddWindow("bob", WindowKind::Query);
        host.AddWindow("Message Window", WindowKind::Query);
        // Chats get session numbers in the order they are added, so ann is 1 and zed is 2. Tests
        // that set firingSession depend on this, and a chat added later by a test becomes 3.
        host.AddChat("ann", true);
        host.AddChat("zed", false);
    }
    // Runs one line as if entered in the named window and returns the interpreter's result,
    // kRunCompleted or kRunStopped in these tests. Passing RunMode::Remote runs the same line as a
    // remote handler would, which changes the flood flag, window raising and the choice of chat.
    int Type(std::string_view window, std::string_view line, RunMode mode = RunMode::Typed) {
        return interpreter.RunCommandLine(host.Named(window), line, mode);
    }

    // Members are constructed in declaration order, so host and settings have to stay above
    // messaging, and messaging and interpreter below them, since the later ones are built from the
    // earlier ones.
    FakeHost host;
    Settings settings;
    Messaging messaging;
    CommandInterpreter interpreter;
};

using Setup = std::function<void(FakeHost&, Settings&)>;

// One table row, filled by position. A Sent entry holds the raw line and whether it counts for the
// flood check. A Printed entry holds window, text, colour and indent, so {"#chan", "<me> hi", 4,
// 2} is an echo in colour 4 with indent 2. The last three fields have defaults, so a row that
// needs only a setup still has to write {} for chat first.
struct Case {
    std::string_view name;
    std::string_view window;  // where the line is typed
    std::string_view input;
    std::vector<Sent> sent;
    std::vector<Printed> printed;
    std::vector<ChatLine> chat = {};
    // Runs after the standard world is built and before the line is typed, so it can change the
    // host or the settings for this row alone. A null setup leaves the world as it is.
    Setup setup = nullptr;
    RunMode mode = RunMode::Typed;
};

// Has the Setup signature so that rows can name it directly. It only clears the registered flag:
// windows, channel members and DCC chats stay, which is why chat lines still go out in the
// disconnected cases.
void Disconnected(FakeHost& host, Settings&) { host.registered = false; }

// Rows expect this notice in the Status Window with colour 1 and indent 0, whichever window the
// command was typed in.
const std::string kNotConnected = "*** Not connected to server";

// Builds a new world for each row, so away flags, opened windows and changed settings cannot leak
// into the next one. The three recordings are compared as whole vectors: an extra line, a missing
// echo or a changed order fails just as a wrong text does. The run's result is not checked here,
// so tests that care about it call Type themselves.
void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // Adds the row's name to a failure message, since every row fails at the same source
        // lines.
        SCOPED_TRACE(c.name);
        MessagingWorld world;
        if (c.setup) c.setup(world.host, world.settings);
        world.Type(c.window, c.input, c.mode);
        EXPECT_EQ(world.host.sent, c.sent);
        EXPECT_EQ(world.host.printed, c.printed);
        EXPECT_EQ(world.host.chatSent, c.chat);
    }
}

// Plain text takes its target from the window: channel and query send PRIVMSG, a chat window
// writes to the DCC session, and the status and message windows only print a notice. The chat path
// needs no server connection but does need DCC. /say follows the same route after the interpreter
// has split the words, so "hi   all" is sent with a single space.
TEST(Say, TypedTextGoesToTheWindowsTarget) {
    RunCases({
        {"Channel",
         "#chan",
         "hello there",
         {{"PRIVMSG #chan :hello there\n", false}},
         {{"#chan", "<me> hello there", 0, 2}}},
        {"Query", "bob", "hi", {{"PRIVMSG bob :hi\n", false}}, {{"bob", "<me> hi", 0, 2}}},
        {"StatusConnected", "Status Window", "hi", {}, {{"Status Window", "*** You're not on a channel", 1, 0}}},
        {"StatusDisconnected", "Status Window", "hi", {}, {{"Status Window", kNotConnected, 1, 0}}, {}, Disconnected},
        {"ChannelDisconnected", "#chan", "hi", {}, {{"Status Window", kNotConnected, 1, 0}}, {}, Disconnected},
        {"MessageWindowNeverSends",
         "Message Window",
         "hi",
         {},
         {{"Message Window", "*** You must use /msg in this window", 2, 0}}},
        {"ChatWithoutServer",
         "Chat ann",
         "hi there",
         {},
         {{"Chat ann", "<me> hi there", 0, 2}},
         {{"ann", "hi there\n"}},
         Disconnected},
        {"ChatWithoutSession",
         "Chat ann",
         "hi",
         {},
         {{"Chat ann", "*** Invalid DCC Chat window", 1, 0}},
         {},
         [](FakeHost& h, Settings&) { h.dccAvailable = false; }},
        {"NoPrefixOption",
         "#chan",
         "hi",
         {{"PRIVMSG #chan :hi\n", false}},
         {{"#chan", "> hi", 0, 2}},
         {},
         [](FakeHost&, Settings& s) { s.options[Opt::PrefixOwnNick] = 0; }},
        {"HighlightOwn",
         "#chan",
         "hi",
         {{"PRIVMSG #chan :hi\n", false}},
         {{"#chan", "<me> hi", 4, 2}},
         {},
         [](FakeHost&, Settings& s) { s.options[Opt::HighlightOwn] = 1; }},
        {"CancelsAway",
         "#chan",
         "back",
         {{"PRIVMSG #chan :back\n", false}, {"AWAY\n", false}},
         {{"#chan", "<me> back", 0, 2}},
         {},
         [](FakeHost& h, Settings& s) {
             // Both conditions are needed for the extra AWAY line, and the row below leaves the
             // option off to show that. The typed message goes out first and the bare AWAY follows
             // it.
             s.options[Opt::CancelAwayOnKey] = 1;
             h.away = true;
         }},
        {"AwayKeptWithoutOption",
         "#chan",
         "x",
         {{"PRIVMSG #chan :x\n", false}},
         {{"#chan", "<me> x", 0, 2}},
         {},
         [](FakeHost& h, Settings&) { h.away = true; }},
        {"SayCommand",
         "#chan",
         "/say hi   all",
         {{"PRIVMSG #chan :hi all\n", false}},
         {{"#chan", "<me> hi all", 0, 2}}},
        {"SayNothing", "#chan", "/say", {}, {{"#chan", "* /say: No message specified", 1, 0}}},
        {"SayCommandInStatus",
         "Status Window",
         "/say hi",
         {},
         {{"Status Window", "*** You're not on a channel", 1, 0}}},
    });
}

// Sending the bare AWAY also clears host.away, so the second typed line finds nothing to cancel.
// Without that, each line typed would send another AWAY.
TEST(Say, AwayIsCancelledOnce) {
    MessagingWorld world;
    world.settings.options[Opt::CancelAwayOnKey] = 1;
    world.host.away = true;
    world.Type("#chan", "one");
    world.Type("#chan", "two");
    EXPECT_FALSE(world.host.away);
    EXPECT_EQ(world.host.sent,
              (std::vector<Sent>{{"PRIVMSG #chan :one\n", false}, {"AWAY\n", false}, {"PRIVMSG #chan :two\n", false}}));
}

// The echo depends on which windows are open. A nick with a query gets "<me> yo" there; a nick
// without one gets "-> *carol* ..." in the window where the command was typed; a channel without a
// window gets no echo at all. The server line keeps the target as typed, so BOB is sent as BOB
// though the echo lands in "bob". A leading = selects a DCC chat, where only connected sessions
// match a typed line. A remote run fired by zed's own session does find it, and so reports that it
// is not active.
TEST(Msg, SendsAndEchoesByTarget) {
    RunCases({
        {"NickWithoutWindow",
         "#chan",
         "/msg carol hi there",
         {{"PRIVMSG carol :hi there\n", false}},
         {{"#chan", "-> *carol* hi there", 0, 3}}},
        {"NickWithWindow", "#chan", "/msg bob yo", {{"PRIVMSG bob :yo\n", false}}, {{"bob", "<me> yo", 0, 3}}},
        {"NickCaseInsensitive", "#chan", "/msg BOB yo", {{"PRIVMSG BOB :yo\n", false}}, {{"bob", "<me> yo", 0, 3}}},
        {"NoText", "#chan", "/msg carol", {}, {{"#chan", "* /msg: No message specified", 2, 3}}},
        {"NoTextToOpenQuery", "#chan", "/msg bob", {}, {{"bob", "* /msg: No message specified", 2, 3}}},
        {"NoNick", "#chan", "/msg", {}, {{"#chan", "* /msg: No nick specified", 1, 0}}},
        {"OnlySwitch", "#chan", "/msg -s", {}, {{"#chan", "* /msg: No nick specified", 1, 0}}},
        {"ChannelWithoutWindow", "#chan", "/msg #other hi", {{"PRIVMSG #other :hi\n", false}}, {}},
        {"AmpChannelWithoutWindow", "#chan", "/msg &local hi", {{"PRIVMSG &local :hi\n", false}}, {}},
        {"ChannelWithWindow", "bob", "/msg #chan hi", {{"PRIVMSG #chan :hi\n", false}}, {{"#chan", "<me> hi", 0, 2}}},
        {"EmptyToChannel", "bob", "/msg #chan", {}, {{"#chan", "* /msg: No message specified", 2, 3}}},
        {"Disconnected", "#chan", "/msg bob hi", {}, {{"Status Window", kNotConnected, 1, 0}}, {}, Disconnected},
        {"Highlighted",
         "#chan",
         "/msg carol hi",
         {{"PRIVMSG carol :hi\n", false}},
         {{"#chan", "-> *carol* hi", 4, 3}},
         {},
         [](FakeHost&, Settings& s) { s.options[Opt::HighlightOwn] = 1; }},
        {"ToChat", "#chan", "/msg =ann hey you", {}, {{"Chat ann", "<me> hey you", 0, 3}}, {{"ann", "hey you\n"}}},
        {"ToChatCaseInsensitive", "#chan", "/msg =ANN hey", {}, {{"Chat ann", "<me> hey", 0, 3}}, {{"ann", "hey\n"}}},
        {"ToChatStillConnecting", "#chan", "/msg =zed hey", {}, {{"#chan", "*** No such nick in DCC Chat", 1, 0}}},
        {"ToChatFiredByAClosedChat",
         "#chan",
         "/msg =zed hey",
         {},
         {{"#chan", "*** DCC Chat is not active", 1, 0}},
         {},
         [](FakeHost& h, Settings&) { h.firingSession = 2; },
         RunMode::Remote},
        {"ToChatUnknown", "#chan", "/msg =nobody hey", {}, {{"#chan", "*** No such nick in DCC Chat", 1, 0}}},
        {"ToChatEmptyNick", "#chan", "/msg = hey", {}, {{"#chan", "*** No nick specified", 1, 0}}},
        {"ToChatNoText", "#chan", "/msg =ann", {}, {{"#chan", "*** No message specified", 1, 0}}},
        {"ToChatWithoutDcc",
         "#chan",
         "/msg =ann hi",
         {},
         {{"#chan", "*** No such nick in DCC Chat", 1, 0}},
         {},
         [](FakeHost& h, Settings&) { h.dccAvailable = false; }},
    });
}

// The switch is given in upper case to show that its case does not matter. The order of raising
// and sending is not fixed by this test, only that both happen once.
TEST(Msg, ShowSwitchRaisesTheTargetWindow) {
    MessagingWorld world;
    EXPECT_EQ(world.Type("#chan", "/msg -S bob hi"), kRunCompleted);
    EXPECT_EQ(world.host.raised, std::vector<std::string>{"bob"});
    EXPECT_EQ(world.host.sent, (std::vector<Sent>{{"PRIVMSG bob :hi\n", false}}));

    // Clear empties the recordings, such as raised and sent, but keeps the windows, so the second
    // command meets the same open query as the first.
    world.host.Clear();
    world.Type("#chan", "/msg bob again");
    EXPECT_TRUE(world.host.raised.empty()) << "plain /msg leaves the windows where they are";
}

// The second field of Sent tells whether the line counts for the flood check. In remote mode it is
// true for PRIVMSG and NOTICE but stays false for QUIT. The -s switch is still accepted and
// removed from the text, yet no window is raised.
TEST(Msg, RemoteRunsCountForTheFloodCheckAndRaiseNothing) {
    MessagingWorld world;
    world.Type("#chan", "/msg -s bob hi", RunMode::Remote);
    world.Type("#chan", "/notice bob hi", RunMode::Remote);
    world.Type("#chan", "/quit", RunMode::Remote);
    EXPECT_TRUE(world.host.raised.empty());
    EXPECT_EQ(world.host.sent,
              (std::vector<Sent>{{"PRIVMSG bob :hi\n", true}, {"NOTICE bob :hi\n", true}, {"QUIT :Leaving\n", false}}));
}

TEST(Msg, RemoteHandlerOfAChatAnswersOverThatChat) {
    MessagingWorld world;
    // A second chat with the same partner fired the handler.
    const WindowId second = world.host.AddChat("ann", true);
    // The two chats share a partner, and chatSent records only the nick, so the window needs a
    // name of its own for the echo to show which session was used.
    world.host.Window(second)->name = "Chat ann#2";
    // Session 3 is the chat just added, after ann as 1 and zed as 2. In a remote run =ann has to
    // resolve to this firing session and not to the first chat that matches the nick.
    world.host.firingSession = 3;
    world.Type("#chan", "/msg =ann thanks", RunMode::Remote);
    EXPECT_EQ(world.host.printed, (std::vector<Printed>{{"Chat ann#2", "<me> thanks", 0, 3}}));
    EXPECT_EQ(world.host.chatSent, (std::vector<ChatLine>{{"ann", "thanks\n"}}));

    // Typed, the first connected chat with that partner is used.
    world.host.Clear();
    // The same target without RunMode::Remote falls back to searching by nick, so the echo moves
    // to "Chat ann".
    world.Type("#chan", "/msg =ann typed");
    EXPECT_EQ(world.host.printed, (std::vector<Printed>{{"Chat ann", "<me> typed", 0, 3}}));
}

// The window is opened before the text is sent, so "/query carol hi" echoes "<me> hi" in carol's
// own window, where /msg carol would print "-> *carol* hi" in #chan. If the window cannot be
// opened, the text is not sent either. With a = target the text takes the same path as /msg to a
// chat.
TEST(Query, OpensRaisesAndSends) {
    RunCases({
        {"OpensWithoutSending", "#chan", "/query carol", {}, {}},
        {"OpensAndSends", "#chan", "/query carol hi", {{"PRIVMSG carol :hi\n", false}}, {{"carol", "<me> hi", 0, 3}}},
        {"ExistingWindow", "#chan", "/query bob hi", {{"PRIVMSG bob :hi\n", false}}, {{"bob", "<me> hi", 0, 3}}},
        {"OpenFails",
         "#chan",
         "/query carol hi",
         {},
         {{"Status Window", "*** ERROR: Unable to open Query Window", 3, 0}},
         {},
         [](FakeHost& h, Settings&) { h.failQueryOpen = true; }},
        {"ToChat", "#chan", "/query =ann hi", {}, {{"Chat ann", "<me> hi", 0, 3}}, {{"ann", "hi\n"}}},
    });
}

// Checks what the table cannot see: the kind of the new window, raising, beeps and the run's
// result.
TEST(Query, OpenedWindowAndBeep) {
    MessagingWorld world;
    EXPECT_EQ(world.Type("#chan", "/query carol"), kRunCompleted);
    EXPECT_EQ(world.host.KindOf(world.host.Named("carol")), WindowKind::Query);
    EXPECT_TRUE(world.host.raised.empty()) << "a new window comes up by itself";

    // bob's query already exists, so it has to be raised explicitly. The expected list holds bob
    // alone, which also confirms that opening carol recorded nothing.
    world.Type("#chan", "/query bob");
    EXPECT_EQ(world.host.raised, std::vector<std::string>{"bob"});

    // The nick has no window yet, so the command must try to open one and meets the failure. The
    // beep count of 1 covers the whole test, so the two successful queries before it made no
    // sound.
    world.host.failQueryOpen = true;
    EXPECT_EQ(world.Type("#chan", "/query nobody"), kRunStopped);
    EXPECT_EQ(world.host.beeps, 1);
}

// A notice is echoed in the window where it was typed, even though bob has an open query, and its
// form is "-> -bob- ..." with indent 3. The missing-text error uses colour 1 and indent 0, where
// /msg uses 2 and 3.
TEST(Notice, SendsAndEchoes) {
    RunCases({
        {"Sends",
         "#chan",
         "/notice bob hello  you",
         {{"NOTICE bob :hello you\n", false}},
         {{"#chan", "-> -bob- hello you", 0, 3}}},
        {"InStatus",
         "Status Window",
         "/notice bob x",
         {{"NOTICE bob :x\n", false}},
         {{"Status Window", "-> -bob- x", 0, 3}}},
        {"NoNick", "#chan", "/notice", {}, {{"#chan", "* /notice: No nick specified", 1, 0}}},
        {"NoText", "#chan", "/notice bob", {}, {{"#chan", "* /notice: No message specified", 1, 0}}},
        {"Disconnected", "#chan", "/notice bob x", {}, {{"Status Window", kNotConnected, 1, 0}}, {}, Disconnected},
    });
}

// The text is wrapped as \001ACTION ...\001 and echoed as "* me ...". The colour is 4 if own lines
// are highlighted, otherwise 5 with purple actions on, otherwise 0. The escapes are octal because
// they end after three digits; a hex \x01 would absorb the A and C of ACTION. In the status window
// the connection is checked before the window kind, so the disconnected case gets the connection
// notice. A chat action with text works without a server, but an empty one then reports the
// missing connection.
TEST(Me, ActionsByWindow) {
    RunCases({
        {"Channel",
         "#chan",
         "/me waves  hello",
         {{"PRIVMSG #chan :\001ACTION waves hello\001\n", false}},
         {{"#chan", "* me waves hello", 5, 2}}},
        {"ActionName",
         "bob",
         "/action grins",
         {{"PRIVMSG bob :\001ACTION grins\001\n", false}},
         {{"bob", "* me grins", 5, 2}}},
        {"NotPurple",
         "#chan",
         "/me x",
         {{"PRIVMSG #chan :\001ACTION x\001\n", false}},
         {{"#chan", "* me x", 0, 2}},
         {},
         [](FakeHost&, Settings& s) { s.options[Opt::PurpleActions] = 0; }},
        {"HighlightBeatsPurple",
         "#chan",
         "/me x",
         {{"PRIVMSG #chan :\001ACTION x\001\n", false}},
         {{"#chan", "* me x", 4, 2}},
         {},
         [](FakeHost&, Settings& s) { s.options[Opt::HighlightOwn] = 1; }},
        {"Status", "Status Window", "/me x", {}, {{"Status Window", "* /me: Can't use /me in this window", 1, 0}}},
        {"StatusDisconnected",
         "Status Window",
         "/me x",
         {},
         {{"Status Window", kNotConnected, 1, 0}},
         {},
         Disconnected},
        {"MessageWindow",
         "Message Window",
         "/me x",
         {},
         {{"Message Window", "* /me: You must use /msg in this window", 2, 0}}},
        {"NoText", "#chan", "/me", {}, {{"#chan", "* /me: No message specified", 1, 0}}},
        {"ChannelDisconnected", "#chan", "/me x", {}, {{"Status Window", kNotConnected, 1, 0}}, {}, Disconnected},
        {"ChatNoTextConnected", "Chat ann", "/me", {}, {{"Chat ann", "* /me: No message specified", 1, 0}}},
        {"ChatNoTextDisconnected", "Chat ann", "/me", {}, {{"Status Window", kNotConnected, 1, 0}}, {}, Disconnected},
        {"ChatWithServer",
         "Chat ann",
         "/me dances",
         {},
         {{"Chat ann", "* me dances", 5, 2}},
         {{"ann", "\001ACTION dances\001\n"}}},
        {"ChatWithoutServer",
         "Chat ann",
         "/me dances",
         {},
         {{"Chat ann", "* me dances", 5, 2}},
         {{"ann", "\001ACTION dances\001\n"}},
         Disconnected},
    });
}

// Sends the same ACTION text as /me but takes the target from the first word. A channel gets its
// echo in its own window; carol, who has no window, gets "-> *carol* ..." where the line was
// typed. A chat still connecting is found and reported as not active, whereas a typed /msg says
// there is no such nick. Errors stay in the typing window, so "/describe bob" without text prints
// in #chan and not in bob's query.
TEST(Describe, ToChannelsNicksAndChats) {
    RunCases({
        {"Channel",
         "bob",
         "/describe #chan dances",
         {{"PRIVMSG #chan :\001ACTION dances\001\n", false}},
         {{"#chan", "* me dances", 5, 2}}},
        {"Nick",
         "#chan",
         "/describe carol dances  a lot",
         {{"PRIVMSG carol :\001ACTION dances a lot\001\n", false}},
         {{"#chan", "-> *carol* dances a lot", 5, 2}}},
        {"NoTarget", "#chan", "/describe", {}, {{"#chan", "* /describe: No nick specified", 1, 0}}},
        {"NoText", "#chan", "/describe bob", {}, {{"#chan", "* /describe: No message specified", 1, 0}}},
        {"Chat",
         "#chan",
         "/describe =ann waves",
         {},
         {{"Chat ann", "* me waves", 5, 2}},
         {{"ann", "\001ACTION waves\001\n"}}},
        {"ChatConnecting",
         "#chan",
         "/describe =zed waves",
         {},
         {{"#chan", "* /describe: DCC Chat is not active", 1, 0}}},
        {"ChatUnknown", "#chan", "/describe =nobody x", {}, {{"#chan", "* /describe: No such nick in DCC Chat", 1, 0}}},
        {"ChatEmptyNick", "#chan", "/describe = x", {}, {{"#chan", "* /describe: No nick specified", 1, 0}}},
        {"Disconnected", "#chan", "/describe bob x", {}, {{"Status Window", kNotConnected, 1, 0}}, {}, Disconnected},
    });
}

// Added after #chan, so the expected lines list #chan first and #two second.
void SecondChannel(FakeHost& host, Settings&) { host.AddChannel("#two"); }

// Both commands send one separate PRIVMSG per channel and echo it in that channel's window, so
// nothing appears in bob's query where they were typed. Errors, which concern no single channel,
// do go to the typing window, apart from the connection notice.
TEST(Ame, EveryChannelInListOrder) {
    RunCases({
        {"Ame",
         "bob",
         "/ame is back",
         {{"PRIVMSG #chan :\001ACTION is back\001\n", false}, {"PRIVMSG #two :\001ACTION is back\001\n", false}},
         {{"#chan", "* me is back", 5, 2}, {"#two", "* me is back", 5, 2}},
         {},
         SecondChannel},
        {"Amsg",
         "bob",
         "/amsg hi all",
         {{"PRIVMSG #chan :hi all\n", false}, {"PRIVMSG #two :hi all\n", false}},
         {{"#chan", "<me> hi all", 5, 2}, {"#two", "<me> hi all", 5, 2}},
         {},
         SecondChannel},
        {"NoChannels",
         "bob",
         "/amsg hi",
         {},
         {{"bob", "* /ame: You're not on any channels", 1, 0}},
         {},
         [](FakeHost& h, Settings&) { h.windows.erase(h.windows.begin() + 1); }},
        {"NoText", "bob", "/amsg", {}, {{"bob", "* /amsg: No message specified", 1, 0}}},
        {"Disconnected", "bob", "/ame x", {}, {{"Status Window", kNotConnected, 1, 0}}, {}, Disconnected},
    });
}

// Replaces the whole member list with ourselves as op, so the status check passes and only the
// search for other ops comes up empty.
void OnlyOp(FakeHost& host, Settings&) { host.Window(host.Named("#chan"))->members = {{"me", true, false, false}}; }
// Clears our own op flag but leaves bob and dave as ops, so the command can only stop on our
// status and not for lack of recipients.
void NotOp(FakeHost& host, Settings&) { host.Window(host.Named("#chan"))->members[0].op = false; }

// A first word that names a channel selects it; otherwise the current window has to be a channel.
// Recipients are its ops without ourselves, joined into one line: carol has no op flag, so the
// list is "bob,dave". /onotice differs in sending NOTICE. The echo goes to the window where the
// command was typed, as the Status Window row shows. A channel name with no text after it counts
// as insufficient parameters.
TEST(Omsg, OpsOfTheChannel) {
    RunCases({
        {"CurrentChannel",
         "#chan",
         "/omsg hello ops",
         {{"PRIVMSG bob,dave :hello ops\n", false}},
         {{"#chan", "-> Ops on #chan: hello ops", 0, 2}}},
        {"NamedChannel",
         "Status Window",
         "/onotice #chan hi",
         {{"NOTICE bob,dave :hi\n", false}},
         {{"Status Window", "-> Ops on #chan: hi", 0, 2}}},
        {"NoWords", "#chan", "/omsg", {}, {{"#chan", "* /omsg: insufficient parameters", 1, 0}}},
        {"ChannelWithoutText", "#chan", "/omsg #chan", {}, {{"#chan", "* /omsg: insufficient parameters", 1, 0}}},
        {"NotAChannelWindow", "bob", "/omsg hi", {}, {{"bob", "* You are not on a channel", 1, 0}}},
        {"UnknownChannel", "bob", "/omsg #nowhere hi", {}, {{"bob", "* You are not on a channel", 1, 0}}},
        {"NotOp", "#chan", "/omsg hi", {}, {{"#chan", "* You must have Op status!", 1, 0}}, {}, NotOp},
        {"OnlyOp", "#chan", "/omsg hi", {}, {{"#chan", "* No other Ops on this channel", 1, 0}}, {}, OnlyOp},
        {"Disconnected", "#chan", "/omsg hi", {}, {{"Status Window", kNotConnected, 1, 0}}, {}, Disconnected},
    });
}

TEST(Omsg, LongOpListsStayWithinTheLine) {
    MessagingWorld world;
    std::vector<ChannelMember> members{{"me", true, false, false}};
    // Starting at 1000 keeps the number at four digits, so every nick is exactly 12 bytes and
    // takes 13 with its comma. The limits checked below depend on this fixed width.
    for (int i = 0; i < 200; ++i) members.push_back({"operator" + std::to_string(1000 + i), true, false, false});
    world.host.Window(world.host.Named("#chan"))->members = members;
    std::string text;
    // Makes 440 bytes of text, far more than fits beside a full nick list, so the cut has to
    // happen.
    for (int i = 0; i < 40; ++i) text += "tenletters ";
    world.Type("#chan", "/omsg " + text);
    // Asserted rather than expected because the next line indexes the first entry.
    ASSERT_EQ(world.host.sent.size(), 1u);
    const std::string& line = world.host.sent[0].line;
    EXPECT_EQ(line.back(), '\n');
    const std::size_t colon = line.find(" :");
    ASSERT_NE(colon, std::string::npos);
    // 46 nicks give 46 * 13 - 1 = 597 bytes, so a 47th is added and the list ends at 610. With the
    // 8 bytes of "PRIVMSG " before it, the separator is found at 618.
    EXPECT_GT(colon, 600u) << "nicks are added until the list passes 600 bytes";
    EXPECT_LT(colon, 620u);
    // The list and separator take 620 bytes and the newline one more, which leaves 79 bytes for
    // the text.
    EXPECT_EQ(line.size(), 700u) << "the text is cut so the line just fits";

    // A first word that cannot fit beside the list sends nothing.
    world.host.Clear();
    // The first word has 100 bytes and only 79 are free, so the run stops instead of sending a
    // fragment of it.
    EXPECT_EQ(world.Type("#chan", "/omsg " + std::string(100, 'y') + " rest"), kRunStopped);
    EXPECT_TRUE(world.host.sent.empty());
}

// Text sets the away state and no text clears it, and the flag follows each command. The extra
// spaces in "gone  fishing" are reduced to one on the way.
TEST(Away, SetsAndClearsTheFlag) {
    MessagingWorld world;
    world.Type("#chan", "/away gone  fishing");
    EXPECT_TRUE(world.host.away);
    world.Type("#chan", "/away");
    EXPECT_FALSE(world.host.away);
    // Turned on only now, with the flag already clear, so the typed line shows that the option
    // alone does not send AWAY.
    world.settings.options[Opt::CancelAwayOnKey] = 1;
    world.Type("#chan", "typed later");
    EXPECT_EQ(world.host.sent,
              (std::vector<Sent>{
                  {"AWAY :gone fishing\n", false}, {"AWAY\n", false}, {"PRIVMSG #chan :typed later\n", false}}))
        << "no further AWAY once the flag is clear";
    world.host.registered = false;
    world.host.Clear();
    world.Type("#chan", "/away x");
    EXPECT_EQ(world.host.printed, (std::vector<Printed>{{"Status Window", kNotConnected, 1, 0}}));
    EXPECT_TRUE(world.host.sent.empty());
}

// The reason is picked in order: words after the command, then settings.quitMessage, then
// "Leaving". Every connected case sends QUIT without an echo.
TEST(Quit, MessageChoiceAndQuittingFlag) {
    RunCases({
        {"Words", "#chan", "/quit bye  all", {{"QUIT :bye all\n", false}}, {}},
        {"SettingsMessage",
         "#chan",
         "/quit",
         {{"QUIT :See ya\n", false}},
         {},
         {},
         [](FakeHost&, Settings& s) { s.quitMessage = "See ya"; }},
        {"Default", "#chan", "/quit", {{"QUIT :Leaving\n", false}}, {}},
        {"Disconnected", "#chan", "/quit", {}, {{"Status Window", kNotConnected, 1, 0}}, {}, Disconnected},
    });
    // RunCases keeps its worlds to itself, so the quitting flag needs one of its own. The
    // upper-case command also shows that command names are matched without regard to case.
    MessagingWorld world;
    world.Type("#chan", "/QUIT");
    EXPECT_TRUE(world.host.quitting);
}

// Feeds about 25,000 bytes through both routes, the /msg command and plain typed text. Each has to
// complete with exactly one shortened line rather than fail or split the text into several.
TEST(Messaging, HugeLinesAreCutNotCrashed) {
    MessagingWorld world;
    std::string line = "/msg carol";
    for (int i = 0; i < 5000; ++i) line += " word";
    EXPECT_EQ(world.Type("#chan", line), kRunCompleted);
    ASSERT_EQ(world.host.sent.size(), 1u);
    // "PRIVMSG carol :" and the newline take 16 bytes, so 720 leaves room for about 700 bytes of
    // text.
    EXPECT_LE(world.host.sent[0].line.size(), 720u);
    EXPECT_TRUE(world.host.sent[0].line.starts_with("PRIVMSG carol :word word"));

    std::string text;
    for (int i = 0; i < 5000; ++i) text += "word ";
    world.host.Clear();
    EXPECT_EQ(world.Type("#chan", text), kRunCompleted);
    ASSERT_EQ(world.host.sent.size(), 1u);
    // The framing of the channel line is 16 bytes as well, which puts the limit at 716. Building
    // it from the literal shows that the 700 applies to the text and not to the whole line.
    EXPECT_LE(world.host.sent[0].line.size(), std::string("PRIVMSG #chan :\n").size() + 700);
}

}  // namespace
}  // namespace zolv

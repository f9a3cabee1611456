// CtcpTest.cpp: client-to-client requests and replies through the whole core.
#include <string>

#include "Scenario.h"

namespace zolv::test {
namespace {

// Ends with the colon that starts the message text, so whatever is appended becomes the text
// unchanged.
constexpr std::string_view kFrom = ":bob!b@peer.test PRIVMSG alice :";

// Adds no \001 bytes of its own. Each case spells out its own, which lets a case leave out the
// closing byte or send a lone one.
std::string Request(std::string_view text) { return std::string(kFrom) + std::string(text); }

// Requests that must be answered. The \001 bytes are octal escapes, which end after three digits;
// a hex escape would swallow following letters such as the "AC" of ACTION.
const struct {
    std::string_view name;
    std::string_view request;
    std::string_view reply;  // what goes back to bob, without its line end
    std::string_view shown;  // the status window's line
} kAnswers[] = {
    {"Version", "\001VERSION\001", "NOTICE bob :\001VERSION Zolv16 v4.52 IRC Client Quorral\001", "[bob VERSION]"},
    {"VersionLowerCase", "\001version\001", "NOTICE bob :\001VERSION Zolv16 v4.52 IRC Client Quorral\001",
     "[bob VERSION]"},
    {"ClientInfo", "\001CLIENTINFO\001",
     "NOTICE bob :\001CLIENTINFO ACCEPT ACTION CLIENTINFO DCC ECHO FINGER PING RESUME SOUND TIME USERINFO UTC "
     "VERSION\001",
     "[bob CLIENTINFO]"},
    {"Ping", "\001PING 1767268800\001", "NOTICE bob :\001PING 1767268800\001", "[bob PING]"},
    {"PingWithoutClosing", "\001PING 42 43", "NOTICE bob :\001PING 42 43\001", "[bob PING]"},
    {"PingWithoutArgument", "\001PING\001", "NOTICE bob :\001PING\001", "[bob PING]"},
    {"Echo", "\001ECHO hello there\001", "NOTICE bob :\001ECHO hello there\001", "[bob ECHO hello there]"},
    {"Trout", "\001TROUT\001", "NOTICE bob :\001TROUT WHOP! THWACK! SLAP!\001", "[bob TROUT]"},
    {"Halibut", "\001HALIBUT\001",
     "NOTICE bob :\001HALIBUT Greetings to the #vev2ave gang! Why? for the halibut ;)\001", "[bob HALIBUT]"},
    {"Finger", "\001FINGER\001", "NOTICE bob :\001FINGER Alice Example (alice@example.test) Idle 0 seconds\001",
     "[bob FINGER]"},
    {"UserInfo", "\001USERINFO\001", "NOTICE bob :\001USERINFO Alice Example (alice@example.test) Idle 0 seconds\001",
     "[bob USERINFO]"},
    {"Time", "\001TIME\001", "NOTICE bob :\001TIME Thu Jan 01 12:00:00 2026\001", "[bob TIME]"},
};

// Each case runs in its own scenario, so the count of exactly one notice applies to that request
// alone and catches a doubled answer.
TEST(Ctcp, AnswersEveryBuiltInRequest) {
    for (const auto& c : kAnswers) {
        SCOPED_TRACE(c.name);
        Scenario s;
        s.Register();
        s.Recv(Request(c.request));
        // PING and ECHO return their argument as it came. PING is answered even without the
        // closing byte, and the reply then gets one; an unclosed VERSION stands in the other table
        // because it is only shown.
        EXPECT_TRUE(s.Sent(c.reply));
        EXPECT_TRUE(s.Shown("Status Window", c.shown, 3));
        EXPECT_EQ(s.CountSent("NOTICE bob"), 1);
    }
}

// Requests that are shown but never answered. For a known command the arguments follow the
// bracket, as in "[bob UTC] 1767268800", while for an unknown one the whole text stays inside, as
// in "[bob FOO bar]". A lone \001 counts as an empty command.
const struct {
    std::string_view name;
    std::string_view request;
    std::string_view shown;
} kOnlyShown[] = {
    {"VersionWithoutClosing", "\001VERSION", "[bob VERSION]"},
    {"ClientInfoWithArguments", "\001CLIENTINFO PING\001", "[bob CLIENTINFO] PING"},
    {"Utc", "\001UTC 1767268800\001", "[bob UTC] 1767268800"},
    {"Unknown", "\001FOO\001", "[bob FOO]"},
    {"UnknownWithoutClosing", "\001FOO bar", "[bob FOO bar]"},
    {"EmptyCommand", "\001\001", "[bob ]"},
    {"LoneByte", "\001", "[bob ]"},
};

TEST(Ctcp, ShowsWithoutAnswerWhatItDoesNotKnow) {
    for (const auto& c : kOnlyShown) {
        SCOPED_TRACE(c.name);
        Scenario s;
        s.Register();
        s.Recv(Request(c.request));
        // The count covers any notice to bob, so a reply of whatever kind fails the case.
        EXPECT_EQ(s.CountSent("NOTICE bob"), 0);
        EXPECT_TRUE(s.Shown("Status Window", c.shown, 3));
    }
}

TEST(Ctcp, IdleCountsFromTheLastTypedLineAndFingerTextFollows) {
    // The configured finger text is added in parentheses at the end of the reply; without one, as
    // in the table above, the reply stops after the seconds.
    Scenario s(std::string(kIdentity) + "[Text]\nfinger=out for lunch\n");
    s.Register();
    s.Advance(std::chrono::seconds(30));
    // The typed line restarts the idle count: 30 seconds pass before it and 12 after, and the
    // reply must say 12, not 42.
    s.Type("Status Window", "/debug");
    s.Advance(std::chrono::seconds(12));
    s.Recv(Request("\001FINGER\001"));
    EXPECT_TRUE(
        s.Sent("NOTICE bob :\001FINGER Alice Example (alice@example.test) Idle 12 seconds (out for lunch)\001"));
}

TEST(Ctcp, ActionsShowInTheirWindows) {
    Scenario s;
    s.Register();
    // Alice's own join opens the #room window in which the first action is expected.
    s.Recv(":alice!a@me.test JOIN :#room");
    s.Recv(":bob!b@peer.test PRIVMSG #room :\001ACTION waves\001");
    EXPECT_TRUE(s.Shown("#room", "* bob waves", 5));
    // A private action from a new sender opens a query window.
    s.Recv(Request("\001ACTION smiles at you\001"));
    EXPECT_TRUE(s.Shown("bob", "* bob smiles at you", 5));
    // Without a space nothing is shown; nothing is ever answered.
    s.Recv(":carol!c@peer.test PRIVMSG #room :\001ACTION\001");
    EXPECT_EQ(s.sim.ui.Find("carol"), nullptr);
    // Covers the whole scenario: the channel action, the private one and the one without text must
    // all go unanswered.
    EXPECT_EQ(s.CountSent("NOTICE"), 0);
}

TEST(Ctcp, ActionInTheMessageWindowWhenDedicated) {
    Scenario s(std::string(kIdentity) + "[Options]\noptions=0,1,0,0,0,0,200,0,0,0,1,1,0,0,0,0,1,0,0,0,512,1\n");
    s.Register();
    s.Recv(Request("\001ACTION nods\001"));
    EXPECT_TRUE(s.Shown("Message Window", "* bob nods"));
    // The action has to appear in the shared window instead of a query window, so both places are
    // checked.
    EXPECT_EQ(s.sim.ui.Find("bob"), nullptr);
}

TEST(Ctcp, ActionsAreNotPurpleWhenSwitchedOff) {
    Scenario s(std::string(kIdentity) + "[Options]\noptions2=5,50,0,0,0,0,0,0,0\n");
    s.Register();
    s.Recv(Request("\001ACTION nods\001"));
    // The same kind of line is expected in colour 5 in the tests above; here the options turn it
    // to 0.
    EXPECT_TRUE(s.Shown("bob", "* bob nods", 0));
}

TEST(Ctcp, RepliesShowWithTheirArguments) {
    Scenario s;
    s.Register();
    s.Advance(std::chrono::seconds(30));
    // The clock is read after the advance, and the reply carries a time 30 seconds earlier. The
    // difference between the two is what is shown, "30 secs".
    const std::int64_t now = s.sim.clock.Now();
    s.Recv(":bob!b@peer.test NOTICE alice :\001PING " + std::to_string(now - 30) + "\001");
    EXPECT_TRUE(s.Shown("Status Window", "[bob PING reply]: 30 secs", 3));
    // An argument that is not a number cannot be turned into a duration, so it is shown as it
    // came.
    s.Recv(":bob!b@peer.test NOTICE alice :\001PING soon\001");
    EXPECT_TRUE(s.Shown("Status Window", "[bob PING reply]: soon"));
    // Two blanks follow the command, and the shown text must not begin with the extra one.
    s.Recv(":bob!b@peer.test NOTICE alice :\001VERSION  SomeClient 1.0\001");
    EXPECT_TRUE(s.Shown("Status Window", "[bob VERSION reply]: SomeClient 1.0"));
    // A rest of two characters or less is not shown; an empty reply not at all.
    s.Recv(":bob!b@peer.test NOTICE alice :\001TIME ab\001");
    EXPECT_TRUE(s.Shown("Status Window", "[bob TIME reply]"));
    // Comparing the number of printed lines shows that the blank reply printed nothing at all,
    // which a search for one particular text could not prove.
    const std::size_t before = s.sim.ui.Find("Status Window")->printed.size();
    s.Recv(":bob!b@peer.test NOTICE alice :\001   \001");
    EXPECT_EQ(s.sim.ui.Find("Status Window")->printed.size(), before);
}

TEST(Ctcp, CtcpCommandSendsAndEchoes) {
    Scenario s;
    s.Register();
    s.Type("Status Window", "/ctcp bob version");
    // The command word is put into upper case before it is sent and echoed.
    EXPECT_TRUE(s.Sent("PRIVMSG bob :\001VERSION\001"));
    EXPECT_TRUE(s.Shown("Status Window", "-> [bob] VERSION", 3));
    s.Type("Status Window", "/ctcp bob ping");
    // A ping without an argument carries the current time, the value a PING reply is measured
    // against when it comes back.
    EXPECT_TRUE(s.Sent("PRIVMSG bob :\001PING " + std::to_string(s.sim.clock.Now()) + "\001"));
    EXPECT_TRUE(s.Shown("Status Window", "-> [bob] PING"));
    s.Type("Status Window", "/ctcp bob echo  two  words");
    // Runs of blanks between the words shrink to one.
    EXPECT_TRUE(s.Sent("PRIVMSG bob :\001ECHO two words\001"));
    s.Type("Status Window", "/ctcp bob dcc chat");
    EXPECT_TRUE(s.Shown("Status Window", "* /ctcp: Use /dcc <command> <parameters>", 2));
    s.Type("Status Window", "/ctcp bob");
    EXPECT_TRUE(s.Shown("Status Window", "* /ctcp: insufficient parameters", 3));
    // Only version, ping and echo went out. The dcc line and the one without a command must have
    // sent nothing to bob.
    EXPECT_EQ(s.CountSent("PRIVMSG bob"), 3);
}

TEST(Ctcp, CtcpCommandNeedsAConnection) {
    Scenario s;
    s.Start();
    s.Type("Status Window", "/ctcp bob version");
    EXPECT_TRUE(s.Shown("Status Window", "*** Not connected to server", 1));
}

TEST(Ctcp, FloodPauseDropsRepliesButShowsRequests) {
    Scenario s;
    s.Register();
    s.core->Connection().SetFlood(2, 1, 30);
    // These three requests are what the flood check counts; they must all arrive before the clock
    // moves on.
    for (int i = 0; i < 3; ++i) s.Recv(Request("\001VERSION\001"));
    s.Advance(std::chrono::seconds(1));  // the check sees three counted lines: pause
    // If the pause had not begun, the checks below would be testing ordinary answering, so the
    // test stops here.
    ASSERT_GT(s.core->Connection().Flood().pauseLeft, 0);
    // Taken once the pause is on, so answers sent before it do not disturb the comparison.
    const int sent = s.CountSent("NOTICE bob");
    // The lines are pushed straight to the server side and settled once, not received one at a
    // time.
    for (int i = 0; i < 10000; ++i) s.Server()->PushLine(Request("\001PING 1\001"));
    s.Settle();
    EXPECT_EQ(s.CountSent("NOTICE bob"), sent);
    // An empty queue shows that the replies were dropped and not merely held back to burst out
    // after the pause.
    EXPECT_EQ(s.core->Connection().QueuedLines(), 0u);
    EXPECT_TRUE(s.Shown("Status Window", "[bob PING]"));
    // The window keeps its scroll-back size, however many requests came.
    EXPECT_LE(s.core->Windows().FindWindowByName("Status Window")->textBuffer.size(), 500u);
    // Lines the user types still go out.
    s.Type("Status Window", "/ctcp bob time");
    // The pause holds back automatic replies only, so a request typed by the user must still reach
    // the server.
    EXPECT_TRUE(s.Sent("PRIVMSG bob :\001TIME\001"));
}

TEST(Ctcp, LongArgumentsAreEchoedWhole) {
    Scenario s;
    s.Register();
    // With 500 characters the ECHO reply is 519 long: 12 for "NOTICE bob :", 6 for the \001, the
    // command and its blank, 500 for the argument and 1 for the closing byte. A cut at 512 would
    // fail the test.
    const std::string big(500, 'x');
    s.Recv(Request("\001ECHO " + big + "\001"));
    EXPECT_TRUE(s.Sent("NOTICE bob :\001ECHO " + big + "\001"));
    // The closing byte is missing on purpose, so the long argument runs to the end of the line and
    // the reply has to supply the byte.
    s.Recv(Request("\001PING " + big));
    EXPECT_TRUE(s.Sent("NOTICE bob :\001PING " + big + "\001"));
}

}  // namespace
}  // namespace zolv::test

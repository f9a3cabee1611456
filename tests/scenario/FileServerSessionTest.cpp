// FileServerSessionTest.cpp: /fserve and its sessions through the whole core:
// the offer, the warning, a partner browsing and fetching, the events, the
// limits for remote handlers and the idle time-out.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DccOffers.h"
#include "Scenario.h"

namespace zolv::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kBobAddress = 3232235777u;  // 192.168.1.1
// The source port of bob's chat connection. The file transfers below come from port 5001, so his
// two connections stay apart.
const Endpoint kBob{kBobAddress, 5000};

// Builds what a DCC receiver sends back: the total number of bytes received so far, as four bytes
// with the highest first. Ack(11) is three zero bytes and then 11. The braces make a string of
// exactly four characters, so the zero bytes are kept instead of ending it. A count above 32 bits
// keeps only its low 32 bits.
std::string Ack(std::uint64_t count) {
    const auto v = std::uint32_t(count);
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// Remote events listening, the warning off, a served tree in the base
// directory; `extra` adds settings or remote definitions.
class FserveScenario : public Scenario {
public:
    // `events`: a remote [Events] section; "HOME" in it stands for the served directory.
    explicit FserveScenario(std::string_view extra = "", bool warning = false, std::string events = "")
        : Scenario(std::string(kIdentity) + (warning ? "" : "[FileServer]\nWarning=Off\n") + std::string(extra)) {
        // The base directory comes from sim, which exists only once the Scenario base has been
        // constructed. That is why the events arrive with a placeholder instead of the finished
        // path.
        home = sim.BaseDirectory() + "served";
        if (!events.empty()) {
            // The search starts again at the front after each replacement, so the base directory's
            // path must not contain HOME itself or the loop would never end.
            for (std::size_t at; (at = events.find("HOME")) != std::string::npos;) events.replace(at, 4, home);
            std::ofstream(sim.BaseDirectory() + "remote.ini", std::ios::binary) << events;
        }
        fs::create_directories(home + "/docs");
        std::ofstream(home + "/hello.txt", std::ios::binary) << "hello file\n";
        // The text of dirinfo.srv is what a partner gets on entering docs, ahead of the new
        // prompt.
        std::ofstream(home + "/docs/dirinfo.srv", std::ios::binary) << "Documents live here\n";
        std::ofstream(sim.BaseDirectory() + "secret.txt", std::ios::binary) << "not for bob\n";
        // The link lies inside the served tree but its target lies outside. The browsing test
        // relies on this to check that dir leaves it out and that read and get refuse it.
        fs::create_symlink(sim.BaseDirectory() + "secret.txt", home + "/secret.txt");
        // Registering comes after the tree and remote.ini have been written, so both are on disk
        // before the core is connected and takes commands.
        Register();
        core->GetSettings().options[Opt::RemoteEvents] = 1;
        server = Server();
        // Drops the lines of the registration, so the tests look only at what /fserve and its
        // sessions send.
        server->ClearSent();
    }
    // The port of the offer just sent with that CTCP kind.
    std::uint16_t OfferedPort(std::string_view kind) { return OfferedDccPort(server->SentLines(), kind); }
    // Offers the file server to bob and lets him connect.
    sim::FakePeer* Connect(std::string_view arguments = "2") {
        // The arguments stand between the nick and the directory. The default "2" is the number of
        // gets the partner may have in progress at once.
        Type("Status Window", "/fserve bob " + std::string(arguments) + " " + home);
        // The port is known only from the CTCP offer, so the command has to run first. Settling
        // afterwards lets the core accept the connection and send its greeting before the peer is
        // returned.
        sim::FakePeer* bob = sim.net.Incoming(OfferedPort("CHAT"), kBob);
        Settle();
        return bob;
    }
    // Sends one line as the partner and returns only the reply to it, because earlier output is
    // cleared first. An empty result means that the session sent nothing back over the chat, as
    // with a get that succeeds.
    std::string Say(sim::FakePeer* bob, std::string_view line) {
        bob->ClearSent();
        bob->Push(std::string(line) + "\n");
        Settle();
        return bob->Sent();
    }

    std::string home;
    // The IRC server's end of the connection. It belongs to the simulated network and is fetched
    // again for each scenario.
    sim::FakePeer* server = nullptr;
};

TEST(Fserve, CommandErrors) {
    FserveScenario s;
    // The arguments are checked from left to right, and each case gets one step further than the
    // last kind of error. A negative number counts as a missing one. The root directory is refused
    // although it exists. In the last case the relative name "served" passes the directory check,
    // so the welcome file is what fails.
    const struct {
        std::string_view name, line, shown;
    } cases[] = {
        {"NoNick", "/fserve", "* /fserve: No nickname specified"},
        {"NoGets", "/fserve bob", "* /fserve: Max. DCC Gets not specified"},
        {"NegativeGets", "/fserve bob -3 /tmp", "* /fserve: Max. DCC Gets not specified"},
        {"NoDirectory", "/fserve bob 2", "* /fserve: No directory specified"},
        {"MissingDirectory", "/fserve bob 2 /no/such/dir", "* /fserve: invalid directory"},
        {"Root", "/fserve bob 2 /", "* /fserve: invalid directory"},
        {"FileAsDirectory", "/fserve bob 2 served/hello.txt", "* /fserve: invalid directory"},
        {"MissingWelcome", "/fserve bob 2 served nowelcome.txt", "* /fserve: invalid welcome file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.Type("Status Window", c.line);
        EXPECT_TRUE(s.Shown("Status Window", c.shown, 1));
    }
    // No failed command may leave a session window behind or send an offer to bob.
    EXPECT_EQ(s.sim.ui.Find("Serving bob"), nullptr);
    EXPECT_EQ(s.CountSent("PRIVMSG bob"), 0);
}

TEST(Fserve, NeedsTheServer) {
    // A plain Scenario is used because FserveScenario registers in its constructor, and here there
    // must be no server connection. The warning is off so that its dialog cannot hold up the
    // command.
    Scenario s(std::string(kIdentity) + "[FileServer]\nWarning=Off\n");
    s.Start();
    s.Type("Status Window", "/fserve bob 2 /tmp");
    EXPECT_TRUE(s.Shown("Status Window", "*** Not connected to server", 1));
}

TEST(Fserve, TheWarningAsksFirstAndRemembersItsBox) {
    FserveScenario s("", true);
    s.Type("Status Window", "/fserve bob 2 " + s.home);
    const sim::OpenedDialog* warning = s.sim.dialogs.FindOpen("Zolv FileServer Warning!");
    ASSERT_NE(warning, nullptr);
    // The nick stands on a line of its own in the warning's text.
    EXPECT_NE(warning->form->text.find("\nbob\n"), std::string::npos);
    // The refusal is the first button of the form.
    EXPECT_EQ(warning->form->buttons.front(), "No! Don't let this person access my computer!");
    // Another /fserve while it is open does nothing.
    s.Type("Status Window", "/fserve carol 2 " + s.home);
    ASSERT_TRUE(s.sim.dialogs.UserAnswers("Zolv FileServer Warning!", "No! Don't let this person access my computer!"));
    s.Settle();
    EXPECT_TRUE(s.Shown("Status Window", "*** Fileserver session cancelled", 2));
    // The prefix names no nick, so this covers carol's ignored request as well as bob's refused
    // one.
    EXPECT_EQ(s.CountSent("PRIVMSG "), 0);
    EXPECT_EQ(s.sim.dialogs.FindOpen("Zolv FileServer Warning!"), nullptr);

    s.Type("Status Window", "/fserve bob 2 " + s.home);
    // Answering with the "always" box cleared is what stores Warning=Off, as the check of the
    // settings text below shows. The refusal before it left the warning on, since the dialog
    // appeared a second time.
    ASSERT_TRUE(
        s.sim.dialogs.UserAnswers("Zolv FileServer Warning!", "Yes, I know and trust this person", {{"always", "0"}}));
    s.Settle();
    EXPECT_TRUE(s.Sent("NOTICE bob :DCC Chat (127.0.0.1)"));
    // The number is the loopback address written as one decimal value, 127 * 16777216 + 1. The
    // port follows it and varies, so the expected text stops before it.
    EXPECT_EQ(s.CountSent("PRIVMSG bob :\001DCC CHAT chat 2130706433 "), 1);
    EXPECT_NE(s.sim.ui.Find("Serving bob"), nullptr);
    EXPECT_NE(s.SettingsText().find("[FileServer]\nWarning=Off"), std::string::npos) << s.SettingsText();
    // Not asked again.
    s.Type("Status Window", "/fserve carol 2 " + s.home);
    EXPECT_EQ(s.sim.dialogs.FindOpen("Zolv FileServer Warning!"), nullptr);
    EXPECT_NE(s.sim.ui.Find("Serving carol"), nullptr);
}

// Takes the place of the remote handlers and notes each event in the order it fires, as "name nick
// text". An event without text therefore ends in a blank, as in "ON SERVOPEN bob ".
class RecordingEvents final : public RemoteEvents {
public:
    bool FireRemoteEvent(std::string_view name, RemoteSection, const RemoteEventInput& input) override {
        fired.push_back(std::string(name) + " " + std::string(input.nick) + " " + std::string(input.text));
        // Returning false says that a handler has taken the line, and the file server then does
        // not act on it. Only the text "swallowed" does this; every other event goes on to its
        // normal handling.
        return input.text != "swallowed";
    }
    std::vector<std::string> fired;
};

TEST(Fserve, APartnerBrowsesFetchesAndLeaves) {
    FserveScenario s;
    RecordingEvents events;
    // The recorder has to be in place before bob connects, or ON SERVOPEN would be missing from
    // the list.
    s.core->DccSessions().SetRemoteEvents(&events);
    sim::FakePeer* bob = s.Connect();
    ASSERT_NE(bob, nullptr);
    EXPECT_TRUE(s.Shown("Serving bob", "DCC Chat connection established", 3));
    EXPECT_EQ(bob->Sent(), "Zolv16 v4.52 File Server Quorral\nUse: cd dir ls get read help quit\n[" + s.home + "]\n");
    EXPECT_TRUE(s.Shown("Serving bob", "[" + s.home + "]", 1));

    // Directories are listed by name alone and files with their size: "hello file" and its line
    // end make 11 bytes. The link secret.txt is not listed.
    EXPECT_EQ(s.Say(bob, "dir"), "[" + s.home + "/*.*]\ndocs\nhello.txt           11b\nEnd of list.\n");
    EXPECT_TRUE(s.Shown("Serving bob", "<bob> dir", 0));
    EXPECT_EQ(s.Say(bob, "cd docs"), "Documents live here\n[" + s.home + "/docs]\n");
    EXPECT_EQ(s.Say(bob, "cd .."), "[" + s.home + "]\n");
    // Read and get both refuse the link out of the tree, each with its own message.
    EXPECT_EQ(s.Say(bob, "read secret.txt"), "Unable to access specified file.\n");
    EXPECT_EQ(s.Say(bob, "get secret.txt"), "Invalid filename.\n");
    EXPECT_EQ(s.Say(bob, "swallowed"), "");  // a handler took it

    // get goes out as a DCC send on its own connection.
    s.server->ClearSent();
    // The chat stays silent on a successful get, because the offer goes through the IRC server as
    // a CTCP.
    EXPECT_EQ(s.Say(bob, "get hello.txt"), "");
    const std::uint16_t port = s.OfferedPort("SEND");
    EXPECT_TRUE(s.Sent("PRIVMSG bob :\001DCC SEND hello.txt 2130706433 " + std::to_string(port) + " 11\001"));
    sim::FakePeer* receiver = s.sim.net.Incoming(port, Endpoint{kBobAddress, 5001});
    s.Settle();
    EXPECT_EQ(receiver->Sent(), "hello file\n");
    // Acknowledging all 11 bytes completes the send, and only then can ON FILESENT fire.
    receiver->Push(Ack(11));
    s.Settle();

    EXPECT_EQ(s.Say(bob, "quit"), "");
    EXPECT_EQ(s.sim.ui.Find("Serving bob"), nullptr);
    EXPECT_TRUE(bob->ClosedByClient());
    // ON SERV fires for each line bob sends, refused and swallowed ones included, and before the
    // line is carried out: the get comes ahead of its ON SENDOPEN. The list is compared whole, so
    // it also shows that leaving with quit fires no ON SERVCLOSE here.
    const std::vector<std::string> expected = {"ON SERVOPEN bob ",
                                               "ON SERV bob dir",
                                               "ON SERV bob cd docs",
                                               "ON SERV bob cd ..",
                                               "ON SERV bob read secret.txt",
                                               "ON SERV bob get secret.txt",
                                               "ON SERV bob swallowed",
                                               "ON SERV bob get hello.txt",
                                               "ON SENDOPEN bob hello.txt",
                                               "ON FILESENT bob hello.txt",
                                               "ON SERV bob quit"};
    EXPECT_EQ(events.fired, expected);
}

// The limit counts the partner's sends that are offered or running.
TEST(Fserve, GetsBeyondTheLimitWait) {
    FserveScenario s;
    sim::FakePeer* bob = s.Connect("1");
    EXPECT_EQ(s.Say(bob, "get hello.txt"), "");
    // The first file has only been offered and nobody has connected to fetch it, yet it already
    // uses up the limit of one.
    EXPECT_EQ(s.Say(bob, "get hello.txt"), "Max. number of gets in progress.\n");
    EXPECT_EQ(s.CountSent("PRIVMSG bob :\001DCC SEND hello.txt "), 1);
    sim::FakePeer* receiver = s.sim.net.Incoming(s.OfferedPort("SEND"), Endpoint{kBobAddress, 5001});
    s.Settle();
    receiver->Push(Ack(11));
    s.Settle();
    EXPECT_TRUE(s.Shown("Send bob hello.txt", "DCC Send completed"));
    // The completed send has freed its place, although its window is still there.
    EXPECT_EQ(s.Say(bob, "get hello.txt"), "");
    EXPECT_EQ(s.CountSent("PRIVMSG bob :\001DCC SEND hello.txt "), 2);
}

// The DCC options hold the file server's time-out and limit, within their bounds.
TEST(Fserve, TheDccOptionsSetTheTimeOutAndTheLimit) {
    FserveScenario s;
    s.core->RunMenuCommand(kCmdDccOptions);
    const sim::OpenedDialog* dialog = s.sim.dialogs.FindOpen("DCC Options");
    ASSERT_NE(dialog, nullptr);
    // Both answers are below their lower bounds and are raised to them: a time-out of 2 becomes 5,
    // and a limit of 0 becomes 1.
    ASSERT_TRUE(s.sim.dialogs.UserAnswers("DCC Options", "OK", {{"servetimeout", "2"}, {"maxservers", "0"}}));
    s.Settle();
    EXPECT_EQ(s.core->GetSettings().options[Opt::FileServerTimeout], 5);
    EXPECT_EQ(s.core->GetSettings().options[Opt::MaxFileServers], 1);
    s.core->RunMenuCommand(kCmdDccOptions);
    // The dialog is opened anew for the second round. Values within the bounds are stored as
    // entered.
    ASSERT_TRUE(s.sim.dialogs.UserAnswers("DCC Options", "OK", {{"servetimeout", "45"}, {"maxservers", "3"}}));
    s.Settle();
    EXPECT_EQ(s.core->GetSettings().options[Opt::FileServerTimeout], 45);
    EXPECT_EQ(s.core->GetSettings().options[Opt::MaxFileServers], 3);
}

TEST(Fserve, ThePartnerClosing) {
    FserveScenario s;
    RecordingEvents events;
    s.core->DccSessions().SetRemoteEvents(&events);
    sim::FakePeer* bob = s.Connect();
    bob->Close();
    s.Settle();
    EXPECT_EQ(events.fired.back(), "ON SERVCLOSE bob ");
    // When the partner closes, the window stays open with a closing note, unlike after quit or a
    // time-out, where it disappears.
    EXPECT_TRUE(s.Shown("Serving bob", "DCC session closed", 3));
    // /closechats leaves file server windows alone even though they run over DCC Chat. Only
    // /closefserves takes them away.
    s.Type("Status Window", "/closechats");
    EXPECT_NE(s.sim.ui.Find("Serving bob"), nullptr);
    s.Type("Status Window", "/closefserves");
    EXPECT_EQ(s.sim.ui.Find("Serving bob"), nullptr);
}

// With a time-out of 120 seconds the warning comes after 90 idle seconds
// and the end after 121.
TEST(Fserve, IdleSessionsAreWarnedThenClosed) {
    // The time-out is the twentieth value of options3, here 120 seconds.
    FserveScenario s("[Options]\noptions3=0,1,0,1,1,0,0,1,0,60,120,0,0,1,1,0,0,0,0,120,20,10,0,0,0\n");
    sim::FakePeer* bob = s.Connect();
    bob->ClearSent();
    // The warning is due 30 seconds before the limit, at 120 - 30 = 90, so nothing may be sent at
    // 89.
    s.Advance(std::chrono::seconds(89));
    EXPECT_EQ(bob->Sent(), "");
    s.Advance(std::chrono::seconds(1));
    EXPECT_EQ(bob->Sent(), "Closing Idle connection in 30 seconds...\n");
    s.Advance(std::chrono::seconds(30));
    // At exactly 120 idle seconds the session is still there. It ends only once the idle time
    // exceeds the limit, at 121.
    EXPECT_NE(s.sim.ui.Find("Serving bob"), nullptr);
    s.Advance(std::chrono::seconds(1));
    // The session's own window closes with it, so the time-out is reported in the status window.
    EXPECT_TRUE(s.Shown("Status Window", "Fileserver to bob timed out...", 3));
    EXPECT_EQ(s.sim.ui.Find("Serving bob"), nullptr);
    EXPECT_TRUE(bob->ClosedByClient());
}

TEST(Fserve, ALineResetsTheIdleClock) {
    // The same settings with a time-out of 25 seconds.
    FserveScenario s("[Options]\noptions3=0,1,0,1,1,0,0,1,0,60,120,0,0,1,1,0,0,0,0,25,20,10,0,0,0\n");
    sim::FakePeer* bob = s.Connect();
    s.Advance(std::chrono::seconds(20));
    s.Say(bob, "help");
    bob->ClearSent();
    // Now 20 + 25 = 45 seconds have passed since bob connected, but only 25 since his last line.
    // That does not exceed the limit, so the session lives for one more second.
    s.Advance(std::chrono::seconds(25));
    EXPECT_NE(s.sim.ui.Find("Serving bob"), nullptr);
    EXPECT_EQ(bob->Sent(), "");  // 30 seconds or less: no warning
    s.Advance(std::chrono::seconds(1));
    EXPECT_EQ(s.sim.ui.Find("Serving bob"), nullptr);
}

// Remote definitions see the partner as $nick, answer over the chat, and may
// take a line before the file server does.
TEST(Fserve, RemoteDefinitionsOnTheSession) {
    // In the definitions "= $+ $nick" joins into "=bob", which addresses the DCC chat with bob
    // instead of sending a message through the server.
    FserveScenario s("", false,
                     "[Events]\ne0=1:ON SERVOPEN:/msg = $+ $nick hello $nick\n"
                     "e1=1:ON SERV:secret*:/msg = $+ $nick not here | halt\n");
    sim::FakePeer* bob = s.Connect();
    // The handler's line comes before the banner, so ON SERVOPEN runs before the file server
    // greets the partner.
    EXPECT_TRUE(bob->Sent().starts_with("hello bob\nZolv16 v4.52 File Server Quorral\n")) << bob->Sent();
    // The line matches "secret*", and halt keeps it from the file server. The other line matches
    // no definition and gets the usual answer.
    EXPECT_EQ(s.Say(bob, "secret door"), "not here\n");
    EXPECT_EQ(s.Say(bob, "other door"), "Invalid command.\n");
}

// Remote handlers start file servers for whoever asks, within the limits.
TEST(Fserve, RemoteRequestsAreLimited) {
    // The twenty-second value of options3 limits the number of file servers, here to 2.
    FserveScenario s("[Options]\noptions3=0,1,0,1,1,0,0,1,0,60,120,0,0,1,1,0,0,0,0,120,20,2,0,0,0\n", false,
                     "[Events]\ne0=1:ON TEXT:!files:?:/fserve $nick 1 HOME\n");
    s.Recv(":bob!b@h PRIVMSG alice :!files");
    EXPECT_EQ(s.CountSent("PRIVMSG bob :\001DCC CHAT chat "), 1) << s.sim.ui.Dump();
    // Bob has not connected to his first offer, but the open offer already counts as his session.
    s.Recv(":bob!b@h PRIVMSG alice :!files");
    EXPECT_TRUE(s.Shown("Status Window", "*** FileServer request by bob rejected due to existing session", 1));
    EXPECT_TRUE(s.Sent("NOTICE bob :Fileserver is currently busy, try again later."));
    s.Recv(":carol!c@h PRIVMSG alice :!files");
    EXPECT_EQ(s.CountSent("PRIVMSG carol :\001DCC CHAT chat "), 1);
    // Bob and carol hold both places, so dave is refused for the limit. The partner reads the same
    // notice in both refusals; only the status window tells the reasons apart.
    s.Recv(":dave!d@h PRIVMSG alice :!files");
    EXPECT_TRUE(s.Shown("Status Window", "*** FileServer request by dave rejected due to busy state", 1));
    EXPECT_TRUE(s.Sent("NOTICE dave :Fileserver is currently busy, try again later."));
    EXPECT_EQ(s.CountSent("PRIVMSG dave :\001DCC"), 0);
}

}  // namespace
}  // namespace zolv::test

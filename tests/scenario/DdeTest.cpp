// DdeTest.cpp: the program's service and its client through the whole core,
// on the simulated bus.
#include <optional>
#include <string>

#include "Scenario.h"

namespace zolv::test {
namespace {

// Another program on the bus: it keeps what it was poked with.
class OtherProgram final : public IpcServerHandler {
public:
    // Keeps the topic but not the item, and gives every request the same answer. The views are
    // copied into strings because the list outlives the call.
    std::optional<std::string> Request(std::string_view topic, std::string_view) override {
        requests.emplace_back(topic);
        return std::string("answer");
    }
    // The three parts are joined with bars, so an empty part stays visible: a poke without data
    // ends in a bar.
    bool Poke(std::string_view topic, std::string_view item, std::string_view data) override {
        pokes.push_back(std::string(topic) + "|" + std::string(item) + "|" + std::string(data));
        return true;
    }
    std::vector<std::string> requests;
    std::vector<std::string> pokes;
};

TEST(Dde, ChannelsListMarksTheActiveOneAndUsersListsMembers) {
    Scenario s;
    s.Register();
    ASSERT_EQ(s.sim.ipc.RegisteredName(), "Zolv");
    for (const char* channel : {"#a", "#b", "#c"}) s.Recv(std::string(":alice!u@h JOIN :") + channel);
    s.Recv(":irc.test 353 alice = #a :@alice +bob carol");
    // The star in the channel list follows the window last made active, so #b has to be activated
    // explicitly after the joins.
    s.core->Activated(s.core->Windows().FindWindowByName("#b")->id);
    EXPECT_EQ(s.sim.ipc.RequestFromOutside("CHANNELS", ""), "#a *#b #c");
    EXPECT_EQ(s.sim.ipc.RequestFromOutside("USERS", "#a"), "#a @alice +bob carol");
    EXPECT_EQ(s.sim.ipc.RequestFromOutside("USERS", "#nowhere"), std::nullopt);
    // A nick is no channel, so it gets no answer at all, just like an unknown channel or topic.
    // That is different from an empty answer.
    EXPECT_EQ(s.sim.ipc.RequestFromOutside("USERS", "alice"), std::nullopt);
    EXPECT_EQ(s.sim.ipc.RequestFromOutside("CONNECTED", ""), "connected");
    EXPECT_EQ(s.sim.ipc.RequestFromOutside("SERVERPORT", ""), "irc.test:6667");
    EXPECT_EQ(s.sim.ipc.RequestFromOutside("anything", ""), std::nullopt);
}

TEST(Dde, ConnectPokeJoinsHereOrGoesToTheOtherServer) {
    Scenario s;
    s.Register();
    // The named server is the one we are already on, so the poke only joins the channel. Nothing
    // is left or reconnected, hence no QUIT.
    EXPECT_EQ(s.sim.ipc.PokeFromOutside("CONNECT", "", "irc.test, #here"), true);
    EXPECT_TRUE(s.Sent("JOIN #here"));
    EXPECT_EQ(s.CountSent("QUIT"), 0);

    s.sim.resolver.AddHost("other.test", {sim::Ipv4(127, 0, 0, 2)});
    // The poke comes from another program and holds a line break followed by an IRC command. Only
    // the part before the break may take effect; the space before the host name is ignored.
    s.sim.ipc.PokeFromOutside("CONNECT", "", " other.test, 7000, #there\r\nQUIT :injected");
    // The new connection is looked up only after this time has passed, when the last peer is the
    // other server.
    s.Advance(std::chrono::milliseconds(1100));
    sim::FakePeer* other = s.sim.net.LastPeer();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->remote(), (Endpoint{sim::Ipv4(127, 0, 0, 2), 7000}));
    // Registration on the new server has to finish before the channel can be joined, so the test
    // plays the welcome and the end of the MOTD.
    other->PushLine(":other.test 001 alice :Welcome");
    other->PushLine(":other.test 376 alice :End of MOTD");
    s.Settle();
    bool joined = false;
    for (const std::string& line : other->SentLines()) {
        // The loop goes on after the JOIN is found, so that every line sent is checked for the
        // injected text.
        joined = joined || line == "JOIN #there";
        EXPECT_EQ(line.find("injected"), std::string::npos) << line;
    }
    EXPECT_TRUE(joined);
}

TEST(Dde, CommandPokeRunsInTheActiveChannel) {
    Scenario s;
    s.Register();
    s.Recv(":alice!u@h JOIN :#a");
    s.core->Activated(s.core->Windows().FindWindowByName("#a")->id);
    // Text without a leading slash is treated like text typed in the active window, so it goes to
    // #a as a message.
    s.sim.ipc.PokeFromOutside("COMMAND", "", "hello there");
    EXPECT_TRUE(s.Sent("PRIVMSG #a :hello there"));
}

TEST(Dde, NameTakenOrNoBus) {
    {
        Scenario s;
        // Has to come before Start, because that is when the service name is claimed.
        s.sim.ipc.TakeName("Zolv");
        s.Start();
        EXPECT_EQ(s.sim.ipc.RegisteredName(), "");
        // A name already taken at startup passes without a message. The explicit /ddeserver on
        // that follows does report it.
        EXPECT_EQ(s.CountShown("Status Window", "*** DDE Server initiation failed"), 0);
        s.Type("Status Window", "/ddeserver on");
        EXPECT_TRUE(s.Shown("Status Window", "*** Warning: DDE name \"Zolv\" is being used by another application", 3));
        EXPECT_TRUE(s.Shown("Status Window", "*** DDE Server is OFF"));
        // A name given in the command replaces the default one, so the service can run although
        // the first is taken.
        s.Type("Status Window", "/ddeserver on Spare");
        EXPECT_TRUE(s.Shown("Status Window", "*** DDE Server is ON (Spare)"));
        EXPECT_EQ(s.sim.ipc.RegisteredName(), "Spare");
    }
    {
        Scenario s;
        // With no bus at all the failure is reported at startup, in contrast to a name that is
        // merely taken.
        s.sim.ipc.SetBusAvailable(false);
        s.Start();
        EXPECT_TRUE(s.Shown("Status Window", "*** DDE Server initiation failed", 1));
    }
    {
        Scenario s(std::string(kIdentity) + "[DDE]\nServerStatus=off\n");
        s.Start();
        EXPECT_EQ(s.sim.ipc.RegisteredName(), "");
    }
}

TEST(Dde, QueuedPokesArePacedAndDdeOfOurOwnServiceIsAnsweredAtOnce) {
    Scenario s(std::string(kIdentity) + "[Options]\noptions=0,1,0,0,0,0,300\n");
    OtherProgram other;
    s.sim.ipc.AddService("Browser", other);
    s.Start();
    // The bars separate three commands. The second leaves out item and data, and -r asks for a
    // value instead of poking.
    s.Type("Status Window", "/dde Browser OPEN ITEM first page | /dde Browser OPEN | /dde -r Browser VERSION x");
    s.Settle();
    // The first poke leaves at once and the others wait their turn, one for each 300 ms under
    // these settings.
    ASSERT_EQ(other.pokes.size(), 1u);
    EXPECT_EQ(other.pokes[0], "OPEN|ITEM|first page");
    s.Advance(std::chrono::milliseconds(300));
    ASSERT_EQ(other.pokes.size(), 2u);
    // The item missing from the command arrives as ITEM, with empty data.
    EXPECT_EQ(other.pokes[1], "OPEN|ITEM|");
    // The request has its place in the same queue, so it must not overtake the pokes typed before
    // it.
    EXPECT_TRUE(other.requests.empty());
    s.Advance(std::chrono::milliseconds(300));
    EXPECT_EQ(other.requests, std::vector<std::string>{"VERSION"});

    s.Type("Status Window", "/dde Browser");
    EXPECT_TRUE(s.Shown("Status Window", "* /dde: insufficient parameters", 2));
    // A question to our own service name is answered directly and does not wait in the queue with
    // the commands.
    s.Type("Status Window", "/echo $dde Zolv VERSION x");
    EXPECT_TRUE(s.Shown("Status Window", "Zolv16 4.52"));
    s.Type("Status Window", "/speak hello");
    EXPECT_TRUE(s.Shown("Status Window", "* /speak: Error sending DDE message", 1));
    s.Type("Status Window", "/speak");
    EXPECT_TRUE(s.Shown("Status Window", "*** /speak: No text specified", 1));
}

// $dde asks another program and waits for its answer, at most a second.
TEST(Dde, DdeOfAnotherProgramWaitsForItsAnswer) {
    Scenario s;
    OtherProgram other;
    s.sim.ipc.AddService("Browser", other);
    // This service exists but never answers, unlike "Nobody" below, which was never added. Both
    // have to end the same way.
    s.sim.ipc.AddSilentService("Stuck");
    s.Start();
    // The $+ joins its neighbours without a space, so the brackets close tightly around whatever
    // $dde returns, and an empty result shows as <>.
    s.Type("Status Window", "/echo got < $+ $dde Browser VERSION x $+ >");
    EXPECT_TRUE(s.Shown("Status Window", "got <answer>"));
    EXPECT_EQ(other.requests, std::vector<std::string>{"VERSION"});
    const sim::IpcCall& asked = s.sim.ipc.Calls().back();
    EXPECT_EQ(asked.service, "Browser");
    EXPECT_EQ(asked.item, "x");
    // The limit is passed along with the call even when the answer comes at once.
    EXPECT_EQ(asked.waitedMs, 1000);
    for (std::string_view service : {"Stuck", "Nobody"}) {
        SCOPED_TRACE(service);
        s.Type("Status Window", "/echo got < $+ $dde " + std::string(service) + " VERSION x $+ >");
        EXPECT_TRUE(s.Shown("Status Window", "got <>"));
        EXPECT_EQ(s.sim.ipc.Calls().back().waitedMs, 1000);
    }
}

}  // namespace
}  // namespace zolv::test

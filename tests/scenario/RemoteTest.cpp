// RemoteTest.cpp: users, event, CTCP and raw definitions through the whole core.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Scenario.h"

namespace zolv::test {
namespace {

// A core with a remote file holding `sections`, registered and on #chan with
// alice as operator, bob and carol in the nick list; events listening.
class RemoteScenario : public Scenario {
public:
    // The definitions must be on disk before Register() starts the core, which is why the file is
    // written first; the base class has already made the directory. The names reply then marks
    // alice as operator, which the "@" prefix, auto-op and protect tests build on. The baseline is
    // taken last, so lines sent while registering and joining don't count as new.
    explicit RemoteScenario(std::string_view sections) {
        std::ofstream(sim.BaseDirectory() + "remote.ini", std::ios::binary) << sections;
        Register();
        core->GetSettings().options[Opt::RemoteEvents] = 1;
        Recv(":alice!a@h JOIN :#chan");
        Recv(":irc.test 353 alice = #chan :@alice bob carol");
        Recv(":irc.test 366 alice #chan :End of NAMES list");
        baseline = SentLines().size();
    }
    // Lines sent since the channel was joined.
    std::vector<std::string> NewlySent() {
        // The baseline is an index into the full list of sent lines. That list has to keep growing
        // and never be cut, or the start iterator would lie past the end. Reading does not move
        // the baseline: without Mark() a second call returns the same lines again, plus whatever
        // followed.
        const auto all = SentLines();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(baseline), all.end());
    }
    // Starts a new stretch: later NewlySent() calls leave out what was sent up to now. The tests
    // call it between steps so that each exact comparison covers one stimulus.
    void Mark() { baseline = SentLines().size(); }
    std::size_t baseline = 0;
};

TEST(RemoteEvents, TheHighestGrantedLevelWins) {
    RemoteScenario s(
        "[Users]\nu0=10:bob!*@*\nu1=5,=20:carol\n"
        "[Events]\ne0=5:ON TEXT:*hi*:#:/msg $chan hi $nick\ne1=10:ON TEXT:*hi*:#:/msg $chan hello $nick $level\n"
        "e2=20:ON TEXT:*hi*:?:/msg $nick private\n");
    // Bob's level 10 passes both e0 (5) and e1 (10), and the higher definition runs alone, with
    // $level giving 10. Carol has 5 and an exact =20: in the channel she gets e0 but not e1, since
    // =20 does not count as "10 or more". The =20 serves e2, which asks for just that level in a
    // private message.
    s.Recv(":bob!b@h PRIVMSG #chan :hi there");
    EXPECT_EQ(s.NewlySent(), (std::vector<std::string>{"PRIVMSG #chan :hello bob 10"}));
    s.Mark();
    s.Recv(":carol!c@h PRIVMSG #chan :hi all");
    EXPECT_EQ(s.NewlySent(), (std::vector<std::string>{"PRIVMSG #chan :hi carol"}));
    s.Mark();
    s.Recv(":carol!c@h PRIVMSG alice :hi you");
    EXPECT_EQ(s.NewlySent(), (std::vector<std::string>{"PRIVMSG carol :private"}));
    s.Mark();
    s.Recv(":dave!d@h PRIVMSG #chan :hi");  // the default level 1 grants nothing here
    // "no greeting" does not contain "hi", so bob's level is of no use without a matching text.
    s.Recv(":bob!b@h PRIVMSG #chan :no greeting");
    EXPECT_TRUE(s.NewlySent().empty());
    s.Type("Status Window", "/events off");
    EXPECT_TRUE(s.Shown("Status Window", "*** Events are off"));
    s.Recv(":bob!b@h PRIVMSG #chan :hi there");
    EXPECT_TRUE(s.NewlySent().empty());
}

TEST(RemoteEvents, LevelPrefixes) {
    RemoteScenario s(
        "[Users]\nu0=5:five\nu1=10,=5:both\nu2=10:ten\nu3=30:boss\nu4=10:peer\n"
        "[Events]\ne0=+5:ON JOIN:#:/notice $nick exact\n"
        "e1=!1:ON PART:#:/notice $nick bye\n"
        "e2=me:1:ON NICK:/msg #chan me $newnick\n"
        "e3=>1:ON KICK:#:/msg #chan $nick outranks $knick\n"
        "e4=@1:ON TOPIC:#:/msg #chan op topic $parms\n");
    // "+5" asks for level 5 itself, not for 5 or more. "five" has it, "both" has it through =5
    // beside its 10, and "ten" gets no notice although 10 is higher.
    for (const char* nick : {"five", "both", "ten"}) s.Recv(std::string(":") + nick + "!u@h JOIN :#chan");
    EXPECT_EQ(s.NewlySent(), (std::vector<std::string>{"NOTICE five :exact", "NOTICE both :exact"}));
    s.Mark();
    s.Recv(":alice!a@h PART #chan");  // "!": never for the own nick
    EXPECT_TRUE(s.NewlySent().empty());
    // Alice left the channel above, so she has to rejoin and get the names again. The list makes
    // her operator once more, which the "@1" topic definition needs below, and puts boss and peer
    // on the channel for the kicks. Mark() then drops the lines the join itself sent.
    s.Recv(":alice!a@h JOIN :#chan");
    s.Recv(":irc.test 353 alice = #chan :@alice five both ten boss peer");
    s.Recv(":irc.test 366 alice #chan :End of NAMES list");
    s.Mark();
    s.Recv(":five!u@h PART #chan");
    s.Recv(":bob!b@h NICK robert");  // "me:": only the own nick
    s.Recv(":alice!a@h NICK alicia");
    EXPECT_EQ(s.NewlySent(), (std::vector<std::string>{"NOTICE five :bye", "PRIVMSG #chan :me alicia"}));
    s.Mark();
    // ">1" compares two users: the one who acts must have a higher level than the one acted upon.
    // Passing level 1 is not enough, as peer's kick of boss shows.
    s.Recv(":boss!u@h KICK #chan peer :out");  // 30 > 10
    s.Recv(":peer!u@h KICK #chan boss :no");   // 10 < 30
    EXPECT_EQ(s.NewlySent(), (std::vector<std::string>{"PRIVMSG #chan :boss outranks peer"}));
    s.Mark();
    s.Recv(":ten!u@h TOPIC #chan :new words");
    EXPECT_EQ(s.NewlySent(), (std::vector<std::string>{"PRIVMSG #chan :op topic new words"}));
    s.Mark();
    // Alice is called alicia since the NICK above, so the deop must name her that way to take her
    // operator status away.
    s.Recv(":irc.test MODE #chan -o alicia");
    s.Recv(":ten!u@h TOPIC #chan :again");  // no longer an operator: "@" stops it
    EXPECT_TRUE(s.NewlySent().empty());
}

TEST(RemoteEvents, GroupsSwitchOnAndOff) {
    RemoteScenario s(
        "[Events]\ne0=#away disabled\ne1=1:ON TEXT:*:#:/msg $chan away\ne2=#away end\n"
        "e3=#other start\ne4=1:ON JOIN:#:/msg $chan welcome\ne5=#other end\n");
    // The "#away disabled" heading switches off the lines down to "#away end", so e1 stays silent
    // although its pattern matches any text.
    s.Recv(":bob!b@h PRIVMSG #chan :anyone");
    EXPECT_TRUE(s.NewlySent().empty());
    s.Type("Status Window", "/enable #away");
    EXPECT_TRUE(s.Shown("Status Window", "*** Group(s) enabled"));
    s.Recv(":bob!b@h PRIVMSG #chan :anyone");
    EXPECT_EQ(s.NewlySent(), (std::vector<std::string>{"PRIVMSG #chan :away"}));
    // A second enable changes no group and says so, instead of reporting success again.
    s.Type("Status Window", "/enable #away");
    EXPECT_TRUE(s.Shown("Status Window", "*** No groups needed to be changed"));
    s.Type("Status Window", "/disable #other #away");
    EXPECT_TRUE(s.Shown("Status Window", "*** Group(s) disabled"));
    s.Type("Status Window", "/groups d");
    EXPECT_TRUE(s.Shown("Status Window", "* Disabled Events:"));
    EXPECT_TRUE(s.Shown("Status Window", " #away"));
    EXPECT_TRUE(s.Shown("Status Window", " #other"));
    EXPECT_TRUE(s.Shown("Status Window", " [none]"));
    s.Mark();
    s.Recv(":dave!d@h JOIN :#chan");
    EXPECT_TRUE(s.NewlySent().empty());
    // The switch is kept in the definitions themselves: index 3 is the e3 heading, whose "start"
    // has become "disabled". The state therefore lives in the same list as the lines it governs.
    EXPECT_EQ(s.core->RemoteScripts().Lines(RemoteList::Events)[3], "#other disabled");
}

TEST(RemoteEvents, SuppressingTheDefaultDisplay) {
    RemoteScenario s(
        "[Events]\ne0=1:ON TEXT:*spam*:?:!\ne1=1:ON TEXT:*quiet*:?:/notice $nick shh:!\n"
        "e2=1:ON TEXT:*halt*:?:/notice $nick stop | halt\ne3=1:ON TEXT:*:?:/notice $nick seen\n"
        "e4=1:ON INVITE:#:!\n");
    // All the definitions have level 1, and e3 matches any private text. Still dave, erin and fred
    // cause no "seen": at the same level the first match in file order is the one that runs. A
    // bare "!" just hides the message, ":!" after a command runs it and hides the message too, and
    // "halt" does the same from inside the command.
    s.Recv(":dave!d@h PRIVMSG alice :buy spam now");
    EXPECT_EQ(s.sim.ui.Find("dave"), nullptr) << "the query window never opened";
    EXPECT_TRUE(s.NewlySent().empty());
    s.Recv(":erin!e@h PRIVMSG alice :be quiet");
    EXPECT_EQ(s.sim.ui.Find("erin"), nullptr);
    s.Recv(":fred!f@h PRIVMSG alice :halt here");
    EXPECT_EQ(s.sim.ui.Find("fred"), nullptr);
    s.Recv(":gina!g@h PRIVMSG alice :hello");
    EXPECT_TRUE(s.Shown("gina", "<gina> hello"));
    EXPECT_EQ(s.NewlySent(), (std::vector<std::string>{"NOTICE erin :shh", "NOTICE fred :stop", "NOTICE gina :seen"}));
    // With this option an invite would normally be answered with a join. The "!" of e4 has to stop
    // that default action as well, so no line may be sent.
    s.core->GetSettings().options[Opt::JoinOnInvite] = 1;  // auto-join on invite
    s.Mark();
    s.Recv(":gina!g@h INVITE alice :#secret");
    EXPECT_TRUE(s.NewlySent().empty());
}

TEST(RemoteEvents, ChannelTextDefinitionsDecideBeforeTheLineShows) {
    RemoteScenario s(
        "[Events]\ne0=1:ON TEXT:*spam*:#:!\ne1=1:ON TEXT:*quiet*:#:/msg $chan shh $nick:!\n"
        "e2=1:ON TEXT:*ping*:#:/msg $chan pong $nick $parms\n");
    // The catcher and the log are both switched on so that the test can see whether a hidden line
    // leaks into either. The definition has to decide before the text reaches window, log or
    // catcher; checking the window alone would miss a line that was recorded first and hidden
    // later.
    s.core->GetSettings().options[Opt::UrlCatcher] = 1;  // the URL catcher
    s.Type("#chan", "/log on");
    const std::string log = s.sim.BaseDirectory() + "#chan.log";
    s.Recv(":bob!b@h PRIVMSG #chan :spam at www.spam.example now");
    s.Recv(":carol!c@h PRIVMSG #chan :quiet www.quiet.example");
    s.Recv(":bob!b@h PRIVMSG #chan :ping www.ok.example");
    s.Advance(std::chrono::seconds(1));

    EXPECT_EQ(s.CountShown("#chan", "<bob> spam at www.spam.example now"), 0);
    EXPECT_EQ(s.CountShown("#chan", "<carol> quiet www.quiet.example"), 0);
    EXPECT_TRUE(s.Shown("#chan", "<bob> ping www.ok.example"));
    EXPECT_EQ(s.NewlySent(),
              (std::vector<std::string>{"PRIVMSG #chan :shh carol", "PRIVMSG #chan :pong bob ping www.ok.example"}));
    // The third message is the control: it must turn up in the window, the log and the URL list.
    // Without it, the checks for absent text would also pass if logging or catching did not work
    // at all.
    std::string logged, caught;
    {
        std::ifstream in(log, std::ios::binary);
        logged.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (const auto& entry : s.core->Urls().Entries()) caught += entry.text + "\n";
    // A hidden line is neither logged nor caught.
    EXPECT_EQ(logged.find("spam"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("quiet"), std::string::npos) << logged;
    EXPECT_NE(logged.find("<bob> ping www.ok.example"), std::string::npos) << logged;
    EXPECT_EQ(caught.find("spam.example"), std::string::npos) << caught;
    EXPECT_EQ(caught.find("quiet.example"), std::string::npos) << caught;
    EXPECT_NE(caught.find("ok.example"), std::string::npos) << caught;
}

TEST(RemoteEvents, ModeLockKeepsTheChannelKey) {
    // The lock for #chan names k but no key, so the key to restore has to be remembered from the
    // channel's own mode changes. #other has the opposite lock, under which a key must go.
    RemoteScenario s("[Events]\ne0=1:ON MODE:#chan:+ntk\ne1=1:ON MODE:#other:-k\n");
    s.Recv(":alice!a@h JOIN :#other");
    s.Recv(":irc.test 366 alice #other :End of NAMES list");
    // Each line in turn, with the lock lines it makes (own changes make none).
    const struct {
        std::string_view line;
        std::vector<std::string> locks;
    } kSteps[] = {
        {":alice!a@h MODE #chan +k old", {}},
        {":carol!c@h MODE #chan -k+k old other", {"MODE #chan -k other", "MODE #chan +ntk old"}},
        {":alice!a@h MODE #chan -k+k other old", {}},
        // A removed key is put back too, and a limit taken off takes no parameter.
        {":carol!c@h MODE #chan -lk old", {"MODE #chan +ntk old"}},
        {":carol!c@h MODE #other +k sneaky", {"MODE #other -k sneaky"}},
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.line);
        s.Mark();
        s.Recv(step.line);
        std::vector<std::string> locks;
        // Bare "MODE #chan" and "MODE #other" lines ask for the current modes and are no part of
        // the lock, so they are left out before comparing.
        for (const std::string& sent : s.NewlySent())
            if (sent != "MODE #chan" && sent != "MODE #other") locks.push_back(sent);
        EXPECT_EQ(locks, step.locks);
    }
}

// Definitions kept under the old keys of zolv.ini, with and without the backup copy.
TEST(RemoteEvents, OldDefinitionsAreConvertedAtStartUp) {
    const std::string ini = std::string(kIdentity) +
                            "[Options]\noptions3=0,1,0,1,1,0,1,1,0,60,120,0,0,1\n"
                            "[Commands]\ncm0=5:PING:/notice $nick old ping\n"
                            "[Events]\nev0=TEXT:*hi*:#:/msg $chan hello $nick\nev1=JOIN:#:{\nev2= /msg $chan welcome\n"
                            "ev3=}\n";
    for (const Answer answer : {Answer::Yes, Answer::No}) {
        SCOPED_TRACE(answer == Answer::Yes ? "backup" : "no backup");
        Scenario s(ini);
        const std::string backup = s.sim.BaseDirectory() + "zolv.old";
        // The question comes up while the core starts, so the answer has to be queued before
        // Register(). Yes and No both convert; they differ in whether zolv.old is written.
        s.sim.dialogs.QueueAnswer(answer);
        s.Register();
        const auto& boxes = s.sim.dialogs.Boxes();
        // Stops here if a box is missing, as the next lines index the first two.
        ASSERT_GE(boxes.size(), 2u);
        EXPECT_TRUE(boxes[0].scripted) << boxes[0].text;
        EXPECT_EQ(boxes[1].text, "Conversion successful!");
        EXPECT_EQ(std::filesystem::exists(backup), answer == Answer::Yes);
        if (answer == Answer::Yes) {
            std::ifstream in(backup, std::ios::binary);
            const std::string old(std::istreambuf_iterator<char>(in), {});
            // The backup must equal the old settings byte for byte, hence the binary read.
            EXPECT_EQ(old, ini);
        }
        const auto& remote = s.core->RemoteScripts();
        // A command line already begins with a level and is taken over unchanged. An event line
        // has none and gains "1:ON ", so "JOIN:#:{" becomes "1:ON JOIN:#:{". Lines inside a block
        // and the closing brace get no prefix, and the leading blank of " /msg" is dropped.
        EXPECT_EQ(remote.Lines(RemoteList::Commands), (std::vector<std::string>{"5:PING:/notice $nick old ping"}));
        EXPECT_EQ(remote.Lines(RemoteList::Events),
                  (std::vector<std::string>{"1:ON TEXT:*hi*:#:/msg $chan hello $nick", "1:ON JOIN:#:{",
                                            "/msg $chan welcome", "}"}));
        const std::string text = s.SettingsText();
        // The old keys must be gone from the settings, or the next start would find definitions to
        // convert again. The new keys count from 0 in the old order, which the search for e0
        // directly followed by e1 confirms.
        EXPECT_EQ(text.find("cm0="), std::string::npos) << text;
        EXPECT_EQ(text.find("ev0="), std::string::npos) << text;
        EXPECT_NE(text.find("c0=5:PING:/notice $nick old ping\n"), std::string::npos) << text;
        EXPECT_NE(text.find("e0=1:ON TEXT:*hi*:#:/msg $chan hello $nick\ne1=1:ON JOIN:#:{\n"), std::string::npos)
            << text;

        // The converted definitions work.
        s.Recv(":alice!a@h JOIN :#chan");
        s.Recv(":irc.test 366 alice #chan :End of NAMES list");
        s.Recv(":bob!b@h JOIN :#chan");
        s.Recv(":bob!b@h PRIVMSG #chan :hi all");
        EXPECT_TRUE(s.Sent("PRIVMSG #chan :welcome"));
        EXPECT_TRUE(s.Sent("PRIVMSG #chan :hello bob"));
    }
}

TEST(RemoteEvents, OldDefinitionsStayWhenTheConversionIsCancelled) {
    const std::string ini = std::string(kIdentity) + "[Events]\nev0=TEXT:*hi*:#:/msg $chan hello\n";
    Scenario s(ini);
    s.sim.dialogs.QueueAnswer(Answer::Cancel);
    s.Start();
    // One box means that the question was asked and no success was reported. Cancel differs from
    // No: the old keys stay in the settings, and no backup is made.
    ASSERT_EQ(s.sim.dialogs.Boxes().size(), 1u);
    EXPECT_NE(s.SettingsText().find("ev0=TEXT:*hi*:#:/msg $chan hello"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(s.sim.BaseDirectory() + "zolv.old"));
}

TEST(RemoteEvents, BlocksChainsAndVariables) {
    RemoteScenario s(
        "[Events]\ne0=1:ON TEXT:%word:#{\ne1=  /msg $chan one\ne2=  /msg $chan two\ne3=}\n"
        "e4=1:ON JOIN:#:/msg #chan joined :> LOOP\ne5=1:LOOP:/msg #chan again :> LOOP\n"
        "e6=1:ON PART:%missing:/msg #chan never\n");
    // The pattern is a variable, looked up when the message arrives. Unset, it matches nothing,
    // not even as an empty pattern; once /set gives it a value, the same line fires and the block
    // sends both of its messages in order.
    s.Recv(":bob!b@h PRIVMSG #chan :magic");
    EXPECT_TRUE(s.NewlySent().empty()) << "no %word yet: never matches";
    s.Type("Status Window", "/set %word magic");
    s.Recv(":bob!b@h PRIVMSG #chan :magic");
    EXPECT_EQ(s.NewlySent(), (std::vector<std::string>{"PRIVMSG #chan :one", "PRIVMSG #chan :two"}));
    s.Mark();
    // The join runs e4, whose ":> LOOP" passes on to e5, and e5 names itself as its successor.
    // Without a depth limit this would not end. The test asks for more than one "again", which
    // shows that the chain went round, and leaves the exact limit open.
    s.Recv(":dave!d@h JOIN :#chan");
    const auto sent = s.NewlySent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "PRIVMSG #chan :joined");
    EXPECT_GT(std::count(sent.begin(), sent.end(), "PRIVMSG #chan :again"), 1);
    EXPECT_TRUE(s.Shown("Status Window", "* Remote: stack exceeded! command halted!"));
    s.Mark();
    s.Recv(":dave!d@h PART #chan");
    EXPECT_TRUE(s.NewlySent().empty());
}

TEST(RemoteEvents, OpDeopAndBanCarryTheSubject) {
    RemoteScenario s(
        "[Users]\nu0=10:bob\nu1=7:*!*@bad.host\n"
        "[Events]\ne0=10:ON OP:#:/msg #chan opped $opnick by $nick\n"
        "e1=10:ON DEOP:#:/msg #chan deopped $opnick\ne2=7:ON BAN:#:/msg #chan banned $banmask\n"
        "e3=1:ON MODE:#chan:+nt-k\n");
    // For these events the level is taken from the one acted upon, not from carol, who is not
    // listed. Opping bob (10) fires e0, while opping carol does not. The ban mask *!*@bad.* covers
    // the user entry *!*@bad.host, so its level 7 passes e2.
    s.Recv(":carol!c@h MODE #chan +o bob");
    s.Recv(":carol!c@h MODE #chan +o carol");
    s.Recv(":carol!c@h MODE #chan -o+b bob *!*@bad.*");
    EXPECT_EQ(s.NewlySent(),
              (std::vector<std::string>{"PRIVMSG #chan :opped bob by carol", "PRIVMSG #chan :deopped bob",
                                        "PRIVMSG #chan :banned *!*@bad.*"}));
    s.Mark();
    s.Recv(":irc.test 324 alice #chan +nt");
    // The i mode is not part of the lock, yet the change brings the whole lock "+nt-k" out again.
    // The two lines are looked up separately, so their order is left open.
    s.Recv(":carol!c@h MODE #chan +i");
    auto sent = s.NewlySent();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "MODE #chan +nt-k"), sent.end()) << "the lock was put back";
    EXPECT_NE(std::find(sent.begin(), sent.end(), "MODE #chan"), sent.end()) << "the modes are asked again";
}

TEST(RemoteRaw, NumericHandlersAndTheirSwitch) {
    RemoteScenario s("[Raw]\nr0=322:*#big*:/msg alice list $parms\nr1=322:*:/msg alice any\nr2=4*:*:/msg alice no\n");
    s.Recv(":irc.test 322 alice #big 5 :topic");
    EXPECT_TRUE(s.NewlySent().empty()) << "raw is off by default";
    s.core->GetSettings().options[Opt::RemoteRaw] = 1;
    s.Recv(":irc.test 322 alice #big 5 :topic");
    // r2 begins with "4*", but the 401 brings no answer: the wildcard is not applied to the
    // numeric. For 322 both r0 and r1 match, and the later one decides, unlike events of equal
    // level, where the first does.
    s.Recv(":irc.test 401 alice x :No such nick");
    EXPECT_EQ(s.NewlySent(), (std::vector<std::string>{"PRIVMSG alice :any"})) << "the last passing line wins";
}

TEST(RemoteCommands, CtcpDefinitions) {
    RemoteScenario s(
        "[Users]\nu0=50:trusted\n[Commands]\nc0=1:PING:/notice $nick pinged $parms\nc1=50:DO\n"
        "c2=1:VERSION:!\nc3=1:DO\n");
    Remote& remote = s.core->RemoteScripts();
    // The definitions are called directly here, without a CTCP message from the server, so that
    // the result can be checked. It is true after PING ran its command and also when no definition
    // matches; it is false for the "!" of VERSION and for DO, whether DO was carried out or
    // refused.
    RemoteEventInput input;
    input.nick = "bob";
    input.address = "b@h";
    EXPECT_TRUE(remote.FireRemoteEvent("PING 12345", RemoteSection::Commands, input));
    EXPECT_FALSE(remote.FireRemoteEvent("VERSION", RemoteSection::Commands, input));
    // The command is compared as a whole word: PINGX is no PING, so no second notice goes out.
    EXPECT_TRUE(remote.FireRemoteEvent("PINGX", RemoteSection::Commands, input));
    EXPECT_EQ(s.NewlySent(), (std::vector<std::string>{"NOTICE bob :pinged PING 12345"}));
    s.Mark();
    // DO from someone whose level is the default: refused, and not answered.
    EXPECT_FALSE(remote.FireRemoteEvent("DO /msg #chan owned", RemoteSection::Commands, input));
    EXPECT_TRUE(s.NewlySent().empty());
    input.nick = "trusted";
    EXPECT_FALSE(remote.FireRemoteEvent("DO /msg #chan hello", RemoteSection::Commands, input));
    EXPECT_EQ(s.NewlySent(), (std::vector<std::string>{"PRIVMSG #chan :hello"}));
    s.Mark();
    input.nick = "bob";
    input.text = "PING 77";  // the command word as the name, the text beside it
    EXPECT_TRUE(remote.FireRemoteEvent("PING", RemoteSection::Commands, input));
    EXPECT_EQ(s.NewlySent(), (std::vector<std::string>{"NOTICE bob :pinged PING 77"}));
}

TEST(RemoteUsers, CommandsAndTheFileTheyWrite) {
    RemoteScenario s("[Users]\nu0=5:bob!*@*\n");
    // -a adds to the entry that exists: "5" becomes "5,=10", under the same mask and at the same
    // place in the list. Without it, carol gets a new entry with level 3.
    s.Type("Status Window", "/auser -a =10 bob!*@*");
    EXPECT_TRUE(s.Shown("Status Window", "* Added level(s) to user bob!*@*"));
    s.Type("Status Window", "/auser 3 carol");
    s.Type("Status Window", "/ulist >1");
    EXPECT_TRUE(s.Shown("Status Window", "5,=10:bob!*@*"));
    EXPECT_TRUE(s.Shown("Status Window", "* End of users list"));
    s.Type("Status Window", "/ulist");
    EXPECT_TRUE(s.Shown("Status Window", "* /ulist: No user level specified"));
    // Levels outside the range are brought to its nearest end instead of being refused: 5000
    // becomes 999 and 0 becomes 1.
    s.Type("Status Window", "/dlevel 5000");
    EXPECT_TRUE(s.Shown("Status Window", "* Remote default user level is set to 999"));
    s.Type("Status Window", "/dlevel 0");
    EXPECT_TRUE(s.Shown("Status Window", "* Remote default user level is set to 1"));
    s.Type("Status Window", "/ruser");
    EXPECT_TRUE(s.Shown("Status Window", "* /ruser: insufficient parameters"));

    // guser with an address the channel traffic taught.
    s.core->GetSettings().options[Opt::AddressList] = 1;
    s.Recv(":dave!~dave123456@host.example.net PRIVMSG #chan :hello");
    s.Recv(":dave!~dave123456@host.example.net JOIN :#chan");
    s.Type("#chan", "/guser 7 dave 3");
    EXPECT_TRUE(s.Shown("#chan", "* Added dave (*!*ave123456@*.example.net) to user list"));
    // An unknown nick is asked for, and the reply finishes the command.
    s.Type("#chan", "/guser 8 erin 2");
    EXPECT_TRUE(s.Sent("WHOIS erin"));
    s.Recv(":irc.test 311 alice erin e e.host * :Erin");
    s.Recv(":irc.test 318 alice erin :End of /WHOIS list.");
    EXPECT_TRUE(s.Shown("#chan", "* Added erin (*!*@e.host) to user list"));
    EXPECT_EQ(s.CountShown("Status Window", "erin is e@e.host *"), 0) << "the look-up's reply stays hidden";
    // Removal needs the same mask as the entry, so erin's address has to come from a reply here
    // too. Type 2 gives *!*@e.host, the mask that /guser stored.
    s.Type("#chan", "/ruser 8 erin 2");
    s.Recv(":irc.test 311 alice erin e e.host * :Erin");
    s.Recv(":irc.test 318 alice erin :End of /WHOIS list.");
    EXPECT_TRUE(s.Shown("#chan", "* Removed *!*@e.host from user list"));

    // Closing writes the users to remote.ini, renumbered from 0 in list order. Erin was removed
    // again, so dave's entry follows carol's as u2.
    ASSERT_TRUE(s.core->CloseFrame(CloseMode::NoQuestions));
    std::ifstream in(s.sim.BaseDirectory() + "remote.ini", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(file.find("u0=5,=10:bob!*@*\n"), std::string::npos) << file;
    EXPECT_NE(file.find("u1=3:carol\n"), std::string::npos) << file;
    EXPECT_NE(file.find("u2=7:*!*ave123456@*.example.net"), std::string::npos) << file;
}

TEST(RemoteUsers, DnsUsesTheAddressList) {
    RemoteScenario s("");
    s.core->GetSettings().options[Opt::AddressList] = 1;
    s.Recv(":dave!d@dave.example.net JOIN :#chan");
    s.Mark();
    // Dave's join has put his address into the list, so no WHOIS is needed. A nick the list does
    // not know has to be asked for.
    s.Type("Status Window", "/dns dave");
    EXPECT_EQ(s.CountSent("WHOIS"), 0);
    s.Type("Status Window", "/dns nobody");
    EXPECT_TRUE(s.Sent("WHOIS nobody"));
}

TEST(RemoteUsers, AHugeUsersFileLoadsAndAnswers) {
    std::string file = "[Users]\n";
    // Levels run from 1 to 9 by i % 9 + 1. 99998 leaves 8 and so gets level 9, which passes the
    // event; 99999 leaves 0 and gets level 1. Both entries stand at the very end of the list, so a
    // load that stopped early would fail here.
    for (int i = 0; i < 100000; ++i)
        file += "u" + std::to_string(i) + "=" + std::to_string(i % 9 + 1) + ":n" + std::to_string(i) + "!*@*\n";
    file += "[Events]\ne0=9:ON TEXT:*:#:/msg #chan nine $nick\n";
    RemoteScenario s(file);
    EXPECT_EQ(s.core->RemoteScripts().Lines(RemoteList::Users).size(), 100000u);
    s.Recv(":n99998!u@h PRIVMSG #chan :hi");  // level 9
    s.Recv(":n99999!u@h PRIVMSG #chan :hi");  // level 1
    EXPECT_EQ(s.NewlySent(), std::vector<std::string>{"PRIVMSG #chan :nine n99998"});
}

TEST(RemoteEvents, BadDefinitionsDoNoHarm) {
    std::string events = "[Events]\n";
    events += "e0=1:ON TEXT" + std::string(50, ':') + "/msg #chan colons\n";
    events += "e1=1:ON JOIN:#:{\ne2=   /msg #chan unbalanced\n";  // never closed: the rest is its block
    events += "e3=#\ne4=# \ne5=1:ON TEXT:*:#:/msg #chan late\n";
    events += "e6=1:ON TEXT:" + std::string(1000, '*') + ":#:/msg #chan stars\n";
    RemoteScenario s(events);
    // The "{" of e1 is never closed, so e5 and e6 belong to its block and cannot fire on their
    // own, although both patterns would match "hi". The join then reaches e1 itself, which reports
    // the missing bracket and does not run the part of the block it has.
    s.Recv(":bob!b@h PRIVMSG #chan :hi");
    EXPECT_TRUE(s.NewlySent().empty());
    s.Recv(":dave!d@h JOIN :#chan");
    EXPECT_TRUE(s.NewlySent().empty()) << "a block never closed runs nothing";
    EXPECT_TRUE(s.Shown("Status Window", "* Remote: close bracket not found"));
}

TEST(RemoteLists, AutoOpNowOrAfterTheDelay) {
    RemoteScenario s("");
    s.core->GetSettings().options[Opt::RandomOpDelay] = 0;  // auto-op at once
    s.Type("Status Window", "/auto bob");
    EXPECT_TRUE(s.Shown("Status Window", "*** Added bob!*@* to auto-op list"));
    s.Type("Status Window", "/auto dave #other");
    EXPECT_TRUE(s.Shown("Status Window", "*** Added dave!*@* to auto-op list"));
    s.Type("Status Window", "/auto");
    EXPECT_TRUE(s.Shown("Status Window", "*** Auto-Op is ON"));
    s.Mark();
    s.Recv(":bob!b@h JOIN :#chan");
    s.Recv(":dave!d@h JOIN :#chan");  // listed for #other only
    EXPECT_EQ(s.NewlySent(), (std::vector<std::string>{"MODE #chan +o bob"}));

    s.core->GetSettings().options[Opt::RandomOpDelay] = 1;  // delayed auto-op
    s.Mark();
    s.Recv(":bob!b@h PART #chan");
    s.Recv(":bob!b@h JOIN :#chan");
    // One second is too early and ten are enough: the op comes at some moment in between, which
    // the test leaves open. Bob parted first so that his second JOIN counts as a new arrival.
    s.Advance(std::chrono::seconds(1));
    EXPECT_TRUE(s.NewlySent().empty()) << "never before two seconds";
    s.Advance(std::chrono::seconds(9));
    EXPECT_EQ(s.NewlySent(), (std::vector<std::string>{"MODE #chan +o bob"}));
    s.Mark();
    s.Recv(":bob!b@h PART #chan");
    s.Recv(":bob!b@h JOIN :#chan");
    s.Recv(":bob!b@h QUIT :gone");  // a quit cancels the pending op
    // Twelve seconds are longer than the ten in which the op came before, so silence here means
    // cancelled, not late.
    s.Advance(std::chrono::seconds(12));
    EXPECT_TRUE(s.NewlySent().empty());

    s.Type("Status Window", "/auto -r bob #chan");
    EXPECT_TRUE(s.Shown("Status Window", "*** Removed bob!*@* from auto-op list"));
    s.Type("Status Window", "/auto -r bob");
    EXPECT_TRUE(s.Shown("Status Window", "*** bob!*@* isn't in auto-op list"));
    // A further channel is added to dave's entry, which already had #other. Removing #other
    // afterwards takes away that channel alone and leaves the entry with #a.
    s.Type("Status Window", "/auto dave #a");
    EXPECT_TRUE(s.Shown("Status Window", "*** Updated auto-op channels for dave!*@*"));
    s.Type("Status Window", "/auto -r dave #other");
    EXPECT_EQ(s.core->GetSettings().autoOp.Texts(), std::vector<std::string>{"dave!*@*,#a"});
}

TEST(RemoteLists, ProtectAnswersKicksAndDeops) {
    RemoteScenario s("");
    s.Type("Status Window", "/protect bob #chan");
    EXPECT_TRUE(s.Shown("Status Window", "*** Added bob to protect list"));
    // Bob has to be operator first, or carol's -o would take nothing away. The answer mirrors the
    // offence: a deop is met with a deop, a kick with a kick.
    s.Recv(":alice!a@h MODE #chan +o bob");
    s.Mark();
    s.Recv(":carol!c@h MODE #chan -o bob");
    s.Recv(":carol!c@h KICK #chan bob :out");
    s.Recv(":alice!a@h KICK #chan carol :mine");  // the own nick is never answered
    EXPECT_EQ(s.NewlySent(), (std::vector<std::string>{"MODE #chan -o carol", "KICK #chan carol"}));
    s.Type("Status Window", "/protect off");
    EXPECT_TRUE(s.Shown("Status Window", "*** Protect is OFF"));
}

TEST(RemoteLists, IgnoreByKindAndForAWhile) {
    // The handler uses isignore to ask the list itself, so it can tell a stored entry from one in
    // force. It stays quiet for spam, whose entry does not cover channel text, and does not run
    // for loud while ignoring is on.
    RemoteScenario s("[Events]\ne0=1:ON TEXT:*:#:/if ($nick isignore channel) /msg #chan never\n");
    s.Type("Status Window", "/ignore -p spam");
    EXPECT_TRUE(s.Shown("Status Window", "*** Added spam!*@* to ignore list"));
    s.Recv(":spam!s@h PRIVMSG alice :buy now");
    EXPECT_EQ(s.sim.ui.Find("spam"), nullptr);
    s.Recv(":spam!s@h PRIVMSG #chan :in the channel");
    EXPECT_TRUE(s.Shown("#chan", "<spam> in the channel")) << "only private messages are ignored";
    s.Type("Status Window", "/ignore loud");
    // /ignore loud names no kind, so notices and channel text are both dropped, and the nick is
    // compared without regard to case.
    s.Recv(":LOUD!l@h NOTICE alice :hey");
    s.Recv(":loud!l@h PRIVMSG #chan :shout");
    EXPECT_EQ(s.CountPrinted("<loud> shout"), 0);
    EXPECT_EQ(s.CountPrinted("-LOUD- hey"), 0);

    s.Type("Status Window", "/ignore -pu30 brief");
    s.Recv(":brief!b@h PRIVMSG alice :one");
    EXPECT_EQ(s.sim.ui.Find("brief"), nullptr);
    // 31 seconds go past the 30 given by -u30. When the time is up, the entry is taken off the
    // list and reported, and brief's next message opens a query window again.
    s.Advance(std::chrono::seconds(31));
    EXPECT_TRUE(s.Shown("Status Window", "*** Removed brief!*@* from ignore list"));
    s.Recv(":brief!b@h PRIVMSG alice :two");
    EXPECT_TRUE(s.Shown("brief", "<brief> two"));
    s.Type("Status Window", "/ignore -u0 short");
    s.Advance(std::chrono::seconds(3));
    EXPECT_TRUE(s.Shown("Status Window", "*** Removed short!*@* from ignore list")) << "at least 2 seconds";

    s.Type("Status Window", "/ignore -rp spam");
    EXPECT_TRUE(s.Shown("Status Window", "*** Removed spam!*@* from ignore list"));
    s.Type("Status Window", "/ignore off");
    EXPECT_TRUE(s.Shown("Status Window", "*** Ignore is OFF"));
    s.Recv(":loud!l@h PRIVMSG #chan :heard");
    EXPECT_TRUE(s.Shown("#chan", "<loud> heard"));
    // The list stays while the switch is off: isignore still knows loud.
    EXPECT_EQ(s.NewlySent(), std::vector<std::string>{"PRIVMSG #chan :never"});

    s.Type("Status Window", "/ignore -t forever");
    s.Type("Status Window", "/ignore -u60 gone");
    ASSERT_TRUE(s.core->CloseFrame(CloseMode::NoQuestions));
    const std::string ini = s.SettingsText();
    EXPECT_NE(ini.find("forever!*@*,ctcp"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("gone!*@*"), std::string::npos) << "timed ignores are never stored";
}

// The Options dialog holds a copy of the ignore list: an entry running out
// meanwhile waits, or the dialog's OK would write it back.
TEST(RemoteLists, TimedIgnoreWaitsForTheOptionsDialog) {
    RemoteScenario s("");
    s.Type("Status Window", "/ignore -u2 brief");
    s.core->Options().Open();
    // The ignore ran out after two seconds, but removal is held back while the dialog is open, so
    // after five its copy still has one line. OptionsAccepted() ends the wait, and the entry goes
    // within the next two seconds. Were it removed earlier, the OK would bring it back, now
    // without a timer.
    s.Advance(std::chrono::seconds(5));
    EXPECT_FALSE(s.Shown("Status Window", "*** Removed brief!*@* from ignore list"));
    EXPECT_EQ(s.core->Options().Find(OptionsSetting::IgnoreList)->lines.size(), 1u);
    s.core->OptionsAccepted();
    s.Advance(std::chrono::seconds(2));
    EXPECT_TRUE(s.Shown("Status Window", "*** Removed brief!*@* from ignore list"));
    EXPECT_TRUE(s.core->GetSettings().ignore.empty());
}

TEST(RemoteEvents, HaltAndReturnInHandlers) {
    RemoteScenario s(
        "[Events]\ne0=1:ON TEXT:*:?:/if ($parm1 == spam) halt | /notice $nick ok\n"
        "e1=1:ON JOIN:#:{\ne2=  if ($nick == dave) { return }\ne3=  /notice $nick hi\ne4=}\n");
    // The condition governs just the halt before "|": spam ends the whole command, so erin gets no
    // "ok" and no query opens. For fred it is false and the notice after the bar is sent. In the
    // join block, return leaves before the second line, so dave is not greeted while gina is.
    s.Recv(":erin!e@h PRIVMSG alice :spam please");
    EXPECT_EQ(s.sim.ui.Find("erin"), nullptr) << "halt suppressed the query";
    s.Recv(":fred!f@h PRIVMSG alice :hello");
    EXPECT_TRUE(s.Shown("fred", "<fred> hello"));
    s.Recv(":dave!d@h JOIN :#chan");
    s.Recv(":gina!g@h JOIN :#chan");
    EXPECT_EQ(s.NewlySent(), (std::vector<std::string>{"NOTICE fred :ok", "NOTICE gina :hi"}));
}

}  // namespace
}  // namespace zolv::test

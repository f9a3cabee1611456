// StartupTest.cpp: start-up, the start-up connection step and the frame's close.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "Scenario.h"

namespace zolv::test {
namespace {

TEST(Startup, OpensTheStatusWindowAndTitlesTheFrame) {
    Scenario s(std::string(kIdentity) + "[Text]\naptitle=at home\n");
    s.Start();
    ASSERT_NE(s.sim.ui.Find("Status Window"), nullptr);
    // The [Text] aptitle value follows the program name in the frame's title.
    EXPECT_EQ(s.sim.ui.FrameTitle(), "Zolv at home");
    EXPECT_EQ(s.sim.net.Peers().size(), 0u);  // connecting on start-up is off by default
}

TEST(Startup, ConnectsWhenTheCommandLineNamesAServer) {
    // The second argument holds the command-line words, each switch and its value as separate
    // elements. The server is given as host:port.
    Scenario s(kIdentity, {"-s", "irc.test:6667", "-j", "#zolv"});
    s.Start();
    s.Settle();
    ASSERT_NE(s.Server(), nullptr);
    EXPECT_TRUE(s.Sent("NICK alice"));
    EXPECT_TRUE(s.Sent("USER alice \"zolvhost\" \"irc.test\" :Alice Example"));
    // The server's welcome and end of MOTD are played by hand, and the join from -j is looked for
    // only once both have been delivered.
    s.Recv(":irc.test 001 alice :Welcome alice");
    s.Recv(":irc.test 376 alice :End of MOTD");
    EXPECT_TRUE(s.Sent("JOIN #zolv"));
}

TEST(Startup, WithoutIdentityBeepsAndOpensSetupInsteadOfConnecting) {
    // A user and an email are stored but no nick, so the identity is incomplete. The checks below
    // expect one beep, the setup dialog and no connection attempt at all.
    Scenario s("[Zolv]\nuser=Alice\nemail=a@example.test\n[Options]\noptions=1\n");
    s.Start();
    EXPECT_EQ(s.sim.ui.Beeps(), 1);
    EXPECT_TRUE(s.sim.dialogs.FindOpen("setup"));
    EXPECT_EQ(s.sim.net.Peers().size(), 0u);
    EXPECT_FALSE(s.core->TakeSetupFirstPageRequest()) << "the Setup command took the first-page request";
}

TEST(Startup, FirstStartOffersWellKnownNetworksInSetup) {
    Scenario s;
    // Start() must find no settings file for this to count as a first start, so the file goes
    // after the scenario is built and before it is started.
    std::filesystem::remove(s.SettingsPath());
    s.Start();
    ASSERT_TRUE(s.sim.dialogs.FindOpen("setup"));
    SetupDialogModel& setup = s.core->Setup();
    setup.Open();  // as the dialog does when it is shown
    // The whole list is compared, order included, because Connect below picks its entry by index.
    EXPECT_EQ(setup.servers.Descriptions(),
              (std::vector<std::string>{"Libera.Chat", "OFTC", "hackint", "Rizon", "DALnet"}));
    // One of them picked with Connect is a TLS connection to port 6697.
    setup.fields.user = "Alice Example";
    // With the settings file gone there is no stored identity to fall back on, so user, email and
    // nick are typed in before connecting.
    setup.fields.email = "alice@example.test";
    setup.fields.nick = "alice";
    // Indexes start at 0, so 1 is the second description, OFTC, and the current server must become
    // irc.oftc.net.
    ASSERT_TRUE(setup.Connect({1}).ok);
    const ServerEntry& current = s.core->GetSettings().servers.current;
    EXPECT_EQ(current.host, "irc.oftc.net");
    EXPECT_EQ(current.port, 6697);
    EXPECT_TRUE(current.tls);
}

TEST(Startup, ReportsSwitchesThatHadNoEffect) {
    // No channel switch comes before -pkey, so the key has nothing to belong to. The program still
    // starts and says so in the status window.
    Scenario s(kIdentity, {"-pkey"});
    s.Start();
    EXPECT_TRUE(s.Shown("Status Window", "*** switch -p comes before any channel and was ignored"));
}

TEST(Startup, NickWithoutAlternateKeepsTheStoredAlternate) {
    // The nick may be a word of its own or joined to -n, with an alternate after a comma. "-nbob,"
    // has a comma with nothing after it and counts as no alternate, so alice_ stays; "-nbob,bobby"
    // replaces both.
    const struct {
        std::vector<std::string> words;
        const char* nick;
        const char* anick;
    } cases[] = {{{"-n", "bob"}, "bob", "alice_"}, {{"-nbob,"}, "bob", "alice_"}, {{"-nbob,bobby"}, "bob", "bobby"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.front());
        Scenario s(kIdentity, c.words);
        s.Start();
        EXPECT_EQ(s.core->GetSettings().nick, c.nick);
        EXPECT_EQ(s.core->GetSettings().anick, c.anick);
        // Closing writes the settings file, so the same alternate can be checked on disk as well
        // as in memory.
        ASSERT_TRUE(s.core->CloseFrame(CloseMode::NoQuestions));
        // The line end is part of the search, so that the whole value has to match: without it,
        // "anick=bob" would also be found in "anick=bobby".
        EXPECT_NE(s.SettingsText().find(std::string("anick=") + c.anick + "\n"), std::string::npos) << s.SettingsText();
    }
}

TEST(Startup, AliasesUnderAnyKeyWorkAndSurviveTheRewrite) {
    // One alias sits under a key that does not follow the aliasN pattern. It must be loaded like
    // the other one, not skipped.
    Scenario s(std::string(kIdentity) + "[Aliases]\nweird=/fb /msg x ok\nalias0=/j /join $1\n");
    s.Register();
    s.Type("Status Window", "/fb");
    EXPECT_TRUE(s.Sent("PRIVMSG x :ok"));
    s.Type("Status Window", "/alias /hi /echo hi");
    ASSERT_TRUE(s.core->CloseFrame(CloseMode::NoQuestions));
    const std::string saved = s.SettingsText();
    // Only the alias text is searched for, not its key, so the test holds whichever keys the
    // rewrite gives them.
    for (const char* line : {"/fb /msg x ok", "/j /join $1", "/hi /echo hi"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << " lost:\n" << saved;
}

TEST(Startup, EveryFileThatCannotBeSavedIsNamedOnce) {
    // Aliases get a file of their own, so the shut-down has two files to write and two failures to
    // report.
    Scenario s(std::string(kIdentity) + "[Files]\naliases=a.ini\n");
    std::ofstream(s.sim.BaseDirectory() + "a.ini") << "[Aliases]\nalias0=/j /join $1\n";
    s.Start();
    // Changes the aliases after loading, so that a.ini has something new to save.
    s.Type("Status Window", "/alias /hi /echo hi");
    // No file may grow past a few bytes now: both saves fail when the
    // shut-down writes them out together.
    ::signal(SIGXFSZ, SIG_IGN);
    // Ignoring SIGXFSZ matters: its default action ends the process, while with the signal ignored
    // a write past the limit fails with an error that the program can report.
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    rlimit tiny = before;
    // Only the soft limit is lowered. The hard limit keeps its value, so the old soft limit can be
    // put back without special rights.
    tiny.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    // The result is stored and asserted later: a failing ASSERT leaves the test at once, and the
    // 16-byte limit, which holds for the whole process, would then stay in force for the tests
    // that follow.
    const bool closed = s.core->CloseFrame(CloseMode::NoQuestions);
    ::setrlimit(RLIMIT_FSIZE, &before);
    ASSERT_TRUE(closed);
    int settingsErrors = 0, aliasesErrors = 0;
    for (const std::string& line : s.sim.ui.Log()) {
        // The log mixes several kinds of front-end events; only printed text that reports a failed
        // write is counted.
        if (!line.starts_with("TextPrinted ") || line.find("Unable to write") == std::string::npos) continue;
        // Each comparison adds 0 or 1. Searching for the path with its colon ties the line to one
        // file, so a second report of the same file would give 2.
        settingsErrors += line.find(s.SettingsPath() + ":") != std::string::npos;
        aliasesErrors += line.find(s.sim.BaseDirectory() + "a.ini:") != std::string::npos;
    }
    EXPECT_EQ(settingsErrors, 1) << s.sim.ui.Dump();
    EXPECT_EQ(aliasesErrors, 1) << s.sim.ui.Dump();
}

TEST(Startup, SettingsFileThatIsADirectoryGivesDefaultsAndSaysSoOnce) {
    // This scenario is not started; it only lends its base directory as a place to create adir.ini
    // in.
    Scenario s;
    const std::string dir = s.sim.BaseDirectory() + "adir.ini";
    std::filesystem::create_directory(dir);
    // The -i switch names the settings file, here a path that exists but cannot be read as a file.
    Scenario bad(kIdentity, {"-i", dir});
    bad.Start();
    EXPECT_TRUE(bad.Shown("Status Window", "*** Unable to read settings file " + dir + ": Is a directory"));
    EXPECT_EQ(bad.core->GetSettings().options[Opt::BufferLines], 500);
    ASSERT_TRUE(bad.core->CloseFrame(CloseMode::NoQuestions));
    // The write error gives the failed read as its reason: settings that could not be read are not
    // written over. The close itself still succeeds.
    const std::string writeError =
        "*** Unable to write settings file " + dir + ": it could not be read (Is a directory)";
    EXPECT_EQ(bad.CountPrinted(writeError), 1);
    EXPECT_TRUE(std::filesystem::is_directory(dir));
}

TEST(Startup, SettingsInAMissingDirectoryAreReportedNotFatal) {
    // Here the file is simply absent along with its directory, and the error appears when the
    // shut-down tries to write. CloseFrame() still returns true, so a failed save does not keep
    // the program open.
    Scenario s(kIdentity, {"-i", "/nonexistent-zolv-dir/z.ini"});
    s.Start();
    ASSERT_TRUE(s.core->CloseFrame(CloseMode::NoQuestions));
    EXPECT_EQ(
        s.CountPrinted("*** Unable to write settings file /nonexistent-zolv-dir/z.ini: No such file or directory"), 1);
}

// Stands in for file transfers: while `running` is true it reports one in progress, which gives
// CloseFrame() a reason to ask before closing.
class FakeTransfers final : public TransferSessions {
public:
    bool running = true;
    bool TransfersInProgress() const override { return running; }
};

TEST(CloseFrame, SendsExactlyOneQuitAndSavesEveryGroup) {
    Scenario s(std::string(kIdentity) + "[Text]\nquit=Gone to lunch\n");
    s.Register();
    s.Recv(":alice!a@h JOIN :#zolv");
    ASSERT_TRUE(s.core->CloseFrame(CloseMode::Ask));
    s.Settle();
    // Counted after Settle(), so that a second QUIT sent by work still pending after the close
    // would be caught too.
    EXPECT_EQ(s.CountSent("QUIT"), 1);
    // The connection closes before the windows: the open channel parts nothing after QUIT.
    ASSERT_FALSE(s.SentLines().empty());
    EXPECT_EQ(s.SentLines().back(), "QUIT :Gone to lunch");
    EXPECT_EQ(s.CountSent("PART"), 0);
    EXPECT_TRUE(s.core->Ended());
    const std::string saved = s.SettingsText();
    // The groups come in shut-down order in a file that had none of them.
    const std::size_t windows = saved.find("[Windows]"), options = saved.find("[Options]"), text = saved.find("[Text]"),
                      files = saved.find("[Files]"), dirs = saved.find("[Dirs]");
    // The order checks below need these first. npos is the largest size_t, so a missing group
    // would pass as the later of the two.
    ASSERT_NE(windows, std::string::npos) << saved;
    ASSERT_NE(options, std::string::npos) << saved;
    ASSERT_NE(files, std::string::npos) << saved;
    ASSERT_NE(dirs, std::string::npos) << saved;
    EXPECT_LT(windows, options);
    EXPECT_LT(options, files);
    EXPECT_LT(files, dirs);
    // Only its presence is checked: [Text] was in the file from the start, so its position says
    // nothing about the shut-down order.
    EXPECT_NE(text, std::string::npos);
    EXPECT_NE(saved.find("wchannel="), std::string::npos) << "the channel's placement is kept:\n" << saved;
    EXPECT_NE(saved.find("quit=Gone to lunch"), std::string::npos);
}

TEST(CloseFrame, UsesLeavingWithoutAQuitMessage) {
    // No quit message is set in this scenario, so the built-in "Leaving" has to be sent.
    Scenario s;
    s.Register();
    ASSERT_TRUE(s.core->CloseFrame(CloseMode::Ask));
    EXPECT_TRUE(s.Sent("QUIT :Leaving"));
    EXPECT_EQ(s.CountSent("QUIT"), 1);
}

TEST(CloseFrame, TransfersQuestionAnsweredNoLeavesEverythingRunning) {
    Scenario s;
    FakeTransfers transfers;
    s.core->SetTransferSessions(&transfers);
    s.Register();
    // The answer is queued first because CloseFrame() asks its question and acts on the reply
    // within the one call.
    s.sim.dialogs.QueueAnswer(Answer::No);
    // False means that the close was called off. The checks below make sure that nothing had been
    // undone by then: no QUIT sent, the core not ended and the connection still registered.
    EXPECT_FALSE(s.core->CloseFrame(CloseMode::Ask));
    ASSERT_EQ(s.sim.dialogs.Boxes().size(), 1u);
    EXPECT_EQ(s.sim.dialogs.Boxes()[0].caption, "Zolv DCC Warning!");
    EXPECT_EQ(s.CountSent("QUIT"), 0);
    EXPECT_FALSE(s.core->Ended());
    EXPECT_TRUE(s.core->Connection().Registered());
    // The tick still runs: a PING is still answered and the program goes on.
    s.Recv("PING :still.here");
    EXPECT_TRUE(s.Sent("PONG :still.here"));
    // Without questions (a signal), the close goes through.
    EXPECT_TRUE(s.core->CloseFrame(CloseMode::NoQuestions));
    EXPECT_EQ(s.CountSent("QUIT"), 1);
}

TEST(CloseFrame, NotConnectedSendsNothingAndClosesEveryChild) {
    Scenario s;
    s.Start();
    s.core->Windows().OpenWindow("somebody");
    s.core->Windows().OpenWindow("Message Window");
    ASSERT_TRUE(s.core->CloseFrame(CloseMode::Ask));
    // Zero includes the status window, not just the two opened here. Their placements must still
    // reach the file, as the next check shows for wquery.
    EXPECT_EQ(s.sim.ui.OpenWindows().size(), 0u) << s.sim.ui.Dump();
    EXPECT_NE(s.SettingsText().find("wquery="), std::string::npos);
}

// A frame at a place, as the front end shows or reports it.
Placement Frame(int x, int y, int width, int height, ShowState state = ShowState::Normal) {
    // Both flags are set, so that even a frame at 0,0 differs from an empty Placement, which the
    // table below uses for "no placement".
    return {.x = x, .y = y, .width = width, .height = height, .state = state, .hasPosition = true, .hasSize = true};
}

// The frame is shown before the status window opens, from [Windows] main;
// closing stores where it is then. A front end without a frame keeps the key.
TEST(CloseFrame, StoresTheFramePlacementItWasShownFrom) {
    // The key is written as x, width, y, height, state, not in the order of Frame()'s arguments:
    // "10,800,20,600,0" is Frame(10, 20, 800, 600). State 0 is normal, 1 minimised and 2
    // maximised. Five zeros are read as no placement at all. An empty `moved` stands for a front
    // end that reports no frame, and the stored text then stays as it was.
    const struct {
        const char* name;
        const char* stored;
        Placement shown;
        Placement moved;
        const char* saved;
    } cases[] = {
        {"normal", "10,800,20,600,0", Frame(10, 20, 800, 600), Frame(30, 40, 900, 650), "main=30,900,40,650,0"},
        {"maximised", "10,800,20,600,2", Frame(10, 20, 800, 600, ShowState::Maximised),
         Frame(10, 20, 800, 600, ShowState::Maximised), "main=10,800,20,600,2"},
        {"minimised", "5,700,6,500,1", Frame(5, 6, 700, 500, ShowState::Minimised), Frame(5, 6, 700, 500),
         "main=5,700,6,500,0"},
        {"never stored", "0,0,0,0,0", {}, Frame(1, 2, 3, 4), "main=1,3,2,4,0"},
        {"no frame", "10,800,20,600,2", Frame(10, 20, 800, 600, ShowState::Maximised), {}, "main=10,800,20,600,2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario s(std::string(kIdentity) + "[Windows]\nmain=" + c.stored + "\n");
        s.Start();
        ASSERT_EQ(s.sim.ui.FrameShows().size(), 1u);
        EXPECT_EQ(s.sim.ui.FrameShows()[0], c.shown);
        EXPECT_EQ(s.sim.ui.Log().front(), "ShowFrame");  // before the status window sizes itself
        // Takes the place of the user moving the window. It must come after Start(), which shows
        // the frame from the stored key, and before the close, which reads the placement back.
        s.sim.ui.SetFramePlacement(c.moved);
        ASSERT_TRUE(s.core->CloseFrame(CloseMode::Ask));
        EXPECT_NE(s.SettingsText().find(c.saved), std::string::npos) << s.SettingsText();
    }
}

TEST(CloseFrame, ExitCommandAsksTheFrontEndToClose) {
    Scenario s;
    s.Start();
    // The command does not end the core itself; it asks the front end once to close the frame.
    s.Type("Status Window", "/exit");
    s.Settle();
    EXPECT_EQ(s.sim.ui.FrameCloseRequests(), 1);
}

}  // namespace
}  // namespace zolv::test

// SoundsTest.cpp: SOUND requests, /wavplay and /sound through the whole core.
#include <filesystem>
#include <fstream>
#include <string>

#include "Scenario.h"

namespace zolv::test {
namespace {

// Sound requests accepted (options4 position 18), ignored while a sound
// plays (19) and warned about when missing (20), waves in "waves/".
std::string SoundIni(std::string_view requests = "1,1,1") {
    // Eighteen values come before `requests`, so with the first value at position 0 its three
    // numbers land on 18, 19 and 20. Adding or dropping a value in the literal shifts all three
    // switches.
    return std::string(kIdentity) + "[Options]\noptions4=500,0,0,0,0,0,1,1,1,0,0,1,0,0,0,0,0,1," +
           std::string(requests) + "\n[Dirs]\nwaves=waves\n";
}

// Gives each test a "waves/" directory holding one known file, and a view of the sounds that
// really started. `waves` is empty until Prepare() runs, so Prepare() has to come before any
// comparison with it.
class Sounds : public testing::Test {
protected:
    // Works on the base directory of the scenario it is given and points `waves` there. With two
    // scenarios in one test, `waves` belongs to the one prepared last.
    void Prepare(Scenario& s) {
        waves = s.sim.BaseDirectory() + "waves/";
        std::filesystem::create_directories(waves);
        // Four bytes are enough here: the tests look at which path was asked for, not at audio.
        std::ofstream(waves + "ding.wav") << "RIFF";
    }
    // Requests() also holds attempts that did not start; those are left out here. An empty result
    // therefore means that nothing played, not that nothing was tried.
    std::vector<std::string> Played(Scenario& s) {
        std::vector<std::string> paths;
        for (const auto& request : s.sim.sound.Requests())
            if (request.started) paths.push_back(request.path);
        return paths;
    }
    std::string waves;
};

TEST_F(Sounds, RequestsPlayOnlyFromTheWaveDirectory) {
    // In the rows with a path only the last component counts: /usr/share/sounds/ding.wav and
    // ..\..\ding.wav both end up as ding.wav in the wave directory and play, while
    // ../../etc/passwd is looked up as passwd and reported missing. A bare ".." gives no file
    // name, so the row expects the plain request line and no warning.
    const struct {
        std::string_view name;
        std::string_view request;
        bool played;
        std::string_view shown;  // in bob's query window
    } cases[] = {
        {"Plain", "\001SOUND ding.wav\001", true, "[bob SOUND]"},
        {"WithText", "\001SOUND ding.wav rings a bell\001", true, "* bob rings a bell"},
        {"PathDropped", "\001SOUND /usr/share/sounds/ding.wav\001", true, "[bob SOUND]"},
        {"Climbing", "\001SOUND ../../etc/passwd\001", false, "*** Requested sound [passwd] doesn't exist"},
        {"ClimbingToTheSettings", "\001SOUND ../zolv.ini\001", false, "*** Requested sound [zolv.ini] doesn't exist"},
        {"Backslashes", "\001SOUND ..\\..\\ding.wav\001", true, "[bob SOUND]"},
        {"DotDot", "\001SOUND ..\001", false, "[bob SOUND]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scenario for each row keeps sound requests and query text of one row from
        // satisfying the checks of the next.
        Scenario s(SoundIni());
        Prepare(s);
        s.Register();
        s.Recv(":bob!b@peer.test PRIVMSG alice :" + std::string(c.request));
        const auto played = Played(s);
        if (c.played) {
            // Has to stop the test on failure, because the next line indexes the first element.
            ASSERT_EQ(played.size(), 1u);
            EXPECT_EQ(played[0], waves + "ding.wav");
        } else {
            EXPECT_TRUE(played.empty());
            // An attempt that failed must still have stayed inside the wave directory. rfind with
            // position 0 can match only at the start, so a result of 0 means that the path begins
            // with `waves`.
            for (const auto& request : s.sim.sound.Requests())
                EXPECT_EQ(request.path.rfind(waves, 0), 0u) << request.path;
        }
        EXPECT_TRUE(s.Shown("bob", c.shown));
    }
}

TEST_F(Sounds, RequestsNotAcceptedAreOnlyShown) {
    Scenario s(SoundIni("0,1,1"));
    Prepare(s);
    s.Register();
    s.Recv(":bob!b@peer.test PRIVMSG alice :\001SOUND ding.wav hello\001");
    EXPECT_TRUE(Played(s).empty());
    EXPECT_TRUE(s.Shown("bob", "* bob hello", 5));
    // Missing files are not warned about when the option is off.
    Scenario quiet(SoundIni("1,1,0"));
    // Moves `waves` to the second scenario's directory; nothing after this may compare with the
    // first one's path.
    Prepare(quiet);
    quiet.Register();
    quiet.Recv(":bob!b@peer.test PRIVMSG alice :\001SOUND gone.wav\001");
    // A count of zero would also hold if the message had been lost, so the next check proves that
    // the request did arrive and was shown.
    EXPECT_EQ(quiet.CountShown("bob", "*** Requested sound [gone.wav] doesn't exist"), 0);
    EXPECT_TRUE(quiet.Shown("bob", "[bob SOUND]", 3));
}

TEST_F(Sounds, WavplayFindsFilesInTheWaveDirectory) {
    Scenario s(SoundIni());
    Prepare(s);
    s.Register();
    s.Type("Status Window", "/wavplay");
    EXPECT_TRUE(s.Shown("Status Window", "* /wavplay: No wave file specified", 1));
    // The extension is left out on purpose: "ding" has to be completed to ding.wav. The count of
    // one below also shows that the bare /wavplay before it started nothing.
    s.Type("Status Window", "/wavplay ding");
    ASSERT_EQ(Played(s).size(), 1u);
    EXPECT_EQ(Played(s)[0], waves + "ding.wav");
    s.Type("Status Window", "/wavplay nothing.wav");
    // The error names the full path that was tried, which shows where a bare file name is looked
    // for.
    EXPECT_TRUE(s.Shown("Status Window", "* /wavplay: Unable to play " + waves + "nothing.wav"));
}

TEST_F(Sounds, SoundCommandPlaysAndAsks) {
    Scenario s(SoundIni());
    Prepare(s);
    s.Register();
    // Puts alice on the channel, so that #room exists as a window to type in and as a target for
    // /sound without a nick.
    s.Recv(":alice!a@me.test JOIN :#room");
    // In these rows a first word ending in .wav is the file and goes to the window's own target;
    // otherwise the first word is the target and the second must be the file. So "/sound bob ding"
    // fails on the file name, and "/sound bob" on the missing parameter. Words after the file
    // become the text shown in place of the plain SOUND line.
    const struct {
        std::string_view window;
        std::string_view line;
        std::string_view sent;   // empty: nothing sent
        std::string_view shown;  // in `window`, or the status window
    } steps[] = {
        {"#room", "/sound", "", "* /sound: Insufficient parameters"},
        {"#room", "/sound bob ding", "", "* /sound: Invalid filename specified"},
        {"#room", "/sound bob", "", "* /sound: Insufficient parameters"},
        {"#room", "/sound missing.wav", "", "* /sound: Unable to play missing.wav"},
        {"#room", "/sound ding.wav", "PRIVMSG #room :\001SOUND ding.wav\001", "[SOUND]"},
        {"#room", "/sound ding.wav rings", "PRIVMSG #room :\001SOUND ding.wav rings\001", "* alice rings"},
        {"#room", "/sound bob ding.wav", "PRIVMSG bob :\001SOUND ding.wav\001", "-> [bob] SOUND"},
        {"#room", "/sound bob ding.wav hi there", "PRIVMSG bob :\001SOUND ding.wav hi there\001", "-> *bob* hi there"},
        {"Status Window", "/sound ding.wav", "", "*** You are not on a channel"},
        {"#room", "/sound =carol ding.wav", "", "*** No such nick in DCC Chat"},
        {"#room", "/sound = ding.wav", "", "*** No nick specified"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.line);
        // The steps share one scenario and sent lines pile up, so a refused command is recognised
        // by an unchanged count, not by a count of zero.
        const int before = s.CountSent("PRIVMSG");
        s.Type(step.window, step.line);
        if (step.sent.empty())
            EXPECT_EQ(s.CountSent("PRIVMSG"), before);
        else
            EXPECT_TRUE(s.Sent(step.sent));
        EXPECT_TRUE(s.Shown(step.window, step.shown));
    }
}

TEST_F(Sounds, SoundInTheMessageWindowNeedsMsg) {
    Scenario s(SoundIni());
    Prepare(s);
    s.Register();
    // Opened directly, since no incoming message in this test would bring the window up.
    s.core->Windows().OpenWindow("Message Window");
    s.Type("Message Window", "/sound ding.wav");
    EXPECT_TRUE(s.Shown("Message Window", "*** You must use /msg in this window", 2));
}

}  // namespace
}  // namespace zolv::test

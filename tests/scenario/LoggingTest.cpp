// LoggingTest.cpp: window logs on disk: names, header, lines and trailer, the switch, auto-logging, failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Scenario.h"
#include "ui/Logging.h"

namespace zolv::test {
namespace {

using std::chrono::seconds;

// Exercises window logging against real files in the scenario's base directory. Most tests
// register, open a channel by feeding a JOIN, switch logging through /log, an option or the window
// menu, and then compare the messages shown, the file and the settings text. Logged lines reach
// the disk with a delay, so tests that read them back first advance the clock or close the frame,
// which also writes the trailer. Switches made by the user are expected in the settings, while
// automatic and failed starts are not.
constexpr std::string_view kStatus = "Status Window";

// Reads in binary so line endings arrive unchanged. A file that can't be opened gives an empty
// string, so the caller's check on the contents fails instead of this helper.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Splits at each newline and keeps empty lines, but drops text after the last newline: "a\n\nb"
// gives "a" and "". A line therefore counts only once its newline has been written.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

TEST(Logging, NamesStayInTheDirectoryAndApart) {
    // Dots, slashes and dashes turn into underscores, so no name can lead out of the directory:
    // the "../../" after the # becomes six underscores. The last two rows share their first nine
    // characters and must still get separate files.
    const struct {
        std::string_view window, file;
    } kCases[] = {
        {"#Help.Desk", "#Help_Desk.log"},
        {"#../../etc/passwd", "#______etc_passwd.log"},
        {"&local", "&local.log"},
        {"Status Window", "status.log"},
        {"Message Window", "messages.log"},
        {"Chat bob", "bob.log"},
        {"Serving  carol", "carol.log"},
        {"..", "__.log"},
        {"#abcdefgh-one", "#abcdefgh_one.log"},
        {"#abcdefgh-two", "#abcdefgh_two.log"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.window);
        WindowRecord record;
        record.name = std::string(c.window);
        // The role comes from the name and the kind from the role, so the three assignments must
        // stay in this order.
        record.role = RoleFromName(record.name);
        record.kind = KindOf(record.role);
        EXPECT_EQ(LogName(record), c.file);
    }
    WindowRecord longName;
    longName.name = "#" + std::string(100, 'x');
    longName.role = WindowRole::Channel;
    // The name before the extension is cut to 64 characters: the # and 63 of the 100 x's.
    EXPECT_EQ(LogName(longName), "#" + std::string(63, 'x') + ".log");
}

TEST(Logging, LogHoldsHeaderLinesAndTrailer) {
    Scenario s;
    s.Register();
    s.Recv(":alice!a@h JOIN :#zolv");
    s.Type("#zolv", "/log on");
    EXPECT_TRUE(s.Shown("#zolv", "* Logging #zolv to: [#zolv.log]"));
    s.Recv(":bob!b@h PRIVMSG #zolv :first line");
    s.Recv(":bob!b@h PRIVMSG #zolv :second line");
    const std::string path = s.sim.BaseDirectory() + "#zolv.log";
    s.Advance(seconds(1));
    EXPECT_NE(ReadFile(path).find("<bob> second line\n"), std::string::npos) << "written within a second";
    s.Type("#zolv", "/log");
    EXPECT_TRUE(s.Shown("#zolv", "* #zolv is being logged"));
    // Closing the frame ends the log session, and only then does the file have its trailer.
    s.core->CloseFrame(CloseMode::NoQuestions);

    const auto lines = Lines(ReadFile(path));
    // Header, two messages and trailer make four lines. The assert must stop the test on a shorter
    // file, because front, back and the body range below need those elements.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_TRUE(lines.front().starts_with("Session Start: ")) << lines.front();
    // The stamp has a fixed width: 15 characters of label and 24 of time, 39 in all.
    EXPECT_EQ(lines.front().size(), std::string_view("Session Start: ").size() + 24);
    EXPECT_TRUE(lines.back().starts_with("Session Close: ")) << lines.back();
    const std::vector<std::string> body(lines.begin() + 1, lines.end() - 1);
    EXPECT_NE(std::find(body.begin(), body.end(), "<bob> first line"), body.end());
    EXPECT_NE(std::find(body.begin(), body.end(), "<bob> second line"), body.end());
}

TEST(Logging, StatusLogHoldsItsSeparators) {
    Scenario s;
    s.Start();
    s.Type(kStatus, "/log on");
    // The core was started but never connected, so /flood only prints the notice that is looked up
    // below.
    s.Type(kStatus, "/flood");
    s.core->CloseFrame(CloseMode::NoQuestions);
    const auto lines = Lines(ReadFile(s.sim.BaseDirectory() + "status.log"));
    const auto at = std::find(lines.begin(), lines.end(), "*** Not connected to server");
    ASSERT_NE(at, lines.end());
    // The notice has one separator line before it and one after it, and the file must hold both.
    EXPECT_EQ(*(at - 1), "-");
    EXPECT_EQ(*(at + 1), "-");
}

TEST(Logging, SwitchIsRememberedAndRestartsQuietly) {
    std::string ini;
    {
        // The inner scope destroys the first core before the second one starts from its saved
        // settings, so only the ini text carries the switch over.
        Scenario s;
        s.Register();
        s.Recv(":alice!a@h JOIN :#zolv");
        s.Type("#zolv", "/log on");
        s.core->CloseFrame(CloseMode::NoQuestions);
        ini = s.SettingsText();
        EXPECT_NE(ini.find("[Logging]"), std::string::npos) << ini;
        EXPECT_NE(ini.find("#zolv=on"), std::string::npos) << ini;
    }
    Scenario s(ini);
    s.Register();
    s.Recv(":alice!a@h JOIN :#zolv");
    EXPECT_TRUE(s.core->Logs().IsLogging(s.core->Windows().FindWindowByName("#zolv")->id));
    // The restored log starts without the message that /log on prints.
    EXPECT_EQ(s.CountPrinted("* Logging #zolv to: [#zolv.log]"), 0);
    s.Type("#zolv", "/log off");
    EXPECT_TRUE(s.Shown("#zolv", "* Logging for #zolv halted"));
    EXPECT_EQ(s.SettingsText().find("#zolv=on"), std::string::npos);
}

TEST(Logging, AutoLoggingOfChannelsAndQueries) {
    Scenario s;
    s.Register();
    s.core->GetSettings().options[Opt::LogChannels] = 1;
    s.Recv(":alice!a@h JOIN :#auto");
    s.Recv(":bob!b@h PRIVMSG alice :psst");
    EXPECT_TRUE(s.core->Logs().IsLogging(s.core->Windows().FindWindowByName("#auto")->id));
    // Only channel logging is on when bob's window opens, so the query stays unlogged. Carol's
    // opens after the second option is set and is logged.
    EXPECT_FALSE(s.core->Logs().IsLogging(s.core->Windows().FindWindowByName("bob")->id));
    s.core->GetSettings().options[Opt::LogQueries] = 1;
    s.Recv(":carol!c@h PRIVMSG alice :hello");
    EXPECT_TRUE(s.core->Logs().IsLogging(s.core->Windows().FindWindowByName("carol")->id));
    EXPECT_EQ(s.SettingsText().find("[Logging]"), std::string::npos) << "automatic starts are not remembered";
}

TEST(Logging, FullDiskIsReportedOnce) {
    Scenario s;
    s.Register();
    // /dev/full can be opened but refuses every write with "no space left", so the failure comes
    // while writing and not on opening. The link names must match the log names of the two
    // channels.
    std::filesystem::create_symlink("/dev/full", s.sim.BaseDirectory() + "#full.log");
    std::filesystem::create_symlink("/dev/full", s.sim.BaseDirectory() + "#fuller.log");
    s.Recv(":alice!a@h JOIN :#full");
    s.Recv(":alice!a@h JOIN :#fuller");
    s.Type("#full", "/log on");
    s.Type("#fuller", "/log on");
    for (int i = 0; i < 50; ++i) {
        s.Recv(":bob!b@h PRIVMSG #full :line " + std::to_string(i));
        s.Recv(":bob!b@h PRIVMSG #fuller :line " + std::to_string(i));
    }
    // Lets the delayed writes run, since the failure appears only when the text goes to the
    // device.
    s.Advance(seconds(3));
    // Both logs fail, but only one message may appear. The sum leaves open which of the two files
    // is reported.
    EXPECT_EQ(s.CountPrinted("*** Unable to write to log file: [#full.log]") +
                  s.CountPrinted("*** Unable to write to log file: [#fuller.log]"),
              1);
    EXPECT_FALSE(s.core->Logs().IsLogging(s.core->Windows().FindWindowByName("#full")->id));
}

TEST(Logging, UnopenableLogIsReported) {
    Scenario s;
    s.Register();
    // A directory in the place of the log file makes opening it fail.
    std::filesystem::create_directory(s.sim.BaseDirectory() + "#dir.log");
    s.Recv(":alice!a@h JOIN :#dir");
    s.Type("#dir", "/log on");
    EXPECT_TRUE(s.Shown(kStatus, "*** Unable to open log file: [#dir.log]", 2));
    EXPECT_FALSE(s.core->Logs().IsLogging(s.core->Windows().FindWindowByName("#dir")->id));
    // A start that failed must not be remembered, or the next session would try it again.
    EXPECT_EQ(s.SettingsText().find("[Logging]"), std::string::npos);
}

TEST(Logging, LogCommandRefusesOtherWindows) {
    Scenario s;
    s.Start();
    s.core->Windows().OpenWindow("URL List");
    s.Type("URL List", "/log on");
    EXPECT_TRUE(s.Shown("URL List", "* This window cannot be logged"));
}

TEST(Logging, BufferSavesAppendFramedBlocks) {
    Scenario s;
    s.Register();
    s.Recv(":alice!a@h JOIN :#zolv");
    s.Recv(":bob!b@h PRIVMSG #zolv :kept line");
    const WindowId zolv = s.core->Windows().FindWindowByName("#zolv")->id;
    // Saving works without logging being on. The second save appends to the same file, hence two
    // of each framing line below.
    s.core->Logs().SaveBuffer(zolv);
    s.core->Logs().SaveBuffer(zolv);
    EXPECT_EQ(s.CountShown(kStatus, "*** #zolv buffer saved to file [#zolv.log]"), 2);
    const std::string text = ReadFile(s.sim.BaseDirectory() + "#zolv.log");
    const auto lines = Lines(text);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("#zolv buffer saved on "); }),
              2);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("End of #zolv buffer   "); }),
              2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "<bob> kept line"), 2);

    s.Type("#zolv", "/clear");
    EXPECT_TRUE(s.core->Windows().FindWindowByName("#zolv")->textBuffer.empty());
    // The count is compared with its value just before the save, so earlier beeps don't matter.
    const int beeps = s.sim.ui.Beeps();
    s.core->Logs().SaveBuffer(zolv);
    EXPECT_EQ(s.sim.ui.Beeps(), beeps + 1) << "an empty buffer only beeps";
}

TEST(Logging, WindowMenuItemsSwitchAndSave) {
    Scenario s;
    s.Register();
    s.Recv(":alice!a@h JOIN :#zolv");
    const WindowId zolv = s.core->Windows().FindWindowByName("#zolv")->id;
    // The placement popup comes first and the beeping switch last; the
    // buffer, font and logging items sit between them.
    auto all = s.core->WindowMenuItems(zolv);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0].text, "&Window");
    EXPECT_EQ(all[2].text, "&Font");
    EXPECT_EQ(all[4].text, "&Beeping");
    // Removing the font item and then both ends leaves the buffer popup as items[0] and the
    // logging switch as items[1].
    all.erase(all.begin() + 2);
    const std::vector<PopupItem> items(all.begin() + 1, all.end() - 1);
    EXPECT_EQ(items[0].text, "&Buffer");
    ASSERT_EQ(items[0].submenu.size(), 2u);
    EXPECT_EQ(items[0].submenu[1].text, "&Save");
    EXPECT_EQ(items[1].text, "&Logging");
    // The URL list has no buffer items and no logging: only the font.
    const auto url = s.core->WindowMenuItems(s.core->Windows().OpenWindow("URL List"));
    ASSERT_EQ(url.size(), 1u);
    EXPECT_EQ(url[0].text, "&Font");

    s.core->RunWindowCommand(zolv, items[1].command);
    EXPECT_TRUE(s.core->WindowMenuChecked(zolv, items[1].command));
    EXPECT_TRUE(s.Shown("#zolv", "* Logging #zolv to: [#zolv.log]"));
    EXPECT_NE(s.SettingsText().find("#zolv=on"), std::string::npos);

    // The answer must be queued before the command runs, because the command asks its question at
    // once. No keeps the text and Yes clears it.
    s.sim.dialogs.QueueAnswer(Answer::No);
    s.core->RunWindowCommand(zolv, items[0].submenu[0].command);
    EXPECT_FALSE(s.core->Windows().FindWindowRecord(zolv)->textBuffer.empty()) << "the user said no";
    s.sim.dialogs.QueueAnswer(Answer::Yes);
    s.core->RunWindowCommand(zolv, items[0].submenu[0].command);
    EXPECT_TRUE(s.core->Windows().FindWindowRecord(zolv)->textBuffer.empty());
}

}  // namespace
}  // namespace zolv::test

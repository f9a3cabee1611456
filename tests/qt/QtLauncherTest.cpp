// QtLauncherTest.cpp: programs start with their arguments as given, never through a shell.
#include "zolv/qt/QtLauncher.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

#include "QtTestSupport.h"

namespace zolv::qt {
namespace {

namespace fs = std::filesystem;
using test::RunUntil;

// Lists the bare names directly inside the folder, without descending. The order is whatever the
// file system gives, so comparing with more than one name would need sorting first.
std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    return names;
}

TEST(QtLauncher, StartsProgramsFoundOnThePathOrByTheirPath) {
    QtLauncher launcher;
    EXPECT_TRUE(launcher.Start("true", {}));
    EXPECT_TRUE(launcher.Start("/bin/true", {"ignored"}));
}

TEST(QtLauncher, RefusesWhatCannotStart) {
    QtLauncher launcher;
    // The texts with a NUL are built with an explicit length, 5 and 3; without it they would end
    // at the NUL and become "tr" and "a", which would test something else. The name field labels
    // the trace, since some programs here are empty or hold a NUL.
    const struct {
        const char* name;
        std::string program;
        std::vector<std::string> arguments;
    } kCases[] = {
        {"NotOnPath", "zolv-no-such-program", {}},
        {"NoSuchFile", "/nonexistent/zolv", {}},
        {"Empty", "", {}},
        {"NulInProgram", std::string("tr\0ue", 5), {}},
        {"NulInArgument", "true", {std::string("a\0b", 3)}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(launcher.Start(c.program, c.arguments));
    }
}

TEST(QtLauncher, ArgumentsReachTheProgramUnreadByAnyShell) {
    QTemporaryDir temp;
    const std::string dir = temp.path().toStdString();
    // A shell would make "a" and run the rest as commands.
    const std::string name = "a;touch b $(touch c) `touch d` |e 'f\" *";
    QtLauncher launcher;
    ASSERT_TRUE(launcher.Start("touch", {dir + "/" + name}));
    // Start returns without waiting for touch to finish, so the file may appear only later.
    ASSERT_TRUE(RunUntil([&] { return fs::exists(dir + "/" + name); }));
    // Leaves time for stray files that a shell would make from the rest of the name; the exact
    // comparison below then catches them.
    test::RunFor(std::chrono::milliseconds(100));
    EXPECT_EQ(Entries(dir), std::vector<std::string>{name});
}

TEST(QtLauncher, OpenUrlHandsTheAddressToTheOpenerAsItIs) {
    QtLauncher launcher;
    std::vector<std::string> opened;
    launcher.SetUrlOpener([&](std::string_view url) {
        // The view is copied into a string, as its text need not outlive the call.
        opened.emplace_back(url);
        return true;
    });
    // The space, the question mark and the ampersand must arrive unchanged, neither
    // percent-encoded nor cut.
    EXPECT_TRUE(launcher.OpenUrl("http://example.org/a b?c=d&e"));
    EXPECT_EQ(opened, std::vector<std::string>{"http://example.org/a b?c=d&e"});
}

TEST(QtLauncher, OpenUrlRefusesWhatAHandlerWouldReadAsAnOption) {
    QtLauncher launcher;
    // Counts opener calls, so the test shows that a refusal comes before the opener is reached and
    // is not merely the opener's own answer.
    int calls = 0;
    launcher.SetUrlOpener([&](std::string_view) {
        ++calls;
        return true;
    });
    for (const std::string& url :
         std::vector<std::string>{"-", "--help", "-e http://x", "", std::string("http://x\0-y", 11)}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(launcher.OpenUrl(url));
    }
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace zolv::qt

// QtEnvTest.cpp: where the base and share directories are, and reading the environment.
#include "zolv/qt/QtEnv.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "QtTestSupport.h"

namespace zolv::qt {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts the old values back.
class EnvScope {
public:
    // A saved nullopt means the variable did not exist before the test, so it is removed again
    // rather than set to an empty text; the two states differ for code that reads the environment.
    ~EnvScope() {
        for (const auto& [name, value] : saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    void Set(const std::string& name, const std::optional<std::string>& value) {
        // Only the first Set of a name records the old value. A test that sets the same name
        // several times, as the loop over XDG_CONFIG_HOME does, would otherwise save its own
        // earlier value and leave that behind.
        if (!saved.contains(name)) {
            const char* old = std::getenv(name.c_str());
            // The text is copied at once, because the pointer from getenv may stop being valid
            // after the next setenv or unsetenv.
            saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> saved;
};

class QtEnvTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    EnvScope env;
    // Initialised from temp, so temp has to stay declared above it. Members are destroyed in
    // reverse order: the environment is restored first, then the directory is removed.
    std::string root = temp.path().toStdString();

    // An installed-looking tree: <root>/bin/zolv.
    std::string Program() {
        // Does nothing when the folder exists, so a test may call this repeatedly. Only the folder
        // is made: the returned path names no real file.
        fs::create_directories(root + "/bin");
        return root + "/bin/zolv";
    }
};

// Gives the permission bits with setuid, setgid and sticky, without the file type. A path that
// cannot be read gives 0, which fails the comparisons with 0700 and 0750 below.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

TEST_F(QtEnvTest, BaseIsUnderXdgConfigHomeMadePrivateOnFirstUse) {
    env.Set("XDG_CONFIG_HOME", root + "/config");
    QtEnv qtEnv(Program());
    EXPECT_FALSE(qtEnv.Portable());
    // Looked at between construction and the first BaseDirectory call: constructing a QtEnv must
    // leave the disk alone, and asking for the directory makes it.
    EXPECT_FALSE(fs::exists(root + "/config/zolv"));
    EXPECT_EQ(qtEnv.BaseDirectory(), root + "/config/zolv/");
    EXPECT_TRUE(fs::is_directory(root + "/config/zolv"));
    EXPECT_EQ(ModeOf(root + "/config/zolv"), 0700u);
}

TEST_F(QtEnvTest, BaseFallsBackToDotConfigWhenXdgConfigHomeIsUnsetOrRelative) {
    // Unset, empty and relative values must all lead to the same folder under HOME. The folder
    // remains after the first round, so only that round shows it being made; the later two show an
    // existing one being accepted.
    for (const std::optional<std::string>& xdg : {std::optional<std::string>{}, std::optional<std::string>{""},
                                                  std::optional<std::string>{"relative/config"}}) {
        SCOPED_TRACE(xdg.value_or("(unset)"));
        env.Set("HOME", root + "/home");
        env.Set("XDG_CONFIG_HOME", xdg);
        QtEnv qtEnv(Program());
        EXPECT_EQ(qtEnv.BaseDirectory(), root + "/home/.config/zolv/");
        EXPECT_TRUE(fs::is_directory(root + "/home/.config/zolv"));
    }
}

TEST_F(QtEnvTest, ExistingBaseKeepsTheModeTheUserGaveIt) {
    env.Set("XDG_CONFIG_HOME", root + "/config");
    // The mode is set by a separate chmod because create_directories is subject to the umask. 0750
    // is chosen to differ from the 0700 of a folder made on first use, so a reset would show.
    fs::create_directories(root + "/config/zolv");
    ::chmod((root + "/config/zolv").c_str(), 0750);
    QtEnv qtEnv(Program());
    EXPECT_EQ(qtEnv.BaseDirectory(), root + "/config/zolv/");
    EXPECT_EQ(ModeOf(root + "/config/zolv"), 0750u);
}

TEST_F(QtEnvTest, WritableIniBesideTheExecutableMeansPortableMode) {
    env.Set("XDG_CONFIG_HOME", root + "/config");
    const std::string program = Program();
    std::ofstream(root + "/bin/zolv.ini") << "[Options]\n";
    QtEnv qtEnv(program);
    EXPECT_TRUE(qtEnv.Portable());
    EXPECT_EQ(qtEnv.BaseDirectory(), root + "/bin/");
    EXPECT_FALSE(fs::exists(root + "/config/zolv"));  // nothing made elsewhere
    EXPECT_EQ(qtEnv.ProgramPath(), program);
}

TEST_F(QtEnvTest, IniBesideTheExecutableThatIsNoWritableFileIsIgnored) {
    env.Set("XDG_CONFIG_HOME", root + "/config");
    const std::string program = Program();
    // This half needs no permission check, so it runs for root too; the skip below covers only the
    // read-only file.
    fs::create_directories(root + "/bin/zolv.ini");  // a folder of that name
    EXPECT_FALSE(QtEnv(program).Portable());
    if (::geteuid() == 0) GTEST_SKIP() << "root may write a read-only file";
    // The empty folder has to go before a file can take its name. The stream is a temporary that
    // closes at the end of its statement, so the text is written before chmod takes the write
    // permission away.
    fs::remove(root + "/bin/zolv.ini");
    std::ofstream(root + "/bin/zolv.ini") << "[Options]\n";
    ::chmod((root + "/bin/zolv.ini").c_str(), 0444);
    QtEnv readOnly(program);
    EXPECT_FALSE(readOnly.Portable());
    EXPECT_EQ(readOnly.BaseDirectory(), root + "/config/zolv/");
}

TEST_F(QtEnvTest, ShareIsFoundBesideAMovedInstall) {
    const std::string program = Program();
    // The share folder is found relative to the program: from <root>/bin/zolv up to <root>, then
    // down to share/zolv.
    fs::create_directories(root + "/share/zolv");
    EXPECT_EQ(QtEnv(program).ShareDirectory(), root + "/share/zolv/");
    EXPECT_EQ(QtEnv(program).ManualDirectory(), root + "/share/zolv/manual/");
}

TEST_F(QtEnvTest, ShareIsTheSourceTreesResourcesWhenRunFromTheBuildFolder) {
    // This test binary lives in the build folder.
    const std::string dataDir = ZOLV_TEST_DATA_DIR;  // <source>/tests/data
    // Each parent_path drops one component: /src/tests/data becomes /src/tests, then /src. This
    // relies on the macro having no trailing slash, which would use up one of the two steps.
    const std::string source = fs::path(dataDir).parent_path().parent_path().string();
    EXPECT_EQ(QtEnv(test::SelfPath()).ShareDirectory(), source + "/resources/");
    // Without an argument, QtEnv takes the path of the running binary.
    EXPECT_EQ(QtEnv().ProgramPath(), test::SelfPath());
}

TEST_F(QtEnvTest, VariableReadsTheEnvironment) {
    env.Set("ZOLV_TEST_VARIABLE", "socks.example:1080");
    env.Set("ZOLV_TEST_EMPTY", "");
    env.Set("ZOLV_TEST_UNSET", std::nullopt);
    QtEnv qtEnv(Program());
    EXPECT_EQ(qtEnv.Variable("ZOLV_TEST_VARIABLE"), "socks.example:1080");
    // A variable that is set but empty gives an empty text, while an unset one gives nullopt;
    // callers can tell them apart.
    EXPECT_EQ(qtEnv.Variable("ZOLV_TEST_EMPTY"), "");
    EXPECT_EQ(qtEnv.Variable("ZOLV_TEST_UNSET"), std::nullopt);
    EXPECT_EQ(qtEnv.Variable(""), std::nullopt);
    EXPECT_EQ(qtEnv.Variable("ZOLV_TEST_VARIABLE=x"), std::nullopt);
    // The name has 18 characters, so a length of 19 takes in the NUL. If the lookup cut the name
    // there, it would find the variable set above and return its value.
    EXPECT_EQ(qtEnv.Variable(std::string_view("ZOLV_TEST_VARIABLE\0", 19)), std::nullopt);
}

}  // namespace
}  // namespace zolv::qt

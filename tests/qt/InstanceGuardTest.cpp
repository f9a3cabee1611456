// InstanceGuardTest.cpp: the first start owns the lock, later ones knock and end, crashes leave nothing in the way.
#include "zolv/qt/InstanceGuard.h"

#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "QtTestSupport.h"

namespace zolv::qt {
namespace {

using namespace std::chrono_literals;
using test::RunFor;
using test::RunUntil;

// Runs this test binary in a helper role against `dir`; gives its exit code.
int RunHelper(const char* role, const QString& dir) {
    QProcess helper;
    helper.start(QString::fromStdString(test::SelfPath()), {"--zolv-helper", role, dir});
    // On a timeout the child is killed and then waited for, so the QProcess is not destroyed while
    // its child still runs. The -1 cannot be mistaken for the 0 that a test asks for.
    if (!helper.waitForFinished(15000)) {
        helper.kill();
        helper.waitForFinished();
        return -1;
    }
    // An exit code means something only after a normal exit, so death by a signal also becomes -1.
    return helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1;
}

class InstanceGuardTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    // Initialised from `temp`, which must stay declared above it, since members are set up in
    // declaration order. Each test gets a fresh directory, so locks and sockets of one test never
    // meet those of another.
    QString dir = temp.path();
};

TEST_F(InstanceGuardTest, SecondGuardKnocksTheFirstAndIsNotPrimary) {
    InstanceGuard first("zolvtest", dir.toStdString());
    int knocks = 0;
    ASSERT_TRUE(first.TryBecomePrimary([&] { ++knocks; }));
    EXPECT_TRUE(first.Primary());
    EXPECT_TRUE(std::filesystem::exists(first.LockPath()));

    InstanceGuard second("zolvtest", dir.toStdString());
    // Both guards live in one process here, so the lock has to hold against its own process as
    // well as against others.
    EXPECT_FALSE(second.TryBecomePrimary([] {}));
    EXPECT_FALSE(second.Primary());
    EXPECT_TRUE(second.Knocked());
    EXPECT_EQ(knocks, 0);  // told on the loop, not inside the knock
    ASSERT_TRUE(RunUntil([&] { return knocks == 1; }));
    // Extra loop time, in which a knock reported twice would show up; RunUntil alone stops at the
    // first one.
    RunFor(100ms);
    EXPECT_EQ(knocks, 1);
}

TEST_F(InstanceGuardTest, EachSettingsFileHasAnInstanceOfItsOwn) {
    const std::string d = dir.toStdString();
    // The directory has to exist, because a path through "sub/.." can be resolved on disk only
    // when "sub" is there.
    std::filesystem::create_directory(d + "/sub");
    { std::ofstream(d + "/zolv.ini") << "[Zolv]\n"; }
    std::filesystem::create_symlink(d + "/zolv.ini", d + "/link.ini");
    const std::string name = InstanceGuard::NameForSettings(d + "/zolv.ini");
    // One file, however its path is spelt; a file not made yet by its directory.
    for (const std::string& same : {d + "/./zolv.ini", d + "/sub/../zolv.ini", d + "/link.ini"})
        EXPECT_EQ(InstanceGuard::NameForSettings(same), name) << same;
    // new.ini is never created, so the file itself cannot be looked up; both spellings must still
    // give one name through their common directory.
    EXPECT_EQ(InstanceGuard::NameForSettings(d + "/sub/../new.ini"), InstanceGuard::NameForSettings(d + "/new.ini"));
    const std::string work = InstanceGuard::NameForSettings(d + "/work.ini");
    EXPECT_NE(work, name);
    // A slash would turn a file name built from this name into a path through another directory.
    EXPECT_EQ(name.find('/'), std::string::npos);

    InstanceGuard first(name, d);
    ASSERT_TRUE(first.TryBecomePrimary([] {}));
    InstanceGuard other(work, d);
    EXPECT_TRUE(other.TryBecomePrimary([] {}));
    int knocks = 0;
    // Asking again on a guard that is already primary must succeed too. This call is the one that
    // passes the counter checked below.
    ASSERT_TRUE(other.TryBecomePrimary([&] { ++knocks; }));
    InstanceGuard again(InstanceGuard::NameForSettings(d + "/link.ini"), d);
    EXPECT_FALSE(again.TryBecomePrimary([] {}));
    EXPECT_TRUE(again.Knocked());
    RunFor(100ms);
    EXPECT_EQ(knocks, 0);  // the knock went to the first file's instance only
}

TEST_F(InstanceGuardTest, SecondStartInAnotherProcessRaisesTheFirst) {
    InstanceGuard first("zolvtest", dir.toStdString());
    int knocks = 0;
    ASSERT_TRUE(first.TryBecomePrimary([&] { ++knocks; }));
    // The helper blocks while knocking, so this loop must run meanwhile.
    QProcess helper;
    helper.start(QString::fromStdString(test::SelfPath()), {"--zolv-helper", "knock", dir});
    // RunHelper is no use here: its waitForFinished would hold up this thread while the helper
    // waits for `first` to answer. Polling the state keeps the loop turning, with the same 15
    // seconds as limit.
    ASSERT_TRUE(RunUntil([&] { return helper.state() == QProcess::NotRunning; }, 15s));
    EXPECT_EQ(helper.exitCode(), 0);
    ASSERT_TRUE(RunUntil([&] { return knocks == 1; }));
}

TEST_F(InstanceGuardTest, LockLeftByACrashedInstanceDoesNotBlockStart) {
    // The role must end with a normal exit of code 0, since RunHelper turns death by a signal into
    // -1. Blocking is fine here, as no guard in this process has to answer.
    ASSERT_EQ(RunHelper("crash", dir), 0);
    // Never tries to become primary; it only gives the paths that belong to this name and
    // directory.
    InstanceGuard probe("zolvtest", dir.toStdString());
    ASSERT_TRUE(std::filesystem::exists(probe.LockPath()));    // the crash left its lock
    ASSERT_TRUE(std::filesystem::exists(probe.SocketPath()));  // and its socket file

    int knocks = 0;
    InstanceGuard next("zolvtest", dir.toStdString());
    ASSERT_TRUE(next.TryBecomePrimary([&] { ++knocks; }));
    // Owning the lock is not enough: the socket file left behind must also have given way to a
    // working one, or this knock would not reach `next`.
    InstanceGuard later("zolvtest", dir.toStdString());
    EXPECT_FALSE(later.TryBecomePrimary({}));
    ASSERT_TRUE(RunUntil([&] { return knocks == 1; }));
}

TEST_F(InstanceGuardTest, EndedFirstInstanceLetsTheNextBecomePrimary) {
    {
        InstanceGuard first("zolvtest", dir.toStdString());
        // An empty callback is allowed. The guard's destructor at the end of this block is what
        // gives the lock up.
        ASSERT_TRUE(first.TryBecomePrimary({}));
    }
    InstanceGuard next("zolvtest", dir.toStdString());
    EXPECT_TRUE(next.TryBecomePrimary({}));
    EXPECT_TRUE(std::filesystem::exists(next.LockPath()));
}

TEST_F(InstanceGuardTest, OtherNamesAndDirectoriesDoNotMeet) {
    InstanceGuard first("zolvtest", dir.toStdString());
    ASSERT_TRUE(first.TryBecomePrimary({}));
    InstanceGuard otherName("zolvother", dir.toStdString());
    EXPECT_TRUE(otherName.TryBecomePrimary({}));
    QTemporaryDir elsewhere;
    // Same name as `first` but another directory, while `otherName` shares the directory and
    // differs in name; either difference alone must keep two instances apart.
    InstanceGuard otherDir("zolvtest", elsewhere.path().toStdString());
    EXPECT_TRUE(otherDir.TryBecomePrimary({}));
}

TEST_F(InstanceGuardTest, StrayConnectionsThatSayNothingRaiseNothing) {
    InstanceGuard first("zolvtest", dir.toStdString());
    int knocks = 0;
    ASSERT_TRUE(first.TryBecomePrimary([&] { ++knocks; }));
    QLocalSocket stray;
    stray.connectToServer(QString::fromStdString(first.SocketPath()));
    ASSERT_TRUE(RunUntil([&] { return stray.state() == QLocalSocket::ConnectedState; }));
    stray.write("hello there\n");
    // Lets `first` read the text while the stray is still connected; the later wait covers what
    // the disconnection might set off.
    RunFor(200ms);
    stray.disconnectFromServer();
    RunFor(100ms);
    EXPECT_EQ(knocks, 0);
}

}  // namespace
}  // namespace zolv::qt

// QtCredentialsTest.cpp: the secret store's answers, and its memory-only fallback.
#include "zolv/qt/QtCredentials.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <optional>
#include <string>

#include "QtTestSupport.h"

namespace zolv::qt {
namespace {

using test::RunUntil;

// A look-up's answer as one comparable text.
std::string Describe(const LoadedSecret& found) {
    switch (found.kind) {
        case LoadedSecret::Kind::Found:
            // The prefix keeps a found secret apart from the other answers, even if its text were
            // "missing".
            return "found " + found.secret;
        case LoadedSecret::Kind::Missing:
            return "missing";
        case LoadedSecret::Kind::Failed:
            return "failed";
    }
    // Reached only for a value outside the named kinds; having no default in the switch lets the
    // compiler warn when a new kind is left out.
    return "?";
}

TEST(QtCredentials, MemoryOnlyStoreIsNotAvailableYetKeepsSecretsForTheRun) {
    QtCredentials credentials(SecretStore::MemoryOnly);
    // Available tells whether secrets outlast the program, not whether Store and Load work: both
    // do below.
    EXPECT_FALSE(credentials.Available());

    std::optional<bool> stored;
    // The explicit length of 5 keeps the zero byte and what follows it; built from the literal
    // alone, the string would end after "pa".
    credentials.Store("server:irc.example", std::string("pa\0ss", 5), [&](bool ok) { stored = ok; });
    EXPECT_FALSE(stored);  // answers come later
    ASSERT_TRUE(RunUntil([&] { return stored.has_value(); }));
    EXPECT_TRUE(*stored);

    std::optional<std::string> loaded;
    credentials.Load("server:irc.example", [&](LoadedSecret found) { loaded = Describe(found); });
    EXPECT_FALSE(loaded);
    ASSERT_TRUE(RunUntil([&] { return loaded.has_value(); }));
    EXPECT_EQ(*loaded, "found " + std::string("pa\0ss", 5));

    std::optional<bool> removed;
    credentials.Remove("server:irc.example", [&](bool ok) { removed = ok; });
    ASSERT_TRUE(RunUntil([&] { return removed.has_value(); }));
    EXPECT_TRUE(*removed);

    // The earlier answer is still in `loaded`; without the reset RunUntil would return at once and
    // the old text would be compared.
    loaded.reset();
    credentials.Load("server:irc.example", [&](LoadedSecret found) { loaded = Describe(found); });
    ASSERT_TRUE(RunUntil([&] { return loaded.has_value(); }));
    EXPECT_EQ(*loaded, "missing");
}

bool SecretServiceRuns() {
    // Without an address there is no session bus to ask, so no connection is attempted.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The connection is checked first because an unconnected one need not have an interface object
    // to call. Only a service that runs now counts; one that could be started on demand does not.
    return bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
}

TEST(QtCredentials, WithoutARunningSecretServiceTheStoreIsNotAvailable) {
    if (SecretServiceRuns()) GTEST_SKIP() << "a secret service runs here";
    QtCredentials credentials;
    EXPECT_FALSE(credentials.Available());
}

// Runs where a store is up and unlocked, e.g. under dbus-run-session after
// `echo -n pw | gnome-keyring-daemon --unlock --components=secrets`.
TEST(QtCredentials, DesktopStoreKeepsStoresAndRemovesASecret) {
    if (!SecretServiceRuns()) GTEST_SKIP() << "no secret service runs here";
    QtCredentials credentials;
    ASSERT_TRUE(credentials.Available());
    // The process id keeps test runs at the same time, and entries already in the user's store,
    // from meeting this key.
    const std::string key = "zolv-test-" + std::to_string(QCoreApplication::applicationPid());
    const std::string secret = "s3cr\xc3\xa9t with blanks";

    std::optional<bool> stored;
    credentials.Store(key, secret, [&](bool ok) { stored = ok; });
    EXPECT_FALSE(stored);
    // The answer comes from another process over D-Bus, so these waits allow 20 seconds.
    ASSERT_TRUE(RunUntil([&] { return stored.has_value(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(*stored);

    std::optional<std::string> loaded;
    credentials.Load(key, [&](LoadedSecret found) { loaded = Describe(found); });
    ASSERT_TRUE(RunUntil([&] { return loaded.has_value(); }, std::chrono::seconds(20)));
    EXPECT_EQ(*loaded, "found " + secret);

    std::optional<bool> removed;
    credentials.Remove(key, [&](bool ok) { removed = ok; });
    ASSERT_TRUE(RunUntil([&] { return removed.has_value(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(*removed);

    loaded.reset();
    credentials.Load(key, [&](LoadedSecret found) { loaded = Describe(found); });
    ASSERT_TRUE(RunUntil([&] { return loaded.has_value(); }, std::chrono::seconds(20)));
    EXPECT_EQ(*loaded, "missing");
}

// The shut-down saves the passwords and the store closes right after: the
// write must still land, and its answer must go nowhere.
TEST(QtCredentials, AWriteStartedAsTheStoreClosesStillLands) {
    if (!SecretServiceRuns()) GTEST_SKIP() << "no secret service runs here";
    const std::string key = "zolv-close-" + std::to_string(QCoreApplication::applicationPid());
    int answers = 0;
    {
        QtCredentials closing;
        ASSERT_TRUE(closing.Available());
        // The loop does not turn between this call and the destructor, so the write is still under
        // way when the store closes.
        closing.Store(key, "written at the end", [&](bool) { ++answers; });
    }
    EXPECT_EQ(answers, 0);

    // A second object does the reading, so the secret must come from the desktop's store and not
    // from the memory of the first.
    QtCredentials again;
    std::optional<std::string> loaded;
    again.Load(key, [&](LoadedSecret found) { loaded = Describe(found); });
    ASSERT_TRUE(RunUntil([&] { return loaded.has_value(); }, std::chrono::seconds(20)));
    EXPECT_EQ(*loaded, "found written at the end");
    std::optional<bool> removed;
    // Takes the entry out again, so that a test run leaves nothing in the user's store.
    again.Remove(key, [&](bool ok) { removed = ok; });
    ASSERT_TRUE(RunUntil([&] { return removed.has_value(); }, std::chrono::seconds(20)));
    // One more chance for the first store's answer to arrive late; its callback must still not
    // have run.
    test::RunFor(std::chrono::milliseconds(50));
    EXPECT_EQ(answers, 0);
}

TEST(QtCredentials, AnswersAreDroppedWhenTheStoreIsGone) {
    int calls = 0;
    {
        // Both answers are pending when the store goes. `calls` is declared outside the block, so
        // a late callback would be counted there.
        QtCredentials credentials(SecretStore::MemoryOnly);
        credentials.Store("k", "v", [&](bool) { ++calls; });
        credentials.Load("k", [&](LoadedSecret) { ++calls; });
    }
    test::RunFor(std::chrono::milliseconds(100));
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace zolv::qt

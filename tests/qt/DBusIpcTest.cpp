// DBusIpcTest.cpp: the service on the session bus: names, requests, pokes, a taken name, no bus.
#include "zolv/qt/DBusIpc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "QtTestSupport.h"
#include "zolv/util/Ascii.h"

namespace zolv::qt {
namespace {

using namespace std::chrono_literals;
using test::RunFor;
using test::RunUntil;

// Checks DBusIpc from the mapping of service names up to calls over a real session bus. Most tests
// use a fixture with two DBusIpc objects in one process: server registers a name with a
// RecordingHandler, client calls that name, and results come back through callbacks once the event
// loop runs. The fixture's two helpers turn such a call into a plain return value. The case
// without a bus runs in a child process with its own environment.
TEST(DBusIpcName, ServiceNamesBecomeValidBusNames) {
    // Letters are lowered, and a byte that is not a letter, digit or hyphen becomes an underscore
    // and two hex digits; a digit is escaped only in first place, so "2zolv" gives "_32zolv". The
    // underscore needs escaping too: "a b" gives "a_20b", which the service "a_20b" would
    // otherwise share. An empty name becomes "_", since a bus name element may not be empty.
    const struct {
        const char* name;
        std::string service, bus;
    } kCases[] = {
        {"LowerCased", "Zolv", "org.zolv.Dde.zolv"},
        {"CaseIgnored", "ZOLV", "org.zolv.Dde.zolv"},
        {"DigitsAndHyphenKept", "zolv-2", "org.zolv.Dde.zolv-2"},
        {"LeadingDigitEscaped", "2zolv", "org.zolv.Dde._32zolv"},
        {"BlankEscaped", "my app", "org.zolv.Dde.my_20app"},
        {"DotEscaped", "a.b", "org.zolv.Dde.a_2eb"},
        {"UnderscoreEscapedSoNoTwoNamesMeet", "a_20b", "org.zolv.Dde.a_5f20b"},
        {"HighBytesEscaped", "\xc3\xa9t\xe9", "org.zolv.Dde._c3_a9t_e9"},
        {"Empty", "", "org.zolv.Dde._"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DBusIpc::BusName(c.service), c.bus);
    }
}

// Stands in for the program behind the service: answers from a table, keeps each poke, and notes
// the thread it was called on.
class RecordingHandler final : public IpcServerHandler {
public:
    // Keyed by topic, a slash and the item, so a request with an empty item looks up "VERSION/".
    std::map<std::string, std::string> answers;
    std::vector<std::vector<std::string>> pokes;
    bool acceptPokes = true;
    // Once false it stays false, so one check at the end covers all the calls before it.
    bool onLoopThread = true;

    std::optional<std::string> Request(std::string_view topic, std::string_view item) override {
        onLoopThread = onLoopThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        auto it = answers.find(std::string(topic) + "/" + std::string(item));
        if (it == answers.end()) return std::nullopt;
        return it->second;
    }
    bool Poke(std::string_view topic, std::string_view item, std::string_view data) override {
        onLoopThread = onLoopThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        // Recorded before the answer is given, so refused pokes are kept as well.
        pokes.push_back({std::string(topic), std::string(item), std::string(data)});
        return acceptPokes;
    }
};

class DBusIpcTest : public ::testing::Test {
protected:
    // The variable is tested first, so that with it empty sessionBus() is never reached. Skipping
    // in SetUp also keeps the test body from running.
    void SetUp() override {
        // Never autolaunch a bus: CI runs these under dbus-run-session.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || !QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
    }
    // Unique per run, so parallel test processes never meet.
    std::string service = "ZolvTest" + std::to_string(::getpid());
    RecordingHandler handler;
    // Declared after handler, so the service goes away before the object that answers for it.
    DBusIpc server;
    DBusIpc client;

    std::optional<std::string> RequestAndWait(std::string_view topic, std::string_view item) {
        // The outer optional tells whether the callback has run, the inner one whether it brought
        // a value.
        std::optional<std::optional<std::string>> got;
        client.Request(service, topic, item, [&](std::optional<std::string> r) { got = std::move(r); });
        EXPECT_FALSE(got);  // never inside the call
        EXPECT_TRUE(RunUntil([&] { return got.has_value(); }));
        // A callback that never came also gives no value here, but the expectation above has then
        // already failed the test.
        return got.value_or(std::nullopt);
    }
    // An empty result means no callback came, which keeps it apart from false, a poke refused or
    // failed.
    std::optional<bool> PokeAndWait(std::string_view topic, std::string_view item, std::string_view data) {
        std::optional<bool> got;
        client.Poke(service, topic, item, data, [&](bool ok) { got = ok; });
        EXPECT_FALSE(got);
        EXPECT_TRUE(RunUntil([&] { return got.has_value(); }));
        return got;
    }
};

TEST_F(DBusIpcTest, RequestRoundTripCarriesTheTextBothWays) {
    ASSERT_EQ(server.Register(service, handler), IpcRegister::Registered);
    handler.answers["VERSION/"] = "Zolv16 4.52";
    handler.answers["USERS/#caf\xc3\xa9"] = "#caf\xc3\xa9 @op +voice nick";
    EXPECT_EQ(RequestAndWait("VERSION", ""), "Zolv16 4.52");
    EXPECT_EQ(RequestAndWait("USERS", "#caf\xc3\xa9"), "#caf\xc3\xa9 @op +voice nick");
    EXPECT_TRUE(handler.onLoopThread);
}

TEST_F(DBusIpcTest, ServiceNameIgnoresCase) {
    ASSERT_EQ(server.Register(service, handler), IpcRegister::Registered);
    handler.answers["VERSION/"] = "v";
    std::optional<std::optional<std::string>> got;
    // Calls the client directly because the helper always uses the service name as it was
    // registered.
    client.Request(ToLowerAscii(service), "VERSION", "", [&](std::optional<std::string> r) { got = r; });
    ASSERT_TRUE(RunUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, "v");
}

TEST_F(DBusIpcTest, RequestWithoutDataGivesNoValue) {
    ASSERT_EQ(server.Register(service, handler), IpcRegister::Registered);
    // The handler has no entry for this key, so its empty answer must come through as no value,
    // not as an empty string.
    EXPECT_EQ(RequestAndWait("TROUTX", "item"), std::nullopt);
}

TEST_F(DBusIpcTest, BytesThatAreNotUtf8TravelAsWindows1252) {
    ASSERT_EQ(server.Register(service, handler), IpcRegister::Registered);
    // The literal is split because a hex escape takes every hex digit after it, and the b would be
    // read as part of it. Byte E9 is é in Windows-1252 and comes back as the UTF-8 pair C3 A9.
    handler.answers["CHANNELS/"] =
        "#b\xe9"
        "b\xe9";  // Latin-1 bytes from an old server
    EXPECT_EQ(RequestAndWait("CHANNELS", ""),
              "#b\xc3\xa9"
              "b\xc3\xa9");
}

TEST_F(DBusIpcTest, PokeDeliversTheDataAndTheHandlersAnswer) {
    ASSERT_EQ(server.Register(service, handler), IpcRegister::Registered);
    EXPECT_EQ(PokeAndWait("COMMAND", "", "/join #zolv"), true);
    handler.acceptPokes = false;
    // False here is the handler's own answer: the poke was delivered, as the two records below
    // show.
    EXPECT_EQ(PokeAndWait("OTHER", "item", ""), false);
    ASSERT_EQ(handler.pokes.size(), 2u);
    EXPECT_EQ(handler.pokes[0], (std::vector<std::string>{"COMMAND", "", "/join #zolv"}));
    EXPECT_EQ(handler.pokes[1], (std::vector<std::string>{"OTHER", "item", ""}));
    EXPECT_TRUE(handler.onLoopThread);
}

TEST_F(DBusIpcTest, NameRegisteredByAnotherIsTakenUntilReleased) {
    ASSERT_EQ(server.Register(service, handler), IpcRegister::Registered);
    RecordingHandler other;
    DBusIpc second;
    EXPECT_EQ(second.Register(service, other), IpcRegister::NameTaken);
    // Upper case maps to the same bus name, so it is taken as well.
    EXPECT_EQ(second.Register(ToUpperAscii(service), other), IpcRegister::NameTaken);
    server.Unregister();
    // Registering is tried again until it succeeds, so the release need not take effect at once.
    ASSERT_TRUE(RunUntil([&] { return second.Register(service, other) == IpcRegister::Registered; }));
    other.answers["VERSION/"] = "second";
    // The text exists only in the other handler, which proves that the new owner answered.
    EXPECT_EQ(RequestAndWait("VERSION", ""), "second");
}

TEST_F(DBusIpcTest, RegisteringAgainMovesTheServiceToTheNewName) {
    ASSERT_EQ(server.Register(service, handler), IpcRegister::Registered);
    const std::string renamed = service + "b";
    ASSERT_EQ(server.Register(renamed, handler), IpcRegister::Registered);
    handler.answers["VERSION/"] = "v";
    EXPECT_EQ(RequestAndWait("VERSION", ""), std::nullopt);  // the old name is free again
    // The helper reads this member, so the next request goes to the new name.
    service = renamed;
    EXPECT_EQ(RequestAndWait("VERSION", ""), "v");
}

TEST_F(DBusIpcTest, CallsToANameNobodyOwnsFailLater) {
    // The helpers also check that the failure is reported after the call returns, not from inside
    // it.
    EXPECT_EQ(RequestAndWait("VERSION", ""), std::nullopt);
    EXPECT_EQ(PokeAndWait("COMMAND", "", "/quit"), false);
}

TEST_F(DBusIpcTest, UnregisteredServiceNoLongerAnswers) {
    ASSERT_EQ(server.Register(service, handler), IpcRegister::Registered);
    handler.answers["VERSION/"] = "v";
    server.Unregister();
    // The handler still holds the answer, so getting no value shows that the name itself is gone.
    EXPECT_EQ(RequestAndWait("VERSION", ""), std::nullopt);
    EXPECT_TRUE(handler.pokes.empty());
}

// A waiting request runs no events: a service of this same process cannot
// answer it, so it costs exactly its time-out; a name nobody owns fails at
// once, whatever the time-out.
TEST_F(DBusIpcTest, WaitingRequestsEndAtTheirTimeOut) {
    ASSERT_EQ(server.Register(service, handler), IpcRegister::Registered);
    handler.answers["VERSION/"] = "v";
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(client.RequestAndWait(service, "VERSION", "", 300ms), std::nullopt);
    EXPECT_GE(clock.elapsed(), 250);  // the bus rounds its timer
    EXPECT_LT(clock.elapsed(), 3000);
    clock.restart();
    EXPECT_EQ(client.RequestAndWait(service + "nobody", "VERSION", "", 5000ms), std::nullopt);
    // Well below the 5000 ms allowed, so the call ended on the bus's error and not on its
    // time-out.
    EXPECT_LT(clock.elapsed(), 2500);
}

// Needs a process of its own, since Qt keeps one session bus connection per process and this one
// may already have opened it.
TEST(DBusIpcNoBus, WithoutASessionBusRegisteringSaysNoBus) {
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zolv-no-bus");
    // Without a display there is no X11 session through which a bus could be found or launched.
    environment.remove("DISPLAY");
    helper.setProcessEnvironment(environment);
    helper.start(QString::fromStdString(test::SelfPath()), {"--zolv-helper", "register", "Zolv"});
    ASSERT_TRUE(helper.waitForFinished(10000));
    // A missing bus is an ordinary result: the helper prints it and exits normally.
    EXPECT_EQ(helper.exitCode(), 0);
    EXPECT_EQ(helper.readAllStandardOutput().trimmed().toStdString(), "NoBus");
}

}  // namespace
}  // namespace zolv::qt

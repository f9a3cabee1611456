// QtLoopTest.cpp: timers, posted calls and the clock on the real Qt loop.
#include "zolv/qt/QtLoop.h"

#include <gtest/gtest.h>
#include <time.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "QtTestSupport.h"
#include "zolv/qt/QtClock.h"

namespace zolv::qt {
namespace {

using namespace std::chrono_literals;
using test::RunFor;
using test::RunUntil;

TEST(QtTimers, PeriodBelowGranularityIsRaisedTo55Ms) {
    // 54 is the last value below the limit, and a negative period has to be raised like the
    // others.
    for (const auto period : {0ms, 1ms, 54ms, -5ms}) {
        SCOPED_TRACE(period.count());
        QtLoop loop;
        QElapsedTimer elapsed;
        // -1 means not fired yet; 0 would not do, since it is a possible elapsed time and the wait
        // below tests for 0 or more.
        qint64 firedAfter = -1;
        elapsed.start();
        loop.Start(period, Repeat::Once, [&] { firedAfter = elapsed.elapsed(); });
        ASSERT_TRUE(RunUntil([&] { return firedAfter >= 0; }));
        EXPECT_GE(firedAfter, 54);  // a precise timer may round by a millisecond
    }
}

TEST(QtTimers, ZeroPeriodRepeatingTimerIsNoBusyLoop) {
    QtLoop loop;
    int fired = 0;
    loop.Start(0ms, Repeat::Every, [&] { ++fired; });
    RunFor(300ms);
    EXPECT_GE(fired, 1);
    // 300 / 55 allows 5 whole periods, and the bound of 6 leaves one to spare.
    EXPECT_LE(fired, 6);  // 300 / 55, where a bare zero-length Qt timer fires thousands of times
}

TEST(QtTimers, NeverFireInsideStartAndOnceFiresOnce) {
    QtLoop loop;
    int fired = 0;
    const TimerId id = loop.Start(60ms, Repeat::Once, [&] { ++fired; });
    EXPECT_TRUE(id);
    // The event loop has not run since Start, so anything counted here would have been called from
    // inside Start itself.
    EXPECT_EQ(fired, 0);
    RunFor(300ms);
    EXPECT_EQ(fired, 1);
    // A timer that fires once also gives up its place when done, without a call to Stop.
    EXPECT_EQ(loop.RunningTimers(), 0u);
}

TEST(QtTimers, RepeatingTimerStoppedInsideItsHandlerNeverFiresAgain) {
    QtLoop loop;
    int fired = 0;
    // Declared before Start because the handler captures it by reference. The id is filled in when
    // Start returns, which is early enough only because no handler runs inside Start.
    TimerId id;
    id = loop.Start(55ms, Repeat::Every, [&] {
        ++fired;
        loop.Stop(id);
        loop.Stop(id);  // twice: the second finds nothing
    });
    // Long enough for seven periods of 55 ms, so a stop that failed would push the count above 1.
    RunFor(400ms);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(loop.RunningTimers(), 0u);
}

TEST(QtTimers, TimerStoppedByAnotherHandlerWhileDueNeverFires) {
    // Both are due at the same moment; whichever runs first stops the other.
    QtLoop loop;
    int fired = 0;
    TimerId first, second;
    first = loop.Start(60ms, Repeat::Once, [&] {
        ++fired;
        loop.Stop(second);
    });
    second = loop.Start(60ms, Repeat::Once, [&] {
        ++fired;
        loop.Stop(first);
    });
    RunFor(300ms);
    // Two would mean that a stopped timer fired although it was already due; zero would mean that
    // neither ran.
    EXPECT_EQ(fired, 1);
}

TEST(QtTimers, StaleIdsStopNothingAndAreNeverHandedOutAgain) {
    QtLoop loop;
    int firedOld = 0, firedNew = 0;
    const TimerId old = loop.Start(55ms, Repeat::Once, [&] { ++firedOld; });
    loop.Stop(old);
    const TimerId fresh = loop.Start(55ms, Repeat::Once, [&] { ++firedNew; });
    EXPECT_NE(old, fresh);  // the slot is reused, the id is not
    // The old id now refers to a reused slot. Were only the slot compared, this call would stop
    // the fresh timer and firedNew would stay 0.
    loop.Stop(old);
    loop.Stop(TimerId{});
    loop.Stop(TimerId{0xdeadbeef12345678});
    RunFor(200ms);
    EXPECT_EQ(firedOld, 0);
    EXPECT_EQ(firedNew, 1);
}

TEST(QtTimers, DestroyingTheLoopStopsEveryTimer) {
    // Declared outside the block so that it outlives the loop: a callback that came too late would
    // be counted rather than write to a dead variable.
    int fired = 0;
    {
        QtLoop loop;
        loop.Start(55ms, Repeat::Every, [&] { ++fired; });
        // The posted call is still waiting when the loop is destroyed, and must be dropped just
        // like the timer.
        loop.Post([&] { ++fired; });
    }
    RunFor(200ms);
    EXPECT_EQ(fired, 0);
}

TEST(QtPoster, CallsRunLaterInTheOrderPosted) {
    QtLoop loop;
    std::vector<int> order;
    // The number is captured by value, since i changes before the calls run; the vector is
    // captured by reference and outlives them.
    for (int i = 0; i < 500; ++i) loop.Post([&order, i] { order.push_back(i); });
    EXPECT_TRUE(order.empty());  // never inside Post
    ASSERT_TRUE(RunUntil([&] { return order.size() == 500; }));
    for (int i = 0; i < 500; ++i) ASSERT_EQ(order[i], i);
}

TEST(QtPoster, CallPostedFromAPostedCallRunsAfterThoseAlreadyWaiting) {
    QtLoop loop;
    std::vector<std::string> order;
    loop.Post([&] {
        order.push_back("a");
        loop.Post([&] { order.push_back("a2"); });
        order.push_back("a-end");  // the nested post has not run yet
    });
    loop.Post([&] { order.push_back("b"); });
    ASSERT_TRUE(RunUntil([&] { return order.size() == 4; }));
    // While "a" runs, "b" is already waiting, so the nested call joins the queue behind it.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "a-end", "b", "a2"}));
}

TEST(QtClock, NowIsTheWallClockAndMonotonicTimeAdvances) {
    QtClock clock;
    // One second of tolerance, because the second may change between the two readings.
    EXPECT_LE(std::llabs(clock.Now() - static_cast<std::int64_t>(::time(nullptr))), 1);
    const std::int64_t before = clock.MonotonicMs();
    QThread::msleep(30);
    const std::int64_t after = clock.MonotonicMs();
    // Whole milliseconds may lose one to rounding, hence 29 for a sleep of 30. The upper bound
    // leaves room for a busy machine, yet catches a wrong unit: 30 ms counted in microseconds
    // would be 30000.
    EXPECT_GE(after - before, 29);
    EXPECT_LT(after - before, 2000);
}

// Restores TZ when the test ends.
struct TimeZoneScope {
    std::optional<std::string> saved;
    TimeZoneScope() {
        if (const char* tz = std::getenv("TZ")) saved = tz;
    }
    // The C library keeps the zone it last read, so tzset has to follow the change of TZ;
    // otherwise later tests would go on with this test's zone.
    ~TimeZoneScope() {
        if (saved)
            ::setenv("TZ", saved->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
};

TEST(QtClock, LocalTimeAgreesWithTheCLibraryInEachTimeZone) {
    TimeZoneScope scope;
    // One clock serves every zone, so ToLocal must notice that TZ has changed and not hold on to
    // the zone it saw first.
    QtClock clock;
    // The zones cover no offset, offsets on both sides of UTC, summer time, and a half hour:
    // Kolkata is 19800 seconds ahead. In New York, time 0 falls on the evening of 31 December
    // 1969, so the date and the year go back as well.
    for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York", "Asia/Kolkata"}) {
        SCOPED_TRACE(zone);
        ::setenv("TZ", zone, 1);
        ::tzset();
        for (const std::int64_t t :
             {std::int64_t{0}, std::int64_t{951782400} /* 2000-02-29 */, std::int64_t{1767268800},
              std::int64_t{1719792000} /* mid-summer */, std::int64_t{4102444799} /* 2099-12-31 23:59:59 UTC */}) {
            SCOPED_TRACE(t);
            const time_t raw = static_cast<time_t>(t);
            struct tm expected {};
            ASSERT_NE(::localtime_r(&raw, &expected), nullptr);
            const LocalTime got = clock.ToLocal(t);
            // struct tm counts years from 1900 and months from 0, so February 2000 is held as 100
            // and 1. LocalTime has the full year and months from 1, but keeps weekday and yearDay
            // counted from 0: 29 February 2000 is yearDay 59.
            EXPECT_EQ(got.year, expected.tm_year + 1900);
            EXPECT_EQ(got.month, expected.tm_mon + 1);
            EXPECT_EQ(got.day, expected.tm_mday);
            EXPECT_EQ(got.hour, expected.tm_hour);
            EXPECT_EQ(got.minute, expected.tm_min);
            EXPECT_EQ(got.second, expected.tm_sec);
            EXPECT_EQ(got.weekday, expected.tm_wday);
            EXPECT_EQ(got.yearDay, expected.tm_yday);
            EXPECT_EQ(got.utcOffsetSeconds, expected.tm_gmtoff);
        }
    }
}

}  // namespace
}  // namespace zolv::qt

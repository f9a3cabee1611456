// QtTestSupport.h: running the real Qt loop for a bounded time in the platform tests.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>

namespace zolv::qt::test {

inline constexpr std::chrono::milliseconds kPatience{5000};

// Runs the loop until `done` holds (checked every few milliseconds) or
// `limit` passes; returns whether it holds.
inline bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kPatience) {
    if (done()) return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start();
    deadline.start(limit);
    loop.exec();
    return done();
}

// Runs the loop for `period`, for checking that nothing more happens.
inline void RunFor(std::chrono::milliseconds period) {
    QEventLoop loop;
    QTimer::singleShot(period, &loop, &QEventLoop::quit);
    loop.exec();
}

// The running test binary, for tests that start a second copy of it.
inline std::string SelfPath() { return QCoreApplication::applicationFilePath().toStdString(); }

}  // namespace zolv::qt::test

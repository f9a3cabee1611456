// SignalWatcher.h: turns SIGTERM, SIGINT and SIGHUP into a call on the loop.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace zolv::qt {

// A signal handler may do almost nothing, so it only writes a byte into a
// pipe; the loop reads it and runs `onSignal` like any other event. One
// watcher per process.
class SignalWatcher final : public QObject {
public:
    explicit SignalWatcher(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~SignalWatcher() override;

private:
    void Drain();

    std::function<void(int)> onSignal;
    std::unique_ptr<QSocketNotifier> notifier;
};

}  // namespace zolv::qt

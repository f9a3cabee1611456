// QtLoop.cpp: QTimer-backed timers and queued calls.
#include "zolv/qt/QtLoop.h"

#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace zolv::qt {

struct QtLoop::Timer {
    QTimer* timer = nullptr;  // a child of the loop's context
    Repeat repeat = Repeat::Once;
    // Shared, so a handler that stops its own timer keeps running on a live
    // function object.
    std::shared_ptr<std::function<void()>> onFire;
};

QtLoop::QtLoop() : context(std::make_unique<QObject>()) {}

QtLoop::~QtLoop() {
    // The context deletes every QTimer, and with it the queued calls aimed at it.
    context.reset();
}

TimerId QtLoop::Start(std::chrono::milliseconds period, Repeat repeat, std::function<void()> onFire) {
    auto entry = std::make_unique<Timer>();
    entry->repeat = repeat;
    entry->onFire = std::make_shared<std::function<void()>>(std::move(onFire));
    entry->timer = new QTimer(context.get());
    QTimer* timer = entry->timer;
    const std::uint64_t handle = timers.Insert(std::move(entry));

    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(repeat == Repeat::Once);
    timer->setInterval(std::max(period, kMinimumPeriod));
    QObject::connect(timer, &QTimer::timeout, context.get(), [this, handle] { Fire(handle); });
    timer->start();
    return TimerId{handle};
}

void QtLoop::Stop(TimerId id) {
    std::unique_ptr<Timer> entry = timers.Take(id.value);
    if (!entry) return;  // finished, stopped before, or never ours
    entry->timer->stop();
    entry->timer->disconnect();
    // The timer may be the one whose timeout is being delivered right now.
    entry->timer->deleteLater();
}

void QtLoop::Fire(std::uint64_t handle) {
    Timer* entry = timers.Find(handle);
    if (!entry) return;  // stopped after its timeout was already on its way
    std::shared_ptr<std::function<void()>> onFire = entry->onFire;
    if (entry->repeat == Repeat::Once) Stop(TimerId{handle});
    if (*onFire) (*onFire)();
}

void QtLoop::Post(std::function<void()> call) {
    // Queued calls to one receiver run in the order they were posted.
    QMetaObject::invokeMethod(
        context.get(),
        [call = std::move(call)] {
            if (call) call();
        },
        Qt::QueuedConnection);
}

}  // namespace zolv::qt

// QtLoop.h: timers and posted calls on the Qt event loop of the program's one thread.
#pragma once

#include <QObject>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "zolv/platform/Poster.h"
#include "zolv/platform/Timers.h"
#include "zolv/qt/SlotMap.h"

class QTimer;

namespace zolv::qt {

// One QTimer per started timer. Everything runs on the thread that made the
// loop; destroying it stops every timer and drops every call not yet run.
class QtLoop final : public Timers, public Poster {
public:
    // The desktop timer granularity the program's timings were made for; a
    // zero-length Qt timer would fire tens of thousands of times a second.
    static constexpr std::chrono::milliseconds kMinimumPeriod{55};

    QtLoop();
    ~QtLoop() override;
    QtLoop(const QtLoop&) = delete;
    QtLoop& operator=(const QtLoop&) = delete;

    TimerId Start(std::chrono::milliseconds period, Repeat repeat, std::function<void()> onFire) override;
    void Stop(TimerId id) override;
    void Post(std::function<void()> call) override;

    std::size_t RunningTimers() const { return timers.Size(); }

private:
    struct Timer;
    void Fire(std::uint64_t handle);

    std::unique_ptr<QObject> context;
    SlotMap<Timer> timers;
};

}  // namespace zolv::qt

// QtClock.h: the real clock, for the desktop and headless front ends.
#pragma once

#include <QElapsedTimer>
#include <cstdint>

#include "zolv/platform/Clock.h"

namespace zolv::qt {

class QtClock final : public Clock {
public:
    QtClock();
    std::int64_t Now() const override;
    // Counted from the clock's construction on the system's monotonic clock,
    // so changing the wall clock never moves it.
    std::int64_t MonotonicMs() const override;
    // The system's time zone rules at that moment (daylight saving included).
    LocalTime ToLocal(std::int64_t secondsSince1970) const override;

private:
    QElapsedTimer elapsed;
};

}  // namespace zolv::qt

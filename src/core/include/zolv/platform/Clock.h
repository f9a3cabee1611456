// Clock.h: wall-clock and monotonic time as the core may read them.
#pragma once

#include <cstdint>

namespace zolv {

// Broken-down local time, as the program shows it to the user.
struct LocalTime {
    int year = 1970;
    int month = 1;    // 1..12
    int day = 1;      // 1..31
    int hour = 0;     // 0..23
    int minute = 0;   // 0..59
    int second = 0;   // 0..60
    int weekday = 4;  // 0 Sunday .. 6 Saturday
    int yearDay = 0;  // 0..365
    int utcOffsetSeconds = 0;
};

// The core never reads the real clock itself: tests run on a virtual clock
// whose time moves only when the test advances it.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since 1970-01-01 00:00 UTC.
    virtual std::int64_t Now() const = 0;
    // Milliseconds from an arbitrary origin; never goes backwards.
    virtual std::int64_t MonotonicMs() const = 0;
    virtual LocalTime ToLocal(std::int64_t secondsSince1970) const = 0;
};

}  // namespace zolv

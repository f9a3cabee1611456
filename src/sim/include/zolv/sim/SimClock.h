// SimClock.h: virtual time that moves only when a test advances it.
#pragma once

#include <cstdint>

#include "zolv/platform/Clock.h"

namespace zolv::sim {

class SimClock final : public Clock {
public:
    // Starts at 2026-01-01 12:00:00 UTC; local time is UTC plus `utcOffset`.
    explicit SimClock(std::int64_t start = 1767268800, int utcOffsetSeconds = 0);

    std::int64_t Now() const override { return startSeconds + monotonic / 1000; }
    std::int64_t MonotonicMs() const override { return monotonic; }
    LocalTime ToLocal(std::int64_t secondsSince1970) const override;

    void AdvanceMs(std::int64_t ms) { monotonic += ms; }
    void SetWallClock(std::int64_t secondsSince1970) { startSeconds = secondsSince1970 - monotonic / 1000; }

private:
    std::int64_t startSeconds;
    std::int64_t monotonic = 0;
    int utcOffset;
};

}  // namespace zolv::sim

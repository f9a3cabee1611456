// SimClock.cpp: civil-date arithmetic for the virtual clock.
#include "zolv/sim/SimClock.h"

namespace zolv::sim {

// Converts seconds since 1970 to local date and time using integer arithmetic and a fixed offset.
SimClock::SimClock(std::int64_t start, int utcOffsetSeconds) : startSeconds(start), utcOffset(utcOffsetSeconds) {}

LocalTime SimClock::ToLocal(std::int64_t t) const {
    // Days from civil, inverted (Howard Hinnant's algorithm), so the sim needs
    // no C library time zone state.
    std::int64_t local = t + utcOffset;
    // Rounds down before 1970: -1 gives day -1 and 86399 seconds, or 23:59:59.
    std::int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    std::int64_t secs = local - days * 86400;
    LocalTime out;
    out.hour = int(secs / 3600);
    out.minute = int(secs % 3600 / 60);
    out.second = int(secs % 60);
    // Adding 11 keeps the sum positive: day 0 gives 4, day -1 gives 3.
    out.weekday = int((days % 7 + 11) % 7);  // 1970-01-01 was a Thursday
    // Counts from 1 March of year 0, putting the leap day last in each counted year.
    std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the counted year, so they belong to the next calendar year.
    if (m <= 2) ++y;
    out.year = int(y);
    out.month = int(m);
    out.day = int(d);
    static constexpr int kCumulative[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // Zero-based: 1 March in a leap year is 59 + 1 - 1 + 1 = 60.
    out.yearDay = kCumulative[m - 1] + int(d) - 1 + ((leap && m > 2) ? 1 : 0);
    out.utcOffsetSeconds = utcOffset;
    return out;
}

}  // namespace zolv::sim

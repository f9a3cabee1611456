// QtClock.cpp: wall time, monotonic time and local time from Qt.
#include "zolv/qt/QtClock.h"

#include <QDateTime>

namespace zolv::qt {

// Monotonic time counts from here, so MonotonicMs values compare only within one QtClock.
QtClock::QtClock() { elapsed.start(); }

std::int64_t QtClock::Now() const { return QDateTime::currentSecsSinceEpoch(); }

std::int64_t QtClock::MonotonicMs() const { return elapsed.elapsed(); }

LocalTime QtClock::ToLocal(std::int64_t secondsSince1970) const {
    const QDateTime local = QDateTime::fromSecsSinceEpoch(secondsSince1970, Qt::LocalTime);
    const QDate date = local.date();
    const QTime time = local.time();
    LocalTime out;
    out.year = date.year();
    out.month = date.month();
    out.day = date.day();
    out.hour = time.hour();
    out.minute = time.minute();
    out.second = time.second();
    // Sunday's 7 wraps to 0, while Monday to Saturday keep 1 to 6.
    out.weekday = date.dayOfWeek() % 7;  // Qt counts Monday 1 .. Sunday 7
    // Qt's day of year starts at 1; here 1 January is 0.
    out.yearDay = date.dayOfYear() - 1;
    // Taken for this very instant, so it includes daylight saving.
    out.utcOffsetSeconds = local.offsetFromUtc();
    return out;
}

}  // namespace zolv::qt

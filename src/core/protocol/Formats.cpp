// Formats.cpp: time stamps, idle times, mode texts and titles.
#include "protocol/Formats.h"

#include <array>
#include <cstdio>

#include "zolv/util/Utf8.h"

namespace zolv {

namespace {

constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

// The hour is printed without padding and the minute with two digits, so 9:05 becomes "[9:05] ".
// The trailing blank lets an event text follow directly.
std::string TimeStamp(const LocalTime& now) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "[%d:%02d] ", now.hour, now.minute);
    return buffer;
}

std::string IdleTimeText(std::uint64_t seconds) {
    // Splits the total into hours, the minutes left over and the seconds left over: 3725 gives 1,
    // 2 and 5.
    const std::uint64_t h = seconds / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
    std::string text;
    char buffer[48];
    if (h > 0) {
        std::snprintf(buffer, sizeof buffer, h == 1 ? "%luhr " : "%luhrs ", static_cast<unsigned long>(h));
        text += buffer;
    }
    if (m > 0) {
        std::snprintf(buffer, sizeof buffer, m == 1 ? "%lumin " : "%lumins ", static_cast<unsigned long>(m));
        text += buffer;
    }
    // Seconds are printed even when zero, so the result is never empty. With nothing before them
    // the unit is spelled out: 45 gives "45 seconds", while 3600 gives "1hr 0secs".
    std::snprintf(buffer, sizeof buffer, text.empty() ? "%lu second" : "%lusec", static_cast<unsigned long>(s));
    text += buffer;
    // Completes either unit chosen above; zero counts as plural.
    if (s != 1) text += 's';
    return text;
}

std::string FullTimeText(const LocalTime& time) {
    char buffer[64];
    // An out-of-range weekday or month falls back to the first table entry, which keeps the array
    // index valid. Weekdays count from 0 for Sunday, months from 1.
    const int weekday = (time.weekday >= 0 && time.weekday < 7) ? time.weekday : 0;
    const int month = (time.month >= 1 && time.month <= 12) ? time.month - 1 : 0;
    std::snprintf(buffer, sizeof buffer, "%s %s %2d %02d:%02d:%02d %d", kDays[weekday], kMonths[month], time.day,
                  time.hour, time.minute, time.second, time.year);
    return buffer;
}

std::string SignOnTimeText(const LocalTime& time) {
    std::string text = FullTimeText(time);
    // The year is the last field, so cutting at the last blank removes it together with that
    // blank.
    const std::size_t space = text.rfind(' ');
    if (space != std::string::npos) text.resize(space);
    return text;
}

std::string ApplyUserModes(std::string_view current, std::string_view modes) {
    std::string work(current);
    bool adding = true;
    for (char c : modes) {
        if (c == '+') {
            adding = true;
        } else if (c == '-') {
            adding = false;
        } else if (adding) {
            work += c;
        } else if (const std::size_t at = work.find(c); at != std::string::npos) {
            // Overwriting rather than erasing keeps the other letters in place; the rebuild below
            // ignores '*'. For "[+iw]" and "+s-w" the work text becomes "[+i*]s", and the result
            // is "[+is]".
            work[at] = '*';
        }
    }
    std::string text = "[+";
    // The fixed list sets the order of the result and drops brackets, signs and modes not listed.
    for (char c : {'i', 'w', 's', 'o'})
        if (work.find(c) != std::string::npos) text += c;
    text += ']';
    return text;
}

std::string ChannelModeText(std::string_view modes, std::string_view param1, std::string_view param2) {
    std::string text = "[";
    text += modes;
    for (std::string_view p : {param1, param2}) {
        if (p.empty()) continue;
        text += ' ';
        text += p;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // The opening bracket plus at most one character, such as "[+", holds no mode worth showing.
    if (text.size() <= 2) return {};
    text += ']';
    return text;
}

std::string ChannelTitle(std::string_view name, std::string_view modes, std::string_view topic) {
    std::string title(name);
    if (!modes.empty()) {
        title += ' ';
        title += modes;
    }
    if (!topic.empty()) {
        title += ": ";
        title += topic;
    }
    constexpr std::size_t kMaxTitle = 750;
    // The limit covers the whole title, and since the topic stands last, a long one loses its end
    // first.
    if (title.size() > kMaxTitle) title.resize(CutPoint(title, kMaxTitle));
    return title;
}

long LeadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    // The index moves past the sign within the comparison. A sign without digits after it still
    // yields 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value > 100000000000L) break;  // long enough to be "big"; no overflow
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

}  // namespace zolv

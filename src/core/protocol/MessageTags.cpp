// MessageTags.cpp: splitting, looking up and unescaping message tags.
#include "protocol/MessageTags.h"

namespace zolv {

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Counts years from March, so January and February belong to the year before and a leap day
    // falls at the year's end.
    year -= month <= 2;
    // Division truncates toward zero; the shift by 399 makes it round down for negative years.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yoe = static_cast<unsigned>(year - era * 400);
    // Day of the year counted from 0 at 1 March. For 1 April the month term is (153 * 1 + 2) / 5 =
    // 31, the length of March.
    const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Each 400-year era has 146097 days, and 719468 days separate 0000-03-01 from 1970-01-01. That
    // date gives 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Reads exactly `count` digits, with no sign or blank accepted. Use `value` only after a true
// result: a failure partway leaves it half built.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

// Both views point into `line`, so its characters must outlive the result.
TaggedLine SplitTags(std::string_view line) {
    if (!line.starts_with('@')) return {{}, line};
    const auto space = line.find(' ');
    // Without a blank the whole line is tags, and nothing is left to dispatch.
    if (space == std::string_view::npos) return {line.substr(1), {}};
    std::string_view rest = line.substr(space);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    return {line.substr(1, space - 1), rest};
}

std::optional<std::string> TagValue(std::string_view tags, std::string_view key) {
    while (!tags.empty()) {
        const auto semi = tags.find(';');
        const std::string_view tag = tags.substr(0, semi);
        // Moves on before the key is compared, so the `continue` below cannot loop on the same
        // tag.
        tags = semi == std::string_view::npos ? std::string_view() : tags.substr(semi + 1);
        const auto equals = tag.find('=');
        if (tag.substr(0, equals) != key) continue;
        if (equals == std::string_view::npos) return std::string();
        // Only the first '=' separates, so "k=a=b" gives "a=b" for "k".
        return UnescapeTagValue(tag.substr(equals + 1));
    }
    return std::nullopt;
}

std::string UnescapeTagValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            out += value[i];
            continue;
        }
        // Steps onto the escaped character; a backslash at the very end has none, so it is
        // dropped.
        if (++i == value.size()) break;
        switch (value[i]) {
            case ':':
                out += ';';
                break;
            case 's':
                out += ' ';
                break;
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            // Covers the escaped backslash too, which yields itself.
            default:
                out += value[i];
                break;
        }
    }
    return out;
}

std::optional<std::int64_t> ParseServerTime(std::string_view text) {
    int year, month, day, hour, minute, second;
    // The length test comes before the fixed positions are indexed: 20 characters is the shortest
    // form, without a fraction.
    if (!Digits(text, 0, 4, year) || text.size() < 20 || text[4] != '-' || !Digits(text, 5, 2, month) ||
        text[7] != '-' || !Digits(text, 8, 2, day) || text[10] != 'T' || !Digits(text, 11, 2, hour) ||
        text[13] != ':' || !Digits(text, 14, 2, minute) || text[16] != ':' || !Digits(text, 17, 2, second)) {
        return std::nullopt;
    }
    std::size_t at = 19;
    if (at < text.size() && text[at] == '.') {
        ++at;
        const std::size_t digits = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        // A dot needs at least one digit after it. The fraction is checked but not used, so the
        // result is in whole seconds.
        if (at == digits) return std::nullopt;
    }
    // The 'Z' must be the last character, so trailing text or a numeric offset is refused.
    if (at + 1 != text.size() || text[at] != 'Z') return std::nullopt;
    // Second 60 is let through for leap seconds; 23:59:60 then equals the next midnight.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
           minute * 60 + second;
}

}  // namespace zolv

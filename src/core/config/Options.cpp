// Options.cpp: the [Options] lists, their defaults, clamps and corrections.
#include "config/Options.h"

#include <algorithm>
#include <array>
#include <climits>
#include <limits>

#include "config/ConfigFile.h"

namespace zolv {
namespace {

// Positions that mean nothing any more; always written as 0.
constexpr std::array<std::size_t, 5> kUnused3 = {15, 17, 22, 23, 24};
constexpr std::array<std::size_t, 2> kUnused4 = {3, 12};
constexpr std::array<std::size_t, 1> kUnused5 = {9};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Like strtol: blanks, a sign and digits; `end` stays at `pos` when no digit follows.
long long ScanNumber(std::string_view text, std::size_t pos, std::size_t& end) {
    std::size_t i = pos;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    const std::size_t digits = i;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value > (LLONG_MAX - 9) / 10 ? LLONG_MAX : value * 10 + (text[i] - '0');
    if (i == digits) {
        end = pos;
        return 0;
    }
    end = i;
    return negative ? -value : value;
}

template <class T>
std::int32_t Saturate(long long value) {
    return static_cast<std::int32_t>(
        std::clamp<long long>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

template <std::size_t N>
void Defaults(OptionsVector<N>& values, std::string_view text) {
    values.fill(0);
    ParseOptionsVector(text, values);
}

}  // namespace

void ParseOptionsVector(std::string_view text, std::span<std::int32_t> values, std::size_t wide32) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < values.size() && pos < text.size(); ++i) {
        std::size_t end = pos;
        const long long value = ScanNumber(text, pos, end);
        values[i] = i == wide32 ? Saturate<std::int32_t>(value) : Saturate<std::int16_t>(value);
        pos = end + 1;
    }
}

std::string FormatOptionsVector(std::span<const std::int32_t> values, std::span<const std::size_t> unused) {
    std::string out;
    out.reserve(values.size() * 4);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const bool zero = std::find(unused.begin(), unused.end(), i) != unused.end();
        out += std::to_string(zero ? 0 : values[i]);
        out += ',';
    }
    return out;
}

void SetDefaultOptions(Settings& s) {
    Defaults(s.options, kOptionsDefault);
    Defaults(s.options2, kOptions2Default);
    Defaults(s.options3, kOptions3Default);
    Defaults(s.options4, kOptions4Default);
    Defaults(s.options5, kOptions5Default);
    Defaults(s.options6, kOptions6Default);
}

void CorrectOptions(Settings& s, bool performHasEntries) {
    if (!performHasEntries) s.options[18] = 0;
    s.options[20] = std::clamp(s.options[20], 512, 4096);

    if (s.options2[1] < 0) s.options2[1] = 0;
    // An impossible online time is dropped as a whole rather than half kept.
    if (s.options2[5] > 59 || s.options2[6] > 59) s.options2[4] = s.options2[5] = s.options2[6] = 0;

    if (s.options3[7] < 1) s.options3[7] = 1;
    if (s.options3[9] < 5) s.options3[9] = 60;
    if (s.options3[10] < 5) s.options3[10] = 120;
    if (s.options3[19] < 5) s.options3[19] = 120;

    s.options4[0] = std::clamp(s.options4[0], 200, 30000);
    // Looking up the host name needs the address first.
    if (s.options2[11] != 0) s.options4[11] = 1;

    s.options5[2] = 1;
    s.options5[5] = std::clamp(s.options5[5], 0, 999);
    if (s.options5[6] < 0) s.options5[6] = 999;
    s.options5[6] = std::clamp(s.options5[6], s.options5[5], 999);

    s.options6[10] = std::clamp(s.options6[10], 1, 100);
}

void LoadOptions(ConfigFile& config, Settings& s) {
    SetDefaultOptions(s);
    ParseOptionsVector(config.Read("Options", "options", kOptionsDefault), s.options);
    ParseOptionsVector(config.Read("Options", "options2", kOptions2Default), s.options2);
    ParseOptionsVector(config.Read("Options", "options3", kOptions3Default), s.options3);
    ParseOptionsVector(config.Read("Options", "options4", kOptions4Default), s.options4);
    ParseOptionsVector(config.Read("Options", "options5", kOptions5Default), s.options5);
    ParseOptionsVector(config.Read("Options", "options6", kOptions6Default), s.options6, 11);
    // An old single [Text] perform line becomes [Perform] later in the load;
    // switching perform-on-connect off before it moves would lose the choice.
    const bool performHasEntries = config.HasEntries("Perform") || !config.Read("Text", "perform").empty();
    CorrectOptions(s, performHasEntries);
}

std::array<std::string, 6> FormatAllOptions(const Settings& s) {
    return {FormatOptionsVector(s.options),
            FormatOptionsVector(s.options2),
            FormatOptionsVector(s.options3, kUnused3),
            FormatOptionsVector(s.options4, kUnused4),
            FormatOptionsVector(s.options5, kUnused5),
            FormatOptionsVector(s.options6)};
}

}  // namespace zolv

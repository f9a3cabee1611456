// Options.cpp: the [Options] lists, their defaults, clamps and corrections.
#include "config/Options.h"

#include <algorithm>
#include <array>
#include <climits>
#include <limits>

#include "config/ConfigFile.h"
#include "config/OptionTable.h"

namespace zolv {
namespace {

// Converts between the six comma-separated [Options] texts and the option values in Settings.
// Loading writes the defaults, overlays each list's numbers by position, then clamps and
// reconciles options that depend on each other. That order matters: a text shorter than its list
// leaves the remaining positions as they were. Formatting walks the same positions back to text,
// with lists numbered from 1 to 6 in both directions.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Like strtol: blanks, a sign and digits; `end` stays at `pos` when no digit follows.
long long ScanNumber(std::string_view text, std::size_t pos, std::size_t& end) {
    std::size_t i = pos;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    const std::size_t digits = i;
    long long value = 0;
    // Once another digit could overflow, the value jumps to LLONG_MAX and stays there, because
    // LLONG_MAX is itself above the threshold. Negating it later still fits.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value > (LLONG_MAX - 9) / 10 ? LLONG_MAX : value * 10 + (text[i] - '0');
    // Skipped blanks or a lone sign are given back too, so the caller moves on by a single byte.
    if (i == digits) {
        end = pos;
        return 0;
    }
    end = i;
    return negative ? -value : value;
}

// Limits to the range of T but returns the common storage type: 40000 becomes 32767 for int16_t
// and stays 40000 for int32_t.
template <class T>
std::int32_t Saturate(long long value) {
    return static_cast<std::int32_t>(
        std::clamp<long long>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

constexpr std::array<std::string_view, 6> kKeys = {"options",  "options2", "options3",
                                                   "options4", "options5", "options6"};
constexpr std::array<std::string_view, 6> kDefaultTexts = {kOptionsDefault,  kOptions2Default, kOptions3Default,
                                                           kOptions4Default, kOptions5Default, kOptions6Default};

}  // namespace

void ParseOptionsVector(std::string_view text, std::span<std::int32_t> values, std::size_t wide32) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < values.size() && pos < text.size(); ++i) {
        std::size_t end = pos;
        const long long value = ScanNumber(text, pos, end);
        values[i] = i == wide32 ? Saturate<std::int32_t>(value) : Saturate<std::int16_t>(value);
        // The byte that stopped the scan is skipped whatever it is. For "500,,7" the scans start
        // at 0, 4 and 5 and give 500, 0, 7, so an empty field overwrites the default with 0.
        pos = end + 1;
    }
}

std::string FormatOptionsVector(const OptionValues& values, int list) {
    const auto positions = values.List(list);
    const std::size_t start = detail::OptionListStart(list);
    std::string out;
    out.reserve(positions.size() * 4);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const bool unused = kOptionTable[start + i].kind == OptionKind::Unused;
        out += std::to_string(unused ? 0 : positions[i]);
        // The last position gets a comma as well; ParseOptionsVector stops at the end of the text,
        // so it adds no extra value.
        out += ',';
    }
    return out;
}

std::string_view OptionsKey(int list) { return kKeys[std::size_t(list - 1)]; }
std::string_view OptionsDefaultText(int list) { return kDefaultTexts[std::size_t(list - 1)]; }

void SetDefaultOptions(Settings& s) {
    for (const OptionInfo& info : kOptionTable) s.options[info.id] = info.defaultValue;
}

void CorrectOptions(Settings& s, bool performHasEntries) {
    auto& o = s.options;
    // Clamping comes first so that the checks between options below compare values already in
    // range.
    for (const OptionInfo& info : kOptionTable) o[info.id] = info.ClampLoaded(o[info.id]);

    if (!performHasEntries) o[Opt::PerformOnConnect] = 0;
    // An impossible online time is dropped as a whole rather than half kept.
    if (o[Opt::TimerMinutes] > 59 || o[Opt::TimerSeconds] > 59)
        o[Opt::TimerHours] = o[Opt::TimerMinutes] = o[Opt::TimerSeconds] = 0;
    // Looking up the host name needs the address first.
    if (o.On(Opt::AlwaysLookUpHost)) o[Opt::AlwaysLookUpAddress] = 1;
    // The maximum gives way, not the minimum: 100 and 50 become 100 and 100.
    o[Opt::ListMaxUsers] = std::max(o[Opt::ListMaxUsers], o[Opt::ListMinUsers]);
}

void LoadOptions(ConfigFile& config, Settings& s) {
    SetDefaultOptions(s);
    for (int list = 1; list <= 6; ++list) {
        // In the other lists the index is one that no position reaches, so all their values
        // saturate to 16 bits.
        const std::size_t wide =
            Describe(kWideOption).List() == list ? Describe(kWideOption).Position() : std::size_t(-1);
        ParseOptionsVector(config.Read("Options", OptionsKey(list), OptionsDefaultText(list)), s.options.List(list),
                           wide);
    }
    // An old single [Text] perform line becomes [Perform] later in the load;
    // switching perform-on-connect off before it moves would lose the choice.
    const bool performHasEntries = config.HasEntries("Perform") || !config.Read("Text", "perform").empty();
    CorrectOptions(s, performHasEntries);
}

std::array<std::string, 6> FormatAllOptions(const Settings& s) {
    std::array<std::string, 6> texts;
    for (int list = 1; list <= 6; ++list) texts[std::size_t(list - 1)] = FormatOptionsVector(s.options, list);
    return texts;
}

}  // namespace zolv

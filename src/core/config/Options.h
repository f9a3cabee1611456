// Options.h: reading and writing the six [Options] lists.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "config/Settings.h"

namespace zolv {

// The stored default text of each list ("options" ... "options6"); they
// read as the defaults of the option table.
inline constexpr std::string_view kOptionsDefault = "0,1,0,0,0,0,200,0,0,0,1,1,0,0,0,0,1,0,0,0,512,0,1,1,0,0";
inline constexpr std::string_view kOptions2Default = "5,50,0,0,0,0,0,0,1,1,1,1,0,0,1,1,1,1,0,0,1,1";
inline constexpr std::string_view kOptions3Default = "0,1,0,1,1,0,0,1,0,60,120,0,0,0,1,0,0,0,0,120,20,10,0,0,0";
inline constexpr std::string_view kOptions4Default = "500,0,0,0,0,0, 1,1,1,0,0,1, 0,0,0,0,0,1, 0,1,0,0,0,0, 1,1,0,0,0";
inline constexpr std::string_view kOptions5Default = "800,0,1,1,0,0,999,0,0,0,1,0,1,0,0,0,10,0,0,1";
inline constexpr std::string_view kOptions6Default = "1,1,1,1,1,1,1,1,1,1,4,0";

// Reads `text` over `values` (which hold the defaults): numbers left to
// right, each scan starting one byte after the previous one stopped, until
// the text ends. Every position saturates to 16 bits signed except
// `wide32` (the index of a 32-bit position, or npos).
void ParseOptionsVector(std::string_view text, std::span<std::int32_t> values,
                        std::size_t wide32 = static_cast<std::size_t>(-1));
// "%d," per position of list `list` (1 .. 6); unused positions are written as 0.
std::string FormatOptionsVector(const OptionValues& values, int list);

// Every option position at its default.
void SetDefaultOptions(Settings& settings);
// The key and default text of list `list` (1 .. 6).
std::string_view OptionsKey(int list);
std::string_view OptionsDefaultText(int list);
// The clamps and corrections applied after loading. `performHasEntries`
// says whether [Perform] holds commands (perform-on-connect needs some).
void CorrectOptions(Settings& settings, bool performHasEntries);

// Reads the six lists from [Options], defaults first, then corrects them.
void LoadOptions(ConfigFile& config, Settings& settings);
// The six texts as written to [Options], in order.
std::array<std::string, 6> FormatAllOptions(const Settings& settings);

}  // namespace zolv

// Formats.h: the texts that server replies are turned into, as pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zolv/platform/Clock.h"

namespace zolv {

// "[%d:%02d] " before an event text when time stamps are on.
std::string TimeStamp(const LocalTime& now);

// An idle time in words: "1hr 2mins 5secs", "1 second", "1min 0secs".
std::string IdleTimeText(std::uint64_t seconds);

// The 24-character time text without its year: "Wed Jan 28 03:11:17".
std::string SignOnTimeText(const LocalTime& time);
// The whole 24-character time text: "Wed Jan 28 03:11:17 1995".
std::string FullTimeText(const LocalTime& time);

// Applies a user mode string ("+iw-s") to the own-mode text ("[+iw]") and
// returns the rebuilt text: "[+" and those of i, w, s, o that remain, "]".
std::string ApplyUserModes(std::string_view current, std::string_view modes);

// The channel-mode text of a 324 reply: "[+tnl 10]", or empty when there is
// nothing but the sign.
std::string ChannelModeText(std::string_view modes, std::string_view param1, std::string_view param2);

// A channel window's title: the name, " " and the modes when known, ": " and
// the topic when not empty, at most 750 bytes.
std::string ChannelTitle(std::string_view name, std::string_view modes, std::string_view topic);

// A decimal number at the start of `text` (leading blanks and a sign
// allowed, as the C library reads it); 0 when there is none.
long LeadingNumber(std::string_view text);

}  // namespace zolv

// AddressMask.h: the program's wildcard matching of nick!user@host masks, and
// the masks built from an address for bans, ignores and the users list.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zolv {

// One-sided match: "*" stands for any run of characters (also none), "?" for
// exactly one; letters compare ignoring ASCII case. When the text runs out,
// what is left of the mask may be at most one "*": "a*" matches "a" but "a**"
// does not. Time at most proportional to mask length x text length, so no mask
// a stranger's address meets can stall the program.
bool WildMatch(std::string_view mask, std::string_view text);

// Two-sided match, wildcards allowed on both sides (a users-list mask against
// a ban mask): "?" on either side matches any one character, a "*" on either
// side any run of the other side. Same time bound as WildMatch.
bool MaskMatch(std::string_view a, std::string_view b);

// The mask of `address` (nick!user@host) for one mask type:
//   0 nick!*user@host  1 *!*user@host  2 *!*@host  3 *!*user@domain  4 *!*@domain
// Any other type gives type 0. One leading "~" of the user is dropped, and for
// types other than 2 and 4 the user keeps only its last 9 characters. None when
// the address has no "!" or no "@" after it.
std::optional<std::string> BuildMask(std::string_view address, int type);

// The domain form of a host used by mask types 3 and 4: 1.2.3.4 becomes
// 1.2.3.*, a.b.example.net becomes *.b.example.net, a host without "." stays.
std::string MaskDomain(std::string_view host);

}  // namespace zolv

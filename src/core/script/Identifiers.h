// Identifiers.h: the names of the $identifiers and how each is written.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zolv {

enum class IdentifierForm : std::uint8_t {
    Plain,     // characters after the name are appended to the value
    Alone,     // only the name itself ($cr, $lf, $port)
    Function,  // needs "(" directly after the name
};

struct IdentifierName {
    std::string_view name;
    int id;
    IdentifierForm form;
    std::uint8_t minArgs;
    std::uint8_t maxArgs;
    bool remote;  // the value belongs to the remote event being handled
};

// The entry whose name is the longest case-insensitive prefix of `text` and
// whose form fits what follows it; remote names only when `remote`, and
// preferred then. Null when none.
const IdentifierName* MatchIdentifier(std::string_view text, bool remote);

// Every entry, in the table's order; a name may stand more than once (a plain
// value beside a call, a remote value beside a general one).
std::span<const IdentifierName> IdentifierNames();

}  // namespace zolv

// IgnoreList.h: the question the message handlers ask of the ignore list.
#pragma once

#include <string_view>

namespace zolv {

class IgnoreList {
public:
    virtual ~IgnoreList() = default;
    // `address` is the sender's nick!user@host, lower-cased; `kind` one of
    // "invite", "notice", "channel", "ctcp", "private".
    virtual bool IsIgnored(std::string_view address, std::string_view kind) const = 0;
};

// An empty ignore list: nobody is ignored.
class NullIgnoreList final : public IgnoreList {
public:
    bool IsIgnored(std::string_view, std::string_view) const override { return false; }
};

}  // namespace zolv

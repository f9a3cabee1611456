// OpLists.h: the auto-op and protect look-ups the message handlers make.
#pragma once

#include <string_view>

namespace zolv {

class OpLists {
public:
    virtual ~OpLists() = default;
    // `address` is nick!user@host. Both answer for one channel.
    virtual bool AutoOpMatches(std::string_view channel, std::string_view address) const = 0;
    virtual bool IsProtected(std::string_view channel, std::string_view address) const = 0;
};

// Empty lists: nobody is opped automatically or protected.
class NullOpLists final : public OpLists {
public:
    bool AutoOpMatches(std::string_view, std::string_view) const override { return false; }
    bool IsProtected(std::string_view, std::string_view) const override { return false; }
};

}  // namespace zolv

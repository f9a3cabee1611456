// AddressList.h: the internal list of the addresses of nicks seen on channels.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zolv {

class AddressList {
public:
    virtual ~AddressList() = default;
    // Remembers nick's user@host; a nick already known keeps the address it has.
    virtual void Add(std::string_view nick, std::string_view userHost) = 0;
    virtual void Rename(std::string_view oldNick, std::string_view newNick) = 0;
    virtual void Drop(std::string_view nick) = 0;
    // nick!user@host, none when unknown.
    virtual std::optional<std::string> Find(std::string_view nick) const = 0;
};

// Remembers nothing.
class NullAddressList final : public AddressList {
public:
    void Add(std::string_view, std::string_view) override {}
    void Rename(std::string_view, std::string_view) override {}
    void Drop(std::string_view) override {}
    std::optional<std::string> Find(std::string_view) const override { return std::nullopt; }
};

}  // namespace zolv

// InternalAddresses.h: the addresses of the nicks seen on the user's channels,
// one "nick!user@host" line per nick, in the order first seen.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "remote/AddressList.h"
#include "zolv/util/Ascii.h"

namespace zolv {

class InternalAddressList final : public AddressList {
public:
    // A nick already known keeps its address.
    void Add(std::string_view nick, std::string_view userHost) override;
    void Rename(std::string_view oldNick, std::string_view newNick) override;
    void Drop(std::string_view nick) override;
    std::optional<std::string> Find(std::string_view nick) const override;

    std::size_t Size() const { return index.size(); }
    void Clear();

private:
    // Lines in first-seen order; a dropped slot is empty until compacted.
    std::vector<std::string> lines;
    std::unordered_map<std::string, std::size_t, HashNoCase, EqualNoCase> index;
    std::size_t dropped = 0;
    void Compact();
};

}  // namespace zolv

// StringList.h: an ordered list of strings, each carrying a small integer tag.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zolv {

struct StringItem {
    std::string text;
    int tag = 0;

    bool operator==(const StringItem&) const = default;
};

// The one list shape behind list sections, histories and queues. Look-ups
// compare ASCII case-insensitively, as every name in the program does.
class StringList {
public:
    StringList() = default;
    StringList(std::initializer_list<std::string_view> texts);

    void Append(std::string text, int tag = 0);
    // Before the first item that sorts after `text` (case-insensitive), so
    // equal items keep the order they arrived in.
    void InsertInOrder(std::string text, int tag = 0);
    // Moves `text` to the front, dropping an earlier equal item; with a
    // non-zero `limit` the list is then cut to that many items.
    void PushFront(std::string text, int tag = 0, std::size_t limit = 0);
    void Insert(std::size_t index, std::string text, int tag = 0);
    void Erase(std::size_t index);
    void Clear() { items.clear(); }

    // Index of the first item equal to `text` ignoring case, or npos.
    std::size_t Find(std::string_view text) const;
    bool Contains(std::string_view text) const { return Find(text) != npos; }

    std::size_t size() const { return items.size(); }
    bool empty() const { return items.empty(); }
    StringItem& operator[](std::size_t i) { return items[i]; }
    const StringItem& operator[](std::size_t i) const { return items[i]; }
    auto begin() { return items.begin(); }
    auto end() { return items.end(); }
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }

    // The texts alone, in order.
    std::vector<std::string> Texts() const;

    bool operator==(const StringList&) const = default;

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    std::vector<StringItem> items;
};

}  // namespace zolv

// StringList.cpp: the ordered, tagged string list.
#include "zolv/util/StringList.h"

#include <algorithm>

#include "zolv/util/Ascii.h"

namespace zolv {

// Keeps tagged strings in one vector whose order depends on the calls used. InsertInOrder does a
// binary search, so it needs a list already sorted by CompareNoCase; Append, Insert or PushFront
// can break that order. Lookups ignore case.
StringList::StringList(std::initializer_list<std::string_view> texts) {
    for (auto t : texts) items.push_back({std::string(t), 0});
}

void StringList::Append(std::string text, int tag) { items.push_back({std::move(text), tag}); }

void StringList::InsertInOrder(std::string text, int tag) {
    // The upper bound puts a text after its equals, so these stay in order of arrival.
    auto at = std::upper_bound(items.begin(), items.end(), text, [](const std::string& t, const StringItem& item) {
        return CompareNoCase(t, item.text) < 0;
    });
    items.insert(at, {std::move(text), tag});
}

void StringList::PushFront(std::string text, int tag, std::size_t limit) {
    // The old entry goes first, so the new spelling and tag replace it. With limit 3, pushing "B"
    // onto a, b, c gives B, a, c; pushing "d" then drops c.
    if (auto at = Find(text); at != npos) Erase(at);
    items.insert(items.begin(), {std::move(text), tag});
    if (limit != 0 && items.size() > limit) items.resize(limit);
}

void StringList::Insert(std::size_t index, std::string text, int tag) {
    if (index > items.size()) index = items.size();
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), {std::move(text), tag});
}

void StringList::Erase(std::size_t index) {
    if (index < items.size()) items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
}

std::size_t StringList::Find(std::string_view text) const {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (EqualsNoCase(items[i].text, text)) return i;
    return npos;
}

std::vector<std::string> StringList::Texts() const {
    std::vector<std::string> out;
    out.reserve(items.size());
    for (const auto& item : items) out.push_back(item.text);
    return out;
}

}  // namespace zolv

// NickList.cpp: the ranked member list kept in an order-statistic treap.
#include "protocol/NickList.h"

namespace zolv {

namespace {

constexpr int Group(NickRank rank) {
    // Operators sort first, regular members last.
    return rank == NickRank::Operator ? 0 : rank == NickRank::Voiced ? 1 : 2;
}

}  // namespace

NickList::NickList(std::uint64_t seed) : random(seed ? seed : 0x9e3779b97f4a7c15ull) {}

void NickList::AttachTo(Ui& ui, WindowId window) {
    sink = [&ui, window](const ListChange& change) { ui.ListChanged(window, change); };
}

void NickList::BeginUpdate() {
    if (updateDepth++ == 0) heldChanges = 0;
}

void NickList::EndUpdate() {
    if (updateDepth == 0 || --updateDepth != 0) return;
    if (heldChanges == 0 || !sink) return;
    sink(heldChanges == 1 ? heldChange : ListChange{ListChange::Kind::Reset, 0, 0});
}

void NickList::Notify(ListChange change) {
    if (updateDepth > 0) {
        ++heldChanges;
        heldChange = change;
        return;
    }
    if (sink) sink(change);
}

std::uint32_t NickList::NextPriority() {
    // xorshift64*: the tree only needs priorities unrelated to the keys.
    random ^= random >> 12;
    random ^= random << 25;
    random ^= random >> 27;
    return std::uint32_t((random * 0x2545f4914f6cdd1dull) >> 32);
}

bool NickList::Before(NickRank rankA, std::uint64_t orderA, NickRank rankB, std::uint64_t orderB) {
    const int ga = Group(rankA), gb = Group(rankB);
    if (ga != gb) return ga < gb;
    return orderA > orderB;
}

void NickList::Pull(std::uint32_t n) { nodes[n].size = 1 + Size(nodes[n].left) + Size(nodes[n].right); }

void NickList::Split(std::uint32_t n, NickRank rank, std::uint64_t order, std::uint32_t& l, std::uint32_t& r) {
    // Expected depth is logarithmic, so recursion stays shallow.
    if (n == kNone) {
        l = r = kNone;
        return;
    }
    if (Before(nodes[n].rank, nodes[n].order, rank, order)) {
        Split(nodes[n].right, rank, order, nodes[n].right, r);
        l = n;
    } else {
        Split(nodes[n].left, rank, order, l, nodes[n].left);
        r = n;
    }
    Pull(n);
}

std::uint32_t NickList::Merge(std::uint32_t l, std::uint32_t r) {
    if (l == kNone) return r;
    if (r == kNone) return l;
    if (nodes[l].priority > nodes[r].priority) {
        nodes[l].right = Merge(nodes[l].right, r);
        Pull(l);
        return l;
    }
    nodes[r].left = Merge(l, nodes[r].left);
    Pull(r);
    return r;
}

std::size_t NickList::PositionOf(std::uint32_t target) const {
    const Node& t = nodes[target];
    std::size_t before = 0;
    std::uint32_t n = root;
    while (n != kNone && n != target) {
        if (Before(t.rank, t.order, nodes[n].rank, nodes[n].order)) {
            n = nodes[n].left;
        } else {
            before += Size(nodes[n].left) + 1;
            n = nodes[n].right;
        }
    }
    return before + Size(t.left);
}

std::uint32_t NickList::NodeAt(std::size_t index) const {
    std::uint32_t n = root;
    while (n != kNone) {
        const std::size_t leftSize = Size(nodes[n].left);
        if (index < leftSize) {
            n = nodes[n].left;
        } else if (index == leftSize) {
            return n;
        } else {
            index -= leftSize + 1;
            n = nodes[n].right;
        }
    }
    return kNone;
}

std::size_t NickList::InsertNode(std::uint32_t node) {
    std::uint32_t l = kNone, r = kNone;
    Split(root, nodes[node].rank, nodes[node].order, l, r);
    const std::size_t row = Size(l);
    root = Merge(Merge(l, node), r);
    return row;
}

std::size_t NickList::EraseNode(std::uint32_t node) {
    const std::size_t row = PositionOf(node);
    // Find the parent link of the node, then replace it by its merged children.
    std::uint32_t* link = &root;
    const Node& t = nodes[node];
    std::vector<std::uint32_t> path;
    while (*link != node) {
        path.push_back(*link);
        link =
            Before(t.rank, t.order, nodes[*link].rank, nodes[*link].order) ? &nodes[*link].left : &nodes[*link].right;
    }
    *link = Merge(t.left, t.right);
    for (auto it = path.rbegin(); it != path.rend(); ++it) Pull(*it);
    return row;
}

NickRank NickList::Set(std::string_view nick, NickRank rank) {
    if (nick.empty() || nick.size() > kMaxNickLength) return NickRank::None;
    if (rank == NickRank::None) return NickRank::None;
    auto found = byNick.find(nick);
    if (found != byNick.end()) {
        Node& node = nodes[found->second];
        if (node.rank == rank) return rank;
        if ((rank == NickRank::Voiced || rank == NickRank::VoiceTaken) && node.rank == NickRank::Operator) return rank;
        // Moving: the entry leaves its place and comes back at the head of its new group.
        const std::uint32_t index = found->second;
        const std::size_t oldRow = EraseNode(index);
        nodes[index].left = nodes[index].right = kNone;
        nodes[index].size = 1;
        nodes[index].rank = rank == NickRank::VoiceTaken ? NickRank::Regular : rank;
        nodes[index].order = nextOrder++;
        nodes[index].priority = NextPriority();
        const std::size_t newRow = InsertNode(index);
        if (oldRow == newRow) {
            Notify({ListChange::Kind::Changed, int(newRow), 1});
        } else {
            BeginUpdate();
            Notify({ListChange::Kind::Removed, int(oldRow), 1});
            Notify({ListChange::Kind::Inserted, int(newRow), 1});
            EndUpdate();
        }
        return nodes[index].rank;
    }

    std::uint32_t index;
    if (!freeNodes.empty()) {
        index = freeNodes.back();
        freeNodes.pop_back();
    } else {
        index = std::uint32_t(nodes.size());
        nodes.emplace_back();
    }
    auto [it, inserted] = byNick.emplace(std::string(nick), index);
    (void)inserted;
    Node& node = nodes[index];
    node = Node{};
    node.rank = rank == NickRank::VoiceTaken ? NickRank::Regular : rank;
    node.order = nextOrder++;
    node.priority = NextPriority();
    node.nick = &it->first;
    const std::size_t row = InsertNode(index);
    Notify({ListChange::Kind::Inserted, int(row), 1});
    return nodes[index].rank;
}

NickRank NickList::Remove(std::string_view nick) {
    if (nick.empty() || nick.size() > kMaxNickLength) return NickRank::None;
    auto found = byNick.find(nick);
    if (found == byNick.end()) return NickRank::None;
    const std::uint32_t index = found->second;
    const NickRank had = nodes[index].rank;
    const std::size_t row = EraseNode(index);
    nodes[index] = Node{};
    freeNodes.push_back(index);
    byNick.erase(found);
    Notify({ListChange::Kind::Removed, int(row), 1});
    return had;
}

NickRank NickList::Query(std::string_view nick) const {
    if (nick.empty() || nick.size() > kMaxNickLength) return NickRank::None;
    auto found = byNick.find(nick);
    return found == byNick.end() ? NickRank::None : nodes[found->second].rank;
}

void NickList::Clear() {
    const bool hadAny = !byNick.empty();
    byNick.clear();
    nodes.clear();
    freeNodes.clear();
    root = kNone;
    if (hadAny) Notify({ListChange::Kind::Reset, 0, 0});
}

NickEntry NickList::At(std::size_t index) const {
    const std::uint32_t n = NodeAt(index);
    if (n == kNone) return {};
    return {*nodes[n].nick, nodes[n].rank};
}

std::string NickList::MirrorText(std::size_t index) const {
    const NickEntry entry = At(index);
    return MirrorTextFor(entry.nick, entry.rank);
}

std::string NickList::MirrorTextFor(std::string_view nick, NickRank rank) {
    std::string text;
    text.reserve(nick.size() + 1);
    if (rank == NickRank::Operator) text += '@';
    if (rank == NickRank::Voiced) text += '+';
    text += nick;
    return text;
}

std::optional<std::size_t> NickList::IndexOf(std::string_view nick) const {
    if (nick.empty() || nick.size() > kMaxNickLength) return std::nullopt;
    auto found = byNick.find(nick);
    if (found == byNick.end()) return std::nullopt;
    return PositionOf(found->second);
}

std::vector<NickEntry> NickList::Entries() const {
    std::vector<NickEntry> out;
    out.reserve(byNick.size());
    // In-order walk with an explicit stack: the tree may be deep enough
    // that recursion is not worth the risk.
    std::vector<std::uint32_t> stack;
    std::uint32_t n = root;
    while (n != kNone || !stack.empty()) {
        while (n != kNone) {
            stack.push_back(n);
            n = nodes[n].left;
        }
        n = stack.back();
        stack.pop_back();
        out.push_back({*nodes[n].nick, nodes[n].rank});
        n = nodes[n].right;
    }
    return out;
}

std::int16_t NickListOp(NickList& list, std::string_view nick, NickOp op, NickRank rank) {
    switch (op) {
        case NickOp::Remove:
            return std::int16_t(list.Remove(nick));
        case NickOp::Set:
            return std::int16_t(list.Set(nick, rank));
        case NickOp::Query:
            return std::int16_t(list.Query(nick));
    }
    return 0;
}

void AddNamesWords(NickList& list, std::string_view names) {
    std::size_t pos = 0;
    while (pos < names.size()) {
        if (names[pos] == ' ') {
            ++pos;
            continue;
        }
        std::size_t end = names.find(' ', pos);
        if (end == std::string_view::npos) end = names.size();
        std::string_view word = names.substr(pos, end - pos);
        pos = end;
        // A server with multi-prefix lists every prefix a member holds
        // ("@+nick"): the highest one decides. Owners and admins rank as
        // operators, half-operators as voiced.
        NickRank rank = NickRank::Regular;
        std::size_t marks = 0;
        for (; marks < word.size(); ++marks) {
            const char c = word[marks];
            if (c == '@' || c == '~' || c == '&') {
                rank = NickRank::Operator;
            } else if (c == '+' || c == '%') {
                if (rank != NickRank::Operator) rank = NickRank::Voiced;
            } else {
                break;
            }
        }
        if (marks < word.size()) list.Set(word.substr(marks), rank);
    }
}

}  // namespace zolv

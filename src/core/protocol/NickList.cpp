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
    if (updateDepth++ == 0) {
        heldChanges = 0;
        heldInsert = kNone;
    }
}

void NickList::EndUpdate() {
    if (updateDepth == 0 || --updateDepth != 0) return;
    Settle();
    if (heldChanges == 0 || !sink) return;
    if (heldChanges == 1 && heldInsert != kNone) heldChange.first = int(PositionOf(heldInsert));
    sink(heldChanges == 1 ? heldChange : ListChange{ListChange::Kind::Reset, 0, 0});
}

void NickList::Notify(ListChange change) {
    if (updateDepth > 0) {
        ++heldChanges;
        heldChange = change;
        heldInsert = kNone;
        return;
    }
    if (sink) sink(change);
}

// --- the nick index --------------------------------------------------------

std::uint32_t NickList::HashOf(std::string_view nick) {
    // The probe starts at the low bits, which FNV leaves poorly mixed for
    // nicks that differ only at the end ("nick1", "nick2"): mix them in.
    std::uint64_t h = HashNoCase{}(nick);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return std::uint32_t(h);
}

void NickList::Prefetch(std::string_view nick) const {
    if (table.empty()) return;
    __builtin_prefetch(&table[HashOf(nick) & (table.size() - 1)]);
}

std::size_t NickList::Probe(std::string_view nick, std::uint32_t hash) const {
    const std::size_t mask = table.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = table[i];
        if (slot.node == kNone) return i;
        if (slot.hash == hash && EqualsNoCase(nodes[slot.node].nick, nick)) return i;
    }
}

void NickList::Grow() {
    std::vector<Slot> old = std::move(table);
    table.assign(old.empty() ? 16 : old.size() * 2, Slot{});
    const std::size_t mask = table.size() - 1;
    for (const Slot& slot : old) {
        if (slot.node == kNone) continue;
        std::size_t i = slot.hash & mask;
        while (table[i].node != kNone) i = (i + 1) & mask;
        table[i] = slot;
    }
}

void NickList::RemoveSlot(std::size_t hole) {
    // Linear probing: later members of the run move back into the hole, so
    // no search ever stops early at it.
    const std::size_t mask = table.size() - 1;
    for (std::size_t i = (hole + 1) & mask; table[i].node != kNone; i = (i + 1) & mask) {
        const std::size_t home = table[i].hash & mask;
        // Whether `home` lies cyclically in (hole, i]: then the member stays.
        const bool stays = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
        if (stays) continue;
        table[hole] = table[i];
        hole = i;
    }
    table[hole] = Slot{};
    --members;
}

// --- the tree --------------------------------------------------------------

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

void NickList::Pull(std::uint32_t n) const { nodes[n].size = 1 + Size(nodes[n].left) + Size(nodes[n].right); }

void NickList::Split(std::uint32_t n, NickRank rank, std::uint64_t order, std::uint32_t& l, std::uint32_t& r) const {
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

std::uint32_t NickList::Merge(std::uint32_t l, std::uint32_t r) const {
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

std::uint32_t NickList::BuildTree(const std::vector<std::uint32_t>& sorted) const {
    // A treap over keys already in order, built along its right spine: each
    // node pops the spine nodes of lower priority as its left subtree. A node
    // popped is finished, so its size is right then.
    std::vector<std::uint32_t> spine;
    for (std::uint32_t n : sorted) {
        std::uint32_t last = kNone;
        while (!spine.empty() && nodes[spine.back()].priority < nodes[n].priority) {
            last = spine.back();
            spine.pop_back();
            Pull(last);
        }
        nodes[n].left = last;
        nodes[n].right = kNone;
        if (!spine.empty()) nodes[spine.back()].right = n;
        spine.push_back(n);
    }
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) Pull(*it);
    return spine.empty() ? kNone : spine.front();
}

void NickList::Settle() const {
    if (pending.empty()) return;
    // Every pending member is newer than any in the tree, so each group's
    // new members go to that group's head, newest first.
    for (const NickRank rank : {NickRank::Operator, NickRank::Voiced, NickRank::Regular}) {
        std::vector<std::uint32_t> sorted;
        for (auto it = pending.rbegin(); it != pending.rend(); ++it)
            if (Group(nodes[*it].rank) == Group(rank)) sorted.push_back(*it);
        if (sorted.empty()) continue;
        std::uint32_t l = kNone, r = kNone;
        Split(root, rank, ~std::uint64_t{0}, l, r);
        root = Merge(Merge(l, BuildTree(sorted)), r);
    }
    pending.clear();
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
    // Room for one more first, so the slot found stays the one to fill.
    if ((members + 1) * 2 > table.size()) Grow();
    const std::uint32_t hash = HashOf(nick);
    const std::size_t slot = Probe(nick, hash);
    if (table[slot].node != kNone) {
        const std::uint32_t index = table[slot].node;
        Node& node = nodes[index];
        if (node.rank == rank) return rank;
        if ((rank == NickRank::Voiced || rank == NickRank::VoiceTaken) && node.rank == NickRank::Operator) return rank;
        // Moving: the entry leaves its place and comes back at the head of its new group.
        Settle();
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
    Node& node = nodes[index];
    node = Node{};
    node.rank = rank == NickRank::VoiceTaken ? NickRank::Regular : rank;
    node.order = nextOrder++;
    node.priority = NextPriority();
    node.nick.assign(nick);
    table[slot] = {hash, index};
    ++members;
    if (updateDepth > 0) {
        // Its row is worked out only if it turns out to be the update's one change.
        pending.push_back(index);
        Notify({ListChange::Kind::Inserted, 0, 1});
        heldInsert = index;
    } else {
        const std::size_t row = InsertNode(index);
        Notify({ListChange::Kind::Inserted, int(row), 1});
    }
    return nodes[index].rank;
}

NickRank NickList::Remove(std::string_view nick) {
    if (nick.empty() || nick.size() > kMaxNickLength) return NickRank::None;
    if (table.empty()) return NickRank::None;
    const std::size_t slot = Probe(nick, HashOf(nick));
    if (table[slot].node == kNone) return NickRank::None;
    const std::uint32_t index = table[slot].node;
    const NickRank had = nodes[index].rank;
    Settle();
    const std::size_t row = EraseNode(index);
    nodes[index] = Node{};
    freeNodes.push_back(index);
    RemoveSlot(slot);
    Notify({ListChange::Kind::Removed, int(row), 1});
    return had;
}

NickRank NickList::Query(std::string_view nick) const {
    if (nick.empty() || nick.size() > kMaxNickLength) return NickRank::None;
    if (table.empty()) return NickRank::None;
    const Slot& slot = table[Probe(nick, HashOf(nick))];
    return slot.node == kNone ? NickRank::None : nodes[slot.node].rank;
}

void NickList::Clear() {
    const bool hadAny = members != 0;
    table.clear();
    members = 0;
    nodes.clear();
    pending.clear();
    freeNodes.clear();
    root = kNone;
    heldInsert = kNone;
    if (hadAny) Notify({ListChange::Kind::Reset, 0, 0});
}

NickEntry NickList::At(std::size_t index) const {
    Settle();
    const std::uint32_t n = NodeAt(index);
    if (n == kNone) return {};
    return {nodes[n].nick, nodes[n].rank};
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
    if (table.empty()) return std::nullopt;
    const Slot& slot = table[Probe(nick, HashOf(nick))];
    if (slot.node == kNone) return std::nullopt;
    Settle();
    return PositionOf(slot.node);
}

std::vector<NickEntry> NickList::Entries() const {
    Settle();
    std::vector<NickEntry> out;
    out.reserve(members);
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
        out.push_back({nodes[n].nick, nodes[n].rank});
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
    struct Word {
        std::string_view nick;
        NickRank rank;
    };
    std::vector<Word> words;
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
        if (marks < word.size()) words.push_back({word.substr(marks), rank});
    }
    // A big channel's index is far larger than the cache: ask for the slot of
    // a nick a few words ahead, so it has arrived when that nick is set.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < words.size() && i < kAhead; ++i) list.Prefetch(words[i].nick);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i + kAhead < words.size()) list.Prefetch(words[i + kAhead].nick);
        list.Set(words[i].nick, words[i].rank);
    }
}

}  // namespace zolv

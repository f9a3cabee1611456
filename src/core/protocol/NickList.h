// NickList.h: the ranked member list of a channel window and its list-box mirror.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zolv/platform/Ui.h"
#include "zolv/util/Ascii.h"

namespace zolv {

// The rank of a member. `VoiceTaken` is only a request: the member becomes
// regular unless it is an operator.
enum class NickRank : std::int16_t { None = 0, Regular = 1, Voiced = 2, Operator = 3, VoiceTaken = 4 };

struct NickEntry {
    std::string_view nick;  // valid until the list next changes
    NickRank rank = NickRank::None;
};

// Members of one channel: operators first, then voiced, then regular members;
// within a group the most recently added comes first. Nicks compare ASCII
// case-insensitively. The list box at the side of the window mirrors it row
// for row ("@nick", "+nick", "nick"): the front end reads rows by index and is
// told of every change through the sink (normally Ui::ListChanged).
//
// Lookups by nick go through an open-addressing table keyed by the folded
// nick; positions come from a balanced tree that counts its subtrees, so every
// operation is O(log n). Members added inside an update join the tree
// together when it ends (or when a position is first asked for), in O(k) for
// the k new members, so a NAMES burst costs little more than its hashing.
class NickList {
public:
    static constexpr std::size_t kMaxNickLength = 99;
    using ChangeSink = std::function<void(const ListChange&)>;

    explicit NickList(std::uint64_t seed = 0x9e3779b97f4a7c15ull);
    NickList(const NickList&) = delete;
    NickList& operator=(const NickList&) = delete;
    NickList(NickList&&) = default;
    NickList& operator=(NickList&&) = default;

    // Every change (Inserted/Removed of one row, or Reset) goes to the sink.
    void SetChangeSink(ChangeSink sink) { this->sink = std::move(sink); }
    // Convenience: send the changes to `ui.ListChanged(window, ...)`.
    void AttachTo(Ui& ui, WindowId window);

    // Between BeginUpdate and the matching EndUpdate the changes are held
    // back; EndUpdate sends the one change made, or a single Reset when there
    // were several. Use it around a batch (one NAMES line) made within one
    // turn of the loop, so the front end never reads a half-told list.
    void BeginUpdate();
    void EndUpdate();

    // Adds the nick with `rank` or moves it there (to the head of its new
    // group); returns the rank in force, or the requested rank when nothing
    // changed. Operators keep their rank on Voiced and VoiceTaken. An empty nick or one longer than 99 bytes is
    // ignored (result None).
    NickRank Set(std::string_view nick, NickRank rank);
    // Removes the nick; returns the rank it had, None if absent.
    NickRank Remove(std::string_view nick);
    NickRank Query(std::string_view nick) const;
    bool Contains(std::string_view nick) const { return Query(nick) != NickRank::None; }
    // Empties the list (one Reset).
    void Clear();
    // A hint: the nick is about to be set or asked for.
    void Prefetch(std::string_view nick) const;

    std::size_t Size() const { return members; }
    bool Empty() const { return members == 0; }
    // The member at a row; index must be below Size().
    NickEntry At(std::size_t index) const;
    // The list-box text of a row: "@%s", "+%s" or "%s".
    std::string MirrorText(std::size_t index) const;
    std::optional<std::size_t> IndexOf(std::string_view nick) const;
    // The members in list order.
    std::vector<NickEntry> Entries() const;

    static std::string MirrorTextFor(std::string_view nick, NickRank rank);

private:
    static constexpr std::uint32_t kNone = 0xffffffffu;
    struct Node {
        std::uint64_t order = 0;  // larger is newer
        std::uint32_t priority = 0;
        std::uint32_t size = 1;
        std::uint32_t left = kNone;
        std::uint32_t right = kNone;
        NickRank rank = NickRank::None;
        std::string nick;
    };
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t node = kNone;  // kNone: empty
    };

    // Tree order: higher rank first, then newer first.
    static bool Before(NickRank rankA, std::uint64_t orderA, NickRank rankB, std::uint64_t orderB);
    std::uint32_t Size(std::uint32_t n) const { return n == kNone ? 0 : nodes[n].size; }
    void Pull(std::uint32_t n) const;
    // Splits the subtree at n into the keys before (rank, order) and the rest.
    void Split(std::uint32_t n, NickRank rank, std::uint64_t order, std::uint32_t& l, std::uint32_t& r) const;
    std::uint32_t Merge(std::uint32_t l, std::uint32_t r) const;
    std::size_t PositionOf(std::uint32_t node) const;
    std::uint32_t NodeAt(std::size_t index) const;
    std::size_t InsertNode(std::uint32_t node);  // returns its row
    std::size_t EraseNode(std::uint32_t node);   // returns the row it had
    std::uint32_t NextPriority();
    void Notify(ListChange change);
    // The members added in the update join the tree (const: positions asked
    // for in the middle of an update see them too).
    void Settle() const;
    std::uint32_t BuildTree(const std::vector<std::uint32_t>& sorted) const;

    static std::uint32_t HashOf(std::string_view nick);
    // The slot holding `nick`, or the empty slot where it would go.
    std::size_t Probe(std::string_view nick, std::uint32_t hash) const;
    void RemoveSlot(std::size_t slot);
    void Grow();

    std::vector<Slot> table;  // a power of two in size, at most half full
    std::size_t members = 0;
    // The tree and its pending members change in Settle, which positions call.
    mutable std::vector<Node> nodes;
    mutable std::vector<std::uint32_t> pending;  // in the order they were added
    std::vector<std::uint32_t> freeNodes;
    mutable std::uint32_t root = kNone;
    std::uint64_t nextOrder = 1;
    std::uint64_t random;
    ChangeSink sink;
    int updateDepth = 0;
    int heldChanges = 0;
    ListChange heldChange;
    std::uint32_t heldInsert = kNone;  // the held change inserts this pending node
};

// The nick-list operation as other parts call it by number: 0 remove, 1 set,
// 2 query; the result is the rank as a number (0 absent or ignored).
enum class NickOp { Remove = 0, Set = 1, Query = 2 };
std::int16_t NickListOp(NickList& list, std::string_view nick, NickOp op, NickRank rank = NickRank::Regular);

// Adds the words of a NAMES reply's nick list: "@nick" operator, "+nick"
// voiced, anything else regular; runs of spaces are skipped. The caller
// decides whether the list is emptied first (a new NAMES burst).
void AddNamesWords(NickList& list, std::string_view names);

}  // namespace zolv

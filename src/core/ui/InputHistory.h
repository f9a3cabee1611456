// InputHistory.h: the lines submitted in one window, and the recent private senders.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolv {

// Oldest first, at most 30 entries, at most one of them marked as the one
// the input line shows now. A result without a value asks for a beep.
class InputHistory {
public:
    static constexpr std::size_t kMaxEntries = 30;

    // Clears the mark; an equal entry (exact case) moves to the end instead
    // of being added twice.
    void Add(std::string_view text);
    // The text for the input line, or none (beep).
    std::optional<std::string> Previous();
    // The text for the input line ("" when leaving the newest), or none (beep).
    std::optional<std::string> Next();
    void ClearMarks() { marked.reset(); }

    std::size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    const std::string& operator[](std::size_t index) const { return entries[index]; }
    std::optional<std::size_t> Marked() const { return marked; }

private:
    std::vector<std::string> entries;
    std::optional<std::size_t> marked;
};

// The nicknames that most recently sent private messages, newest last, at
// most 5, cycled through with Tab.
class RecentSenders {
public:
    static constexpr std::size_t kMaxSenders = 5;

    // A nickname already in the list (ignoring case) moves to the end and
    // keeps its mark.
    void Note(std::string_view nick);

    enum class Step { Empty, Restart, Sender };
    struct CycleResult {
        Step step = Step::Empty;  // Empty: beep; Restart: reset the input line
        std::string nick;         // for Step::Sender
    };
    // One Tab: the sender before the marked one (the newest when none is
    // marked); passing the oldest starts over.
    CycleResult Cycle();

    void ClearMarks() { marked.reset(); }
    const std::string* Newest() const { return nicks.empty() ? nullptr : &nicks.back(); }
    std::size_t size() const { return nicks.size(); }
    const std::string& operator[](std::size_t index) const { return nicks[index]; }
    std::optional<std::size_t> Marked() const { return marked; }

private:
    std::vector<std::string> nicks;
    std::optional<std::size_t> marked;
};

}  // namespace zolv

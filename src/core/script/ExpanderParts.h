// ExpanderParts.h: the word records of an expansion (private to the expander).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "script/Expander.h"
#include "script/RunLevel.h"

namespace zolv {

inline constexpr std::string_view kNullWord = "$null";
inline constexpr std::size_t kMaxArgumentText = 600;
inline constexpr std::string_view kTextEvaluateError = "*** Error evaluating command line!";

// One value of the line. Values that are words as written point into the
// line; computed ones live in the expander's arena, by offset, because the
// arena grows while the line is evaluated.
struct Expander::Slot {
    enum Kind : std::uint8_t { Value, Null, Plus, Rounds };
    std::string_view view;  // when not in the arena
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t word = 0;  // the word it stands for, which decides its place in the line
    Kind kind = Value;
    bool inArena = false;
    char prefix = 0;  // Rounds: "#" or "&" for a #$* word
};

// One line being evaluated: the whole command line, or the text of a
// function argument or of a value read from a file. Frames are kept from
// line to line, so a steady stream of lines allocates nothing.
struct Expander::Frame {
    static constexpr std::uint8_t kDone = 1;     // evaluated, or taken by the word before it
    static constexpr std::uint8_t kGrouped = 2;  // inside [ ], evaluated first

    std::string text;  // the command line's own copy; argument frames point into their caller's text
    std::vector<std::string_view> wordStore;
    std::span<std::string_view> words;  // in `wordStore`
    std::vector<std::uint8_t> flags;
    std::vector<Slot> slots;  // in word order once the line is evaluated
    std::size_t used = 0;     // slots filled so far while the line is evaluated
    bool hasJoins = false;    // a $+ is among the slots
    std::string collected;    // a function identifier's words, up to its closing ")"
    std::string args[3];      // a function's arguments, where they had to be built
};

inline Expander::Slot& Expander::NewSlot(Frame& frame, std::size_t word) {
    // A word gives one value at most, so the fresh slots made for the words
    // suffice; the check only keeps a mistake from writing past them.
    if (frame.used == frame.slots.size()) [[unlikely]]
        GrowSlots(frame);
    Slot& slot = frame.slots[frame.used++];
    slot.word = static_cast<std::uint32_t>(word);
    return slot;
}

inline void Expander::EmitView(Frame& frame, std::size_t word, std::string_view text) {
    NewSlot(frame, word).view = text;
}

inline void Expander::EmitArena(Frame& frame, std::size_t word, std::size_t offset) {
    Slot& slot = NewSlot(frame, word);
    slot.inArena = true;
    slot.offset = static_cast<std::uint32_t>(offset);
    slot.size = static_cast<std::uint32_t>(arena.size() - offset);
}

inline bool Expander::EmitNull(Frame& frame, std::size_t word, bool required) {
    // A required value that is missing stops the line without a word.
    if (required) return false;
    Slot& slot = NewSlot(frame, word);
    slot.kind = Slot::Null;
    slot.view = kNullWord;
    return true;
}

inline bool Expander::EmitValue(Frame& frame, std::size_t word, std::string_view value, std::string_view suffix,
                                bool required) {
    if (value.empty()) return EmitNull(frame, word, required);
    const std::size_t offset = arena.size();
    arena += value;
    if (!suffix.empty()) arena += suffix;
    EmitArena(frame, word, offset);
    return true;
}

inline bool Expander::EmitWritten(Frame& frame, std::size_t word, std::size_t start, std::string_view suffix,
                                  bool required) {
    if (arena.size() == start) return EmitNull(frame, word, required);
    if (!suffix.empty()) arena += suffix;
    EmitArena(frame, word, start);
    return true;
}

// The characters a word must begin with to be anything but text as
// written; "$" and "[" also stop a plain argument anywhere in it.
inline constexpr std::array<bool, 256> kExpandableStart = [] {
    std::array<bool, 256> expandable{};
    for (const unsigned char c : std::string_view("$#&%*{}[]")) expandable[c] = true;
    return expandable;
}();

// Whether a word that begins with `c` stays as written whatever follows.
inline bool IsPlainStart(char c) { return !kExpandableStart[static_cast<unsigned char>(c)]; }

// Whether a word needs no expansion at all: the common argument "3" or "abcdef".
inline bool IsPlainWord(std::string_view text) {
    if (text.empty() || (!IsPlainStart(text[0]) && text[0] != '&')) return false;
    for (const char c : text)
        if (c == ' ' || c == '$') return false;
    return true;
}

// N for a word that is "$N" and nothing else (N read as Identifier reads
// it), else 0. "$0" is not a parameter either: it gives 0 as well, and
// takes the long way to its null.
inline std::size_t ParameterNumber(std::string_view word) {
    if (word.size() < 2 || word[0] != '$') return 0;
    std::size_t n = 0;
    for (std::size_t i = 1; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') return 0;
        n = std::min<std::size_t>(n * 10 + std::size_t(word[i] - '0'), 1000000);
    }
    return n;
}

// The fast paths are inlined into every caller; the rest is ExpandLine.
[[gnu::always_inline]] inline bool Expander::ExpandText(std::string_view text, std::string& buffer,
                                                        std::string_view& value, bool& null) {
    null = false;
    if (IsPlainWord(text)) {
        value = text;
        return true;
    }
    if (const std::size_t n = ParameterNumber(text)) {
        // A parameter alone, the next commonest argument, as Identifier reads it.
        null = n > level->params.size();
        value = null ? std::string_view() : level->params[n - 1];
        return true;
    }
    return ExpandLine(text, buffer, value, null);
}

// The words of `text`, written into `store`.
std::span<std::string_view> SplitWords(std::string_view text, std::vector<std::string_view>& store);

}  // namespace zolv

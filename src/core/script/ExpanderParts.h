// ExpanderParts.h: the word records of an expansion (private to the expander).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/Expander.h"

namespace zolv {

inline constexpr std::string_view kNullWord = "$null";
inline constexpr std::size_t kMaxArgumentText = 600;
inline constexpr std::string_view kTextEvaluateError = "*** Error evaluating command line!";

struct Expander::Slot {
    enum Kind : std::uint8_t { Value, Null, Plus, Rounds };
    std::string_view view;  // when not in the arena
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    Kind kind = Value;
    bool inArena = false;
    char prefix = 0;  // Rounds: "#" or "&" for a #$* word
};

struct Expander::Frame {
    std::string text;
    std::vector<std::string_view> words;
    std::vector<std::uint8_t> done;
    std::vector<std::uint8_t> grouped;
    struct Piece {
        std::uint32_t word;
        Slot slot;
    };
    std::vector<Piece> pieces;
    std::vector<Slot> ordered;
    std::string collected;  // a function identifier's words, up to its closing ")"
    std::string args[3];
    bool argNull[3] = {false, false, false};
};

void SplitWords(std::string_view text, std::vector<std::string_view>& words);

}  // namespace zolv

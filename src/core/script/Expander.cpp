// Expander.cpp: splitting a line into words and expanding them: brackets, $+, parameters, variables.
#include "script/Expander.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "script/CommandInterpreter.h"
#include "script/ExpanderParts.h"
#include "script/Identifiers.h"
#include "script/RunLevel.h"
#include "zolv/util/Ascii.h"

namespace zolv {

namespace {

// Nested function arguments and $read values deeper than this cannot come
// from a real script; the line is refused as the pass limit would.
constexpr std::size_t kMaxNesting = 100;

bool IsRangeWord(std::string_view word) {
    if (word.size() < 2 || word[0] != '*') return false;
    for (std::size_t i = 1; i < word.size(); ++i)
        if ((word[i] < '0' || word[i] > '9') && word[i] != '-') return false;
    return true;
}

bool IsVariableCommand(std::string_view word) {
    if (!word.empty() && word[0] == '/') word.remove_prefix(1);
    return EqualsNoCase(word, "set") || EqualsNoCase(word, "inc") || EqualsNoCase(word, "dec") ||
           EqualsNoCase(word, "unset");
}

// "/help $nick" asks about the identifier, not about its value.
bool IsHelpCommand(std::string_view word) {
    if (!word.empty() && word[0] == '/') word.remove_prefix(1);
    return EqualsNoCase(word, "help");
}

bool NamesIdentifier(std::string_view word) {
    return word.size() > 1 && word[0] == '$' &&
           ((word[1] >= 'a' && word[1] <= 'z') || (word[1] >= 'A' && word[1] <= 'Z'));
}

// memcpy for the few bytes most words have, without a call.
void CopyShort(char* to, const char* from, std::size_t size) {
    if (size > 16) {
        std::memcpy(to, from, size);
    } else if (size >= 8) {
        // Two eight-byte moves that overlap in the middle.
        std::uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + size - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + size - 8, &tail, 8);
    } else if (size >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + size - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + size - 4, &tail, 4);
    } else if (size >= 2) {
        std::uint16_t head, tail;
        std::memcpy(&head, from, 2);
        std::memcpy(&tail, from + size - 2, 2);
        std::memcpy(to, &head, 2);
        std::memcpy(to + size - 2, &tail, 2);
    } else if (size == 1) {
        *to = *from;
    }
}

// The end of the word that begins at `pos`: its first space, or `end`.
const char* WordEnd(const char* pos, const char* const end) {
    if constexpr (std::endian::native == std::endian::little) {
        // Eight bytes at a time while eight remain. Subtracting one from
        // each byte of the chunk XOR spaces borrows first at its lowest zero
        // byte, which is exactly where the first space is.
        constexpr std::uint64_t kSpaces = 0x2020202020202020ull;
        constexpr std::uint64_t kOnes = 0x0101010101010101ull;
        constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
        for (; end - pos >= 8; pos += 8) {
            std::uint64_t chunk;
            std::memcpy(&chunk, pos, 8);
            const std::uint64_t x = chunk ^ kSpaces;
            const std::uint64_t spaces = (x - kOnes) & ~x & kHighBits;
            if (spaces != 0) return pos + std::countr_zero(spaces) / 8;
        }
    }
    while (pos != end && *pos != ' ') ++pos;
    return pos;
}

}  // namespace

std::span<std::string_view> SplitWords(std::string_view text, std::vector<std::string_view>& store) {
    // A line of n bytes holds at most n / 2 + 1 words: the store only ever
    // grows to that, and the words are written into it in place.
    if (store.size() < text.size() / 2 + 1) store.resize(text.size() / 2 + 1);
    std::string_view* const first = store.data();
    std::string_view* word = first;
    const char* pos = text.data();
    const char* const end = pos + text.size();
    while (true) {
        while (pos != end && *pos == ' ') ++pos;
        if (pos == end) break;
        const char* const start = pos;
        pos = WordEnd(pos, end);
        *word++ = std::string_view(start, static_cast<std::size_t>(pos - start));
    }
    return {first, static_cast<std::size_t>(word - first)};
}

Expander::Expander() = default;
Expander::~Expander() = default;

Expander::Frame& Expander::FrameAt(std::size_t at) {
    while (frames.size() <= at) frames.push_back(std::make_unique<Frame>());
    return *frames[at];
}

bool Expander::Fail(std::string_view message, bool status) {
    if (!message.empty()) {
        if (status)
            interpreter->PrintStatus(message);
        else
            host->Print(level->window, message, kColourInfo);
    }
    return false;
}

void Expander::GrowSlots(Frame& frame) { frame.slots.emplace_back(); }

bool Expander::Expand(CommandInterpreter& owner, RunLevel& runLevel, std::string_view line, bool braces,
                      bool commandLine) {
    interpreter = &owner;
    host = &owner.Host();
    level = &runLevel;
    blockBraces = braces;
    hasRounds = false;
    depth = 0;
    arena.clear();
    // The line is copied: Join runs after the caller may have grown the store it came from.
    Frame& top = FrameAt(0);
    top.text.clear();
    top.text.append(line);
    top.words = SplitWords(top.text, top.wordStore);
    if (commandLine && top.words.size() >= 2 && top.words[0].size() > 1 && top.words[0][0] == '%' &&
        top.words[1] == "=") {
        // "%x = 5" is the assignment form of "set %x 5".
        top.words[1] = top.words[0];
        top.words[0] = "set";
    }
    return EvaluateLine(top, commandLine);
}

bool Expander::EvaluateLine(Frame& frame, bool top) {
    frame.slots.clear();
    frame.slots.resize(frame.words.size());
    frame.used = 0;
    frame.hasJoins = false;
    const bool ok = EvaluateWords(frame, top);
    frame.slots.resize(frame.used);
    return ok && (!frame.hasJoins || ApplyJoins(frame));
}

bool Expander::EvaluateWords(Frame& frame, bool top) {
    const std::size_t count = frame.words.size();
    frame.flags.assign(count, 0);
    // Values are emitted in word order unless some words are evaluated ahead of the others.
    bool outOfOrder = false;

    // Variable names after set, inc, dec and unset are names, not values.
    if (top && count >= 2 && IsVariableCommand(frame.words[0])) {
        std::size_t protectFrom = 1;
        if (EqualsNoCase(frame.words[1], "-s") || EqualsNoCase(frame.words[1], "-q")) protectFrom = 2;
        std::string_view command = frame.words[0];
        if (command[0] == '/') command.remove_prefix(1);
        // unset takes several names, each used exactly as written.
        const std::size_t protectTo = EqualsNoCase(command, "unset") ? count : std::min(count, protectFrom + 1);
        for (std::size_t i = protectFrom; i < protectTo; ++i) {
            EmitView(frame, i, frame.words[i]);
            frame.flags[i] = Frame::kDone;
            outOfOrder = true;
        }
    }

    if (top && count >= 2 && IsHelpCommand(frame.words[0])) {
        for (std::size_t i = 1; i < count; ++i) {
            if (!NamesIdentifier(frame.words[i])) continue;
            EmitView(frame, i, frame.words[i]);
            frame.flags[i] = Frame::kDone;
            outOfOrder = true;
        }
    }

    // Groups in [ ] are evaluated before the rest of the line.
    bool anyGroup = false;
    for (std::size_t i = 0; i < count; ++i) {
        if ((frame.flags[i] & Frame::kDone) || frame.words[i] != "[") continue;
        std::size_t close = i + 1;
        while (close < count && frame.words[close] != "]") ++close;
        if (close >= count) break;
        frame.flags[i] = frame.flags[close] = Frame::kDone;
        for (std::size_t k = i + 1; k < close; ++k) frame.flags[k] = Frame::kGrouped;
        anyGroup = true;
        i = close;
    }
    if (anyGroup) {
        for (std::size_t i = 0; i < count; ++i) {
            if (frame.flags[i] != Frame::kGrouped) continue;  // done, or outside the groups
            std::size_t last = i;
            if (!EvaluateWord(frame, last, top)) return false;
            // A word may take the words after it (a call's arguments, a prompt's text).
            for (std::size_t k = i; k <= last && k < count; ++k) frame.flags[k] |= Frame::kDone;
            i = last;
        }
    }
    // The rest, left to right; words taken by a word before them are skipped
    // over, so only the words ahead need marks.
    for (std::size_t i = 0; i < count; ++i) {
        if (frame.flags[i] != 0) continue;
        const std::string_view word = frame.words[i];
        if (IsPlainStart(word[0])) {
            EmitView(frame, i, word);  // most words: text as written
            continue;
        }
        const bool ok = word[0] == '$' && word != "$+" ? Identifier(frame, i, top) : EvaluateWord(frame, i, top);
        if (!ok) return false;
    }
    if (outOfOrder || anyGroup) {
        // A plain insertion sort keeps equal words in order without a temporary buffer.
        Slot* const slots = frame.slots.data();
        for (std::size_t i = 1; i < frame.used; ++i)
            for (std::size_t k = i; k > 0 && slots[k - 1].word > slots[k].word; --k) std::swap(slots[k - 1], slots[k]);
    }
    return true;
}

std::string_view Expander::Text(const Slot& slot) const {
    return slot.inArena ? std::string_view(arena.data() + slot.offset, slot.size) : slot.view;
}

bool Expander::ApplyJoins(Frame& frame) {
    auto& words = frame.slots;
    for (std::size_t i = 0; i < words.size();) {
        if (words[i].kind != Slot::Plus) {
            ++i;
            continue;
        }
        if (i == 0 || i + 1 == words.size()) {
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        Slot& before = words[i - 1];
        const Slot& after = words[i + 1];
        // Two operators side by side wait for each other for ever.
        if (before.kind == Slot::Plus || after.kind == Slot::Plus) return Fail(kTextEvaluateError, true);
        if (before.kind == Slot::Rounds || after.kind == Slot::Rounds) {
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        Slot joined;
        if (before.kind == Slot::Null && after.kind == Slot::Null) {
            joined = before;
        } else {
            const std::size_t offset = arena.size();
            if (before.kind != Slot::Null) arena += Text(before);
            if (after.kind != Slot::Null) arena += Text(after);
            joined.inArena = true;
            joined.offset = static_cast<std::uint32_t>(offset);
            joined.size = static_cast<std::uint32_t>(arena.size() - offset);
        }
        joined.word = before.word;
        before = joined;
        words.erase(words.begin() + static_cast<std::ptrdiff_t>(i), words.begin() + static_cast<std::ptrdiff_t>(i + 2));
    }
    return true;
}

bool Expander::EvaluateWord(Frame& frame, std::size_t& index, bool top) {
    const std::string_view word = frame.words[index];
    switch (word[0]) {
        case '$':
            if (word == "$+") {
                NewSlot(frame, index).kind = Slot::Plus;
                frame.hasJoins = true;
                return true;
            }
            return Identifier(frame, index, top);
        case '#':
        case '&':
            if (word.size() > 1 && word[1] == '$') return Identifier(frame, index, top);
            if (word == "#") {
                if (host->KindOf(level->window) != WindowKind::Channel) return EmitNull(frame, index, false);
                return EmitValue(frame, index, host->WindowName(level->window), {}, false);
            }
            break;
        case '%':
            if (word.size() > 1) {
                const std::size_t offset = arena.size();
                if (!interpreter->Vars().Get(word, arena)) return EmitNull(frame, index, false);
                EmitArena(frame, index, offset);
                return true;
            }
            break;
        case '*':
            if (IsRangeWord(word)) return Range(frame, index, word.substr(1));
            break;
        case '{':
        case '}':
            if (blockBraces && word.size() == 1) return true;
            break;
        case '[':
            if (word == "[[") {
                EmitView(frame, index, "[");
                return true;
            }
            break;
        case ']':
            if (word == "]]") {
                EmitView(frame, index, "]");
                return true;
            }
            break;
        default:
            break;
    }
    EmitView(frame, index, word);
    return true;
}

bool Expander::Range(Frame& frame, std::size_t index, std::string_view range) {
    std::size_t first = 0;
    std::size_t pos = 0;
    while (pos < range.size() && range[pos] >= '0' && range[pos] <= '9')
        first = std::min<std::size_t>(first * 10 + std::size_t(range[pos++] - '0'), 100000);
    std::size_t last = level->params.size();
    if (pos < range.size() && range[pos] == '-') {
        ++pos;
        if (pos < range.size() && range[pos] >= '0' && range[pos] <= '9') {
            last = 0;
            while (pos < range.size() && range[pos] >= '0' && range[pos] <= '9')
                last = std::min<std::size_t>(last * 10 + std::size_t(range[pos++] - '0'), 100000);
        }
    }
    if (first == 0 || first > level->params.size()) return EmitNull(frame, index, false);
    last = std::min(last, level->params.size());
    if (last < first) return EmitNull(frame, index, false);
    const std::size_t offset = arena.size();
    for (std::size_t p = first; p <= last; ++p) {
        if (p > first) arena += ' ';
        arena += level->params[p - 1];
    }
    EmitArena(frame, index, offset);
    return true;
}

// Appends the values of `slots` to `out` as the line joins them; false
// when none gave a value.
bool Expander::AppendValues(const std::vector<Slot>& slots, std::string& out) const {
    bool any = false;
    bool first = true;
    for (const Slot& slot : slots) {
        if (slot.kind == Slot::Null || slot.kind == Slot::Plus) {
            first = false;
            continue;
        }
        const std::string_view value = slot.kind == Slot::Rounds ? std::string_view("$*") : Text(slot);
        if (!first && (value.empty() || value[0] != ' ')) out += ' ';
        out += value;
        any = true;
        first = false;
    }
    return any;
}

bool Expander::ExpandLine(std::string_view text, std::string& buffer, std::string_view& value, bool& null) {
    if (depth + 1 > kMaxNesting) return Fail(kTextEvaluateError, true);
    ++depth;
    Frame& frame = FrameAt(depth);
    frame.words = SplitWords(text, frame.wordStore);
    const bool ok = EvaluateLine(frame, false);
    if (ok) {
        const std::vector<Slot>& slots = frame.slots;
        if (slots.size() == 1 && slots[0].kind == Slot::Value && !slots[0].inArena) {
            // One word as written, or a parameter: both outlive the caller's use.
            value = slots[0].view;
        } else {
            buffer.clear();
            null = !AppendValues(slots, buffer) && !frame.words.empty();
            value = buffer;
        }
    }
    --depth;
    return ok;
}

bool Expander::EvaluateText(std::string_view text, std::string& out, bool& null) {
    std::string_view value;
    if (!ExpandText(text, out, value, null)) return false;
    if (value.data() != out.data()) out.assign(value);
    return true;
}

int Expander::TakeWord(Frame& frame, std::size_t& index, std::string& out) {
    out.clear();
    if (index + 1 >= frame.words.size() || (frame.flags[index + 1] & Frame::kDone)) return 0;
    ++index;
    bool null = false;
    // Straight into `out`: the identifiers of the word use the scratch buffer.
    if (!EvaluateText(frame.words[index], out, null)) return -1;
    return 1;
}

void Expander::Join(std::string& out, std::string_view round) const {
    // The line is built in a buffer of its greatest length and copied once.
    char line[kMaxExpandedLine];
    std::size_t size = 0;
    bool first = true;
    std::string roundValue;
    for (const Slot& slot : frames[0]->slots) {
        std::string_view value;
        if (slot.kind == Slot::Value) {
            value = Text(slot);
        } else if (slot.kind == Slot::Rounds && !round.empty()) {
            roundValue.clear();
            if (slot.prefix && round[0] != '#' && round[0] != '&') roundValue += slot.prefix;
            roundValue += round;
            roundValue += Text(slot);
            value = roundValue;
        } else {
            first = false;  // null words, and $* words outside a round, still count as words
            continue;
        }
        const bool space = !first && (value.empty() || value[0] != ' ');
        first = false;
        if (size + (space ? 1 : 0) + value.size() > kMaxExpandedLine) break;
        if (space) line[size++] = ' ';
        CopyShort(line + size, value.data(), value.size());
        size += value.size();
    }
    out.clear();
    out.append(line, size);
}

std::size_t Expander::WordCount() const { return frames.empty() ? 0 : frames[0]->slots.size(); }

ExpandedWord Expander::WordAt(std::size_t index) const {
    const Slot& slot = frames[0]->slots[index];
    if (slot.kind == Slot::Null) return {kNullWord, true};
    if (slot.kind == Slot::Plus) return {"$+", false};
    if (slot.kind == Slot::Rounds) return {"$*", false};
    return {Text(slot), false};
}

}  // namespace zolv

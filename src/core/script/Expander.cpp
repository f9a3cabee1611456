// Expander.cpp: splitting a line into words and expanding them: brackets, $+, parameters, variables.
#include "script/Expander.h"

#include <algorithm>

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

}  // namespace

void SplitWords(std::string_view text, std::vector<std::string_view>& words) {
    words.clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        if (pos >= text.size()) break;
        const std::size_t start = pos;
        while (pos < text.size() && text[pos] != ' ') ++pos;
        words.push_back(text.substr(start, pos - start));
    }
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

void Expander::EmitView(Frame& frame, std::size_t word, std::string_view text) {
    Slot slot;
    slot.view = text;
    frame.pieces.push_back({static_cast<std::uint32_t>(word), slot});
}

void Expander::EmitArena(Frame& frame, std::size_t word, std::size_t offset) {
    Slot slot;
    slot.inArena = true;
    slot.offset = static_cast<std::uint32_t>(offset);
    slot.size = static_cast<std::uint32_t>(arena.size() - offset);
    frame.pieces.push_back({static_cast<std::uint32_t>(word), slot});
}

bool Expander::EmitNull(Frame& frame, std::size_t word, bool required) {
    // A required value that is missing stops the line without a word.
    if (required) return false;
    Slot slot;
    slot.kind = Slot::Null;
    slot.view = kNullWord;
    frame.pieces.push_back({static_cast<std::uint32_t>(word), slot});
    return true;
}

bool Expander::EmitValue(Frame& frame, std::size_t word, std::string_view value, std::string_view suffix,
                         bool required) {
    if (value.empty()) return EmitNull(frame, word, required);
    const std::size_t offset = arena.size();
    arena += value;
    arena += suffix;
    EmitArena(frame, word, offset);
    return true;
}

bool Expander::Expand(CommandInterpreter& owner, RunLevel& runLevel, std::string_view line, bool braces,
                      bool commandLine) {
    interpreter = &owner;
    host = &owner.Host();
    level = &runLevel;
    blockBraces = braces;
    hasRounds = false;
    depth = 0;
    arena.clear();
    Frame& top = FrameAt(0);
    top.text.assign(line);
    SplitWords(top.text, top.words);
    if (commandLine && top.words.size() >= 2 && top.words[0].size() > 1 && top.words[0][0] == '%' &&
        top.words[1] == "=") {
        // "%x = 5" is the assignment form of "set %x 5".
        top.words[1] = top.words[0];
        top.words[0] = "set";
    }
    if (!EvaluateLine(top, commandLine)) return false;
    return true;
}

bool Expander::EvaluateLine(Frame& frame, bool top) {
    const std::size_t count = frame.words.size();
    frame.pieces.clear();
    frame.ordered.clear();
    frame.done.assign(count, 0);
    frame.grouped.assign(count, 0);

    // Variable names after set, inc, dec and unset are names, not values.
    std::size_t protectFrom = count, protectTo = count;
    if (top && count >= 2 && IsVariableCommand(frame.words[0])) {
        protectFrom = 1;
        if (EqualsNoCase(frame.words[1], "-s") || EqualsNoCase(frame.words[1], "-q")) protectFrom = 2;
        std::string_view command = frame.words[0];
        if (command[0] == '/') command.remove_prefix(1);
        // unset takes several names, each used exactly as written.
        protectTo = EqualsNoCase(command, "unset") ? count : std::min(count, protectFrom + 1);
    }
    for (std::size_t i = protectFrom; i < protectTo; ++i) {
        EmitView(frame, i, frame.words[i]);
        frame.done[i] = 1;
    }

    // Groups in [ ] are evaluated before the rest of the line.
    for (std::size_t i = 0; i < count; ++i) {
        if (frame.done[i] || frame.words[i] != "[") continue;
        std::size_t close = i + 1;
        while (close < count && frame.words[close] != "]") ++close;
        if (close >= count) break;
        frame.done[i] = frame.done[close] = 1;
        for (std::size_t k = i + 1; k < close; ++k) frame.grouped[k] = 1;
        i = close;
    }
    for (int phase = 1; phase >= 0; --phase) {
        for (std::size_t i = 0; i < count; ++i) {
            if (frame.done[i] || frame.grouped[i] != phase) continue;
            std::size_t last = i;
            if (!EvaluateWord(frame, last, top)) return false;
            for (std::size_t k = i; k <= last && k < count; ++k) frame.done[k] = 1;
            i = last;
        }
    }
    // Pieces come in word order unless a bracket group went first; a plain
    // insertion sort keeps equal words in order without a temporary buffer.
    for (std::size_t i = 1; i < frame.pieces.size(); ++i) {
        for (std::size_t k = i; k > 0 && frame.pieces[k - 1].word > frame.pieces[k].word; --k)
            std::swap(frame.pieces[k - 1], frame.pieces[k]);
    }
    for (const Frame::Piece& piece : frame.pieces) frame.ordered.push_back(piece.slot);
    return ApplyJoins(frame);
}

bool Expander::ApplyJoins(Frame& frame) {
    auto& words = frame.ordered;
    auto text = [&](const Slot& slot) {
        return slot.inArena ? std::string_view(arena).substr(slot.offset, slot.size) : slot.view;
    };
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
            if (before.kind != Slot::Null) arena += text(before);
            if (after.kind != Slot::Null) arena += text(after);
            joined.inArena = true;
            joined.offset = static_cast<std::uint32_t>(offset);
            joined.size = static_cast<std::uint32_t>(arena.size() - offset);
        }
        before = joined;
        words.erase(words.begin() + static_cast<std::ptrdiff_t>(i), words.begin() + static_cast<std::ptrdiff_t>(i + 2));
    }
    return true;
}

bool Expander::EvaluateWord(Frame& frame, std::size_t& index, bool top) {
    const std::string_view word = frame.words[index];
    if (word == "$+") {
        Slot slot;
        slot.kind = Slot::Plus;
        frame.pieces.push_back({static_cast<std::uint32_t>(index), slot});
        return true;
    }
    if (word[0] == '$' || (word.size() > 1 && (word[0] == '#' || word[0] == '&') && word[1] == '$'))
        return Identifier(frame, index, top);
    if (word[0] == '%' && word.size() > 1) {
        const std::size_t offset = arena.size();
        if (!interpreter->Vars().Get(word, arena)) return EmitNull(frame, index, false);
        EmitArena(frame, index, offset);
        return true;
    }
    if (word == "#") {
        if (host->KindOf(level->window) != WindowKind::Channel) return EmitNull(frame, index, false);
        return EmitValue(frame, index, host->WindowName(level->window), {}, false);
    }
    if (IsRangeWord(word)) {
        std::string_view spec = word.substr(1);
        std::size_t first = 0;
        std::size_t pos = 0;
        while (pos < spec.size() && spec[pos] >= '0' && spec[pos] <= '9')
            first = std::min<std::size_t>(first * 10 + std::size_t(spec[pos++] - '0'), 100000);
        std::size_t last = level->params.size();
        if (pos < spec.size() && spec[pos] == '-') {
            ++pos;
            if (pos < spec.size() && spec[pos] >= '0' && spec[pos] <= '9') {
                last = 0;
                while (pos < spec.size() && spec[pos] >= '0' && spec[pos] <= '9')
                    last = std::min<std::size_t>(last * 10 + std::size_t(spec[pos++] - '0'), 100000);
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
    if (blockBraces && (word == "{" || word == "}")) return true;
    if (word == "[[") {
        EmitView(frame, index, "[");
        return true;
    }
    if (word == "]]") {
        EmitView(frame, index, "]");
        return true;
    }
    EmitView(frame, index, word);
    return true;
}

bool Expander::EvaluateText(std::string_view text, std::string& out, bool& null) {
    out.clear();
    null = false;
    // Most arguments are one plain word ("3", "abcdef"): nothing to expand.
    if (!text.empty() && text.find(' ') == std::string_view::npos && text.find('$') == std::string_view::npos) {
        const char c = text[0];
        if (c != '%' && c != '*' && c != '#' && c != '[' && c != ']' && c != '{' && c != '}') {
            out.assign(text);
            return true;
        }
    }
    if (depth + 1 > kMaxNesting) return Fail(kTextEvaluateError, true);
    ++depth;
    Frame& frame = FrameAt(depth);
    frame.text.assign(text);
    SplitWords(frame.text, frame.words);
    const bool ok = EvaluateLine(frame, false);
    if (ok) {
        bool any = false;
        bool first = true;
        for (const Slot& slot : frame.ordered) {
            if (slot.kind == Slot::Null || slot.kind == Slot::Plus) {
                first = false;
                continue;
            }
            const std::string_view value =
                slot.kind == Slot::Rounds
                    ? std::string_view("$*")
                    : (slot.inArena ? std::string_view(arena).substr(slot.offset, slot.size) : slot.view);
            if (!first && (value.empty() || value[0] != ' ')) out += ' ';
            out += value;
            any = true;
            first = false;
        }
        null = !any && !frame.words.empty();
    }
    --depth;
    return ok;
}

int Expander::TakeWord(Frame& frame, std::size_t& index, std::string& out) {
    out.clear();
    if (index + 1 >= frame.words.size() || frame.done[index + 1]) return 0;
    ++index;
    bool null = false;
    if (!EvaluateText(frame.words[index], scratch, null)) return -1;
    if (!null) out = scratch;
    return 1;
}

void Expander::Join(std::string& out, std::string_view round) const {
    out.clear();
    const Frame& top = *frames[0];
    bool first = true;
    std::string roundValue;
    for (const Slot& slot : top.ordered) {
        if (slot.kind == Slot::Null || slot.kind == Slot::Plus) {
            first = false;
            continue;
        }
        std::string_view value;
        if (slot.kind == Slot::Rounds) {
            roundValue.clear();
            if (slot.prefix && !round.empty() && round[0] != '#' && round[0] != '&') roundValue += slot.prefix;
            roundValue += round;
            roundValue += slot.inArena ? std::string_view(arena).substr(slot.offset, slot.size) : slot.view;
            value = roundValue;
            if (round.empty()) {
                first = false;
                continue;
            }
        } else {
            value = slot.inArena ? std::string_view(arena).substr(slot.offset, slot.size) : slot.view;
        }
        const bool space = !first && (value.empty() || value[0] != ' ');
        first = false;
        if (out.size() + (space ? 1 : 0) + value.size() > kMaxExpandedLine) break;
        if (space) out += ' ';
        out += value;
    }
}

std::size_t Expander::WordCount() const { return frames.empty() ? 0 : frames[0]->ordered.size(); }

ExpandedWord Expander::WordAt(std::size_t index) const {
    const Slot& slot = frames[0]->ordered[index];
    if (slot.kind == Slot::Null) return {kNullWord, true};
    if (slot.kind == Slot::Plus) return {"$+", false};
    if (slot.kind == Slot::Rounds) return {"$*", false};
    return {slot.inArena ? std::string_view(arena).substr(slot.offset, slot.size) : slot.view, false};
}

}  // namespace zolv

// Expander.h: the word model of a command line and its expansion (parameters, identifiers, variables).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zolv {

class CommandInterpreter;
class ScriptHost;
struct IdentifierName;
struct RunLevel;

// One word after expansion; null words read as "$null".
struct ExpandedWord {
    std::string_view text;
    bool null = false;
};

// Expands the words of one line in the context of a run level. One instance
// per outermost run: nested levels expand a line completely before they
// dispatch it, so they can share it.
class Expander {
public:
    Expander();
    ~Expander();
    Expander(const Expander&) = delete;
    Expander& operator=(const Expander&) = delete;

    // False when the line halts (a $$ without value, a cancelled prompt, a
    // dialog in Remote mode, or an error, which has then been printed).
    // `blockBraces`: the words "{" and "}" are removed. `commandLine`: the
    // first word is a command (variable names after set/inc/dec/unset stay as
    // written, and "%x = 5" means "set %x 5").
    bool Expand(CommandInterpreter& interpreter, RunLevel& level, std::string_view line, bool blockBraces,
                bool commandLine = true);

    // Whether the line holds $* words (the command runs once per parameter).
    bool HasRounds() const { return hasRounds; }
    // Joins the words into `out`: null words are left out, and a word that
    // would take the line past 699 bytes is dropped with all after it.
    // `round` is the parameter that replaces $* words, if any.
    void Join(std::string& out, std::string_view round = {}) const;
    // The expanded words in order, null words included (conditions see them).
    std::size_t WordCount() const;
    ExpandedWord WordAt(std::size_t index) const;

    struct Slot;
    struct Frame;

private:
    bool EvaluateLine(Frame& frame, bool top);
    bool EvaluateWords(Frame& frame, bool top);
    bool EvaluateWord(Frame& frame, std::size_t& index, bool top);
    bool Range(Frame& frame, std::size_t index, std::string_view range);
    bool Identifier(Frame& frame, std::size_t& index, bool top);
    bool FunctionCall(Frame& frame, std::size_t& index, const IdentifierName& entry, std::string_view word,
                      std::size_t nameEnd, bool required);
    bool ApplyJoins(Frame& frame);
    // Expands `text` as a line of its own; `text` must stay unchanged until
    // the call returns (the words point into it). `value` is then a view of
    // `text`, of the parameters or of `buffer`, whichever holds the result.
    bool ExpandText(std::string_view text, std::string& buffer, std::string_view& value, bool& null);
    bool ExpandLine(std::string_view text, std::string& buffer, std::string_view& value, bool& null);
    // The same, with the value always in `out`.
    bool EvaluateText(std::string_view text, std::string& out, bool& null);
    bool Prompt(Frame& frame, std::size_t& index, std::string_view rest, char chanPrefix, bool required);
    bool FileDialog(Frame& frame, std::size_t& index, int id, std::string_view rest, bool required);
    // The text after "=" of a prompt or title, a quoted one taking the words it spans.
    std::string QuotedText(Frame& frame, std::size_t& index, std::string_view text);
    bool ReadFile(Frame& frame, std::size_t& index, bool required, bool ini);
    bool Dde(Frame& frame, std::size_t& index, bool required);
    // The next word of the line, expanded: 1 taken, 0 none left, -1 the line halts.
    int TakeWord(Frame& frame, std::size_t& index, std::string& out);
    bool Fail(std::string_view message, bool status = false);
    bool AppendValues(const std::vector<Slot>& slots, std::string& out) const;
    std::string_view Text(const Slot& slot) const;
    Frame& FrameAt(std::size_t depth);

    // Appending results.
    Slot& NewSlot(Frame& frame, std::size_t word);
    void GrowSlots(Frame& frame);
    void EmitView(Frame& frame, std::size_t word, std::string_view text);
    void EmitArena(Frame& frame, std::size_t word, std::size_t offset);
    bool EmitValue(Frame& frame, std::size_t word, std::string_view value, std::string_view suffix, bool required);
    // A value written straight into the arena from `start`; nothing written is null.
    bool EmitWritten(Frame& frame, std::size_t word, std::size_t start, std::string_view suffix, bool required);
    bool EmitNull(Frame& frame, std::size_t word, bool required);

    CommandInterpreter* interpreter = nullptr;
    ScriptHost* host = nullptr;
    RunLevel* level = nullptr;
    bool blockBraces = false;
    bool hasRounds = false;
    std::size_t depth = 0;
    std::string arena;    // every computed value of the line, back to back
    std::string scratch;  // a value with a channel prefix added
    std::vector<std::unique_ptr<Frame>> frames;
};

}  // namespace zolv

// CommandInterpreter.h: runs command lines: text or command, " | ", blocks, labels, aliases, dispatch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/ScriptHost.h"
#include "script/Variables.h"
#include "zolv/platform/Ids.h"
#include "zolv/util/Ascii.h"

namespace zolv {

// Where a command line comes from; it decides whether the line is a command
// and what its commands may do.
enum class RunMode : std::uint8_t {
    Typed = 0,      // an input line (or the inter-program command topic): the command character decides
    Script = 1,     // an alias, popup item, binding, timer, the perform list: always a command
    Remote = 2,     // a remote event, CTCP or raw handler: no dialogs, flood-counted sends
    PlainText = 3,  // always text to say in the window
};

// Results of a run, and of a command handler.
inline constexpr int kRunStopped = 0;       // an error, exit, a break, a $$ without value, a failed handler
inline constexpr int kRunCompleted = 1;     // a handler's "go on"
inline constexpr int kRunHalted = 2;        // halt
inline constexpr int kRunReturned = 3;      // return without a value
inline constexpr int kRunGoto = 4;          // handlers only: jump to the label in word 1
inline constexpr int kRunReturnBase = 100;  // return N gives 100 + N
constexpr int ReturnResult(int value) { return kRunReturnBase + (value < 0 ? 0 : value); }

// Lengths that hold throughout the language.
inline constexpr std::size_t kMaxSourceLine = 700;    // longer lines are cut where they enter
inline constexpr std::size_t kMaxExpandedLine = 699;  // whole tokens that fit
inline constexpr std::size_t kMaxSaidText = 700;

class CommandInterpreter;

// What a built-in command handler receives.
struct CommandCall {
    CommandInterpreter& interpreter;
    // words[0] is the command word as written (without a leading "/"); the
    // words were split at single or repeated spaces.
    std::span<const std::string_view> words;
    std::string_view line;  // the expanded line the words are views of
    WindowId window;        // the window the command runs in
    RunMode mode;
    bool remote;         // mode == Remote: sends count for the flood check
    std::string& work1;  // scratch buffers, shared by a whole run
    std::string& work2;
    std::string_view parameters{};  // what $1, $2 ... of the running level refer to

    std::size_t Count() const { return words.size(); }
    // Word `i`, or empty when there is none.
    std::string_view Word(std::size_t i) const { return i < words.size() ? words[i] : std::string_view{}; }
    // The line from word `i` to its end, spacing as expanded; empty past the last word.
    std::string_view Rest(std::size_t i) const;
    // Words `i`.. joined by single spaces.
    std::string Joined(std::size_t i) const;
};

using CommandHandler = std::function<int(CommandCall& call)>;

// The user's aliases, as the interpreter reads them (the alias subsystem);
// without one set, no word names an alias.
class AliasTable {
public:
    virtual ~AliasTable() = default;
    // Index of the first alias line named `word` (ASCII case-insensitive, a
    // leading "/" of the stored name ignored), or none.
    virtual std::optional<std::size_t> FindAlias(std::string_view word) const = 0;
    virtual std::size_t LineCount() const = 0;
    virtual std::string_view Line(std::size_t index) const = 0;
};

// Says typed text in a window (channel, query or DCC chat); returns 1 when sent, else 0.
using SayHandler = std::function<int(WindowId window, std::string_view text)>;

class Expander;
struct RunLevel;
struct RunShared;

class CommandInterpreter {
public:
    explicit CommandInterpreter(ScriptHost& host);
    ~CommandInterpreter();
    CommandInterpreter(const CommandInterpreter&) = delete;
    CommandInterpreter& operator=(const CommandInterpreter&) = delete;

    // Runs one command line in the context of `window`; `parameters` are what
    // $1, *2, $* refer to. Returns one of the kRun results (never kRunGoto).
    int RunCommandLine(WindowId window, std::string_view line, RunMode mode, std::string_view parameters = {});
    // Runs a list of lines as one level (multi-line event handlers). With
    // `block`, the lines follow an opening "{" already taken, and the run
    // ends after the line whose "}" closes it.
    int RunLines(WindowId window, std::span<const std::string_view> lines, std::string_view parameters, RunMode mode,
                 bool block);

    // The dispatch table: one handler per built-in name (ASCII
    // case-insensitive). Registering a name again replaces its handler.
    void RegisterCommand(std::string_view name, CommandHandler handler);
    bool HasCommand(std::string_view name) const;
    // Every registered name, lower case and sorted.
    std::vector<std::string> CommandNames() const;
    void SetAliasTable(const AliasTable* table) { aliases = table; }
    void SetSayHandler(SayHandler handler) { say = std::move(handler); }

    // Lines run in one outermost run before it is ended as if the break chord
    // were held: endless goto loops cannot freeze the program.
    void SetStepBudget(std::uint64_t lines) { stepBudget = lines; }

    Variables& Vars() { return variables; }
    const Variables& Vars() const { return variables; }
    ScriptHost& Host() { return host; }

    // Sends an unknown command to the server in its wire form (the k rule).
    int SendServerCommand(std::span<const std::string_view> words, bool counted);
    // The line a server command becomes, without its line end.
    static std::string ServerCommandLine(std::span<const std::string_view> words);

    // Prints into the status window.
    void PrintStatus(std::string_view text);

private:
    friend class Expander;
    int RunLevelLines(RunLevel& level, int depth);
    int RunOneLine(RunLevel& level, std::string_view text, int depth, std::size_t& index);
    // if, elseif and else, and the blocks they run or skip.
    int RunCondition(RunLevel& level, std::string_view text, int depth, std::size_t& index);
    int RunBranch(RunLevel& level, std::string_view text, int depth, std::size_t& index);
    int SkipBlock(RunLevel& level, std::string_view text, int depth, std::size_t& index, std::string_view command);
    int CallAlias(RunLevel& level, std::string_view expanded, std::size_t aliasIndex, int depth);
    int Dispatch(RunLevel& level, std::string_view expanded);
    bool RecordLabel(RunLevel& level, std::string_view text, std::size_t index);
    RunLevel& AcquireLevel();
    void ReleaseLevel();
    void RegisterBuiltins();

    ScriptHost& host;
    Variables variables;
    const AliasTable* aliases = nullptr;
    SayHandler say;
    std::unordered_map<std::string, CommandHandler, HashNoCase, EqualNoCase> commands;
    CommandHandler timerHandler;  // "timer" and every word beginning with it
    std::uint64_t stepBudget = 1'000'000;

    // Level records are reused from run to run; a run started from inside a
    // dialog (a nested loop) takes the next free one and its own shared set.
    std::vector<std::unique_ptr<RunLevel>> levelPool;
    std::size_t levelsInUse = 0;
    std::vector<std::unique_ptr<RunShared>> sharedPool;
    std::size_t sharedInUse = 0;
    RunShared* shared = nullptr;  // the outermost run's set
};

}  // namespace zolv

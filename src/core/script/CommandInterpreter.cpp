// CommandInterpreter.cpp: the line loop of a run: text or command, labels, goto, aliases, dispatch.
#include "script/CommandInterpreter.h"

#include <algorithm>

#include "script/RunLevel.h"
#include "script/ScriptText.h"
#include "zolv/util/Utf8.h"

namespace zolv {

namespace {

constexpr std::string_view kTextNotConnected = "*** Not connected to server";
constexpr std::string_view kTextBreak = "* Break: command halted!";
// Lines between two looks at the break chord: asking the input device is not free.
constexpr std::uint64_t kBreakPollLines = 16;
// A run ends after its current line with result 1 (the help hook).
constexpr int kEndCompleted = -1;

// The text of a line as the loop reads it: leading spaces and one "/" gone.
std::string_view Body(std::string_view text) {
    text = SkipLeadingSpaces(text);
    if (!text.empty() && text.front() == '/') text.remove_prefix(1);
    return text;
}

// Views into `line`, so the words are valid as long as its buffer is left alone. Runs of spaces
// count as one separator and make no empty words.
void SplitCommandWords(std::string_view line, std::vector<std::string_view>& words) {
    words.clear();
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && line[pos] == ' ') ++pos;
        if (pos >= line.size()) break;
        const std::size_t start = pos;
        while (pos < line.size() && line[pos] != ' ') ++pos;
        words.push_back(line.substr(start, pos - start));
    }
}

std::string_view CutLine(std::string_view line, std::size_t limit) { return line.substr(0, CutPoint(line, limit)); }

// The argument whose separator is " :" in the wire form of a server command;
// 0 for none. WALLOPS and KNOCK end in free text too, which a server reads
// only up to its first blank unless it is sent as the trailing parameter.
int TrailingArgument(std::string_view command) {
    // k is the word index, the command being word 0: for "KICK #c nick bye now" it is 3, so the
    // colon goes before "bye".
    static constexpr struct {
        std::string_view name;
        int k;
    } kTable[] = {
        {"CONNECT", 3}, {"KICK", 3},  {"SUMMON", 3},  {"INVITE", 2}, {"KILL", 2}, {"LUSERS", 2},
        {"PRIVMSG", 2}, {"SQUIT", 2}, {"TOPIC", 2},   {"TRACE", 2},  {"MODE", 6}, {"OPER", 9},
        {"STATS", 30},  {"USER", 4},  {"WALLOPS", 1}, {"KNOCK", 2},
    };
    for (const auto& row : kTable)
        if (EqualsNoCase(row.name, command)) return row.k;
    return 0;
}

}  // namespace

std::string_view CommandCall::Rest(std::size_t i) const {
    if (i >= words.size()) return {};
    // Works by pointer distance, so `words` must be views into this same `line`. Inner spaces are
    // kept: for "msg a  b" Rest(1) is "a  b", where Joined(1) gives "a b".
    std::string_view rest = line.substr(static_cast<std::size_t>(words[i].data() - line.data()));
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    return rest;
}

std::string CommandCall::Joined(std::size_t i) const {
    std::string out;
    for (std::size_t k = i; k < words.size(); ++k) {
        if (k > i) out += ' ';
        out += words[k];
    }
    return out;
}

CommandInterpreter::CommandInterpreter(ScriptHost& scriptHost) : host(scriptHost) { RegisterBuiltins(); }

CommandInterpreter::~CommandInterpreter() = default;

void CommandInterpreter::RegisterCommand(std::string_view name, CommandHandler handler) {
    // Copied here because the next line moves the handler away. The copy also answers words such
    // as "timer5" that merely begin with the name, in HasCommand and Dispatch.
    if (EqualsNoCase(name, "timer")) timerHandler = handler;
    commands[std::string(name)] = std::move(handler);
}

bool CommandInterpreter::HasCommand(std::string_view name) const {
    if (commands.find(name) != commands.end()) return true;
    return timerHandler && StartsWithNoCase(name, "timer");
}

std::vector<std::string> CommandInterpreter::CommandNames() const {
    std::vector<std::string> names;
    names.reserve(commands.size());
    for (const auto& [name, handler] : commands) names.push_back(ToLowerAscii(name));
    // Sorted after lowering, so case has no effect on the order.
    std::sort(names.begin(), names.end());
    return names;
}

void CommandInterpreter::PrintStatus(std::string_view text) { host.Print(host.StatusWindow(), text, kColourInfo); }

// Levels are pooled and handed out like a stack. The pool holds pointers, so a caller's RunLevel&
// stays valid when a nested alias makes the pool grow. The level still carries its last run's data
// until the caller calls Reset.
RunLevel& CommandInterpreter::AcquireLevel() {
    if (levelsInUse == levelPool.size()) levelPool.push_back(std::make_unique<RunLevel>());
    return *levelPool[levelsInUse++];
}

void CommandInterpreter::ReleaseLevel() { --levelsInUse; }

namespace {

// Adds one line of a level's text: split at " | " unless it is a comment.
void AddLine(RunLevel& level, std::string_view line) {
    line = CutLine(line, kMaxSourceLine);
    auto add = [&](std::string_view part) {
        SubLine sub;
        // Offsets, not views: `store` may move its buffer as it grows.
        sub.offset = static_cast<std::uint32_t>(level.store.size());
        sub.size = static_cast<std::uint32_t>(part.size());
        level.store += part;
        level.program.push_back(sub);
    };
    // A comment stays whole, or the part after a " | " in it would run as a command.
    if (IsScriptComment(Body(line))) {
        add(line);
        return;
    }
    while (true) {
        const std::size_t bar = line.find(" | ");
        add(line.substr(0, bar));
        if (bar == std::string_view::npos) break;
        line.remove_prefix(bar + 3);
    }
}

// Inserts lines after sub-line `index`, in order.
void InsertLines(RunLevel& level, std::size_t index, const std::vector<std::string>& lines) {
    std::vector<SubLine> added;
    for (const std::string& text : lines) {
        SubLine sub;
        sub.offset = static_cast<std::uint32_t>(level.store.size());
        const std::string_view cut = CutLine(text, kMaxSourceLine);
        sub.size = static_cast<std::uint32_t>(cut.size());
        // The text goes to the end of the store, so the offsets of the existing sub-lines still
        // hold; order comes from `program` alone. Unlike AddLine, this does not split at " | ".
        level.store += cut;
        added.push_back(sub);
    }
    level.program.insert(level.program.begin() + static_cast<std::ptrdiff_t>(index + 1), added.begin(), added.end());
}

}  // namespace

int CommandInterpreter::RunCommandLine(WindowId window, std::string_view line, RunMode mode,
                                       std::string_view parameters) {
    const std::string_view one[] = {line};
    return RunLines(window, one, parameters, mode, false);
}

int CommandInterpreter::RunLines(WindowId window, std::span<const std::string_view> lines, std::string_view parameters,
                                 RunMode mode, bool block) {
    if (lines.empty()) return kRunStopped;
    // Text or command, decided once on the first line.
    std::string_view first = CutLine(lines[0], kMaxSourceLine);
    // Script and remote lines are commands even without a "/"; a typed line needs the "/" or the
    // host's command character.
    bool command = mode == RunMode::Script || mode == RunMode::Remote;
    bool replaceFirst = false;
    if (mode == RunMode::Typed) {
        const std::string_view trimmed = SkipLeadingSpaces(first);
        if (trimmed.empty()) return kRunStopped;
        command = trimmed.front() == '/' || trimmed.front() == host.CommandChar();
        // The command character is turned into "/" below, since Body strips the slash but not this
        // character: if it is "!", the line "!join #a" becomes "/join #a".
        replaceFirst = command && trimmed.front() != '/';
        if (command) first = trimmed;
    }
    if (!command) {
        if (!say) return kRunStopped;
        return say(window, CutLine(lines[0], kMaxSaidText)) == kRunCompleted ? kRunCompleted : kRunStopped;
    }

    // Each outermost run has its own shared set: a run started from a dialog's
    // nested loop must not disturb the one that opened the dialog.
    if (sharedInUse == sharedPool.size()) sharedPool.push_back(std::make_unique<RunShared>());
    RunShared* previous = shared;
    shared = sharedPool[sharedInUse++].get();
    // The budget is per outermost run: aliases add to this same count, so recursion cannot renew
    // it.
    shared->steps = 0;

    RunLevel& level = AcquireLevel();
    level.Reset(window, mode, block, parameters);
    if (replaceFirst) {
        std::string replaced = "/";
        replaced += first.substr(1);
        AddLine(level, replaced);
    } else {
        AddLine(level, first);
    }
    for (std::size_t i = 1; i < lines.size(); ++i) AddLine(level, lines[i]);
    const int result = RunLevelLines(level, 0);
    // Undoes the acquires in reverse order and puts back the shared set of the run that was
    // interrupted, if there was one.
    ReleaseLevel();
    --sharedInUse;
    shared = previous;
    return result;
}

int CommandInterpreter::RunLevelLines(RunLevel& level, int depth) {
    // The size is read anew each time, because RunOneLine may insert lines, and it takes `index`
    // by reference so that a goto can move it.
    for (std::size_t index = 0; index < level.program.size(); ++index) {
        const std::string_view text = Body(level.Text(level.program[index]));
        int result = kRunCompleted;
        if (!text.empty() && !IsScriptComment(text)) {
            // Counted for lines that a pending goto skips too, so that the depth is right when the
            // label is reached.
            level.braces += CountBlockBraces(text);
            if (text.front() == ':') {
                if (!RecordLabel(level, text, index)) return kRunStopped;
            } else if (!level.gotoPending) {
                result = RunOneLine(level, text, depth, index);
            }
        }
        // Help was opened: this level ends, but as a success, so the caller of an alias goes on.
        if (result == kEndCompleted) return kRunCompleted;
        if (result != kRunCompleted) return result;

        // Skipped and blank sub-lines count as well. The budget is what ends a script that loops
        // for ever through goto.
        ++shared->steps;
        if (shared->steps > stepBudget || (shared->steps % kBreakPollLines == 0 && host.BreakChordHeld())) {
            PrintStatus(kTextBreak);
            host.Beep();
            return kRunStopped;
        }
        // The block's closing "}" was reached.
        if (level.block && level.braces <= 0) break;
    }
    // The label must lie in this same level: one that was not met by the end of it is an error.
    if (level.gotoPending) {
        std::string message = "* /goto: \"";
        message += level.pendingGoto;
        message += "\" not found";
        PrintStatus(message);
        return kRunStopped;
    }
    return kRunCompleted;
}

bool CommandInterpreter::RecordLabel(RunLevel& level, std::string_view text, std::size_t index) {
    std::string_view name = text.substr(1);
    name = name.substr(0, name.find(' '));
    if (name.empty()) return true;
    std::string resolved;
    if (name.size() > 1 && name.front() == '%') {
        // A label written as a variable stands for the first word of its value.
        if (variables.Get(name, resolved)) {
            const std::string_view value = SkipLeadingSpaces(resolved);
            resolved = std::string(value.substr(0, value.find(' ')));
            // An unset or empty variable leaves the label under its literal name, such as "%x".
            if (!resolved.empty()) name = resolved;
        }
    }
    bool known = false;
    for (const Label& label : level.labels) {
        if (!EqualsNoCase(label.name, name)) continue;
        // A goto loop may pass the same label again, which is fine; a duplicate is the same name
        // at another index.
        if (label.index != index) {
            std::string message = "* /goto: error duplicate \"";
            message += name;
            message += "\" found";
            PrintStatus(message);
            host.Beep();
            return false;
        }
        known = true;
    }
    // The brace count is stored so that a jump back can restore the nesting the label had.
    if (!known) level.labels.push_back({std::string(name), index, level.braces});
    if (level.gotoPending && EqualsNoCase(level.pendingGoto, name)) level.gotoPending = false;
    return true;
}

int CommandInterpreter::RunOneLine(RunLevel& level, std::string_view text, int depth, std::size_t& index) {
    // The "}" of a block that ran: an else after it must not run. (A block
    // that was skipped ends inside the skip, keeping the if state.)
    while (!text.empty() && text.front() == '}' && (text.size() == 1 || text[1] == ' ')) {
        text = Body(text.substr(1));
        level.ifState = 0;
    }
    if (text.empty()) return kRunCompleted;
    const std::string_view keyword = text.substr(0, text.find(' '));
    if (EqualsNoCase(keyword, "if") || EqualsNoCase(keyword, "elseif") || EqualsNoCase(keyword, "else"))
        return RunCondition(level, text, depth, index);
    level.ifState = 0;

    Expander& expander = shared->expander;
    level.queued.clear();
    // Inside a block the words "{" and "}" are its brackets, not text.
    const bool inBlock = level.block || level.braces > 0 || CountBlockBraces(text) < 0;
    // level.braces already includes this line, so one that closes the outer block, such as "msg x
    // }", sees 0 there; that is why inBlock also looks at the line's own count. A failed expansion
    // ends the run.
    if (!expander.Expand(*this, level, text, inBlock)) return kRunStopped;
    if (!level.queued.empty()) {
        // This may move level.store, to which `text` points, so `text` must not be read from here
        // on.
        InsertLines(level, index, level.queued);
        level.queued.clear();
    }

    if (expander.HasRounds()) {
        // One run of the command per parameter; afterwards the whole run
        // stops, so that the lines after it never see a half-used $*.
        std::vector<std::string> rounds;
        // With the parameters "a b" one line is built for "a" and one for "b", both before the
        // first is dispatched, so a command cannot disturb the expander between them. Rounds skip
        // the alias look-up, and a goto among them has no effect.
        rounds.reserve(level.params.size());
        for (const std::string_view param : level.params) {
            expander.Join(level.roundLine, param);
            rounds.push_back(level.roundLine);
        }
        for (const std::string& line : rounds) {
            const int result = Dispatch(level, line);
            if (result == kEndCompleted) return kEndCompleted;
            if (result != kRunCompleted && result != kRunGoto) return result;
        }
        return kRunStopped;
    }

    expander.Join(level.expanded);
    const std::string_view line = level.expanded;
    // An alias, while the nesting limit allows one.
    const std::string_view trimmed = SkipLeadingSpaces(line);
    const std::string_view first = trimmed.substr(0, trimmed.find(' '));
    // Depth is 0 for the outermost level, so a limit of 1 allows an alias but none inside it. At
    // the limit the word goes on to Dispatch, so an alias that calls itself cannot nest for ever.
    const int maxDepth = std::clamp(host.MaxDepth(), 1, 100);
    if (aliases && !first.empty() && depth < maxDepth) {
        if (const std::optional<std::size_t> alias = aliases->FindAlias(first))
            return CallAlias(level, trimmed, *alias, depth);
    }

    const int result = Dispatch(level, line);
    if (result != kRunGoto) return result;
    // The label is the command's first argument.
    if (level.words.size() < 2) return kRunStopped;
    const std::string_view label = level.words[1];
    for (const Label& known : level.labels) {
        if (!EqualsNoCase(known.name, label)) continue;
        index = known.index;  // the loop goes on with the line after the label
        // Without this the lines after a jump out of a block would be counted from the wrong
        // depth.
        level.braces = known.braces;
        return kRunCompleted;
    }
    // Not met yet, so it is a jump forward: RunLevelLines skips until RecordLabel sees the name.
    // It is copied because level.words points into level.expanded, which a later line overwrites.
    level.pendingGoto.assign(label);
    level.gotoPending = true;
    return kRunCompleted;
}

int CommandInterpreter::CallAlias(RunLevel& level, std::string_view expanded, std::size_t aliasIndex, int depth) {
    const std::string_view aliasLine = Body(aliases->Line(aliasIndex));
    const std::size_t nameEnd = aliasLine.find(' ');
    const std::string_view body =
        nameEnd == std::string_view::npos ? std::string_view{} : SkipLeadingSpaces(aliasLine.substr(nameEnd));
    const std::size_t firstEnd = expanded.find(' ');
    const std::string_view params =
        firstEnd == std::string_view::npos ? std::string_view{} : SkipLeadingSpaces(expanded.substr(firstEnd));
    // Typed becomes Script, so that variable commands in the alias are quiet unless told
    // otherwise; Remote is kept, and with it the ban on help windows in Dispatch.
    const RunMode mode = level.mode == RunMode::Typed ? RunMode::Script : level.mode;
    const bool block = !body.empty() && body.front() == '{';

    RunLevel& child = AcquireLevel();
    child.Reset(level.window, mode, block, params);
    if (block) {
        const std::string_view first = SkipLeadingSpaces(body.substr(1));
        // Starts at 1 for the "{" already taken off. For "hi {", "msg x", "}" it goes 1, 1, 0 and
        // the loop stops there; a block that is not closed takes in the rest of the list.
        int braces = 1;
        if (!first.empty()) {
            AddLine(child, first);
            if (!IsScriptComment(Body(first))) braces += CountBlockBraces(first);
        }
        for (std::size_t i = aliasIndex + 1; braces > 0 && i < aliases->LineCount(); ++i) {
            const std::string_view line = aliases->Line(i);
            AddLine(child, line);
            if (!IsScriptComment(Body(line))) braces += CountBlockBraces(line);
        }
    } else {
        AddLine(child, body);
    }
    const int result = RunLevelLines(child, depth + 1);
    ReleaseLevel();
    // A return with a number is caught here and the caller goes on; stop, halt and a plain return
    // travel up and end the caller too.
    if (result >= kRunReturnBase) {
        level.result = result - kRunReturnBase;
        return kRunCompleted;
    }
    if (result == kRunStopped || result == kRunHalted || result == kRunReturned) return result;
    return kRunCompleted;
}

int CommandInterpreter::Dispatch(RunLevel& level, std::string_view line) {
    SplitCommandWords(line, level.words);
    if (level.words.empty()) return kRunCompleted;
    std::string_view& word = level.words[0];
    // Changes level.words[0] itself, so handlers and the server see the name without the slash;
    // `line` still has it.
    if (word.front() == '/') word.remove_prefix(1);
    if (word.empty()) return kRunCompleted;

    // A remote handler runs what strangers send: it never opens windows of help.
    if (level.mode != RunMode::Remote &&
        host.OpenCommandHelp(word, level.words.size() > 1 ? level.words[1] : std::string_view{}))
        return kEndCompleted;

    const CommandHandler* handler = nullptr;
    // The exact name is tried before the "timer" prefix. A word that matches neither goes to the
    // server.
    if (const auto found = commands.find(word); found != commands.end())
        handler = &found->second;
    else if (timerHandler && StartsWithNoCase(word, "timer"))
        handler = &timerHandler;
    if (!handler) return SendServerCommand(level.words, level.mode == RunMode::Remote);

    shared->work1.clear();
    shared->work2.clear();
    CommandCall call{*this,         level.words,   line,
                     level.window,  level.mode,    level.mode == RunMode::Remote,
                     shared->work1, shared->work2, level.parameters};
    // A handler may register commands; it runs from a copy of its slot's function.
    const CommandHandler run = *handler;
    return run(call);
}

std::string CommandInterpreter::ServerCommandLine(std::span<const std::string_view> words) {
    std::string line;
    if (words.empty()) return line;
    std::string_view command = words[0];
    if (!command.empty() && command.front() == '/') command.remove_prefix(1);
    for (char c : command) line += AsciiUpper(c);
    const int k = TrailingArgument(command);
    for (std::size_t i = 1; i < words.size(); ++i) {
        line += static_cast<int>(i) == k ? " :" : " ";
        line += words[i];
    }
    return line;
}

// Offline, the run is stopped at the first such command, so the notice is printed once and not for
// each line left.
int CommandInterpreter::SendServerCommand(std::span<const std::string_view> words, bool counted) {
    if (!host.ServerConnected()) {
        PrintStatus(kTextNotConnected);
        return kRunStopped;
    }
    std::string line = ServerCommandLine(words);
    line += '\n';
    host.SendServerLine(line, counted);
    return kRunCompleted;
}

}  // namespace zolv

// BuiltinCommands.cpp: the interpreter's own commands: exit, maxdepth, goto, halt, return and the variables.
#include "script/CommandInterpreter.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace zolv {

namespace {

// Signs are not accepted and empty text is no number, so "/set %x -5 + 3" is not arithmetic and
// stores the text "-5 + 3".
bool DigitsOnly(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Digits read as the 32-bit number the variables have always held.
std::int32_t Number32(std::string_view digits) {
    // Unsigned, because overflow then wraps modulo 2^32 instead of being undefined: "4294967295"
    // comes out as -1. The caller has checked the text with DigitsOnly.
    std::uint32_t value = 0;
    for (char c : digits) value = value * 10u + std::uint32_t(c - '0');
    return static_cast<std::int32_t>(value);
}

// Keeps the low 32 bits: 2147483647 + 1 is stored as -2147483648.
std::int32_t Wrap32(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

// Reads an optional sign and the digits after it and ignores the rest: "12ab" is 12, "abc" is 0.
long long LeadingInt(std::string_view text) {
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
    long long value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // Capped at each digit, so that a long run of digits cannot overflow.
        value = std::min<long long>(value * 10 + (text[pos++] - '0'), 1'000'000'000);
    }
    return negative ? -value : value;
}

void AppendNumber(std::string& out, long long value) {
    // Room for the longest long long, 20 characters with its sign, so to_chars cannot fail.
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// The -s / -q switch of the variable commands: the first argument, if it is one.
struct Shown {
    bool show;
    // Index of the first word after the switch; word 0 is the command.
    std::size_t next;
};
Shown ReadShowSwitch(const CommandCall& call) {
    // Without a switch a typed command reports and a script stays quiet.
    Shown shown{call.mode == RunMode::Typed, 1};
    const std::string_view first = call.Word(1);
    if (EqualsNoCase(first, "-s")) shown = {true, 2};
    if (EqualsNoCase(first, "-q")) shown = {false, 2};
    return shown;
}

std::string CommandName(const CommandCall& call) { return ToLowerAscii(call.Word(0)); }

// Prints whatever the mode or switch says, and its kRunStopped ends the run.
int Complain(const CommandCall& call, std::string_view command, std::string_view what) {
    std::string message = "* /";
    message += command;
    message += ": ";
    message += what;
    call.interpreter.Host().Print(call.window, message, kColourInfo);
    return kRunStopped;
}

void Report(const CommandCall& call, bool show, const std::string& message) {
    if (show && !message.empty()) call.interpreter.Host().Print(call.window, message, kColourInfo);
}

int SetCommand(CommandCall& call) {
    const Shown shown = ReadShowSwitch(call);
    const std::string_view name = call.Word(shown.next);
    if (name.empty()) return Complain(call, "set", "insufficient parameters");
    if (name.front() != '%') return Complain(call, "set", "invalid parameters");
    const std::size_t first = shown.next + 1;
    std::string& value = call.work1;
    value.clear();
    const std::string_view a = call.Word(first), op = call.Word(first + 1), b = call.Word(first + 2);
    // With three such words the rest of the line is ignored: "/set %x 7 / 2 z" stores 3.
    if (DigitsOnly(a) && !op.empty() && DigitsOnly(b)) {
        // The arithmetic form: number, operator, number.
        const std::int64_t x = Number32(a), y = Number32(b);
        // 64 bits hold any sum or product of two 32-bit operands, so wrapping is left to Wrap32.
        // The 0 stays for an operator not listed below.
        std::int64_t result = 0;
        if (op == "+")
            result = x + y;
        else if (op == "-")
            result = x - y;
        else if (op == "*")
            result = x * y;
        else if (op == "/")
            result = y == 0 ? 0 : x / y;
        else if (op == "%")
            result = y == 0 ? 0 : x % y;
        AppendNumber(value, Wrap32(result));
    } else {
        // The text form joins the words with single spaces; with no words the value is empty.
        for (std::size_t i = first; i < call.Count(); ++i) {
            if (i > first) value += ' ';
            value += call.words[i];
        }
    }
    Report(call, shown.show, call.interpreter.Vars().Set(name, value, VariableChange::Set));
    return kRunCompleted;
}

int IncCommand(CommandCall& call) {
    const std::string command = CommandName(call);
    // One handler serves both names; CommandName lowers the word, so "/INC" is matched too.
    const bool inc = command == "inc";
    const Shown shown = ReadShowSwitch(call);
    const std::string_view name = call.Word(shown.next);
    if (name.empty()) return Complain(call, command, "insufficient parameters");
    if (name.front() != '%') return Complain(call, command, "invalid parameters");
    const std::string_view stepWord = call.Word(shown.next + 1);
    // A step that is missing or not made of digits counts as 1.
    const std::int64_t step = DigitsOnly(stepWord) ? Number32(stepWord) : 1;
    Variables& vars = call.interpreter.Vars();
    std::string& current = call.work1;
    current.clear();
    std::int64_t result = 0;
    if (vars.Get(name, current)) {
        // A value that is not a number is left alone.
        if (!DigitsOnly(current)) return kRunCompleted;
        result = Number32(current) + (inc ? step : -step);
    } else {
        // An unset variable counts from 0, so "/dec %x 5" gives -5.
        result = inc ? step : -step;
    }
    std::string& value = call.work2;
    value.clear();
    AppendNumber(value, Wrap32(result));
    Report(call, shown.show, vars.Set(name, value, inc ? VariableChange::Inc : VariableChange::Dec));
    return kRunCompleted;
}

int UnsetCommand(CommandCall& call) {
    const bool all = EqualsNoCase(call.Word(0), "unsetall");
    const Shown shown = ReadShowSwitch(call);
    Variables& vars = call.interpreter.Vars();
    if (all) {
        vars.Clear();
        Report(call, shown.show, "* Variables list cleared");
        return kRunCompleted;
    }
    if (shown.next >= call.Count()) return Complain(call, "unset", "insufficient parameters");
    for (std::size_t i = shown.next; i < call.Count(); ++i) {
        // Names that Remove does not find are passed over without a message, and the run goes on.
        if (!vars.Remove(call.words[i])) continue;
        std::string message = "*** Unset ";
        message += call.words[i];
        Report(call, shown.show, message);
    }
    return kRunCompleted;
}

}  // namespace

void CommandInterpreter::RegisterBuiltins() {
    RegisterCommand("exit", [](CommandCall& call) {
        call.interpreter.Host().RequestExit();
        return kRunStopped;
    });
    RegisterCommand("maxdepth", [](CommandCall& call) {
        ScriptHost& host = call.interpreter.Host();
        if (call.Count() > 1)
            host.SetMaxDepth(static_cast<int>(std::clamp<long long>(LeadingInt(call.Word(1)), 1, 100)));
        // Reads the limit back from the host, so that the message shows the value in force, held
        // to 1..100 as in RunOneLine.
        std::string message = "* Max depth is ";
        AppendNumber(message, std::clamp(host.MaxDepth(), 1, 100));
        host.Print(call.window, message, kColourInfo);
        return kRunCompleted;
    });
    // Checks the argument but does not jump: RunOneLine acts on kRunGoto and takes the label from
    // level.words[1].
    RegisterCommand("goto", [](CommandCall& call) {
        if (call.Word(1).empty()) return Complain(call, "goto", "insufficient parameters");
        return kRunGoto;
    });
    // CallAlias passes this result up unchanged, so a halt inside an alias ends its caller as
    // well.
    RegisterCommand("halt", [](CommandCall&) { return kRunHalted; });
    RegisterCommand("return", [](CommandCall& call) {
        if (call.Count() < 2) return kRunReturned;
        // A number lets the caller go on: CallAlias stores it in level.result. Negative numbers
        // and words without digits give 0.
        return ReturnResult(static_cast<int>(std::max<long long>(LeadingInt(call.Word(1)), 0)));
    });
    RegisterCommand("set", SetCommand);
    RegisterCommand("inc", IncCommand);
    RegisterCommand("dec", IncCommand);
    RegisterCommand("unset", UnsetCommand);
    RegisterCommand("unsetall", UnsetCommand);
}

}  // namespace zolv

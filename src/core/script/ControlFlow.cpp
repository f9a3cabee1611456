// ControlFlow.cpp: if, elseif and else in the line loop: conditions joined by
// && and ||, the command or block they run, and the blocks they skip.
#include <vector>

#include "script/CommandInterpreter.h"
#include "script/Conditions.h"
#include "script/RunLevel.h"
#include "script/ScriptText.h"
#include "zolv/util/Ascii.h"

namespace zolv {
namespace {

// A brace counts only as a word of its own, between spaces or the ends of the text; in {x or a} it
// is ordinary text.
bool StandaloneAt(std::string_view text, std::size_t i) {
    return (i == 0 || text[i - 1] == ' ') && (i + 1 == text.size() || text[i + 1] == ' ');
}

// Where the block `open` levels deep closes in `text`: just after its "}",
// or npos (with `open` updated) when the text does not close it.
std::size_t ClosingBrace(std::string_view text, int& open) {
    // The count stays in `open` between calls, so SkipBlock can feed one line after another. With
    // `open` at 1, "a } b" gives 3, the position just past the brace.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((text[i] != '{' && text[i] != '}') || !StandaloneAt(text, i)) continue;
        open += text[i] == '{' ? 1 : -1;
        if (open == 0) return i + 1;
    }
    return std::string_view::npos;
}

std::string_view Trimmed(std::string_view text) {
    text = SkipLeadingSpaces(text);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::string_view WithoutSlash(std::string_view text) {
    text = SkipLeadingSpaces(text);
    // One slash goes, no more: //echo leaves /echo.
    if (!text.empty() && text.front() == '/') text.remove_prefix(1);
    return text;
}

// The words of a text as views into it.
std::vector<std::string_view> Words(std::string_view text) {
    // The views must stay inside the caller's text, because RunCondition subtracts their pointers
    // to find positions in the line.
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        if (pos >= text.size()) break;
        const std::size_t start = pos;
        while (pos < text.size() && text[pos] != ' ') ++pos;
        words.push_back(text.substr(start, pos - start));
    }
    return words;
}

// The last word of a parenthesised group that starts at word `from`
// (parentheses counted over the words); npos when it never closes.
std::size_t GroupEnd(const std::vector<std::string_view>& words, std::size_t from) {
    // For "(%x == 5)" the count goes 1, 1, 0 and the third word is the end. A group may hold inner
    // parentheses, which only raise the count for a while.
    int open = 0;
    for (std::size_t i = from; i < words.size(); ++i) {
        for (const char c : words[i]) open += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (open <= 0) return i;
    }
    return std::string_view::npos;
}

bool IsJoin(std::string_view word) { return word == "&&" || word == "||"; }

}  // namespace

// ifState links the branches of a chain: 2 means the last condition was false and an elseif or
// else may still run, 0 that a branch was taken, 1 that a condition is being worked out. It stays
// 1 if that condition fails, so a following else is not run.
int CommandInterpreter::RunCondition(RunLevel& level, std::string_view text, int depth, std::size_t& index) {
    const std::string_view keyword = text.substr(0, text.find(' '));
    const std::string_view rest =
        keyword.size() < text.size() ? SkipLeadingSpaces(text.substr(keyword.size())) : std::string_view{};
    ScriptHost& host = Host();
    auto fail = [&](std::string_view what) {
        std::string message = "* /";
        message += ToLowerAscii(keyword);
        message += ": ";
        message += what;
        host.Print(level.window, message, kColourInfo);
        return kRunStopped;
    };
    const bool isElse = EqualsNoCase(keyword, "else");
    if ((isElse || EqualsNoCase(keyword, "elseif")) && level.ifState != 2) {
        // A branch after one that ran: skipped with its block.
        const std::size_t open = [&] {
            for (std::size_t i = 0; i < rest.size(); ++i)
                if (rest[i] == '{' && StandaloneAt(rest, i)) return i;
            return std::string_view::npos;
        }();
        // Without a block the branch is the rest of this line, and dropping the line skips it. The
        // condition of a skipped elseif is not expanded either, so its identifiers are not
        // evaluated.
        if (open == std::string_view::npos) return kRunCompleted;
        return SkipBlock(level, rest.substr(open), depth, index, keyword);
    }
    if (isElse) {
        // Set before the branch runs, since the branch may hold an if of its own that writes the
        // same field.
        level.ifState = 0;
        if (rest.empty()) return fail("insufficient parameters");
        return RunBranch(level, rest, depth, index);
    }
    if (rest.empty()) return fail("insufficient parameters");
    level.ifState = 1;

    const std::vector<std::string_view> words = Words(rest);
    std::size_t pos = 0;
    bool result = false;
    // One condition at word `pos`: parenthesised, or up to "{", "&&", "||"
    // or the end with the words after its right operand left for the command.
    auto condition = [&](bool& value) -> int {
        // Returns kRunCompleted once `value` is set and moves `pos` past the words used; any other
        // result ends the whole if.
        std::string text;
        if (words[pos].front() == '(') {
            const std::size_t end = GroupEnd(words, pos);
            if (end == std::string_view::npos) return fail("invalid format");
            // The text is cut straight from the line, from after the first parenthesis to before
            // the last, so its inner spacing stays. Both pointers lie in `rest`.
            const char* from = words[pos].data() + 1;
            const char* to = words[end].data() + words[end].size();
            if (to > from && to[-1] == ')') --to;
            text.assign(from, to > from ? std::size_t(to - from) : 0);
            pos = end + 1;
        } else {
            std::size_t end = pos;
            while (end < words.size() && words[end] != "{" && !IsJoin(words[end])) ++end;
            // At most A, operator and B are taken: in "if %x == 5 echo hi" the condition is three
            // words and `pos` stops at echo.
            std::size_t take = std::min<std::size_t>(end - pos, 3);
            if (take >= 2) {
                std::string_view op = words[pos + 1];
                if (op.size() > 1 && op.front() == '!') op.remove_prefix(1);
                // ischan has no right operand, and isnum has one only if the word holds a dash. So
                // "if %n isnum echo hi" leaves echo to the command, while "if %n isnum 1-10 echo
                // hi" takes the range.
                if (EqualsNoCase(op, "ischan")) take = 2;
                if (EqualsNoCase(op, "isnum") && take == 3 && words[pos + 2].find('-') == std::string_view::npos)
                    take = 2;
            }
            for (std::size_t i = pos; i < pos + take; ++i) {
                if (i > pos) text += ' ';
                text += words[i];
            }
            pos += take;
        }
        if (Trimmed(text).empty()) return fail("invalid format");
        Expander& expander = shared->expander;
        // The last argument must be false: expanded as a command line, "%x = 5" would be rewritten
        // to "set %x 5" instead of being compared. Expand reports its own errors, so none is
        // printed here.
        if (!expander.Expand(*this, level, text, false, false)) return kRunStopped;
        std::vector<std::string> expanded;
        // Each slot becomes one operand even when its value contains spaces. The copies do not
        // depend on the expander's buffers, which the next Expand clears.
        for (std::size_t i = 0; i < expander.WordCount(); ++i) expanded.emplace_back(expander.WordAt(i).text);
        std::vector<std::string_view> views(expanded.begin(), expanded.end());
        const ConditionOutcome outcome = EvaluateCondition(views, host);
        switch (outcome.result) {
            case ConditionResult::Invalid:
                return fail("invalid format");
            case ConditionResult::UnknownOperator:
                return fail(outcome.op.empty() ? std::string("unknown operator")
                                               : "\"" + outcome.op + "\" unknown operator");
            case ConditionResult::True:
                value = true;
                break;
            case ConditionResult::False:
                value = false;
                break;
        }
        return kRunCompleted;
    };

    if (const int status = condition(result); status != kRunCompleted) return status;
    // Joins, strictly left to right.
    while (pos < words.size() && IsJoin(words[pos])) {
        const bool both = words[pos] == "&&";
        ++pos;
        // A join with nothing after it is ignored and the result so far stands.
        if (pos >= words.size()) break;
        // Only true && and false || still depend on the next part. In "(1 == 2) && (%a) || (1 ==
        // 1)" the first part is false, (%a) is passed over unexpanded, and the || then evaluates
        // the last group, giving true.
        if (both == result) {
            if (const int status = condition(result); status != kRunCompleted) return status;
            continue;
        }
        // The next part is skipped: a group, or words up to the next join
        // of the other kind or a "{".
        if (words[pos].front() == '(') {
            const std::size_t end = GroupEnd(words, pos);
            // A skipped group that never closes uses up the rest of the line.
            pos = end == std::string_view::npos ? words.size() : end + 1;
        } else {
            const std::string_view stop = both ? "||" : "&&";
            while (pos < words.size() && words[pos] != stop && words[pos] != "{") ++pos;
        }
    }
    // Taken from `rest` by position rather than rebuilt from the words, so the command keeps its
    // own spacing.
    const std::string_view command =
        pos < words.size() ? rest.substr(std::size_t(words[pos].data() - rest.data())) : std::string_view{};
    if (result) {
        level.ifState = 0;
        // A skipped part without parentheses reaches to the next "{", so "if 1 == 1 || 2 == 3 echo
        // hi" swallows its command and ends here. Parentheses or a block make clear where the
        // command starts.
        if (Trimmed(command).empty()) return fail("ambiguous format");
        return RunBranch(level, command, depth, index);
    }
    // Must be set before SkipBlock, which may run an else that follows the closing brace on the
    // same line.
    level.ifState = 2;
    if (command.empty() || command.front() != '{' || !StandaloneAt(command, 0)) return kRunCompleted;
    return SkipBlock(level, command, depth, index, keyword);
}

int CommandInterpreter::RunBranch(RunLevel& level, std::string_view text, int depth, std::size_t& index) {
    text = SkipLeadingSpaces(text);
    if (text.empty() || text.front() != '{' || !StandaloneAt(text, 0))
        return RunOneLine(level, WithoutSlash(text), depth, index);
    const std::string_view inner = text.substr(1);
    int open = 1;
    // `open` starts at 1 for the brace already cut off, so nested blocks are passed over until its
    // own partner is found.
    const std::size_t close = ClosingBrace(inner, open);
    if (close == std::string_view::npos) {
        // The block goes on over the following lines.
        const std::string_view first = Trimmed(inner);
        // Only the text after the brace is run here; `index` is not moved, which leaves the lines
        // that follow to the level's line loop.
        return first.empty() ? kRunCompleted : RunOneLine(level, WithoutSlash(first), depth, index);
    }
    // `close` is just past the brace, hence the minus one: " echo hi } else" gives 10, and the
    // first 9 characters trim to "echo hi".
    const std::string_view body = Trimmed(inner.substr(0, close - 1));
    if (!body.empty()) {
        const int result = RunOneLine(level, WithoutSlash(body), depth, index);
        // A halt, return, goto or error inside the block must reach the caller, so the text after
        // the brace is not run.
        if (result != kRunCompleted) return result;
    }
    // What follows the brace runs as a line of its own. In "{ a } else { b }" the else goes back
    // through the condition code, finds a branch already taken and is skipped.
    const std::string_view after = Trimmed(inner.substr(close));
    return after.empty() ? kRunCompleted : RunOneLine(level, WithoutSlash(after), depth, index);
}

int CommandInterpreter::SkipBlock(RunLevel& level, std::string_view text, int depth, std::size_t& index,
                                  std::string_view command) {
    // `text` begins with the "{" of the block.
    int open = 1;
    // The search starts after the opening brace, so the position found is one short of that in
    // `text`; the substr below adds it back.
    std::size_t close = ClosingBrace(text.substr(1), open);
    std::string_view after;
    if (close != std::string_view::npos) {
        after = text.substr(1 + close);
    } else {
        // A separate counter keeps `index` unchanged until the closing brace is found.
        std::size_t line = index + 1;
        for (; line < level.program.size(); ++line) {
            const std::string_view next = level.Text(level.program[line]);
            // Braces in comment lines do not count towards the block.
            if (IsScriptComment(next)) continue;
            // The loop does not count the lines skipped here.
            level.braces += CountBlockBraces(next);
            close = ClosingBrace(next, open);
            if (close != std::string_view::npos) {
                after = next.substr(close);
                break;
            }
        }
        if (line >= level.program.size()) {
            std::string message = "* /";
            message += ToLowerAscii(command);
            message += ": close bracket not found";
            Host().Print(level.window, message, kColourInfo);
            return kRunStopped;
        }
        // The run resumes from the line that holds the closing brace; the lines before it are
        // passed over without being expanded.
        index = line;
    }
    // This is what makes "} else {" work after a false condition: the else runs as its own line
    // while ifState is still 2.
    after = Trimmed(after);
    return after.empty() ? kRunCompleted : RunOneLine(level, WithoutSlash(after), depth, index);
}

}  // namespace zolv

// Conditions.cpp: comparisons and the list tests of conditions.
#include "script/Conditions.h"

#include <cstdint>

#include "remote/AddressMask.h"
#include "script/ScriptHost.h"
#include "zolv/util/Ascii.h"

namespace zolv {
namespace {

// Conditions see only words, so text that happens to read $null is treated just like a missing
// value. The match is case-sensitive, unlike the one for $false.
constexpr std::string_view kNull = "$null";

// Empty text is no number, and neither is one with a sign; IsNumber deals with a leading minus.
bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Digits read as a number; values past 32 bits keep their order.
std::uint64_t DigitsValue(std::string_view digits) {
    std::uint64_t value = 0;
    for (const char c : digits) {
        value = value * 10 + std::uint64_t(c - '0');
        // The cap, 42949672950, stops a long digit string before the multiplication could
        // overflow; two numbers above it therefore compare equal.
        if (value > 0xFFFFFFFFull * 10) return 0xFFFFFFFFull * 10;
    }
    return value;
}

// Below 0, 0 or above 0: numbers by value, anything else as text ignoring case.
int Compare(std::string_view a, std::string_view b) {
    // Both sides must be plain digits: 10 is above 9 and 007 equals 7, but 10 against 9a is
    // compared as text and comes out below. A minus sign also makes the comparison textual.
    if (AllDigits(a) && AllDigits(b)) {
        const std::uint64_t x = DigitsValue(a);
        const std::uint64_t y = DigitsValue(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return CompareNoCase(a, b);
}

bool IsNumber(std::string_view text) {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    return AllDigits(text);
}

// Expects text that passed IsNumber. The cap in DigitsValue keeps the cast and the negation within
// range.
long long NumberOf(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const long long value = static_cast<long long>(DigitsValue(text));
    return negative ? -value : value;
}

WindowId ChannelWindow(const ScriptHost& host, std::string_view name) {
    // A query or other window of that name does not count as a channel; the empty id returned
    // instead tests false.
    const WindowId window = host.FindWindow(name);
    return window && host.KindOf(window) == WindowKind::Channel ? window : WindowId{};
}

bool Member(const ScriptHost& host, std::string_view nick, std::string_view channel, bool opOnly) {
    const WindowId window = ChannelWindow(host, channel);
    if (!window) return false;
    for (std::size_t i = 0; i < host.MemberCount(window); ++i) {
        const ChannelMember member = host.Member(window, i);
        // The first member with this nick decides, so without op status the isop test ends here as
        // false.
        if (EqualsNoCase(member.nick, nick)) return !opOnly || member.op;
    }
    return false;
}

}  // namespace

ConditionOutcome EvaluateCondition(std::span<const std::string_view> words, const ScriptHost& host) {
    ConditionOutcome out;
    auto answer = [&out](bool value) {
        out.result = value ? ConditionResult::True : ConditionResult::False;
        return out;
    };
    if (words.empty()) {
        out.result = ConditionResult::Invalid;
        return out;
    }
    const std::string_view a = words[0];
    // A lone word is true unless it is $null or $false, so even 0 counts as true.
    if (words.size() == 1) return answer(a != kNull && !EqualsNoCase(a, "$false"));

    std::string_view op = words[1];
    bool negated = false;
    // != is an operator of its own and keeps its mark; !isin becomes isin with the answer turned
    // round.
    if (op.size() > 1 && op.front() == '!' && op != "!=") {
        negated = true;
        op.remove_prefix(1);
    } else if (op == "!") {
        out.result = ConditionResult::Invalid;
        return out;
    }
    const bool hasB = words.size() > 2;
    const std::string_view b = hasB ? words[2] : std::string_view{};
    auto needsB = [&] {
        if (!hasB) out.result = ConditionResult::Invalid;
        return hasB;
    };

    // Any operator word that starts with = tests equality, so = and == are the same. This comes
    // before the null checks, which lets $null == $null be true.
    const bool equality = op.front() == '=' || op == "!=";
    if (equality) {
        if (!needsB()) return out;
        const bool same = Compare(a, b) == 0;
        return answer((op == "!=" ? !same : same) != negated);
    }
    // Every other operator is false for a null A (true when negated).
    const bool nullA = a == kNull;
    if (op == "<" || op == ">" || op == "<=" || op == ">=") {
        if (!needsB()) return out;
        if (nullA) return answer(false);
        const int c = Compare(a, b);
        return answer(op == "<" ? c < 0 : op == ">" ? c > 0 : op == "<=" ? c <= 0 : c >= 0);
    }
    if (op == "//" || op == "\\\\") {
        if (!needsB()) return out;
        if (nullA) return answer(false);
        // A is the divisor: 3 // 9 holds because 9 % 3 is 0. The test for a zero A must stay ahead
        // of the modulo, as it prevents a division by zero.
        const bool multiple =
            AllDigits(a) && AllDigits(b) && DigitsValue(a) != 0 && DigitsValue(b) % DigitsValue(a) == 0;
        return answer(op == "//" ? multiple : !multiple);
    }
    // Returning here also means that a null A gives a plain answer even when B is missing or the
    // operator is unknown.
    if (nullA) return answer(negated);

    bool value = false;
    if (EqualsNoCase(op, "isin")) {
        if (!needsB()) return out;
        // The arguments are swapped on purpose: A is the part looked for, B the text searched.
        value = FindNoCase(b, a) != std::string_view::npos;
    } else if (EqualsNoCase(op, "iswm")) {
        if (!needsB()) return out;
        value = WildMatch(a, b);
    } else if (EqualsNoCase(op, "ison") || EqualsNoCase(op, "isop")) {
        if (!needsB()) return out;
        value = Member(host, a, b, EqualsNoCase(op, "isop"));
    } else if (EqualsNoCase(op, "isnum")) {
        value = IsNumber(a);
        // B is a range only when it has a dash, and either end may be left out: 1-10 bounds both
        // sides, 5- only the lower and -7 only the upper. Both bounds are inclusive, and an end
        // that is no number sets no bound.
        const std::size_t dash = b.find('-');
        if (value && hasB && dash != std::string_view::npos) {
            const long long n = NumberOf(a);
            const std::string_view low = b.substr(0, dash);
            const std::string_view high = b.substr(dash + 1);
            if (!low.empty() && IsNumber(low) && n < NumberOf(low)) value = false;
            if (!high.empty() && IsNumber(high) && n > NumberOf(high)) value = false;
        }
    } else if (EqualsNoCase(op, "ischan")) {
        value = static_cast<bool>(ChannelWindow(host, a));
    } else if (EqualsNoCase(op, "isauto")) {
        // Only a word starting with # is passed on as a channel; anything else is handed over as
        // no channel.
        value = host.OnAutoOpList(a, !b.empty() && b.front() == '#' ? b : std::string_view{});
    } else if (EqualsNoCase(op, "isignore")) {
        value = host.OnIgnoreList(a, b);
    } else if (EqualsNoCase(op, "isprotect")) {
        value = host.OnProtectList(a, !b.empty() && b.front() == '#' ? b : std::string_view{});
    } else if (EqualsNoCase(op, "isnotify")) {
        value = host.OnNotifyList(a);
    } else {
        out.result = ConditionResult::UnknownOperator;
        // The word is kept as written, including a leading !, so that the message shows what the
        // script contains.
        out.op = std::string(words[1]);
        return out;
    }
    return answer(value != negated);
}

}  // namespace zolv

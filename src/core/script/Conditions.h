// Conditions.h: the condition operators of if and elseif.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zolv {

class ScriptHost;

enum class ConditionResult { False, True, Invalid, UnknownOperator };

struct ConditionOutcome {
    ConditionResult result = ConditionResult::False;
    std::string op;  // the operator word when it is unknown
};

// Evaluates expanded condition words: "A", or "A op", or "A op B"; an
// operator may be negated with a leading "!". A null value is the word "$null".
ConditionOutcome EvaluateCondition(std::span<const std::string_view> words, const ScriptHost& host);

}  // namespace zolv

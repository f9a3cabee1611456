// HelpTopics.cpp: help topics to the manual's sections.
#include "commands/HelpTopics.h"

#include <algorithm>

#include "script/CommandInterpreter.h"
#include "script/Identifiers.h"
#include "zolv/platform/Help.h"
#include "zolv/util/Ascii.h"

namespace zolv {

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The leading run of letters and digits: a command word or identifier name
// without what follows it ("left" of "left(abc,2)").
std::string_view LeadingName(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size() && (IsLetter(text[end]) || (text[end] >= '0' && text[end] <= '9'))) ++end;
    return text.substr(0, end);
}

// The name in `names` equal to `name`, else with Prefix the first that
// begins with it; `names` are sorted.
template <class Names>
std::string_view FindName(const Names& names, std::string_view name, TopicMatch match) {
    std::string_view first;
    for (const auto& candidate : names) {
        const std::string_view c = candidate;
        if (EqualsNoCase(c, name)) return c;
        if (match == TopicMatch::Prefix && first.empty() && StartsWithNoCase(c, name)) first = c;
    }
    return first;
}

}  // namespace

std::vector<std::string> HelpCommandNames(const CommandInterpreter& interpreter) {
    std::vector<std::string> names = interpreter.CommandNames();
    for (std::string_view word : kInterpreterWords)
        if (!std::binary_search(names.begin(), names.end(), word)) names.emplace_back(word);
    std::sort(names.begin(), names.end());
    return names;
}

std::string CommandSectionId(std::string_view command) { return "cmd-" + ToLowerAscii(command); }

std::string IdentifierSectionId(std::string_view identifier) { return "id-" + ToLowerAscii(identifier); }

std::string ManualSectionFor(std::string_view topic, std::span<const std::string> commands, TopicMatch match) {
    while (!topic.empty() && topic.front() == ' ') topic.remove_prefix(1);
    if (topic.starts_with('$')) {
        const std::string_view name = LeadingName(topic.substr(1));
        if (name.empty()) return {};
        std::vector<std::string_view> identifiers;
        for (const IdentifierName& entry : IdentifierNames()) identifiers.push_back(entry.name);
        std::sort(identifiers.begin(), identifiers.end(),
                  [](std::string_view a, std::string_view b) { return CompareNoCase(a, b) < 0; });
        const std::string_view found = FindName(identifiers, name, match);
        if (found.empty()) return {};
        return std::string(kManualIdentifiersPage) + "#" + IdentifierSectionId(found);
    }
    if (topic.starts_with('/')) topic.remove_prefix(1);
    const std::string_view name = LeadingName(topic);
    // "/join#zolv" is no command: the name must end the word.
    if (name.empty() || (name.size() < topic.size() && topic[name.size()] != ' ')) return {};
    const std::string_view found = FindName(commands, name, match);
    if (found.empty()) return {};
    return std::string(kManualCommandsPage) + "#" + CommandSectionId(found);
}

std::string_view WordAtCursor(std::string_view text, std::size_t cursor) {
    cursor = std::min(cursor, text.size());
    std::size_t begin = cursor;
    while (begin > 0 && text[begin - 1] != ' ') --begin;
    std::size_t end = cursor;
    while (end < text.size() && text[end] != ' ') ++end;
    return text.substr(begin, end - begin);
}

bool ShowHelpTopic(std::string_view topic, CommandInterpreter& interpreter, Help& help, TopicMatch match) {
    while (!topic.empty() && topic.front() == ' ') topic.remove_prefix(1);
    while (!topic.empty() && topic.back() == ' ') topic.remove_suffix(1);
    if (topic.empty()) return false;
    // A page of the user's own stands before the manual's, as it does for the
    // command itself.
    const std::string_view command = topic.starts_with('/') ? topic.substr(1) : topic;
    if (!command.starts_with('$') && command.find(' ') == std::string_view::npos &&
        interpreter.Host().OpenCommandHelp(command, {}))
        return true;
    const std::string section = ManualSectionFor(topic, HelpCommandNames(interpreter), match);
    if (!section.empty() && help.ShowPage(section)) return true;
    return match == TopicMatch::Prefix && help.ShowKeyword(topic);
}

}  // namespace zolv

// HelpTopics.h: which page and section of the manual a help topic names.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zolv {

class CommandInterpreter;
class Help;

// The reference pages: one section per command ("cmd-join") and per
// identifier ("id-nick"), named in lower case.
inline constexpr std::string_view kManualCommandsPage = "commands.html";
inline constexpr std::string_view kManualIdentifiersPage = "identifiers.html";
std::string CommandSectionId(std::string_view command);
std::string IdentifierSectionId(std::string_view identifier);

// Words the interpreter reads itself, before any command of its table: the
// manual explains them beside the commands.
inline constexpr std::string_view kInterpreterWords[] = {"else", "elseif", "if"};
// The command names the manual has a section for: the interpreter's table and
// the words above, sorted.
std::vector<std::string> HelpCommandNames(const CommandInterpreter& interpreter);

enum class TopicMatch { Whole, Prefix };

// The manual's "page#section" for a topic: "join" or "/join" names a command,
// "$nick" (or "$left(...)") an identifier. With Prefix, a topic that is no
// whole name takes the first name, alphabetically, that it begins. Empty when
// it names nothing in `commands` or the identifier table.
std::string ManualSectionFor(std::string_view topic, std::span<const std::string> commands, TopicMatch match);

// The word of `text` the caret stands in or directly after (a run of
// characters without spaces); empty when the caret stands between spaces.
std::string_view WordAtCursor(std::string_view text, std::size_t cursor);

// Shows the help for a topic: the user's own "<command>.html" first, then the
// manual's section; with Prefix, a topic that names no section is searched
// for in the manual's text. False when nothing was shown.
bool ShowHelpTopic(std::string_view topic, CommandInterpreter& interpreter, Help& help, TopicMatch match);

}  // namespace zolv

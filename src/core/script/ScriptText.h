// ScriptText.h: the rules of script lines that aliases, popups and the
// interpreter share.
#pragma once

#include <string_view>

namespace zolv {

// A line that is a comment once its leading spaces are skipped: ";..." or
// "rem" followed by a space or the end (any case).
bool IsScriptComment(std::string_view line);
// The change a line makes to a block's brace count: "{" and "}" standing
// alone as words count +1 and -1.
int CountBlockBraces(std::string_view line);
// `text` without its leading spaces.
std::string_view SkipLeadingSpaces(std::string_view text);

}  // namespace zolv

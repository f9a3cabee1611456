// ScriptText.cpp: comments, braces and spacing of script lines.
#include "script/ScriptText.h"

#include "zolv/util/Ascii.h"

namespace zolv {

std::string_view SkipLeadingSpaces(std::string_view text) {
    const std::size_t start = text.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

bool IsScriptComment(std::string_view line) {
    line = SkipLeadingSpaces(line);
    if (line.empty()) return false;
    if (line.front() == ';') return true;
    // The size test comes before line[3] is read, so a bare "rem" passes and stays in bounds,
    // while "remote" is no comment because 'o' follows.
    return StartsWithNoCase(line, "rem") && (line.size() == 3 || line[3] == ' ');
}

int CountBlockBraces(std::string_view text) {
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '{' && c != '}') continue;
        // Both ends of the text count as word borders: "{ a }" gives 1 - 1 = 0, and "{}" or "x{"
        // adds nothing.
        const bool alone = (i == 0 || text[i - 1] == ' ') && (i + 1 == text.size() || text[i + 1] == ' ');
        if (alone) count += c == '{' ? 1 : -1;
    }
    return count;
}

}  // namespace zolv

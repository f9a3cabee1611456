// NickCompletion.cpp: the partial word, its matches and the cycle through them.
#include "ui/NickCompletion.h"

#include <algorithm>

#include "zolv/util/Ascii.h"

namespace zolv {
namespace {

// What ends a word: blanks, commas and the line ends of the two-line box.
constexpr std::string_view kWordEnds = " ,\t\r\n";

}  // namespace

std::string_view WordBeforeCaret(const InputLineState& line) {
    const std::string_view text(line.text);
    const std::size_t caret = std::min(line.caret, text.size());
    const std::size_t separator = caret == 0 ? std::string_view::npos : text.find_last_of(kWordEnds, caret - 1);
    const std::size_t start = separator == std::string_view::npos ? 0 : separator + 1;
    return text.substr(start, caret - start);
}

InputLineState NickCompletion::Compose(const Cycle& c) const {
    const std::string& nick = c.matches[c.index];
    // A nickname that opens the line addresses its owner.
    const bool lineStart = c.before.empty() || c.before.back() == '\n' || c.before.back() == '\r';
    std::string separator = lineStart ? ", " : " ";
    InputLineState line;
    line.text = c.before + nick;
    if (!c.after.empty() && c.after.front() == ' ') {
        // The blank is there already: the caret goes behind it.
        separator.pop_back();
        line.text += separator;
        line.caret = line.text.size() + 1;
    } else {
        line.text += separator;
        line.caret = line.text.size();
    }
    line.text += c.after;
    return line;
}

NickCompletion::Step NickCompletion::Complete(WindowId window, const InputLineState& line,
                                              const std::vector<std::string>& nicks, bool back, char commandChar) {
    if (cycle && cycle->window == window && cycle->shown == line) {
        const std::size_t count = cycle->matches.size();
        cycle->index = back ? (cycle->index + count - 1) % count : (cycle->index + 1) % count;
        cycle->shown = Compose(*cycle);
        return {Outcome::Completed, cycle->shown};
    }
    cycle.reset();
    if (!line.text.empty() && line.text.front() == commandChar) return {Outcome::NotApplicable, line};
    const std::string_view word = WordBeforeCaret(line);
    if (word.empty()) return {Outcome::NotApplicable, line};

    std::vector<std::string> matches;
    for (const std::string& nick : nicks)
        if (StartsWithNoCase(nick, word)) matches.push_back(nick);
    if (matches.empty()) return {Outcome::NoMatch, line};
    // The shortest first (the earliest of equals); the others follow it in
    // the list's order, so the cycle is the list's order turned round.
    const auto shortest = std::min_element(
        matches.begin(), matches.end(), [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    std::rotate(matches.begin(), shortest, matches.end());

    const std::size_t caret = std::min(line.caret, line.text.size());
    Cycle c;
    c.window = window;
    c.before = line.text.substr(0, caret - word.size());
    c.after = line.text.substr(caret);
    c.matches = std::move(matches);
    c.shown = Compose(c);
    cycle = std::move(c);
    return {Outcome::Completed, cycle->shown};
}

}  // namespace zolv

// NickCompletion.h: Tab on a partial word in a channel window completes it
// from the channel's nicknames.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zolv/platform/Ids.h"

namespace zolv {

// An input line as completion sees it: its text and the caret, a byte
// offset into the text.
struct InputLineState {
    std::string text;
    std::size_t caret = 0;
    friend bool operator==(const InputLineState&, const InputLineState&) = default;
};

// The word before the caret: from the last blank, comma or line end in front
// of it up to the caret. Nicknames hold none of them, so every other
// character, brackets and backslashes included, belongs to the word.
std::string_view WordBeforeCaret(const InputLineState& line);

// One completion cycle at a time. The first Tab on a partial word offers
// the shortest nickname that begins with it (case-insensitive); each further
// Tab the next match in the nick list's order, wrapping round, and Shift+Tab
// the one before. A nickname at the start of a line is followed by ", ", one
// elsewhere by a blank. Any change to the line between two Tabs (typing,
// moving the caret) ends the cycle: the next Tab starts afresh.
class NickCompletion {
public:
    enum class Outcome {
        NotApplicable,  // no partial word before the caret, or a command line
        NoMatch,        // no nickname begins with the word; the line stays
        Completed,      // `line` is the new text and caret
    };
    struct Step {
        Outcome outcome = Outcome::NotApplicable;
        InputLineState line;
    };

    // `nicks` are the channel's members in the nick list's order, without
    // their rank marks; `commandChar` starts a command line.
    Step Complete(WindowId window, const InputLineState& line, const std::vector<std::string>& nicks, bool back,
                  char commandChar);
    void Reset() { cycle.reset(); }

private:
    struct Cycle {
        WindowId window;
        std::string before;                // the text in front of the word
        std::string after;                 // the text behind the caret
        std::vector<std::string> matches;  // in cycle order, the shortest first
        std::size_t index = 0;
        InputLineState shown;  // what the last step put on the line
    };
    InputLineState Compose(const Cycle& c) const;

    std::optional<Cycle> cycle;
};

}  // namespace zolv

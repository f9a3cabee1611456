// RunLevel.h: the state of one run level and of one outermost run (private to the interpreter).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/CommandInterpreter.h"
#include "script/Expander.h"

namespace zolv {

// One piece of a line as the loop runs it: a whole line, or one part of a
// line split at " | ". The text lives in the level's store.
struct SubLine {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

struct Label {
    std::string name;
    std::size_t index = 0;  // the sub-line the label stands on
    int braces = 0;         // the brace counter at that line
};

struct RunLevel {
    WindowId window;
    RunMode mode = RunMode::Script;
    bool block = false;
    std::string store;  // every line of the level, back to back
    std::vector<SubLine> program;
    std::vector<Label> labels;
    std::string pendingGoto;
    bool gotoPending = false;
    int braces = 0;
    // 0 normal, 1 while a condition is evaluated, 2 after a false one (only
    // then do elseif and else take effect).
    int ifState = 0;
    std::string parameters;
    std::vector<std::string_view> params;  // views of `parameters`
    std::string answer;                    // the last $? answer ($!)
    bool hasAnswer = false;
    int result = 0;  // $result
    std::string expanded;
    std::string roundLine;
    std::vector<std::string_view> words;
    std::vector<std::string> queued;  // lines $read asked to run next

    std::string_view Text(const SubLine& line) const { return std::string_view(store).substr(line.offset, line.size); }

    void Reset(WindowId runWindow, RunMode runMode, bool isBlock, std::string_view runParameters) {
        window = runWindow;
        mode = runMode;
        block = isBlock;
        store.clear();
        program.clear();
        labels.clear();
        pendingGoto.clear();
        gotoPending = false;
        braces = isBlock ? 1 : 0;
        ifState = 0;
        parameters.assign(runParameters);
        params.clear();
        std::string_view rest(parameters);
        while (!rest.empty()) {
            const std::size_t start = rest.find_first_not_of(' ');
            if (start == std::string_view::npos) break;
            rest.remove_prefix(start);
            const std::size_t end = rest.find(' ');
            params.push_back(rest.substr(0, end));
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end);
        }
        answer.clear();
        hasAnswer = false;
        result = 0;
        queued.clear();
    }
};

// What one outermost run shares with all its nested levels.
struct RunShared {
    std::string work1;
    std::string work2;
    std::uint64_t steps = 0;
    Expander expander;
};

}  // namespace zolv

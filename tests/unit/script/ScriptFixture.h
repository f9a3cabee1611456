// ScriptFixture.h: an interpreter on the fake host, with a channel window and an "echo" that records.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeScriptHost.h"
#include "script/CommandInterpreter.h"

namespace zolv::test {

// Gives each test a new interpreter and records its effects, so that a test runs a line and
// compares lists. Text to be said lands in said, "echo" output in echoed, and the fake host keeps
// what was sent or printed. Run leaves these lists alone, so tests clear them between steps; Echo
// clears only echoed.
class ScriptFixture : public ::testing::Test {
protected:
    ScriptFixture() : interpreter(host) {
        interpreter.SetAliasTable(&aliases);
        interpreter.SetSayHandler([this](WindowId window, std::string_view text) {
            said.push_back({window, std::string(text)});
            return kRunCompleted;
        });
        interpreter.RegisterCommand("echo", [this](CommandCall& call) {
            echoed.emplace_back(call.Rest(1));
            return kRunCompleted;
        });
        channel =
            host.AddWindow("#zolv", WindowKind::Channel,
                           {{"bob", true, false, false}, {"carol", false, true, true}, {"dave", false, false, true}});
        query = host.AddWindow("erin", WindowKind::Query);
    }

    int Run(std::string_view line, RunMode mode = RunMode::Script, std::string_view parameters = {},
            WindowId window = {}) {
        return interpreter.RunCommandLine(window ? window : channel, line, mode, parameters);
    }

    // What "echo <text>" shows, or "<halted>" when the line never ran.
    std::string Echo(std::string_view text, std::string_view parameters = {}, RunMode mode = RunMode::Script,
                     WindowId window = {}) {
        echoed.clear();
        std::string line = "echo ";
        line += text;
        Run(line, mode, parameters, window);
        return echoed.empty() ? "<halted>" : echoed.back();
    }

    // The interpreter below is handed this host and the aliases, so both are declared first: they
    // are built before it and destroyed after it.
    FakeScriptHost host;
    FakeAliases aliases;
    CommandInterpreter interpreter;
    WindowId channel;
    WindowId query;
    std::vector<std::string> echoed;
    std::vector<Printed> said;
};

}  // namespace zolv::test

// CommandFuzz.cpp: arbitrary command lines through RunCommandLine on a fake host, in every mode.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../unit/script/FakeScriptHost.h"
#include "script/CommandInterpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zolv;
    if (size < 1) return 0;
    test::FakeScriptHost host;
    host.baseDirectory = "/nonexistent-zolv-fuzz/";  // $read and friends find nothing
    host.answers = {std::string("answer"), std::nullopt, std::string("#c")};
    host.channelForFuzz = host.AddWindow("#c", WindowKind::Channel, {{"op", true, false, true}});
    test::FakeAliases aliases;
    aliases.lines = {"a /b $1 | a $2", "b { echo $* | goto x }", "c return 3", "x { :l | goto l }"};
    CommandInterpreter interpreter(host);
    interpreter.SetAliasTable(&aliases);
    interpreter.SetStepBudget(20000);  // bounded: endless loops end with the break message
    interpreter.SetSayHandler([](WindowId, std::string_view) { return kRunCompleted; });
    interpreter.RegisterCommand("echo", [](CommandCall& call) { return call.Rest(1).size() <= 699 ? 1 : 0; });
    const RunMode mode = static_cast<RunMode>(data[0] % 4);
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    // Newlines separate the lines of one handler; the first line also runs alone.
    const std::size_t newline = input.find('\n');
    interpreter.RunCommandLine(host.channelForFuzz, input.substr(0, newline), mode, "p1 #p2 p3");
    if (newline != std::string_view::npos) {
        std::vector<std::string_view> lines;
        std::string_view rest = input;
        while (!rest.empty() && lines.size() < 50) {
            const std::size_t end = rest.find('\n');
            lines.push_back(rest.substr(0, end));
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
        interpreter.RunLines(host.channelForFuzz, lines, "x y", mode, data[0] & 4);
    }
    return 0;
}

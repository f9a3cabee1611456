// ScriptBench.cpp: expansion of a typical and of a mixed line, and a goto loop through the interpreter.
#include <benchmark/benchmark.h>

#include "script/CommandInterpreter.h"
#include "script/Expander.h"
#include "script/RunLevel.h"
#include "unit/script/FakeScriptHost.h"

namespace zolv {
namespace {

// Five identifiers and two parameters.
constexpr std::string_view kLine = "echo $me said $left(3,$1) to $upper($2) at $time on $server len $len($1)";

void BM_ExpandLine(benchmark::State& state) {
    test::FakeScriptHost host;
    CommandInterpreter interpreter(host);
    RunLevel level;
    // Gives the parameters for the line: $1 is "abcdef" and $2 is "ghi".
    level.Reset(host.StatusWindow(), RunMode::Script, false, "abcdef ghi");
    Expander expander;
    std::string out;
    for (auto _ : state) {
        // Expand leaves its result in the expander, and Join then writes it to `out` as one
        // string. All three objects are reused, so later rounds can work in memory that is already
        // there.
        expander.Expand(interpreter, level, kLine, false);
        expander.Join(out);
        benchmark::DoNotOptimize(out.data());
    }
    // $left(3,abcdef) gives abc, $upper(ghi) gives GHI and $len(abcdef) gives 6; nick, time and
    // server are the fake host's fixed answers. Since `out` is reused, the comparison also shows
    // that Join replaces the old text.
    if (out != "echo alice said abc to GHI at 12:00:00 on irc.test len 6") state.SkipWithError(out.c_str());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ExpandLine);

// The other paths: a group, a join, a variable, a range, the channel word and nested calls.
constexpr std::string_view kMixedLine = "echo [ $upper($1) ] $+ ! %v *2 $len($left(3,$2)) $chr(65) # $me's";

void BM_ExpandMixedLine(benchmark::State& state) {
    test::FakeScriptHost host;
    // The level runs in a channel window because a lone # expands to the name of the channel.
    const WindowId channel = host.AddWindow("#zolv", WindowKind::Channel);
    CommandInterpreter interpreter(host);
    interpreter.Vars().Set("%v", "value", VariableChange::Set);
    RunLevel level;
    level.Reset(channel, RunMode::Script, false, "abc defgh ij");
    Expander expander;
    std::string out;
    for (auto _ : state) {
        expander.Expand(interpreter, level, kMixedLine, false);
        expander.Join(out);
        benchmark::DoNotOptimize(out.data());
    }
    // With abc, defgh and ij as parameters, $+ joins ABC and ! without a space, *2 gives
    // everything from the second parameter on, the nested call measures "def" as 3, and $me ends
    // at the apostrophe.
    if (out != "echo ABC! value defgh ij 3 A #zolv alice's") state.SkipWithError(out.c_str());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ExpandMixedLine);

void BM_GotoLoop(benchmark::State& state) {
    test::FakeScriptHost host;
    CommandInterpreter interpreter(host);
    std::int64_t lines = 0;
    // Asks for a jump until %i reads 1000, then lets the run go on to "done". As inc comes before
    // the test, the values seen are 1 to 1000, so the loop body runs 1,000 times. The text is read
    // into the call's own work string.
    interpreter.RegisterCommand("again", [&](CommandCall& call) {
        std::string& value = call.work1;
        interpreter.Vars().Get("%i", value);
        return value == "1000" ? kRunCompleted : kRunGoto;
    });
    int done = 0;
    interpreter.RegisterCommand("done", [&](CommandCall&) {
        ++done;
        return kRunCompleted;
    });
    const std::string_view script[] = {"set %i 0", ":top", "inc %i", "again top", "done"};
    for (auto _ : state) {
        interpreter.RunLines(host.StatusWindow(), script, {}, RunMode::Script, false);
        // A fixed tally, not a count taken from the interpreter: 2 lines before the loop, 3 for
        // each of 1,000 rounds and 1 after it, 3,003 a run. It has to be changed along with the
        // script or the limit.
        lines += 2 + 1000 * 3 + 1;
    }
    if (done != static_cast<int>(state.iterations())) state.SkipWithError("the loop did not finish");
    state.SetItemsProcessed(lines);
}
BENCHMARK(BM_GotoLoop);

}  // namespace
}  // namespace zolv

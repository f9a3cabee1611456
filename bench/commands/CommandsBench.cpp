// CommandsBench.cpp: the tick with a thousand command timers due at once, and a channel flood with and
// without the channel's log.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchCore.h"

namespace zolv {
namespace {

// 1,000 endless timers of one second: every tick runs all of them. The
// command is a quiet option switch, so the figure is the timers' own cost
// plus the interpreter's for a short built-in command.
static void BM_TickWithThousandTimersDue(benchmark::State& state) {
    Bench b;
    b.Register();
    const WindowId status = b.core->Windows().StatusWindow();
    for (int i = 0; i < 1000; ++i)
        b.core->Interpreter().RunCommandLine(status, "/timer 0 1 /timestamp on", RunMode::Script);
    b.core->GetSettings().options[Opt::TimestampEvents] = 0;
    for (auto _ : state) b.core->OnSecondTick();
    if (b.core->TimerList().Active().size() != 1000 || b.core->GetSettings().options[Opt::TimestampEvents] != 1)
        state.SkipWithError("the timers did not run");
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_TickWithThousandTimersDue)->Unit(benchmark::kMicrosecond);

// Argument 0: the channel unlogged; 1: logged (the file written at each tick).
static void BM_FloodIntoChannel(benchmark::State& state) {
    Bench b;
    b.Register();
    const WindowId channel = b.core->Windows().FindWindowByName("#bench")->id;
    if (state.range(0)) b.core->Logs().ToggleLogging(channel, false, false);
    const std::string flood = Flood(10000);
    for (auto _ : state) {
        b.Push(flood);
        b.core->OnSecondTick();  // a tick each round flushes the log as the real one does
    }
    if (state.range(0) && !b.core->Logs().IsLogging(channel)) state.SkipWithError("the log closed");
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FloodIntoChannel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zolv

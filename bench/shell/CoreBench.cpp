// CoreBench.cpp: the whole core on the simulated platform: a channel flood
// through line assembly, dispatch and PrintLine; a NAMES burst; private
// messages from many distinct senders; typed lines
// said into a channel; start-up and shut-down over a large settings file.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "BenchCore.h"

namespace zolv {
namespace {

static void BM_ChannelFloodThroughTheCore(benchmark::State& state) {
    Bench b;
    b.Register();
    const std::string flood = Flood(int(state.range(0)));
    // All rounds push into the same core, so later ones meet a channel window that already holds
    // the earlier text.
    for (auto _ : state) b.Push(flood);
    const WindowRecord* channel = b.core->Windows().FindWindowByName("#bench");
    if (!channel || channel->lineCount == 0) state.SkipWithError("the flood never reached the channel");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ChannelFloodThroughTheCore)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_NamesBurst(benchmark::State& state) {
    const int nicks = int(state.range(0));
    std::string burst;
    // The outer loop has no step of its own: the inner one moves i on, up to 40 nicks a line, and
    // stops early when the nicks run out.
    for (int i = 0; i < nicks;) {
        std::string line = ":irc.test 353 bench = #bench :";
        // The test for ten comes first, so nick70 is an operator although 7 divides it too; nick7
        // and nick14 get a voice.
        for (int n = 0; n < 40 && i < nicks; ++n, ++i)
            line += (i % 10 == 0 ? "@" : i % 7 == 0 ? "+" : "") + std::string("nick") + std::to_string(i) + " ";
        burst += line + "\r\n";
    }
    burst += ":irc.test 366 bench #bench :End of NAMES list\r\n";
    int rows = 0;
    for (auto _ : state) {
        // Building and registering the core is left out of the time, but its destructor runs at
        // the end of the round with the clock going, so that part is in the figure.
        state.PauseTiming();
        Bench b;
        b.Register();
        state.ResumeTiming();
        b.Push(burst);
        // The window exists because Register has already delivered the JOIN for #bench; without it
        // the pointer used here would be null.
        rows = b.core->ListRowCount(b.core->Windows().FindWindowByName("#bench")->id);
    }
    if (rows != nicks) state.SkipWithError("NAMES burst lost nicks");
    state.SetComplexityN(nicks);
}
BENCHMARK(BM_NamesBurst)->RangeMultiplier(4)->Range(1 << 12, 1 << 17)->Unit(benchmark::kMillisecond)->Complexity();

// Private messages from as many distinct nicks: a query window each, and
// every line looks its window up by name.
static void BM_DistinctSenders(benchmark::State& state) {
    const int senders = int(state.range(0));
    std::string burst;
    // The messages are addressed to bench, the core's own nick, which makes them private. The
    // senders s0, s1 and so on differ, so none can share a window with another.
    for (int i = 0; i < senders; ++i)
        burst += ":s" + std::to_string(i) + "!u@h PRIVMSG bench :hello from a sender of my own\r\n";
    std::size_t windows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Bench b;
        b.Register();
        state.ResumeTiming();
        b.Push(burst);
        windows = b.core->Windows().size();
    }
    // Tests for fewer and not for unequal, since the status window and #bench are counted as well.
    if (windows < std::size_t(senders)) state.SkipWithError("a sender got no query window");
    state.SetComplexityN(senders);
}
BENCHMARK(BM_DistinctSenders)->RangeMultiplier(4)->Range(1 << 12, 1 << 16)->Unit(benchmark::kMillisecond)->Complexity();

static void BM_TypedLinesSaidIntoAChannel(benchmark::State& state) {
    Bench b;
    b.Register();
    const WindowId channel = b.core->Windows().FindWindowByName("#bench")->id;
    std::size_t sent = 0;
    for (auto _ : state) {
        b.core->TypeLine(channel, "hello everybody, this is an ordinary typed line", false);
        // The simulated peer records what it is sent. Emptying that record after every 1,024
        // lines, when the low ten bits of `sent` are zero, keeps it from growing with the length
        // of the run.
        if ((++sent & 1023) == 0) b.sim.net.LastPeer()->ClearSent();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TypedLinesSaidIntoAChannel);

// Commands through the program's own interpreter host: each asks whether the
// command has a help page of the user's, with a base directory of 200 files.
static void BM_TypedCommands(benchmark::State& state) {
    Bench b;
    // The files are in place before Register starts the core, so it finds the full directory from
    // its first command on.
    for (int i = 0; i < 200; ++i) std::ofstream(b.sim.BaseDirectory() + "log" + std::to_string(i) + ".txt") << "x";
    b.Register();
    const WindowId channel = b.core->Windows().FindWindowByName("#bench")->id;
    for (auto _ : state) b.core->TypeLine(channel, "/inc -q %count", false);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TypedCommands);

// kIdentity ends in a newline, so the next section header starts on its own line. The servers are
// spread over three groups by i % 3: server 5 goes to g2. `entries` counts the notify list alone.
std::string LargeSettings(int entries) {
    std::string ini(kIdentity);
    ini += "[Servers]\n";
    for (int i = 0; i < 20; ++i)
        ini += "sv" + std::to_string(i) + "=Server " + std::to_string(i) + "SERVER:irc" + std::to_string(i) +
               ".example.test:6667GROUP:g" + std::to_string(i % 3) + "\n";
    ini += "[Notify]\n";
    for (int i = 0; i < entries; ++i) ini += "n" + std::to_string(i) + "=friend" + std::to_string(i) + " NOTE:old\n";
    return ini;
}

static void BM_StartUpWithLargeSettings(benchmark::State& state) {
    const std::string ini = LargeSettings(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // The constructor writes the settings file and makes the core, both with the clock
        // stopped. Register is not called, as the start is measured without a connection.
        auto b = std::make_unique<Bench>(ini);
        state.ResumeTiming();
        b->core->Start();
        // Part of the start: runs the work that Start has left pending, which would otherwise be
        // missing from the time.
        b->sim.RunPending();
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpWithLargeSettings)->Arg(50000)->Unit(benchmark::kMillisecond);

static void BM_ShutDownSaveWithLargeSettings(benchmark::State& state) {
    const std::string ini = LargeSettings(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto b = std::make_unique<Bench>(ini);
        b->core->Start();
        // Lets the start finish before the clock runs, so that its leftover work is not charged to
        // the shut-down.
        b->sim.RunPending();
        state.ResumeTiming();
        // Closing is all that is timed; taking the core and the platform apart comes after the
        // pause.
        b->core->CloseFrame(CloseMode::NoQuestions);
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShutDownSaveWithLargeSettings)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zolv

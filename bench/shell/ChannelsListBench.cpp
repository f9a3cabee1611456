// ChannelsListBench.cpp: a /list reply of many channels into the channels
// list, arriving in receive-sized pieces as from a socket. Besides the whole
// time it reports the longest piece ("max_piece_ms"): the longest the loop
// is kept from answering the user while the list arrives.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "BenchCore.h"

namespace zolv {
namespace {

std::string ListReply(int channels) {
    std::string out = ":irc.test 321 bench Channel :Users Name\r\n";
    std::uint32_t state = 1;
    for (int i = 0; i < channels; ++i) {
        state = state * 1103515245u + 12345u;
        out += ":irc.test 322 bench #chan" + std::to_string(state % 1000000) + " " + std::to_string(state % 500) +
               " :topic of channel number " + std::to_string(i) + "\r\n";
    }
    out += ":irc.test 323 bench :End of /LIST\r\n";
    return out;
}

void BM_ChannelsListReply(benchmark::State& state) {
    const std::string reply = ListReply(int(state.range(0)));
    double longest = 0;
    for (auto _ : state) {
        Bench bench;
        bench.Register();
        const auto start = std::chrono::steady_clock::now();
        // 4 KiB pieces: several socket reads' worth per turn of the loop.
        for (std::size_t at = 0; at < reply.size(); at += 4096) {
            const auto before = std::chrono::steady_clock::now();
            bench.Push(std::string_view(reply).substr(at, 4096));
            longest = std::max(
                longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count());
        }
        bench.Settle();
        benchmark::DoNotOptimize(bench.core->GetDispatcher().ChannelsListRows().size());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["max_piece_ms"] = longest;
}
BENCHMARK(BM_ChannelsListReply)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace zolv

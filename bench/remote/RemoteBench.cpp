// RemoteBench.cpp: the cost of remote definitions on a channel flood, the
// rate of a definition that answers every line, and the matcher on a
// hostile mask.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "BenchCore.h"
#include "remote/AddressMask.h"

namespace zolv {
namespace {

constexpr int kUsers = 1000;

// The benchmark core with a users list of 1,000 entries and `events` in its
// remote file, on #bench with 1,000 members; events listening.
struct RemoteBench : Bench {
    explicit RemoteBench(const std::string& events) {
        std::string remote = "[Users]\n";
        for (int i = 0; i < kUsers; ++i)
            remote += "u" + std::to_string(i) + "=" + std::to_string(i % 20 + 1) + ":user" + std::to_string(i) +
                      "!*@*.example.net\n";
        remote += "[Events]\n" + events;
        std::ofstream(sim.BaseDirectory() + "remote.ini", std::ios::binary) << remote;
        Register();
        core->GetSettings().options[Opt::RemoteEvents] = 1;
        std::string names;
        for (int i = 0; i < kUsers;) {
            names += ":irc.test 353 bench = #bench :";
            for (int n = 0; n < 40 && i < kUsers; ++n, ++i) names += "user" + std::to_string(i) + " ";
            names += "\r\n";
        }
        Push(names + ":irc.test 366 bench #bench :End of NAMES list\r\n");
    }
    std::size_t Sent() { return sim.net.LastPeer()->SentLines().size(); }
};

// A flood from many members, each with an address of its own.
std::string MembersFlood(int lines) {
    std::string out;
    for (int i = 0; i < lines; ++i)
        out += ":user" + std::to_string(i % kUsers) + "!u@host" + std::to_string(i % 97) +
               ".example.net PRIVMSG #bench :line " + std::to_string(i) + " of the flood with some ordinary chat\r\n";
    return out;
}

// Arg 0: no definitions; arg 200: 200 definitions of which none matches.
static void BM_FloodWithDefinitions(benchmark::State& state) {
    std::string events;
    for (int i = 0; i < state.range(0); ++i)
        events += "e" + std::to_string(i) + "=" + std::to_string(i % 20 + 1) + ":ON TEXT:*never" + std::to_string(i) +
                  "*:#bench:/notice $nick matched\n";
    RemoteBench b(events);
    const std::string flood = MembersFlood(5000);
    const std::size_t sentBefore = b.Sent();
    for (auto _ : state) b.Push(flood);
    if (b.Sent() != sentBefore) state.SkipWithError("a definition matched");
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_FloodWithDefinitions)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond);

// One definition that matches every line and answers it.
static void BM_OnTextAnswersEveryLine(benchmark::State& state) {
    RemoteBench b("e0=1:ON TEXT:*:#bench:/notice $nick seen $parm2\n");
    const std::string flood = MembersFlood(5000);
    const std::size_t sentBefore = b.Sent();
    for (auto _ : state) b.Push(flood);
    if (b.Sent() - sentBefore != std::size_t(state.iterations()) * 5000) state.SkipWithError("lines went unanswered");
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_OnTextAnswersEveryLine)->Unit(benchmark::kMillisecond);

// The same definition fired straight through the remote entry, without the
// dispatcher's parsing and display of the line.
static void BM_OnTextFiredDirectly(benchmark::State& state) {
    RemoteBench b("e0=1:ON TEXT:*:#bench:/notice $nick seen $parm2\n");
    const std::size_t sentBefore = b.Sent();
    RemoteEventInput input;
    input.nick = "user7";
    input.address = "u@host7.example.net";
    input.channel = "#bench";
    input.text = "line 7 of the flood with some ordinary chat";
    std::int64_t events = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) b.core->RemoteScripts().FireRemoteEvent("ON TEXT", RemoteSection::Events, input);
        events += 1000;
    }
    b.Settle();
    if (b.Sent() - sentBefore != std::size_t(events)) state.SkipWithError("events went unanswered");
    state.SetItemsProcessed(events);
}
BENCHMARK(BM_OnTextFiredDirectly)->Unit(benchmark::kMillisecond);

static void BM_WildMatchHostileMask(benchmark::State& state) {
    const std::string host(60, 'a');
    bool matched = true;
    for (auto _ : state) {
        matched = WildMatch("*a*a*a*a*a*a*b", host);
        benchmark::DoNotOptimize(matched);
    }
    if (matched) state.SkipWithError("the hostile mask matched");
}
BENCHMARK(BM_WildMatchHostileMask);

}  // namespace
}  // namespace zolv

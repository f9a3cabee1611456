// RemoteBench.cpp: the cost of remote definitions on a channel flood, the
// rate of a definition that answers every line, and the matcher on a
// hostile mask.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "remote/AddressMask.h"
#include "shell/CommandLine.h"
#include "shell/Zolv.h"
#include "zolv/sim/Addresses.h"
#include "zolv/sim/SimPlatform.h"

namespace zolv {
namespace {

constexpr std::string_view kIdentity =
    "[Zolv]\nuser=Bench\nemail=bench@example.test\nnick=bench\nanick=bench_\nhost=BSERVER:irc.test:6667\n";
constexpr int kUsers = 1000;

// A core registered and on #bench with 1,000 members and a users list of
// 1,000 entries, the remote file holding `events`; events listening.
struct RemoteBench {
    explicit RemoteBench(const std::string& events) {
        sim.resolver.AddHost("irc.test", {sim::Ipv4(127, 0, 0, 1)});
        sim.resolver.AddHost("zolvhost", {sim::Ipv4(127, 0, 0, 1)});
        sim.net.SetDefaultAnswer(sim::ConnectAnswer::Accept);
        std::ofstream(sim.BaseDirectory() + "zolv.ini", std::ios::binary) << kIdentity;
        std::string remote = "[Users]\n";
        for (int i = 0; i < kUsers; ++i)
            remote += "u" + std::to_string(i) + "=" + std::to_string(i % 20 + 1) + ":user" + std::to_string(i) +
                      "!*@*.example.net\n";
        remote += "[Events]\n" + events;
        std::ofstream(sim.BaseDirectory() + "remote.ini", std::ios::binary) << remote;
        sim.ui.SetRecordText(false);
        core = std::make_unique<Zolv>(sim.platform(), StartupOptions{});
        core->Start();
        sim.RunPending();
        core->RunMenuCommand(kCmdConnect);
        Settle();
        core->GetSettings().options3[13] = 1;
        std::string join = ":irc.test 001 bench :Welcome\r\n:irc.test 376 bench :End\r\n:bench!b@h JOIN :#bench\r\n";
        for (int i = 0; i < kUsers;) {
            join += ":irc.test 353 bench = #bench :";
            for (int n = 0; n < 40 && i < kUsers; ++n, ++i) join += "user" + std::to_string(i) + " ";
            join += "\r\n";
        }
        join += ":irc.test 366 bench #bench :End of NAMES list\r\n";
        Push(join);
    }
    void Push(std::string_view bytes) {
        sim.net.LastPeer()->Push(bytes);
        Settle();
    }
    void Settle() {
        sim.RunPending();
        sim.AdvanceMs(0);
        sim.RunPending();
    }
    std::size_t Sent() { return sim.net.LastPeer()->SentLines().size(); }
    sim::SimPlatform sim;
    std::unique_ptr<Zolv> core;
};

std::string Flood(int lines) {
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
    const std::string flood = Flood(5000);
    const std::size_t sentBefore = b.Sent();
    for (auto _ : state) b.Push(flood);
    if (b.Sent() != sentBefore) state.SkipWithError("a definition matched");
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_FloodWithDefinitions)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond);

// One definition that matches every line and answers it.
static void BM_OnTextAnswersEveryLine(benchmark::State& state) {
    RemoteBench b("e0=1:ON TEXT:*:#bench:/notice $nick seen $parm2\n");
    const std::string flood = Flood(5000);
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

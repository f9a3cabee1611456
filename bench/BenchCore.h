// BenchCore.h: the whole core on the simulated platform for the benchmarks,
// registered with a server and joined to #bench, and a channel flood.
#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "shell/CommandLine.h"
#include "shell/Zolv.h"
#include "zolv/sim/Addresses.h"
#include "zolv/sim/SimPlatform.h"

namespace zolv {

inline constexpr std::string_view kIdentity =
    "[Zolv]\nuser=Bench\nemail=bench@example.test\nnick=bench\nanick=bench_\nhost=BSERVER:irc.test:6667\n";

// A core registered with a server and joined to #bench.
struct Bench {
    explicit Bench(std::string_view ini = kIdentity) {
        sim.resolver.AddHost("irc.test", {sim::Ipv4(127, 0, 0, 1)});
        sim.resolver.AddHost("zolvhost", {sim::Ipv4(127, 0, 0, 1)});
        sim.net.SetDefaultAnswer(sim::ConnectAnswer::Accept);
        std::ofstream(sim.BaseDirectory() + "zolv.ini", std::ios::binary) << ini;
        sim.ui.SetRecordText(false);
        core = std::make_unique<Zolv>(sim.platform(), StartupOptions{});
    }
    void Register() {
        core->Start();
        sim.RunPending();
        core->RunMenuCommand(kCmdConnect);
        Settle();
        Push(":irc.test 001 bench :Welcome\r\n:irc.test 376 bench :End\r\n:bench!b@h JOIN :#bench\r\n");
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
    sim::SimPlatform sim;
    std::unique_ptr<Zolv> core;
};

inline std::string Flood(int lines) {
    std::string out;
    for (int i = 0; i < lines; ++i)
        out +=
            ":op!op@irc.test PRIVMSG #bench :line " + std::to_string(i) + " of the flood with some ordinary chat\r\n";
    return out;
}

}  // namespace zolv

// DispatchBench.cpp: channel messages through dispatch, and NAMES bursts into a nick list.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "protocol/Dispatcher.h"
#include "zolv/sim/SimPlatform.h"
#include "zolv/util/Ascii.h"

namespace zolv {
namespace {

// Windows that keep only counts: the cost measured is the dispatcher's.
class CountingWindows final : public ProtocolWindows {
public:
    // Ties the nick list to the recording UI under the channel's id, so that list changes are
    // mirrored there and their cost is part of the NAMES figure.
    CountingWindows() { channel.nicks.AttachTo(ui, WindowId{2}); }
    WindowId StatusWindow() const override { return WindowId{1}; }
    WindowId ActiveWindow() const override { return WindowId{1}; }
    // Two windows exist in this fake: 1 is the status window and 2 the channel #big. The name is
    // compared without regard to case, and any other name gives the empty id, meaning no such
    // window.
    WindowId FindWindowByName(std::string_view name) const override {
        return EqualsNoCase(name, "#big") ? WindowId{2} : WindowId{};
    }
    WindowId OpenWindow(std::string_view, bool) override { return {}; }
    void CloseWindow(WindowId) override {}
    WindowKind KindOf(WindowId id) const override {
        return id == WindowId{2} ? WindowKind::Channel : WindowKind::Status;
    }
    std::string NameOf(WindowId id) const override { return id == WindowId{2} ? "#big" : "Status Window"; }
    void RenameWindow(WindowId, std::string_view) override {}
    void SetTitle(WindowId, std::string_view) override {}
    // Just the channel has a state to hand out; for other ids the answer is null. KindOf and
    // NameOf draw the same line, and the three must agree.
    ChannelState* Channel(WindowId id) override { return id == WindowId{2} ? &channel : nullptr; }
    std::vector<WindowId> ChannelWindows() const override { return {WindowId{2}}; }
    void PrintText(WindowId, std::string_view text, int, const PrintOptions&) override { bytes += text.size(); }
    void PrintSeparator(WindowId) override {}
    void BringToTop(WindowId) override {}
    void SetInputEnabled(WindowId, bool) override {}
    void FocusInput(WindowId) override {}

    // Declared before the channel whose nick list is attached to it, so it is built earlier and
    // destroyed later.
    sim::RecordingUi ui;
    ChannelState channel;
    std::size_t bytes = 0;
};

// Drops whatever the dispatcher sends and answers as a connection that has finished registering.
// The nick "me" is the one that NamesBurst addresses its replies to.
class NullServer final : public ProtocolServer {
public:
    void SendServerLine(std::string_view, Counted) override {}
    std::string OwnNick() const override { return "me"; }
    bool Registering() const override { return false; }
    std::string ServerName() const override { return "irc.test"; }
    void OnWelcome(std::string_view, std::string_view) override {}
    void OnMotdDone() override {}
    void OnNickRefused() override {}
    void SetNick(std::string_view) override {}
    void UpdateStatusCaption() override {}
    DnsLookup* Dns() override { return nullptr; }
};

// Packs the nicks into 353 replies as a server would, and ends them with the 366 that closes a
// NAMES list.
std::vector<std::string> NamesBurst(std::size_t nicks) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < nicks; ++i) {
        if (line.empty())
            line = ":irc.test 353 me = #big :";
        else
            line += ' ';
        // Of every ten nicks one is an operator and one has a voice: @user0, +user1, user2 and so
        // on to user9, then @user10. The std::string in the middle makes the plus signs join text;
        // with bare literals they would add pointers.
        line += (i % 10 == 0 ? "@" : i % 10 == 1 ? "+" : "") + std::string("user") + std::to_string(i);
        // A line is closed once it passes 480 characters. The longest addition in the range used,
        // " @user131070", has 12, so a line stays within 492 and under the protocol's limit of 512
        // bytes. The clear() is needed because a moved-from string has no guaranteed content, and
        // the next round tests for empty.
        if (line.size() > 480) lines.push_back(std::move(line)), line.clear();
    }
    // The last line seldom reaches the limit, so what is left over is added here.
    if (!line.empty()) lines.push_back(line);
    lines.push_back(":irc.test 366 me #big :End of /NAMES list.");
    return lines;
}

// Members are built in this order, and the dispatcher takes the four before it, so it must stay
// last.
struct Bench {
    sim::SimPlatform sim;
    Platform platform = sim.platform();
    Settings settings = DefaultSettings();
    CountingWindows windows;
    NullServer server;
    Dispatcher dispatcher{platform, settings, windows, server};
};

void BM_ChannelMessages(benchmark::State& state) {
    Bench b;
    const std::string line = ":ann!ann@host.example.org PRIVMSG #big :hello there, how is everyone doing today?";
    for (auto _ : state) b.dispatcher.DispatchServerLine(line);
    if (b.windows.bytes == 0) state.SkipWithError("nothing printed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChannelMessages);

void BM_NamesBurst(benchmark::State& state) {
    const auto lines = NamesBurst(static_cast<std::size_t>(state.range(0)));
    std::size_t nicks = 0;
    for (auto _ : state) {
        // A new Bench each round, so that the burst fills an empty list and does not meet nicks it
        // already has. Building and destroying it is inside the measured time.
        Bench b;
        for (const std::string& line : lines) b.dispatcher.DispatchServerLine(line);
        nicks = b.windows.channel.nicks.Size();
        // Reads one row from the middle of the mirrored list and keeps the compiler from dropping
        // the read.
        benchmark::DoNotOptimize(b.windows.channel.nicks.MirrorText(nicks / 2));
    }
    if (nicks != static_cast<std::size_t>(state.range(0))) state.SkipWithError("NAMES burst lost nicks");
    state.SetComplexityN(state.range(0));
}
// Runs with 1,024, 4,096, 16,384, 65,536 and 131,072 nicks; from these the library fits the growth
// of the time, using the number given to SetComplexityN.
BENCHMARK(BM_NamesBurst)->RangeMultiplier(4)->Range(1 << 10, 1 << 17)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
}  // namespace zolv

// AliasesBench.cpp: alias chains, building the popups from big files, and typed lines said into a channel.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "commands/Messaging.h"
#include "config/ConfigFile.h"
#include "config/Settings.h"
#include "script/Aliases.h"
#include "script/CommandInterpreter.h"
#include "script/Popups.h"
#include "unit/commands/FakeHost.h"
#include "unit/config/TempDir.h"

namespace zolv {
namespace {

// The fake host without its records: only counts, so a long run measures
// the core and not the growth of the test's vectors.
class CountingHost final : public testing::FakeHost {
public:
    // Print keeps no byte count, while Echo adds its text to bytes; both raise prints, which
    // BM_SayIntoChannel compares with sends.
    void Print(WindowId, std::string_view, int) override { ++prints; }
    void Echo(WindowId, std::string_view text, int, int) override {
        ++prints;
        bytes += text.size();
    }
    void SendServerLine(std::string_view line, bool) override {
        ++sends;
        bytes += line.size();
    }
    std::uint64_t prints = 0;
    std::uint64_t sends = 0;
    std::uint64_t bytes = 0;
};

// Four levels, each calling the next with three identifiers; the last sends.
void BM_AliasChainDepth4(benchmark::State& state) {
    CountingHost host;
    CommandInterpreter interpreter(host);
    // Traced for "a1 first second": a2 gets first, sec and the host's nick; a3 gets first, SEC and
    // the nick; a4 gets SEC, 5 and first, as "first" has five letters; the line that goes out is
    // xcmd SEC 5 first. Each alias uses the results of the one before, so a broken level changes
    // what follows.
    AliasList aliases(ScriptLines{
        "a1 a2 $1 $left(3,$2) $me",
        "a2 a3 $1 $upper($2) $3",
        "a3 a4 $2 $len($1) $1",
        "a4 /xcmd $1 $2 $3",
    });
    // The table is handed over by address, so it has to stay in place while the loop runs
    // commands.
    interpreter.SetAliasTable(&aliases);
    const WindowId status = host.StatusWindow();
    for (auto _ : state) {
        interpreter.RunCommandLine(status, "a1 first second", RunMode::Script);
    }
    // One run of the chain has to give exactly one server line. An alias that stops early, or one
    // that sends a line of its own, breaks the equality.
    if (host.sends != static_cast<std::uint64_t>(state.iterations()))
        state.SkipWithError("the chain did not reach its end");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AliasChainDepth4);

// Each pass adds exactly one line, so i and out.size() move together and the result has the length
// asked for. The pattern repeats every eight lines; with 2,000 lines that is 250 whole rounds. A
// count that is no multiple of eight can end between "Block" and its closing brace. The count must
// not be negative, since the cast would turn it into a huge size.
ScriptLines BigPopup(int lines) {
    ScriptLines out;
    for (int i = 0; out.size() < static_cast<std::size_t>(lines); ++i) {
        const std::string n = std::to_string(i);
        switch (i % 8) {
            case 0:
                out.push_back("Menu" + n);
                break;
            case 1:
                out.push_back(".Item" + n + ":/msg $1 hello " + n);
                break;
            case 2:
                out.push_back("..Deep" + n + ":/whois $1");
                break;
            case 3:
                // Comment lines count towards the total, and BM_LoadPopupsFile expects as many
                // lines back as it saved, so they have to survive the trip through the file.
                out.push_back("; comment " + n);
                break;
            case 4:
                // Opens a block that the next two cases fill and close, so cases 4, 5 and 6 must
                // keep their order.
                out.push_back("Block" + n + " {");
                break;
            case 5:
                out.push_back("  mode # +o $1");
                break;
            case 6:
                out.push_back("}");
                break;
            default:
                out.push_back("-");
                break;
        }
    }
    return out;
}

void BM_BuildAllFourPopups(benchmark::State& state) {
    const ScriptLines lines = BigPopup(static_cast<int>(state.range(0)));
    Popups popups;
    std::size_t entries = 0;
    for (auto _ : state) {
        // The same lines go to every kind, so one round costs kPopupKinds full builds, though just
        // the main menu is looked at afterwards.
        for (std::size_t k = 0; k < kPopupKinds; ++k) popups.SetLines(static_cast<PopupKind>(k), lines);
        entries = popups.Menu(PopupKind::Main)->entries.size();
    }
    if (entries == 0) state.SkipWithError("nothing built");
}
BENCHMARK(BM_BuildAllFourPopups)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_LoadPopupsFile(benchmark::State& state) {
    testing::TempDir dir;
    ConfigFile config(dir.path, dir / "zolv.ini");
    const ScriptLines lines = BigPopup(static_cast<int>(state.range(0)));
    {
        // The file is written once, before the timed loop, by a Popups of its own that is gone
        // when the block ends. The one measured below starts empty and can have its lines only
        // from the file.
        Popups source;
        for (std::size_t k = 0; k < kPopupKinds; ++k) source.SetLines(static_cast<PopupKind>(k), lines);
        if (!source.Save(config, dir / "popups.ini")) state.SkipWithError("could not write the file");
    }
    Popups popups;
    for (auto _ : state) {
        ConfigFile fresh(dir.path, dir / "zolv.ini");  // read from disk every time
        popups.Load(fresh, dir / "popups.ini");
    }
    // Checks the last load against the lines that were saved. With the object reused over the
    // rounds, it also shows that a load replaces the earlier lines and does not add to them.
    if (popups.Lines(PopupKind::MenuBar).size() != lines.size()) state.SkipWithError("lines lost");
}
BENCHMARK(BM_LoadPopupsFile)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_SayIntoChannel(benchmark::State& state) {
    CountingHost host;
    Settings settings;
    // The one host fills both roles, so the printed and the sent lines are counted on the same
    // object and can be compared at the end.
    Messaging messaging(host, host, settings);
    CommandInterpreter interpreter(host);
    RegisterMessagingCommands(interpreter, messaging);
    const WindowId channel = host.AddChannel("#bench");
    for (auto _ : state) {
        interpreter.RunCommandLine(channel, "hello there everyone, this is a typed line", RunMode::Typed);
    }
    // Every typed line has to be sent once and shown once, so both counts must equal the number of
    // rounds.
    if (host.sends != static_cast<std::uint64_t>(state.iterations()) || host.prints != host.sends)
        state.SkipWithError("lines were not said");
    state.SetItemsProcessed(state.iterations());
}
// The number of rounds is fixed at a million and not left to the library to choose.
BENCHMARK(BM_SayIntoChannel)->Iterations(1'000'000);

}  // namespace
}  // namespace zolv

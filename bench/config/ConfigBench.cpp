// ConfigBench.cpp: start-up load and shut-down save over a large zolv.ini.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/ConfigFile.h"
#include "config/Settings.h"

namespace zolv {
namespace {

// A settings file of about 100 bytes per list entry, the entries spread
// over the big lists the way a long-used client collects them.
std::string BigIni(int entries) {
    std::string text = "[Zolv]\nuser=Bench User\nnick=bench\nhost=EFnetSERVER:irc.ef.net:6667\n\n";
    text += "[Options]\noptions=0,1,0,0,0,0,200,0,0,0,1,1,0,0,0,0,1,0,0,0,512,0,1,1,0,0\n\n";
    const char* sections[] = {"Servers", "Notify", "Ignore", "AutoOp", "Protect", "Perform"};
    // Goes with sections by index: the key prefix at place s belongs to the section at place s, so
    // both arrays must be changed together.
    const char* prefixes[] = {"sv", "n", "n", "n", "n", "p"};
    const int per = entries / 6;
    for (int s = 0; s < 6; ++s) {
        text += "[" + std::string(sections[s]) + "]\n";
        // The rest of the division goes to the servers, so that the lists add up to exactly
        // `entries`. For 6,250, per is 1,041 and the rest is 4: 1,045 servers and five lists of
        // 1,041. The benchmarks compare against this sum.
        for (int i = 0; i < per + (s == 0 ? entries % 6 : 0); ++i) {
            std::string value =
                s == 0 ? "Server number " + std::to_string(i) + "SERVER:irc" + std::to_string(i) +
                             ".example.net:6667GROUP:group" + std::to_string(i % 40)
                       : "*!*user" + std::to_string(i) + "@host-" + std::to_string(i) + ".dynamic.example.net";
            // Brings every value to 88 characters, so the file's size depends on the number of
            // entries and hardly on their content. The x's lengthen the last field of the value,
            // such as the server's group. "n1040=" with its value and newline makes 95 bytes.
            value.resize(88, 'x');
            text += prefixes[s] + std::to_string(i) + "=" + value + "\n";
        }
        text += "\n";
    }
    return text;
}

struct BenchDir {
    BenchDir() {
        // mkdtemp writes the unique name over the six X's in place, so it needs the string's own
        // writable buffer. The slash added to path lets file names be appended directly.
        std::string name = (std::filesystem::temp_directory_path() / "zolv-bench-XXXXXX").string();
        if (::mkdtemp(name.data())) path = name + "/";
    }
    ~BenchDir() {
        // The overload with an error code is used so that a failed removal does not throw out of
        // the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

// The stream is a temporary: it is flushed and closed at the end of the statement, so the file is
// complete for whoever opens it next.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Sums the same six lists that BigIni fills, so the result can be compared with the entry count
// given to it. A section added there must be added here too.
std::size_t ListEntries(const Settings& s) {
    return s.servers.entries.size() + s.notify.size() + s.ignore.size() + s.autoOp.size() + s.protect.size() +
           s.perform.size();
}

void BM_LoadSettings(benchmark::State& state) {
    BenchDir dir;
    const std::string ini = dir.path + "zolv.ini";
    const std::string text = BigIni(static_cast<int>(state.range(0)));
    WriteText(ini, text);
    std::size_t entries = 0;
    for (auto _ : state) {
        ConfigFile config(dir.path, ini);  // empty cache: the file is read and parsed each time
        Settings s;
        auto errors = LoadSettings(config, s);
        entries = ListEntries(s);
        benchmark::DoNotOptimize(errors);
    }
    if (entries != static_cast<std::size_t>(state.range(0))) state.SkipWithError("the load lost list entries");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
}
// The library takes both ends and the powers of two between them: 6,250, 8,192, 16,384, 32,768 and
// 50,000 entries.
BENCHMARK(BM_LoadSettings)->RangeMultiplier(2)->Range(6250, 50000)->Unit(benchmark::kMillisecond);

void BM_SaveAll(benchmark::State& state) {
    BenchDir dir;
    const std::string ini = dir.path + "zolv.ini";
    WriteText(ini, BigIni(static_cast<int>(state.range(0))));
    // One ConfigFile serves all the saves, in contrast to the load benchmark, which makes a new
    // one each round.
    ConfigFile config(dir.path, ini);
    Settings s;
    (void)LoadSettings(config, s);
    std::size_t failures = 0;
    int round = 0;
    for (auto _ : state) {
        // Needs at least one notify entry, which BigIni gives from six entries up.
        s.notify[0].text = "changed" + std::to_string(round++);  // every save has something new to write
        failures += SaveAll(config, s).size();
    }
    // Reads the result back through a second ConfigFile, so the check sees what reached the disk
    // and not what `config` holds in memory.
    ConfigFile check(dir.path, ini);
    Settings back;
    (void)LoadSettings(check, back);
    if (failures != 0 || ListEntries(back) != static_cast<std::size_t>(state.range(0)))
        state.SkipWithError("the save failed or lost list entries");
}
BENCHMARK(BM_SaveAll)->RangeMultiplier(2)->Range(6250, 50000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zolv

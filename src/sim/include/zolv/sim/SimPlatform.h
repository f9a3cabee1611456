// SimPlatform.h: the whole seam in memory, handed to the core as one Platform.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "zolv/platform/Platform.h"
#include "zolv/sim/FakeCredentials.h"
#include "zolv/sim/FakeDesktop.h"
#include "zolv/sim/FakeIpc.h"
#include "zolv/sim/FakeNet.h"
#include "zolv/sim/FakeResolver.h"
#include "zolv/sim/RecordingCanvas.h"
#include "zolv/sim/RecordingUi.h"
#include "zolv/sim/ScriptedDialogs.h"
#include "zolv/sim/SimClock.h"
#include "zolv/sim/SimLoop.h"

namespace zolv::sim {

// A test writes `sim::SimPlatform sim; Zolv core(sim.platform());` and then
// scripts the fakes through the public members. The members are declared so
// that the loop outlives everything that posts to it.
class SimPlatform {
public:
    // With no base directory a fresh temporary one is made and removed again
    // when the platform goes.
    explicit SimPlatform(std::string baseDirectory = {});
    ~SimPlatform();
    SimPlatform(const SimPlatform&) = delete;
    SimPlatform& operator=(const SimPlatform&) = delete;

    Platform platform();

    std::size_t RunPending() { return loop.RunPending(); }
    std::size_t AdvanceMs(std::int64_t ms) { return loop.AdvanceMs(ms); }
    std::size_t Advance(std::chrono::milliseconds duration) { return loop.Advance(duration); }
    const std::string& BaseDirectory() const { return baseDirectory; }

    SimClock clock;
    SimLoop loop{clock};
    FakeNet net{loop};
    FakeResolver resolver{loop};
    RecordingUi ui;
    ScriptedDialogs dialogs{loop};
    FakeClipboard clipboard;
    FakeSound sound{loop};
    FakeIpc ipc{loop};
    FakeLauncher launcher;
    FakeHelp help;
    FakeEnv env;
    FakeCredentials credentials{loop};

private:
    std::string baseDirectory;
    bool ownsDirectory = false;
};

// Makes a new empty directory under the system's temporary directory and
// returns its path ending in "/"; empty when it cannot.
std::string MakeTempDirectory(std::string_view prefix = "zolv-sim-");

}  // namespace zolv::sim

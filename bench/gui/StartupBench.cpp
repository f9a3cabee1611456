// StartupBench.cpp: the GUI from nothing to a shown frame with its status
// window, over a settings file of 50,000 list entries and 20 servers, and the
// shut-down save of that file. Run offscreen or under Xvfb.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <memory>
#include <string>

#include "FrameWindow.h"
#include "HelpWindow.h"
#include "QtDialogs.h"
#include "QtServices.h"
#include "QtUi.h"
#include "shell/Zolv.h"
#include "zolv/qt/QtEnv.h"
#include "zolv/qt/QtPlatformParts.h"

namespace zolv {
namespace {

// Ties the knot between the window side and the core: QtUi wants its link when it is built, and
// the core wants a platform made from that QtUi. Painting, resizing and activation are passed on,
// as showing a window needs them; the other calls do nothing or give an empty or fixed answer.
class Forward final : public CoreLink {
public:
    // Null until Program has built the core. The methods that pass a call on test it, so events
    // that come while the windows are being made are dropped.
    Zolv* core = nullptr;
    void SubmitInput(WindowId, const std::vector<std::string>&, bool) override {}
    void InputEdited(WindowId, std::string_view) override {}
    bool KeyDown(WindowId, Control, const KeyEvent&) override { return false; }
    void PaintText(WindowId id, Canvas& c, Rect a) override {
        if (core) core->PaintText(id, c, a);
    }
    void PaintIcon(WindowId, Canvas&, Rect) override {}
    void Scroll(WindowId, ScrollRequest, int) override {}
    void MouseDown(WindowId, int, int) override {}
    void MouseMove(WindowId, int, int, bool) override {}
    void MouseUp(WindowId, int, int, bool) override {}
    void DoubleClick(WindowId) override {}
    void ContextMenu(WindowId, Control, int, int, bool) override {}
    void FilesDropped(WindowId, Control, int, const std::vector<std::string>&, bool) override {}
    void Resized(WindowId id, Size s) override {
        if (core) core->Resized(id, s);
    }
    void ShowStateChanged(WindowId, ShowState) override {}
    void Activated(WindowId id) override {
        if (core) core->Activated(id);
    }
    bool CloseRequested(WindowId) override { return false; }
    int ListRowCount(WindowId) const override { return 0; }
    std::string ListRowText(WindowId, int) const override { return {}; }
    void ListSelectionChanged(WindowId, const std::vector<int>&) override {}
    void ListActivated(WindowId, int) override {}
    void RunMenuCommand(int) override {}
    std::vector<MenuItem> HelpMenuAdditions() override { return {}; }
    void FrameActivated(bool) override {}
    bool FrameCloseRequested() override { return true; }
};

// 20 servers and 50,000 notify entries, numbered from 0 in their sections, so that reading and
// writing the lists makes up the bulk of the work on the file.
std::string LargeSettings() {
    std::string ini = "[Zolv]\nuser=Bench\nemail=b@zolv.invalid\nnick=bench\n[Options]\noptions3=0,0\n[Servers]\n";
    for (int i = 0; i < 20; ++i)
        ini += "sv" + std::to_string(i) + "=Server " + std::to_string(i) + "SERVER:irc" + std::to_string(i) +
               ".example.test:6667\n";
    ini += "[Notify]\n";
    for (int i = 0; i < 50000; ++i) ini += "n" + std::to_string(i) + "=friend" + std::to_string(i) + " NOTE:x\n";
    return ini;
}

// The order of the members matters. The link comes before the QtUi that takes it, and the core
// comes last, so it is destroyed first, while the parts its platform was made from still exist.
// The dialogs come after ui because they are given its frame, and so go before it.
struct Program {
    explicit Program(const std::string& base) : parts(qt::SecretStore::MemoryOnly), ui(link) {
        (void)base;
        dialogs = std::make_unique<QtDialogs>(&ui.Frame());
        core = std::make_unique<Zolv>(parts.MakePlatform(ui, *dialogs, clipboard, sound, help), StartupOptions{});
        // From here on paint, resize and activation events reach the core; before this line they
        // end in the link.
        link.core = core.get();
    }
    Forward link;
    qt::QtPlatformParts parts;
    QtUi ui;
    std::unique_ptr<QtDialogs> dialogs;
    QtClipboard clipboard;
    QtSound sound;
    QtHelp help{qt::QtEnv().ManualDirectory()};
    std::unique_ptr<Zolv> core;
};

// mkpath makes the missing directories and is content when they exist, so this can be called every
// round. The temporary stream closes the file before the function returns.
void WriteSettings(const std::string& base, const std::string& ini) {
    QDir().mkpath(QString::fromStdString(base));
    std::ofstream(base + "zolv.ini", std::ios::binary) << ini;
}

static void BM_StartUpToShownFrame(benchmark::State& state) {
    QTemporaryDir home;
    // Set before the first Program is built. The core is given no path of its own here, so the
    // environment has to lead it to the temporary directory that `base` below spells out.
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    const std::string base = home.path().toStdString() + "/config/zolv/";
    const std::string ini = LargeSettings();
    for (auto _ : state) {
        state.PauseTiming();
        // Written anew each round, because closing the frame of the round before may have changed
        // the file; every start thus reads the same input.
        WriteSettings(base, ini);
        state.ResumeTiming();
        auto program = std::make_unique<Program>(base);
        program->core->Start();
        // Handles the events that Start left in the queue, such as the first paint, so they count
        // in the measured time.
        QCoreApplication::processEvents();
        state.PauseTiming();
        // Closing and destroying happen with the clock stopped, so the figure holds the start
        // alone.
        program->core->CloseFrame(CloseMode::NoQuestions);
        program.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToShownFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

static void BM_ShutDownSave(benchmark::State& state) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    const std::string base = home.path().toStdString() + "/config/zolv/";
    const std::string ini = LargeSettings();
    for (auto _ : state) {
        state.PauseTiming();
        // Everything up to the shown frame is preparation here, done with the clock stopped.
        WriteSettings(base, ini);
        auto program = std::make_unique<Program>(base);
        program->core->Start();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        // The one measured step: closing without questions, which does not wait for an answer from
        // a user.
        program->core->CloseFrame(CloseMode::NoQuestions);
        state.PauseTiming();
        program.reset();
        // The clock must run again before the round ends, since the next round begins by pausing
        // it and the library expects a running timer there.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShutDownSave)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace zolv

// Has its own main because a QApplication must exist before any widget is made. It goes first and
// takes Qt's own arguments, such as -platform, out of argc and argv, so that the benchmark library
// is left with the rest.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// UiBench.cpp: the output path, stored-line memory, painting and resizing of long buffers.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "ui/WindowList.h"
#include "ui/WindowOptions.h"
#include "zolv/sim/SimPlatform.h"

namespace zolv {
namespace {

// A front end that only answers what the core asks: the recording one keeps
// every call, which would be measured instead.
class QuietUi final : public Ui {
public:
    // Reports success without creating anything, so the window list carries on as if a real child
    // window existed.
    bool CreateChild(WindowId, const ChildSpec&) override { return true; }
    void DestroyChild(WindowId) override {}
    void SetTitle(WindowId, std::string_view) override {}
    void RenameChild(WindowId, std::string_view) override {}
    void SetShowState(WindowId, ShowState) override {}
    void Activate(WindowId) override {}
    ShowState GetShowState(WindowId) const override { return ShowState::Normal; }
    Placement GetPlacement(WindowId) const override { return {}; }
    // Reads the member on each call, so a benchmark can change the window size between iterations
    // just by assigning to `client`.
    Size ClientSize(WindowId) const override { return client; }
    Size FrameClientSize() const override { return {1200, 900}; }
    void InvalidateText(WindowId) override {}
    void TextPrinted(WindowId, std::string_view, int) override {}
    void InvalidateIcon(WindowId) override {}
    void SetScrollBar(WindowId, int, int) override {}
    const TextMetrics& Metrics(WindowId) const override { return metrics; }
    int ScrollBarWidth() const override { return 16; }
    void SetInputText(WindowId, std::string_view) override {}
    std::string InputText(WindowId) const override { return {}; }
    void SetInputEnabled(WindowId, bool) override {}
    void FocusInput(WindowId) override {}
    void ShowPopupMenu(WindowId, const std::vector<PopupItem>&, int, int) override {}
    void SetUserMenu(std::string_view, const std::vector<PopupItem>&) override {}
    void ListChanged(WindowId, ListChange) override {}
    void SetFrameTitle(std::string_view) override {}
    bool FrameActive() const override { return true; }
    void RaiseFrame() override {}
    void ConnectionStateChanged(ConnectionState) override {}
    void Beep() override {}
    void RequestFrameClose() override {}
    void Arrange(Arrangement) override {}
    bool BreakChordHeld() const override { return false; }

    Size client{1000, 800};
    sim::FixedMetrics metrics{7, 14};
};

// Discards the drawing and only adds up the bytes of text handed over. The time measured is then
// the window list's own work, and a non-zero sum shows that painting did reach the text calls.
class NullCanvas final : public Canvas {
public:
    void FillRect(Rect, Rgb) override {}
    void DrawTextOpaque(int, int, Rect, std::string_view text, Rgb, Rgb) override { drawn += text.size(); }
    void DrawStyledText(int, int, Rect, std::string_view text, Rgb, FontStyle) override { drawn += text.size(); }
    void InvertRect(Rect) override {}
    void FrameRect(Rect, Rgb) override {}
    std::size_t drawn = 0;
};

// The order of the members matters: `platform` is built from `sim` and `ui`, and `windows` from
// `platform` and `settings`. Each must be declared after what it uses, which also makes `windows`
// the first to be destroyed.
struct Bench {
    explicit Bench(int bufferLines = 500) {
        // The options are set before the first window is opened, so every window of the fixture is
        // opened with them in place.
        settings.options[Opt::BufferLines] = bufferLines;
        settings.options[Opt::IconifyQueries] = 0;
        windows.OpenWindow("Status Window");
    }
    sim::SimPlatform sim;
    QuietUi ui;
    Platform platform{sim.clock,     sim.loop,  sim.loop, sim.net,      sim.resolver, ui,      sim.dialogs,
                      sim.clipboard, sim.sound, sim.ipc,  sim.launcher, sim.help,     sim.env, sim.credentials};
    Settings settings;
    WindowList windows{platform, settings};
};

// An 80-character PRIVMSG line as the server-message code prints it.
std::string MessageLine(int i) {
    // The number cycles through 97 nicks. For i = 0 the prefix is 8 characters; four pieces of 19
    // bring it to 84, and the resize cuts it to 80.
    std::string line = "<nick" + std::to_string(i % 97) + "> ";
    while (line.size() < 80) line += "some words of chat ";
    line.resize(80);
    return line;
}

// Used by the print, paint and resize benchmarks; the memory benchmark prints with the default
// attributes instead.
const PrintAttributes kMessage{.wrapColumns = 0, .indent = 2, .highlightable = true};

// Past the first 500 iterations the buffer is full, so each print adds a line and drops one.
// Neither highlight word occurs in the generated lines, so the search has no early match to stop
// at.
void BM_PrintLine(benchmark::State& state) {
    Bench b;
    b.settings.options[Opt::Highlight] = 1;
    b.settings.highlightWords = {"zolv", "alert"};
    const WindowId channel = b.windows.OpenWindow("#bench");
    std::vector<std::string> lines;
    // Built ahead of the timed loop, so that making the strings is not measured.
    for (int i = 0; i < 1000; ++i) lines.push_back(MessageLine(i));
    std::size_t i = 0;
    for (auto _ : state) {
        b.windows.PrintLine(channel, lines[i++ % lines.size()], LineColour::kNormal, kMessage);
    }
    state.SetItemsProcessed(state.iterations());
    // The smaller of the iterations and 500: 200 iterations must leave 200 lines, 10000 must leave
    // 500. The 500 has to stay equal to the default of Bench's constructor.
    const int expected = state.iterations() < 500 ? int(state.iterations()) : 500;
    if (b.windows.FindWindowRecord(channel)->lineCount != expected) state.SkipWithError("the buffer was not trimmed");
}
BENCHMARK(BM_PrintLine);

std::size_t HeapInUse() { return mallinfo2().uordblks; }

void BM_StoredLineMemory(benchmark::State& state) {
    constexpr int kWindows = 50;
    constexpr int kLines = 30000;
    double perLine = 0;
    for (auto _ : state) {
        auto b = std::make_unique<Bench>(kLines);
        std::vector<WindowId> ids;
        for (int w = 0; w < kWindows; ++w) ids.push_back(b->windows.OpenWindow("#chan" + std::to_string(w)));
        // Taken once the windows are open, so their own fixed cost stays out of the figure per
        // line.
        const std::size_t before = HeapInUse();
        // Each round prints one line to every window, so the allocations of the 50 buffers are
        // interleaved. The buffer limit equals kLines, so all 1,500,000 lines should still be
        // stored at the end.
        for (int n = 0; n < kLines; ++n)
            for (WindowId id : ids) b->windows.PrintText(id, MessageLine(n), LineColour::kNormal);
        const std::size_t after = HeapInUse();
        std::size_t stored = 0;
        for (WindowId id : ids) stored += std::size_t(b->windows.FindWindowRecord(id)->lineCount);
        if (stored != std::size_t(kWindows) * kLines) state.SkipWithError("lines were lost");
        perLine = double(after - before) / double(stored);
    }
    state.counters["bytes_per_line"] = perLine;
}
// One pass is enough, as the result is the bytes_per_line counter and not the time.
BENCHMARK(BM_StoredLineMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PaintFullWindow(benchmark::State& state) {
    // The argument is both the buffer limit and the number of lines printed, so the buffer is
    // exactly full and nothing is trimmed. The window size is the same for 500 and 30000, so
    // comparing them shows whether painting depends on the buffer's length.
    const int lines = int(state.range(0));
    Bench b(lines);
    const WindowId channel = b.windows.OpenWindow("#paint");
    for (int n = 0; n < lines; ++n) b.windows.PrintText(channel, MessageLine(n), LineColour::kNormal, kMessage);
    NullCanvas canvas;
    for (auto _ : state) b.windows.PaintTextArea(channel, canvas);
    if (canvas.drawn == 0) state.SkipWithError("nothing was painted");
}
BENCHMARK(BM_PaintFullWindow)->Arg(500)->Arg(30000);

void BM_ResizeLongWindow(benchmark::State& state) {
    Bench b(30000);
    const WindowId channel = b.windows.OpenWindow("#resize");
    for (int n = 0; n < 30000; ++n) b.windows.PrintText(channel, MessageLine(n), LineColour::kNormal, kMessage);
    NullCanvas canvas;
    bool narrow = false;
    for (auto _ : state) {
        // Each size change re-cuts what comes into view, as a user dragging
        // the window's edge would cause.
        narrow = !narrow;
        // OnResize is given no size, so the new one must be in place before the call. The first
        // pass goes from 1000 to 500 wide, and every later one changes the width again.
        b.ui.client = narrow ? Size{500, 800} : Size{1000, 800};
        b.windows.OnResize(channel);
        b.windows.PaintTextArea(channel, canvas);
    }
    if (b.windows.FindWindowRecord(channel)->lineCount < 30000) state.SkipWithError("lines were lost");
}
BENCHMARK(BM_ResizeLongWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zolv

// HeadlessUi.h: the Ui seam without windows: every window is a text stream.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zolv/platform/Ui.h"

namespace zolv {

// Every character is 7 pixels wide and a display line 14 high, so the core
// cuts text as it would for an 80-column window.
class FixedMetrics final : public TextMetrics {
public:
    static constexpr int kCharWidth = 7;
    static constexpr int kHeight = 13;
    int CharWidth(char32_t) const override { return kCharWidth; }
    int Height() const override { return kHeight; }
    int AverageCharWidth() const override { return kCharWidth; }
};

class HeadlessUi final : public Ui {
public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 24;
    static constexpr int kScrollBarWidth = 16;

    // Receives each output line whole, line end included.
    using Writer = std::function<void(std::string_view line)>;
    // Writes to standard output, flushed line by line.
    static Writer StandardOutput();

    explicit HeadlessUi(Writer out = StandardOutput());

    // Where a line read from the input is typed: "[name] text" into the
    // window of that name, any other line whole into the active window.
    struct Typed {
        WindowId window;
        std::string text;
    };
    std::optional<Typed> Route(std::string_view line) const;
    WindowId FindByName(std::string_view name) const;
    WindowId ActiveWindow() const;

    bool CreateChild(WindowId id, const ChildSpec& childSpec) override;
    void DestroyChild(WindowId id) override;
    void SetTitle(WindowId id, std::string_view title) override;
    void RenameChild(WindowId id, std::string_view name) override;
    void SetShowState(WindowId id, ShowState state) override;
    void Activate(WindowId id) override;
    ShowState GetShowState(WindowId id) const override;
    Placement GetPlacement(WindowId id) const override;
    Size ClientSize(WindowId id) const override;
    Size FrameClientSize() const override;
    void InvalidateText(WindowId) override {}
    void TextPrinted(WindowId id, std::string_view text, int colour) override;
    void InvalidateIcon(WindowId) override {}
    void SetScrollBar(WindowId, int, int) override {}
    const TextMetrics& Metrics(WindowId) const override { return metrics; }
    int ScrollBarWidth() const override { return kScrollBarWidth; }
    void SetInputText(WindowId id, std::string_view text) override;
    std::string InputText(WindowId id) const override;
    void SetInputEnabled(WindowId, bool) override {}
    void FocusInput(WindowId) override {}
    void ListChanged(WindowId, ListChange) override {}
    void SetFrameTitle(std::string_view) override {}
    bool FrameActive() const override { return true; }
    void RaiseFrame() override {}
    void ConnectionStateChanged(ConnectionState) override {}
    void Beep() override {}
    // The frame's close runs the same path as the end of input.
    void RequestFrameClose() override {
        if (onCloseRequested) onCloseRequested();
    }
    void Arrange(Arrangement) override {}
    void ShowPopupMenu(WindowId, const std::vector<PopupItem>&, int, int) override {}
    void SetUserMenu(std::string_view, const std::vector<PopupItem>&) override {}
    bool BreakChordHeld() const override { return false; }

    std::function<void()> onCloseRequested;

private:
    struct Window {
        std::string name;
        std::string title;
        std::string input;
        Placement placement;
        bool hasInputLine = false;
        int nickListWidth = 0;
        std::int64_t activated = 0;  // its key in `order`
    };

    void Order(Window& window, WindowId id, std::int64_t stamp);

    Writer out;
    FixedMetrics metrics;
    std::unordered_map<WindowId, Window> windows;
    // Least recently activated first; a window opened quietly goes before
    // all. Keyed by stamps, so thousands of windows cost no scans.
    std::map<std::int64_t, WindowId> order;
    std::int64_t newest = 0;
    std::int64_t oldest = 0;
};

}  // namespace zolv

// RecordingUi.h: a front end that keeps every call the core makes, and fixed text metrics.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zolv/platform/Ui.h"

namespace zolv::sim {

// Every character is `charWidth` pixels wide (7 unless configured), so text
// layout can be checked by counting.
class FixedMetrics final : public TextMetrics {
public:
    explicit FixedMetrics(int charWidth = 7, int height = 14) : width(charWidth), lineHeight(height) {}
    int CharWidth(char32_t) const override { return width; }
    int Height() const override { return lineHeight; }
    int AverageCharWidth() const override { return width; }
    void SetCharWidth(int pixels) { width = pixels; }
    void SetHeight(int pixels) { lineHeight = pixels; }

private:
    int width;
    int lineHeight;
};

struct PrintedLine {
    std::string text;
    int colour = 0;
    friend bool operator==(const PrintedLine&, const PrintedLine&) = default;
};

// What the front end knows of one child window.
struct SimWindow {
    WindowId id;
    ChildSpec childSpec;  // as created
    std::string name;     // the current name: the created one until RenameChild
    std::string title;
    ShowState showState = ShowState::Normal;
    Placement placement;
    bool onTop = false;
    bool destroyed = false;
    std::optional<Size> clientSize;  // unset: the Ui's default
    std::string inputText;
    std::optional<std::size_t> inputCursor;  // unset: at the text's end
    bool inputEnabled = true;
    int focusCount = 0;
    int scrollMaximum = 0;
    int scrollPosition = 0;
    int textInvalidations = 0;
    int iconInvalidations = 0;
    std::vector<PrintedLine> printed;
    std::vector<ListChange> listChanges;
    std::optional<bool> listViewShown;  // ShowListView's last word
};

class RecordingUi final : public Ui {
public:
    RecordingUi();

    bool CreateChild(WindowId id, const ChildSpec& childSpec) override;
    void DestroyChild(WindowId id) override;
    void SetTitle(WindowId id, std::string_view title) override;
    void RenameChild(WindowId id, std::string_view name) override;
    void SetShowState(WindowId id, ShowState state) override;
    void SetOnTop(WindowId id, bool onTop) override;
    void Activate(WindowId id) override;
    ShowState GetShowState(WindowId id) const override;
    Placement GetPlacement(WindowId id) const override;
    Size ClientSize(WindowId id) const override;
    Size FrameClientSize() const override { return frameClientSize; }
    void InvalidateText(WindowId id) override;
    void TextPrinted(WindowId id, std::string_view text, int colour) override;
    void InvalidateIcon(WindowId id) override;
    void SetScrollBar(WindowId id, int maximum, int position) override;
    const TextMetrics& Metrics(WindowId id) const override;
    int ScrollBarWidth() const override { return scrollBarWidth; }
    void SetInputText(WindowId id, std::string_view text) override;
    std::string InputText(WindowId id) const override;
    std::size_t InputCursor(WindowId id) const override;
    void SetInputEnabled(WindowId id, bool enabled) override;
    void FocusInput(WindowId id) override;
    void ListChanged(WindowId id, ListChange change) override;
    void ShowListView(WindowId id, bool list) override;
    void SetFrameTitle(std::string_view title) override;
    void ShowFrame(const Placement& stored) override;
    Placement FramePlacement() const override { return framePlacement; }
    bool FrameActive() const override { return frameActive; }
    void RaiseFrame() override;
    void ConnectionStateChanged(ConnectionState state) override;
    void Beep() override;
    void RequestFrameClose() override;
    void ShowPopupMenu(WindowId id, const std::vector<PopupItem>& items, int x, int y) override;
    void SetUserMenu(std::string_view title, const std::vector<PopupItem>& items) override {
        userMenuTitle = std::string(title);
        userMenu = items;
    }
    std::string userMenuTitle;
    std::vector<PopupItem> userMenu;
    void ToolbarButtonChanged(int slot, const ToolbarButton& button) override {
        toolbar[slot] = button;
        ++toolbarUpdates;
    }
    void SetToolbarOptions(const ToolbarOptions& options) override { toolbarOptions = options; }
    // The toolbar as the core last sent it, by slot.
    std::map<int, ToolbarButton> toolbar;
    int toolbarUpdates = 0;
    ToolbarOptions toolbarOptions;
    // The last popup menu shown, with its window.
    const std::vector<PopupItem>& LastPopup() const { return lastPopup; }
    WindowId LastPopupWindow() const { return lastPopupWindow; }
    void Arrange(Arrangement arrangement) override;
    bool BreakChordHeld() const override { return breakChordHeld; }

    // Scripting the front end.
    void SetDefaultClientSize(Size size) { defaultClientSize = size; }
    void SetClientSize(WindowId id, Size size);
    void SetFrameClientSize(Size size) { frameClientSize = size; }
    void SetFrameActive(bool active) { frameActive = active; }
    // Moves, resizes, maximises the frame as the user would.
    void SetFramePlacement(const Placement& placement) { framePlacement = placement; }
    void SetBreakChordHeld(bool held) { breakChordHeld = held; }
    void SetScrollBarWidth(int pixels) { scrollBarWidth = pixels; }
    // The next CreateChild fails (the window cannot be made).
    void FailNextCreate() { failNextCreate = true; }
    // What the user typed into a window's input line (the core reads it back).
    void TypeInto(WindowId id, std::string_view text);
    // Puts the caret at byte `cursor` of what was typed.
    void MoveInputCursor(WindowId id, std::size_t cursor);
    // Moves or resizes a window as the user would.
    void SetPlacement(WindowId id, const Placement& placement);
    FixedMetrics& metrics() { return fixedMetrics; }

    // Reading back. Name look-ups ignore ASCII case and find open windows.
    const SimWindow* Window(WindowId id) const;
    const SimWindow* Find(std::string_view name) const;
    std::vector<const SimWindow*> OpenWindows() const;  // in creation order
    WindowId ActiveWindow() const { return active; }
    WindowId FocusedInput() const { return focused; }
    const std::string& FrameTitle() const { return frameTitle; }
    // The placements ShowFrame was given, one per call.
    const std::vector<Placement>& FrameShows() const { return frameShows; }
    ConnectionState Connection() const { return connection; }
    const std::vector<ConnectionState>& ConnectionHistory() const { return connectionHistory; }
    int Beeps() const { return beeps; }
    // Benchmarks switch off keeping every printed line.
    void SetRecordText(bool on) { recordText = on; }
    int FrameCloseRequests() const { return frameCloseRequests; }
    const std::vector<Arrangement>& Arrangements() const { return arrangements; }
    int FrameRaises() const { return raises; }
    // Calls naming a window that does not exist or was destroyed: each is a
    // fault of the caller.
    int StrayCalls() const { return strayCalls; }
    // Every call, one readable line each ("SetTitle #zolv: [+nt] #zolv"), for
    // failure messages.
    const std::vector<std::string>& Log() const { return log; }
    std::string Dump() const;

private:
    SimWindow* Live(WindowId id, std::string_view call);
    const SimWindow* LiveConst(WindowId id) const;

    std::map<std::uint64_t, SimWindow> windows;
    std::vector<std::uint64_t> order;
    FixedMetrics fixedMetrics;
    Size defaultClientSize{800, 600};
    Size frameClientSize{1000, 700};
    int scrollBarWidth = 16;
    bool frameActive = true;
    bool breakChordHeld = false;
    bool failNextCreate = false;
    WindowId active;
    WindowId focused;
    std::string frameTitle;
    Placement framePlacement;
    std::vector<Placement> frameShows;
    ConnectionState connection = ConnectionState::Disconnected;
    std::vector<ConnectionState> connectionHistory;
    int beeps = 0;
    int frameCloseRequests = 0;
    bool recordText = true;
    std::vector<PopupItem> lastPopup;
    WindowId lastPopupWindow;
    std::vector<Arrangement> arrangements;
    int raises = 0;
    int strayCalls = 0;
    int cascade = 0;
    std::vector<std::string> log;
};

}  // namespace zolv::sim

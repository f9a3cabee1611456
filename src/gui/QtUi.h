// QtUi.h: the Ui seam on Qt Widgets: the frame, its children and desktop windows.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <memory>
#include <unordered_map>

#include "TextView.h"
#include "zolv/FrontEnd.h"
#include "zolv/platform/Ui.h"

class QMdiSubWindow;

namespace zolv {

class ChildView;
class FrameWindow;
class KeyHook;

// A tabbed settings dialog: Ctrl+Tab and Ctrl+Shift+Tab step its pages from
// anywhere in it, whatever control holds the focus.
class PagedDialog {
public:
    virtual ~PagedDialog() = default;
    virtual void StepPage(int delta) = 0;
};

class QtUi final : public QObject, public Ui {
    Q_OBJECT
public:
    explicit QtUi(CoreLink& link);
    ~QtUi() override;

    FrameWindow& Frame() const { return *frame; }
    CoreLink& Link() const { return link; }
    // The child's content, or null for an unknown id.
    ChildView* View(WindowId id) const;
    // The window that holds the child: its MDI sub-window or its desktop window.
    QWidget* Host(WindowId id) const;
    // The child that holds the keyboard focus, or none.
    WindowId FocusedChild(Control* control) const;

    // Shows the frame from its stored placement; without a position and size
    // it is centred on the screen, five sixths wide and three quarters high.
    void ShowFrame(const Placement& stored) override;
    Placement FramePlacement() const override;
    // What the core does for the frame commands the Ui seam has no call for.
    void Arrange(Arrangement arrangement) override;
    void RequestFrameClose() override;
    void ShowPopupMenu(WindowId id, const std::vector<PopupItem>& items, int x, int y) override;
    void SetUserMenu(std::string_view title, const std::vector<PopupItem>& items) override;
    void SetWindowFont(WindowId id, std::string_view face, int pixelHeight, int weight);
    void SetNickListWidth(WindowId id, int width);
    // The two-line input box of channel and query windows, or the one-line box.
    void SetMultiLineInput(WindowId id, bool on);
    void ShowList(WindowId id, bool shown);

    // Ui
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
    void InvalidateText(WindowId id) override;
    void TextPrinted(WindowId id, std::string_view text, int colour) override;
    void InvalidateIcon(WindowId id) override;
    void SetScrollBar(WindowId id, int maximum, int position) override;
    const TextMetrics& Metrics(WindowId id) const override;
    int ScrollBarWidth() const override;
    Rgb SystemColour(SystemColourRole role) const override;
    int CascadeStep() const override;
    Size DesktopSize() const override;
    void SetInputText(WindowId id, std::string_view text) override;
    std::string InputText(WindowId id) const override;
    std::size_t InputCursor(WindowId id) const override;
    void SetInputEnabled(WindowId id, bool enabled) override;
    void FocusInput(WindowId id) override;
    void ListChanged(WindowId id, ListChange change) override;
    void ShowListView(WindowId id, bool list) override;
    void SetFrameTitle(std::string_view title) override;
    bool FrameActive() const override;
    void RaiseFrame() override;
    void ConnectionStateChanged(ConnectionState state) override;
    void SetOnTop(WindowId id, bool onTop) override;
    void ToolbarButtonChanged(int slot, const ToolbarButton& button) override;
    void SetToolbarOptions(const ToolbarOptions& options) override;
    void Beep() override;
    bool BreakChordHeld() const override;

    // The host windows report here (see Hosts.h).
    void HostCloseRequested(WindowId id);
    void HostStateChanged(WindowId id);
    void HostActivated(WindowId id);
    void HostMoved(WindowId id);
    // Draws the activity mark over a minimised frame child (its title bar).
    void PaintMinimisedMark(WindowId id, QWidget& host);

private:
    struct Child {
        ChildView* view = nullptr;
        QMdiSubWindow* sub = nullptr;  // MDI children
        QWidget* desktop = nullptr;    // desktop windows
        QRect normal;                  // the last normal geometry
        ShowState reportedState = ShowState::Normal;
        Size reportedSize;
        bool sizePending = false;
    };

    const Child* Find(WindowId id) const;
    Child* Find(WindowId id);
    QWidget* HostOf(const Child& child) const;
    void NoteSize(WindowId id);
    void FlushSize(WindowId id);
    // Runs `call` on a later turn of the loop, unless the window is gone by then.
    void Later(WindowId id, std::function<void()> call);
    // The active child's input line gets the focus once its activation has
    // settled, unless the user's focus is on one of its controls already.
    void FocusChild(WindowId id);

    CoreLink& link;
    std::unique_ptr<FrameWindow> frame;
    std::unique_ptr<KeyHook> hook;
    std::unordered_map<WindowId, Child> children;
    // Set while a child is added without becoming the active one: the MDI
    // area activates every child it shows, which is not reported.
    bool quietCreation = false;
    WindowId stateBeingSet;  // the child whose state the core is setting
    QtTextMetrics defaultMetrics;
};

}  // namespace zolv

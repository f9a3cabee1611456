// Ui.h: the windows, controls and frame state the core drives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zolv/platform/Canvas.h"
#include "zolv/platform/Ids.h"
#include "zolv/platform/TextMetrics.h"

namespace zolv {

// The kind of a child window; it follows from the window's name.
enum class WindowKind : std::uint8_t {
    Status = 0,
    Channel = 1,
    Query = 2,  // queries, the message window, DCC chats, file-server sessions
    Transfer = 3,
    ChannelsList = 4,
    Finger = 5,
    UrlList = 6,
    NotifyList = 7,
    Links = 8,
    Unset = 255,
};

enum class ShowState { Normal, Minimised, Maximised };

struct Size {
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(Size, Size) = default;
};

// A window's normal position and its state, in the coordinates of the area
// that holds it (the frame's client area, or the desktop).
struct Placement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    ShowState state = ShowState::Normal;
    bool hasPosition = false;  // false: the platform picks the position
    bool hasSize = false;      // false: the platform picks the size
    friend bool operator==(const Placement&, const Placement&) = default;
};

struct ChildSpec {
    WindowKind kind = WindowKind::Unset;
    std::string name;       // the record's name: "Status Window", "#chan", a nick, ...
    std::string className;  // "status", "channel", "query", "ctcp", "list", ...
    std::string title;
    bool onDesktop = false;  // a top-level window instead of a frame child
    Placement placement;
    // false: shown without taking the keyboard focus (the frame is not the
    // active application). A frame child that is not minimised still becomes
    // the frame's active child, on top of the others.
    bool activate = true;
    bool hasInputLine = false;
    bool hasNickList = false;
    bool hasListBox = false;
    bool acceptsDrops = false;
    int nickListWidth = 0;
    std::string inputText;        // starting text of the input line
    bool multiLineInput = false;  // an input line two lines high
    // The window's font: a face ("FixedSys" is the system's fixed-width
    // font), a pixel height and a weight (100..900, 0 for normal).
    std::string fontFace = "FixedSys";
    int fontPixelHeight = 12;
    int fontWeight = 0;
};

// A change of a list box's rows, which the front end reads back from the core.
struct ListChange {
    enum class Kind { Reset, Inserted, Removed, Changed } kind = Kind::Reset;
    int first = 0;
    int count = 0;
};

enum class ConnectionState { Disconnected, Connecting, Connected };

// One item of a popup menu the core shows; command 0 with no submenu is a
// separator. The chosen item comes back as CoreLink::RunMenuCommand.
struct PopupItem {
    int command = 0;
    std::string text;
    std::vector<PopupItem> submenu;
    bool enabled = true;
    friend bool operator==(const PopupItem&, const PopupItem&) = default;
};

// One slot of the frame's toolbar as the front end draws it.
struct ToolbarButton {
    enum State : std::uint8_t { Checked = 1, Pressed = 2, Enabled = 4, Hidden = 8, Indeterminate = 16 };
    enum Style : std::uint8_t { Separator = 1, CheckButton = 2, Group = 4 };
    int image = 0;    // index into the toolbar's images
    int command = 0;  // the command number the button sends (0 for a separator)
    std::uint8_t state = 0;
    std::uint8_t style = 0;
    std::string tooltip;
    bool Has(State flag) const { return (state & flag) != 0; }
    bool IsSeparator() const { return (style & Separator) != 0; }
    friend bool operator==(const ToolbarButton&, const ToolbarButton&) = default;
};

// Whether the toolbar shows, whether its buttons show tooltips, and the
// pause before the first tooltip appears.
struct ToolbarOptions {
    bool shown = true;
    bool tooltips = true;
    int tooltipDelayMs = 800;
    friend bool operator==(const ToolbarOptions&, const ToolbarOptions&) = default;
};

// How the frame lays out its children on request.
enum class Arrangement { Tile, Cascade, ArrangeIcons };

// The desktop's own colours, which text areas follow when asked to.
enum class SystemColourRole { WindowText, Window, AppWorkspace };

class Ui {
public:
    virtual ~Ui() = default;

    // Child windows. The core owns the WindowId; the front end keeps its
    // widgets under it until DestroyChild.
    virtual bool CreateChild(WindowId id, const ChildSpec& childSpec) = 0;
    virtual void DestroyChild(WindowId id) = 0;
    virtual void SetTitle(WindowId id, std::string_view title) = 0;
    // The window's record took a new name (a query follows its partner's
    // nick): front ends that find or show windows by name use this one from
    // now on. The title changes separately, by SetTitle.
    virtual void RenameChild(WindowId id, std::string_view name) = 0;
    virtual void SetShowState(WindowId id, ShowState state) = 0;
    // Keeps a desktop window above the others (without activating it), or
    // lets it go again; frame children ignore it.
    virtual void SetOnTop(WindowId id, bool onTop) { (void)id, (void)onTop; }
    virtual void Activate(WindowId id) = 0;
    virtual ShowState GetShowState(WindowId id) const = 0;
    virtual Placement GetPlacement(WindowId id) const = 0;
    virtual Size ClientSize(WindowId id) const = 0;
    virtual Size FrameClientSize() const = 0;

    // The text area: repaints are coalesced, one per turn of the loop.
    virtual void InvalidateText(WindowId id) = 0;
    // Every logical line printed into a window, whole (before it is cut into
    // display lines), for front ends that show text as a stream.
    virtual void TextPrinted(WindowId id, std::string_view text, int colour) = 0;
    virtual void InvalidateIcon(WindowId id) = 0;
    virtual void SetScrollBar(WindowId id, int maximum, int position) = 0;
    // The metrics of a window's font; for an id not yet created, those of the
    // font new windows get (the core sizes the nick list before creating).
    virtual const TextMetrics& Metrics(WindowId id) const = 0;
    virtual int ScrollBarWidth() const = 0;
    virtual Rgb SystemColour(SystemColourRole role) const {
        switch (role) {
            case SystemColourRole::WindowText:
                return Rgb{0, 0, 0};
            case SystemColourRole::Window:
                return Rgb{0xFF, 0xFF, 0xFF};
            case SystemColourRole::AppWorkspace:
                return Rgb{0xAB, 0xAB, 0xAB};
        }
        return Rgb{};
    }
    // Pixels between two cascade slots of new windows (a caption's height
    // plus a frame's, less 2).
    virtual int CascadeStep() const { return 22; }
    // The area that holds the windows opened outside the frame.
    virtual Size DesktopSize() const { return FrameClientSize(); }

    // The input line.
    virtual void SetInputText(WindowId id, std::string_view text) = 0;  // caret at the end
    virtual std::string InputText(WindowId id) const = 0;
    // The caret's byte offset in InputText; a front end without a caret
    // answers the text's end.
    virtual std::size_t InputCursor(WindowId id) const { return InputText(id).size(); }
    virtual void SetInputEnabled(WindowId id, bool enabled) = 0;
    virtual void FocusInput(WindowId id) = 0;

    // Shows a popup menu at a point of a window's client area (x and y of
    // -1: centred on the pointer) and returns at once.
    virtual void ShowPopupMenu(WindowId id, const std::vector<PopupItem>& items, int x, int y) = 0;
    // The user's own menu in the menu bar, right after the DCC menu; no items
    // removes it.
    virtual void SetUserMenu(std::string_view title, const std::vector<PopupItem>& items) = 0;

    // List boxes (nick list, channels list, URL list, ...).
    virtual void ListChanged(WindowId id, ListChange change) = 0;
    // A window with both a list box and a text view (the links window)
    // shows the one asked for.
    virtual void ShowListView(WindowId id, bool list) {
        (void)id;
        (void)list;
    }

    // The frame.
    // Shows the frame at start-up from its stored placement; without a
    // position and size the front end centres it. Front ends without a frame
    // ignore it.
    virtual void ShowFrame(const Placement& stored) { (void)stored; }
    // The frame's normal position and size (those it returns to from
    // maximised or minimised) and its state; no position or size when there
    // is no frame.
    virtual Placement FramePlacement() const { return Placement{}; }
    virtual void SetFrameTitle(std::string_view title) = 0;
    virtual bool FrameActive() const = 0;
    virtual void RaiseFrame() = 0;
    virtual void ConnectionStateChanged(ConnectionState state) = 0;
    // A toolbar slot changed its image, state or tooltip; every slot is sent
    // once at start-up. Front ends without a toolbar ignore it.
    virtual void ToolbarButtonChanged(int slot, const ToolbarButton& button) { (void)slot, (void)button; }
    virtual void SetToolbarOptions(const ToolbarOptions& options) { (void)options; }
    virtual void Beep() = 0;
    // Closes the frame as if the user had: the front end runs its close
    // handling, which asks the core (CoreLink::FrameCloseRequested).
    virtual void RequestFrameClose() = 0;
    // Tile (horizontally), cascade, or line up the minimised children.
    virtual void Arrange(Arrangement arrangement) = 0;
    // The break chord (held keys that stop a running script), asked of the
    // input device, not of the event queue.
    virtual bool BreakChordHeld() const = 0;
};

}  // namespace zolv

// FrontEnd.h: what a front end tells the core (CoreLink), the reverse of the Ui seam.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zolv/platform/Canvas.h"
#include "zolv/platform/Ids.h"
#include "zolv/platform/Ui.h"

namespace zolv {

// Scroll requests from the scroll bar, the wheel and the paging keys.
enum class ScrollRequest : std::uint8_t { LineUp, LineDown, PageUp, PageDown, Thumb, Top, Bottom };

// The control of a child window that holds the focus or received an event.
enum class Control : std::uint8_t { Window, TextArea, InputLine, NickList, ListBox };

// Keys the core handles before the control sees them. Enter on the input line
// is not among them: it arrives as SubmitInput.
enum class Key : std::uint8_t { Enter, Space, Up, Down, Insert, Delete, Function, Tab };

struct KeyEvent {
    Key key = Key::Enter;
    int function = 0;  // 1..12 for Key::Function
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool repeat = false;
};

// One item the core adds to a menu; command 0 is a separator.
struct MenuItem {
    int command = 0;
    std::string text;
    friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

// The calls a front end makes into the core. Every call comes from the event
// loop, never from inside a Ui call: notifications that follow from a Ui call
// (a resize caused by SetShowState, the activation caused by CreateChild) are
// delivered on a later turn of the loop. A call naming a window the core has
// already let go is to be ignored.
class CoreLink {
public:
    virtual ~CoreLink() = default;

    // The input line. `lines` are the lines of the input, already split at line
    // ends (a paste of several lines gives several); `plainText` is set when
    // Ctrl was held with Enter.
    virtual void SubmitInput(WindowId id, const std::vector<std::string>& lines, bool plainText) = 0;
    // The user changed the input line's text (programmatic changes do not count).
    virtual void InputEdited(WindowId id, std::string_view text) = 0;
    // Returns true when the core consumed the key.
    virtual bool KeyDown(WindowId id, Control focus, const KeyEvent& key) = 0;

    // The text area. PaintText paints the whole of `area` (the text area's
    // rectangle), background included: the front end erases nothing itself.
    virtual void PaintText(WindowId id, Canvas& canvas, Rect area) = 0;
    // Draws the activity mark over a minimised window's icon of the given size.
    virtual void PaintIcon(WindowId id, Canvas& canvas, Rect area) = 0;
    virtual void Scroll(WindowId id, ScrollRequest request, int thumbPosition) = 0;
    virtual void MouseDown(WindowId id, int x, int y) = 0;
    virtual void MouseMove(WindowId id, int x, int y, bool leftButtonHeld) = 0;
    virtual void MouseUp(WindowId id, int x, int y, bool shiftHeld) = 0;
    virtual void DoubleClick(WindowId id) = 0;
    // A right press (or the menu key) on a control; `byKey` has no position.
    virtual void ContextMenu(WindowId id, Control where, int x, int y, bool byKey) = 0;
    // Local files dropped on the window; `row` is the list row under the point, or -1.
    virtual void FilesDropped(WindowId id, Control where, int row, const std::vector<std::string>& paths,
                              bool shiftHeld) = 0;

    // The window itself.
    virtual void Resized(WindowId id, Size clientSize) = 0;
    virtual void ShowStateChanged(WindowId id, ShowState state) = 0;
    virtual void Activated(WindowId id) = 0;
    // The user asked to close the window. True: the core has let it go and the
    // front end destroys it (a DestroyChild for it afterwards does nothing).
    virtual bool CloseRequested(WindowId id) = 0;

    // List boxes (nick list and the list windows): rows are read back here.
    virtual int ListRowCount(WindowId id) const = 0;
    virtual std::string ListRowText(WindowId id, int row) const = 0;
    virtual void ListSelectionChanged(WindowId id, const std::vector<int>& rows) = 0;
    // A double-click on a row (Enter arrives as KeyDown).
    virtual void ListActivated(WindowId id, int row) = 0;

    // The frame and its menus.
    virtual void RunMenuCommand(int command) = 0;
    // Items inserted before "&About..." each time the Help menu opens.
    virtual std::vector<MenuItem> HelpMenuAdditions() = 0;
    // The items the core adds to a child window's own (system) menu, with
    // whether each is checked; a chosen one comes back as RunWindowCommand.
    virtual std::vector<PopupItem> WindowMenuItems(WindowId id) {
        (void)id;
        return {};
    }
    virtual bool WindowMenuChecked(WindowId id, int command) {
        (void)id, (void)command;
        return false;
    }
    virtual void RunWindowCommand(WindowId id, int command) { (void)id, (void)command; }
    // A toolbar button was clicked: its command number (1125..1159).
    virtual void ToolbarCommand(int command) { (void)command; }
    // The next joke shown by a right click on the toolbar's About button.
    virtual std::string ToolbarJoke() { return {}; }
    virtual void FrameActivated(bool active) = 0;
    // The desktop's colours changed: text areas that follow them repaint.
    virtual void SystemColoursChanged() {}
    // The user (or the end of input) asked to quit. True: shut-down is done and
    // the front end ends the loop; false: the user said no and everything runs on.
    virtual bool FrameCloseRequested() = 0;
};

}  // namespace zolv

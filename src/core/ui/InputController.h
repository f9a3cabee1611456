// InputController.h: what the user does inside child windows: the input line,
// keys, double-clicks, popup menus and dropped files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/CommandInterpreter.h"
#include "script/Popups.h"
#include "ui/NickCompletion.h"
#include "ui/WindowList.h"
#include "zolv/FrontEnd.h"

namespace zolv {

struct Settings;

// The input line holds at most this many characters; from the warning
// length on, every change beeps.
inline constexpr std::size_t kInputTextLimit = 600;
inline constexpr std::size_t kInputWarningLength = 571;
// What is read of a submitted text, and what one typed line may hold.
inline constexpr std::size_t kInputReadLimit = 699;
inline constexpr std::size_t kTypedLineLimit = 650;

// Accelerator commands of the frame that act on the active window.
enum AcceleratorCommand : int {
    kCmdPaste = 124,
    kCmdPageUp = 125,
    kCmdPageDown = 126,
    kCmdHistoryPrevious = 127,
    kCmdHistoryNext = 128,
    kCmdLineUp = 129,
    kCmdLineDown = 130,
    kCmdTop = 131,
    kCmdBottom = 132,
    kCmdEscape = 133,
    kCmdCycleSender = 134,
};

// The channels list's own popup, numbered from its base.
inline constexpr int kChannelsListPopupBase = 3624;
inline constexpr std::string_view kTextRetrievingChannels = "Retrieving channels from IRC Server...";

// What lists owned by other parts are asked to do.
enum class ListAction : std::uint8_t {
    Activate,  // Enter or a double-click on a row
    Insert,    // the Insert key
    Delete,    // the Delete key
};

// What the controller needs from the program around it.
class InputHost {
public:
    virtual ~InputHost() = default;

    virtual const Settings& InputSettings() const = 0;
    virtual int RunCommandLine(WindowId window, std::string_view line, RunMode mode, std::string_view parameters) = 0;
    virtual void SetInputText(WindowId window, std::string_view text) = 0;
    // What nick completion reads and writes: the text with the caret, a
    // byte offset into it.
    virtual InputLineState InputLine(WindowId window) const = 0;
    virtual void SetInputLine(WindowId window, const InputLineState& line) = 0;
    virtual void FocusInput(WindowId window) = 0;
    virtual void Beep() = 0;
    virtual std::int64_t Now() const = 0;

    virtual ShowState GetShowState(WindowId window) const = 0;
    virtual void Minimise(WindowId window) = 0;
    // Restores a minimised window, raises it and makes it the active one.
    virtual void BringToTop(WindowId window) = 0;
    virtual Size ClientSize(WindowId window) const = 0;

    // F1 without an alias for it: the help contents, or the page of the
    // dialog that set a help context.
    virtual void ShowHelpContents() = 0;
    // F1 on the input line: the help for the command or identifier the caret
    // stands in; false when that word names none.
    virtual bool ShowHelpAtInput(WindowId window) {
        (void)window;
        return false;
    }
    // Shift with a function key that has no alias: the help's search.
    virtual void ShowHelpSearch() = 0;

    // The nicknames of the latest private messages, oldest first.
    virtual const std::deque<std::string>& RecentSenders() const = 0;
    virtual const AliasTable& Aliases() const = 0;

    // A user popup as it would be shown; empty when it is inactive or has no
    // items. `forNotifyList`: the query popup as the notify list shows it.
    virtual std::vector<PopupItem> UserPopup(PopupKind kind, bool forNotifyList) = 0;
    // `fromNickList` tells the item's run where the menu was opened.
    virtual void ShowPopupMenu(WindowId window, const std::vector<PopupItem>& items, int x, int y,
                               bool fromNickList) = 0;
    // The metrics of the system's fixed font, which size popup menus.
    virtual const TextMetrics& FixedFontMetrics() const = 0;

    // A window's list box (nick list or list window).
    virtual int ListRowCount(WindowId window) const = 0;
    virtual std::string ListRowText(WindowId window, int row) const = 0;
    virtual std::vector<int> ListSelection(WindowId window) const = 0;
    virtual bool ChannelsListFilling() const { return false; }

    // The URL list, links and finger windows belong to their own parts. False:
    // nothing was done (the key or click then beeps).
    virtual bool ListWindowAction(WindowId window, WindowRole role, ListAction action, int row) {
        (void)window;
        (void)role;
        (void)action;
        (void)row;
        return false;
    }
    // Their popup menus; empty when there is none to show.
    virtual std::vector<PopupItem> ListWindowPopup(WindowId window, WindowRole role) {
        (void)window;
        (void)role;
        return {};
    }
};

// One file-drop rule, "pattern:command".
struct DropRule {
    std::string_view pattern;
    std::string_view command;  // blanks after the colon skipped; may be empty
};
DropRule ParseDropRule(std::string_view rule);

// The popup's top-left corner for a menu centred on (x, y), from the size
// estimate the fixed font gives; `lower` moves it down by one item.
struct PopupPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(PopupPoint, PopupPoint) = default;
};
PopupPoint PlacePopup(const std::vector<PopupItem>& items, const TextMetrics& fixedFont, int x, int y, bool lower);

// The items of the channels list's popup.
std::vector<PopupItem> ChannelsListPopup(bool filling);

class InputController {
public:
    InputController(InputHost& host, WindowList& windows);

    // Enter on an input line; `lines` are its lines (a paste may hold several).
    void SubmitInput(WindowId window, const std::vector<std::string>& lines, bool ctrlHeld);
    // The user changed the input line's text.
    void InputEdited(WindowId window, std::string_view text);
    // A key before the control sees it, and the program-wide function keys
    // (`window` empty when no child window has the focus). True: consumed.
    bool KeyDown(WindowId window, Control focus, const KeyEvent& key);
    // The frame's accelerators 124..134; false for any other command.
    bool RunAccelerator(int command);

    // Tab (`back`: Shift+Tab) in a window: in a channel a partial word before
    // the caret is completed from the nick list; otherwise, and on a command
    // line, the senders of private messages are cycled. False when Shift+Tab
    // found nothing to step back through (the front end moves the focus on).
    bool CompleteInput(WindowId window, bool back);
    // Tab: "/msg <nick> " for the senders of private messages, newest first.
    void CycleRecentSender(WindowId window);
    // Shift+Tab during that cycle: the next newer sender, then the line the
    // cycle began with. False when no cycle is under way.
    bool CycleRecentSenderBack(WindowId window);
    // Runs the alias named after the key ("F5", "sF5", "cF5") with the
    // parameters the window gives; false when there is no such alias.
    bool RunFKey(WindowId window, Control focus, std::string_view keyName);

    // Mouse.
    void DoubleClickText(WindowId window);
    // A double-click on a row, or Enter (row -1: the first selected row).
    void DoubleClickList(WindowId window, int row);
    void ShowWindowPopup(WindowId window, Control where, int x, int y, bool byKey);
    // `row` is the nick list's or notify list's row under the drop point, or -1.
    void DropFiles(WindowId window, Control where, int row, const std::vector<std::string>& paths, bool shiftHeld);

    // Whether a window's input line is the two-line box.
    bool MultiLineInput(const WindowRecord& window) const;

    const std::string& LastInputLine() const { return lastInputLine; }
    std::int64_t LastInputTime() const { return lastInputTime; }
    // The sender Tab last put on an input line, if the cycle is under way.
    const std::optional<std::string>& MarkedSender() const { return markedSender; }

private:
    // The partner of a query-kind window: the nick itself, or the last word
    // of a DCC chat's or file server's name.
    static std::string PartnerOf(const WindowRecord& window);
    std::string NickOfRow(WindowId window, int row) const;
    int FirstSelectedRow(WindowId window) const;
    void RunClick(WindowId window, std::string_view command, std::string_view parameters);
    bool FunctionKey(WindowId window, Control focus, const KeyEvent& key);
    void Show(WindowId window, const std::vector<PopupItem>& items, int x, int y, bool lower, bool fromNickList);

    InputHost& host;
    WindowList& windows;
    std::string lastInputLine;
    std::int64_t lastInputTime = 0;
    std::optional<std::string> markedSender;
    NickCompletion completion;
};

}  // namespace zolv

// InputController.cpp: the input line, key pre-translation, function keys,
// double-clicks, popup menus and dropped files of the child windows.
#include "ui/InputController.h"

#include <algorithm>

#include "config/Settings.h"
#include "remote/AddressMask.h"
#include "ui/WindowOptions.h"
#include "zolv/util/Ascii.h"
#include "zolv/util/Utf8.h"

namespace zolv {
namespace {

// Turns keys, submitted lines, clicks, popup requests and dropped files of a child window into
// command lines, text for the input line, scrolling, menus or a beep. An entry point looks up the
// window's record, picks a command and its parameters from the window's role, and hands them to
// the host, which runs the line and owns the controls. Tab first tries nickname completion in a
// channel and otherwise steps through recent message senders; the sender last offered is kept
// between calls, and submitting a line resets both. A command may close the window it ran in, so
// the record is looked up again before work on that window goes on.
constexpr std::string_view kMsgPrefix = "/msg ";

bool HasInputLine(WindowKind kind) {
    return kind == WindowKind::Status || kind == WindowKind::Channel || kind == WindowKind::Query;
}

// Drops one leading '@' or '+', so "@Bob" gives "Bob". The result is a view into the argument, so
// callers that pass a temporary copy it into a string within the same expression.
std::string_view WithoutRank(std::string_view nick) {
    if (!nick.empty() && (nick[0] == '@' || nick[0] == '+')) nick.remove_prefix(1);
    return nick;
}

std::string_view FileNameOf(std::string_view path) {
    // A path without a slash is taken whole, and one that ends in a slash gives an empty name.
    // This name is what the drop rules' patterns are matched against.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Without a line break the search gives npos, and substr then returns the whole text.
std::string_view FirstLine(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    // DecodeChar moves `pos` past the character it reads, so the loop header advances only the
    // count.
    for (std::size_t pos = 0; pos < text.size(); ++count) (void)DecodeChar(text, pos);
    return count;
}

// `limit` is in bytes, unlike the result of CharacterCount. The result is a copy that does not
// depend on `text` staying alive.
std::string CutBytes(std::string_view text, std::size_t limit) {
    return std::string(text.substr(0, CutPoint(text, limit)));
}

}  // namespace

// Splits at the first colon only, so "*.txt: /a b:c" gives the pattern "*.txt" and the command "/a
// b:c". Both members are views into `rule`, whose text must outlive the result. Without a colon
// the command stays empty, and DropFiles passes over such a rule.
DropRule ParseDropRule(std::string_view rule) {
    DropRule parsed;
    const std::size_t colon = rule.find(':');
    if (colon == std::string_view::npos) {
        parsed.pattern = rule;
        return parsed;
    }
    parsed.pattern = rule.substr(0, colon);
    std::string_view command = rule.substr(colon + 1);
    while (!command.empty() && (command.front() == ' ' || command.front() == '\t')) command.remove_prefix(1);
    parsed.command = command;
    return parsed;
}

// Estimates the menu's size from the font and centres it on the point. With a font height of 15 a
// row is 16; five items, two of them separators, count as four rows or 64, so y = 100 gives 100 -
// 32 - 8 = 60. A widest text of 80 and an average character of 8 without submenus give a width of
// 40 + 24 = 64, so x = 100 gives 68.
PopupPoint PlacePopup(const std::vector<PopupItem>& items, const TextMetrics& fixedFont, int x, int y, bool lower) {
    int widest = 0;
    int separators = 0;
    bool submenus = false;
    for (const PopupItem& item : items) {
        // An item with command 0 is a separator only if it has no submenu; the parent of a submenu
        // may have command 0 too and must still be measured.
        if (item.command == 0 && item.submenu.empty()) {
            ++separators;
            continue;
        }
        int width = 0;
        for (std::size_t pos = 0; pos < item.text.size();) width += fixedFont.CharWidth(DecodeChar(item.text, pos));
        widest = std::max(widest, width);
        submenus = submenus || !item.submenu.empty();
    }
    const int average = fixedFont.AverageCharWidth();
    const int width = widest / 2 + average * (submenus ? 5 : 3);
    const int itemHeight = fixedFont.Height() + 1;
    const int count = int(items.size());
    // Two separators take the room of one row. The division drops the remainder, so a single
    // separator is counted as a full row.
    const int height = itemHeight * (count - separators / 2);
    PopupPoint p;
    p.x = x - width / 2;
    if (count == 1) {
        p.y = y - itemHeight / 2;
    } else {
        p.y = y - height / 2 - itemHeight / 2;
        // Cancels the half row taken off above, so an even number of items is centred by its
        // height alone: four plain items of 16 at y = 100 start at 100 - 32 = 68. Separators count
        // as items here.
        if (count % 2 == 0) p.y += itemHeight / 2;
    }
    if (lower) p.y += itemHeight;
    // Negative coordinates would read as "at the pointer"; the front end
    // keeps the menu on the screen anyway.
    p.x = std::max(0, p.x);
    p.y = std::max(0, p.y);
    return p;
}

// The commands run from 3624 to 3630 in menu order, with the two submenu entries taking 3628 and
// 3629, so moving an entry must not change its number. While the list is filling, the menu is a
// single line of text.
std::vector<PopupItem> ChannelsListPopup(bool filling) {
    if (filling) return {PopupItem{.command = kChannelsListPopupBase, .text = std::string(kTextRetrievingChannels)}};
    const int b = kChannelsListPopupBase;
    return {
        PopupItem{.command = b + 0, .text = "&Join channel"},
        PopupItem{.command = b + 1, .text = "&List users"},
        PopupItem{.command = b + 2, .text = "&Add to folder"},
        PopupItem{.command = b + 3, .text = "Save to &file"},
        PopupItem{
            .text = "&URL Address",
            .submenu = {PopupItem{.command = b + 4, .text = "&View"}, PopupItem{.command = b + 5, .text = "&Extract"}}},
        PopupItem{.command = b + 6, .text = "&Set parameters"},
    };
}

// Both references are kept for the controller's lifetime, so the host and the window list must
// outlive it.
InputController::InputController(InputHost& host, WindowList& windows) : host(host), windows(windows) {}

// Needs the option and a channel or query window. KeyDown relies on this to leave Up and Down to
// the box, where they move between lines instead of recalling history.
bool InputController::MultiLineInput(const WindowRecord& window) const {
    return host.InputSettings().options[Opt::MultiLineInput] != 0 &&
           (window.kind == WindowKind::Channel || window.kind == WindowKind::Query);
}

std::string InputController::PartnerOf(const WindowRecord& window) {
    if (window.role != WindowRole::DccChat && window.role != WindowRole::FileServer) return window.name;
    // A name such as "Chat Bob" gives "Bob", and a name without a blank is returned whole.
    const std::size_t blank = window.name.find_last_of(' ');
    return blank == std::string::npos ? window.name : window.name.substr(blank + 1);
}

// Gathers the lines up to the read limit, handles the two recall shortcuts, then runs the
// non-empty lines one after the other. The shortcuts return early, so they neither enter the
// history nor change the last input line or its time.
void InputController::SubmitInput(WindowId window, const std::vector<std::string>& lines, bool ctrlHeld) {
    windows.EndSelection();
    const WindowRecord* record = windows.FindWindowRecord(window);
    if (!record) {
        host.Beep();
        return;
    }
    // What the box holds, read up to its limit: the lines as CR LF joined text.
    std::vector<std::string> pieces;
    std::size_t budget = kInputReadLimit;
    std::size_t total = 0;
    for (std::size_t i = 0; i < lines.size() && budget > 0; ++i) {
        if (i > 0) {
            // A line after the first needs two bytes for its CR LF. For two lines of 400 bytes,
            // the first leaves 299 of the 699, the break leaves 297, and the second line is cut to
            // fit that.
            if (budget < 2) break;
            budget -= 2;
            total += 2;
        }
        std::string piece = CutBytes(lines[i], budget);
        budget -= piece.size();
        total += piece.size();
        pieces.push_back(std::move(piece));
    }
    // The total includes line breaks: one empty line makes 0 and beeps, while two empty lines make
    // 2 and go on, although the loop below then finds nothing to run.
    if (total == 0) {
        host.SetInputText(window, {});
        host.Beep();
        return;
    }
    // The box is emptied before anything runs, so that recalled text, the message prefix or text
    // set by a command is not wiped afterwards.
    host.SetInputText(window, {});
    // A lone "/" recalls the previous history entry instead of being run.
    if (pieces.size() == 1 && pieces[0] == "/") {
        windows.HistoryPrevious(window);
        return;
    }
    // "/!" alone puts the last submitted line back for editing, without running it.
    if (pieces.size() == 1 && pieces[0] == "/!") {
        if (lastInputLine.empty()) {
            host.Beep();
        } else {
            host.SetInputText(window, FirstLine(lastInputLine));
        }
        return;
    }

    // A submitted line ends the sender cycle and the nickname completion, so the next Tab starts
    // afresh from the newest sender.
    markedSender.reset();
    completion.Reset();
    lastInputTime = host.Now();
    // Read before the loop because a command may close the window, after which `record` must not
    // be used.
    const bool messageWindow = record->role == WindowRole::MessageWindow;
    const RunMode mode = ctrlHeld ? RunMode::PlainText : RunMode::Typed;
    bool first = true;
    for (const std::string& whole : pieces) {
        // Empty lines do not use up `first`, so the history gets the first line that holds text.
        if (whole.empty()) continue;
        // The read limit of 699 covers the whole text, this one a single line: a lone line of 690
        // bytes passes the first and is cut to at most 650 here.
        const std::string piece = CutBytes(whole, kTypedLineLimit);
        if (first) {
            lastInputLine = piece;
            // Only the first line of a paste enters the history. `record` points to a const
            // window, so a writable pointer is fetched for it.
            if (WindowRecord* target = windows.FindWindowRecord(window)) target->inputHistory.Add(piece);
        }
        host.RunCommandLine(window, piece, mode, {});
        // The line may have closed its own window.
        if (!windows.FindWindowRecord(window)) return;
        // A message window runs one line per submission: the lines after it are dropped and the
        // box is made ready for the next message.
        if (first && messageWindow) {
            host.SetInputText(window, kMsgPrefix);
            return;
        }
        first = false;
    }
}

void InputController::InputEdited(WindowId window, std::string_view text) {
    if (!windows.FindWindowRecord(window)) return;
    // Counts characters, not bytes, and only those of the first line, so accented letters do not
    // bring the warning on sooner.
    if (CharacterCount(FirstLine(text)) >= kInputWarningLength) host.Beep();
}

// Steps from the back of the list, the newest sender, towards the front. With A, B, C stored
// oldest first, repeated Tabs offer C, B, A, then the starting line, then C again.
void InputController::CycleRecentSender(WindowId window) {
    const WindowRecord* record = windows.FindWindowRecord(window);
    const std::deque<std::string>& senders = host.RecentSenders();
    if (!record || !HasInputLine(record->kind) || senders.empty()) {
        host.Beep();
        return;
    }
    std::optional<std::size_t> marked;
    if (markedSender) {
        // The sender is kept by name and searched for again, since the list may have changed since
        // the last Tab. The loop does not stop at a match, so the newest of several equal names
        // counts. A name that has left the list gives no match, and the cycle restarts at the
        // newest.
        for (std::size_t i = 0; i < senders.size(); ++i)
            if (EqualsNoCase(senders[i], *markedSender)) marked = i;
    }
    if (marked && *marked == 0) {
        // Past the oldest: back to an empty line; the next Tab starts again
        // at the newest.
        markedSender.reset();
        host.SetInputText(window, record->role == WindowRole::MessageWindow ? kMsgPrefix : std::string_view{});
        return;
    }
    // Neither subtraction can wrap: index 0 has returned above, and the list is known not to be
    // empty.
    const std::size_t taken = marked ? *marked - 1 : senders.size() - 1;
    markedSender = senders[taken];
    host.SetInputText(window, std::string(kMsgPrefix) + senders[taken] + " ");
}

// Moves the other way, towards the back of the list: with A, B, C and B marked it offers C, and
// from C it returns to the starting line. A false result is no error; it tells the caller that
// Shift+Tab was not used up.
bool InputController::CycleRecentSenderBack(WindowId window) {
    const WindowRecord* record = windows.FindWindowRecord(window);
    const std::deque<std::string>& senders = host.RecentSenders();
    if (!record || !HasInputLine(record->kind) || !markedSender) return false;
    std::optional<std::size_t> marked;
    for (std::size_t i = 0; i < senders.size(); ++i)
        if (EqualsNoCase(senders[i], *markedSender)) marked = i;
    // The marked sender has left the list, so there is no place to step from.
    if (!marked) return false;
    if (*marked + 1 == senders.size()) {
        // Back past the newest: the empty line the cycle started from.
        markedSender.reset();
        host.SetInputText(window, record->role == WindowRole::MessageWindow ? kMsgPrefix : std::string_view{});
        return true;
    }
    markedSender = senders[*marked + 1];
    host.SetInputText(window, std::string(kMsgPrefix) + *markedSender + " ");
    return true;
}

// Tries nicknames first in a channel and falls through to the sender cycle if completion does not
// apply. A forward Tab is always consumed, even when it only beeps; only Shift+Tab can return
// false.
bool InputController::CompleteInput(WindowId window, bool back) {
    const WindowRecord* record = windows.FindWindowRecord(window);
    if (record && record->kind == WindowKind::Channel) {
        std::vector<std::string> nicks;
        const int rows = host.ListRowCount(window);
        nicks.reserve(std::size_t(std::max(rows, 0)));
        // Rank marks are removed so that completion compares and inserts the bare nickname.
        for (int row = 0; row < rows; ++row) nicks.emplace_back(WithoutRank(host.ListRowText(window, row)));
        const NickCompletion::Step step =
            completion.Complete(window, host.InputLine(window), nicks, back, host.InputSettings().commandChar);
        switch (step.outcome) {
            case NickCompletion::Outcome::Completed:
                host.SetInputLine(window, step.line);
                return true;
            case NickCompletion::Outcome::NoMatch:
                host.Beep();
                return true;
            // Leaves the switch, not the function, so the sender cycle below takes over.
            case NickCompletion::Outcome::NotApplicable:
                break;
        }
    } else {
        // A Tab outside a channel drops the completion under way, so that it is not carried on
        // later from old state.
        completion.Reset();
    }
    if (back) return CycleRecentSenderBack(window);
    CycleRecentSender(window);
    return true;
}

std::string InputController::NickOfRow(WindowId window, int row) const {
    // The row may be -1 or lie past the end, and callers take the empty string as "no nickname".
    if (row < 0 || row >= host.ListRowCount(window)) return {};
    return std::string(WithoutRank(host.ListRowText(window, row)));
}

int InputController::FirstSelectedRow(WindowId window) const {
    const std::vector<int> rows = host.ListSelection(window);
    // The smallest index is taken, so the result does not depend on the order in which the host
    // reports the selection.
    return rows.empty() ? -1 : *std::min_element(rows.begin(), rows.end());
}

// False means only that no alias has this name, and FunctionKey then turns to its fallback. Once
// the alias exists, a missing window, selection or sender beeps and still returns true, so that no
// help opens for a key the user has defined.
bool InputController::RunFKey(WindowId window, Control focus, std::string_view keyName) {
    const AliasTable& aliases = host.Aliases();
    if (!aliases.FindAlias(keyName)) return false;
    const WindowRecord* record = windows.FindWindowRecord(window);
    if (!record) {
        host.Beep();
        return true;
    }
    std::string parameters;
    switch (record->role) {
        case WindowRole::Status:
            // A status window has no partner, so the alias runs with empty parameters.
            break;
        case WindowRole::Channel:
            // Selected nicknames become parameters only if the list has the focus; elsewhere in
            // the channel the alias gets none.
            if (focus == Control::NickList) {
                std::vector<int> rows = host.ListSelection(window);
                // Sorted so that the nicknames are passed in list order: rows 5 and 2 give the
                // nickname of row 2 first.
                std::sort(rows.begin(), rows.end());
                for (int row : rows) {
                    const std::string nick = NickOfRow(window, row);
                    if (nick.empty()) continue;
                    if (!parameters.empty()) parameters += ' ';
                    parameters += nick;
                }
                if (parameters.empty()) {
                    host.Beep();
                    return true;
                }
                host.FocusInput(window);
            }
            break;
        case WindowRole::MessageWindow: {
            const auto& senders = host.RecentSenders();
            if (senders.empty()) {
                host.Beep();
                return true;
            }
            // The senders are stored oldest first, so the last is the newest.
            parameters = senders.back();
            break;
        }
        case WindowRole::Query:
        case WindowRole::DccChat:
        case WindowRole::FileServer:
            parameters = PartnerOf(*record);
            break;
        default:
            host.Beep();
            return true;
    }
    // The key name itself is run as the command line, which leads to the alias found above.
    host.RunCommandLine(window, keyName, RunMode::Script, parameters);
    return true;
}

// Builds the alias name, then treats plain F1 and F10 specially before the common case.
// Combinations with Alt are left to others.
bool InputController::FunctionKey(WindowId window, Control focus, const KeyEvent& key) {
    if (key.alt || key.function < 1 || key.function > 12) return false;
    const std::string number = "F" + std::to_string(key.function);
    // Shift wins over Ctrl: F5 with both held is "sF5", not "cF5".
    const std::string name = key.shift ? "s" + number : key.ctrl ? "c" + number : number;
    // An unknown window becomes an empty id, so that F1 and F10 can still work without a child
    // window.
    const WindowId target = windows.FindWindowRecord(window) ? window : WindowId{};

    // F1 and F10 are the program's own, dialogs included.
    if (key.function == 1 && !key.shift && !key.ctrl && !key.repeat) {
        if (!host.Aliases().FindAlias(name)) {
            // The help for the word at the caret is tried first; the contents open if there is no
            // input line in focus or the host finds nothing for that word.
            if (!(target && focus == Control::InputLine && host.ShowHelpAtInput(target))) host.ShowHelpContents();
            return true;
        }
        if (!target) return false;
        return RunFKey(target, focus, name);
    }
    if (key.function == 10) {
        // Without a window in focus the alias runs in the active one. F10 is consumed even if it
        // has no alias.
        if (!RunFKey(target ? target : windows.ActiveWindow(), focus, name)) host.Beep();
        return true;
    }
    if (!target) return false;
    if (RunFKey(target, focus, name)) return true;
    if (!key.shift) {
        host.Beep();
        // The key beeps but is not consumed, so it can still reach the control or the system.
        return false;
    }
    host.ShowHelpSearch();
    return true;
}

// True keeps the key from the control, false lets the control handle it. Function keys branch off
// before the window check because F1 and F10 also work without a child window.
bool InputController::KeyDown(WindowId window, Control focus, const KeyEvent& key) {
    if (key.key == Key::Function) return FunctionKey(window, focus, key);
    const WindowRecord* record = windows.FindWindowRecord(window);
    if (!record) return false;
    const bool onList = focus == Control::NickList || focus == Control::ListBox;
    switch (key.key) {
        case Key::Enter:
            if (!onList) return false;
            // The row -1 makes DoubleClickList use the first selected row, so Enter and a
            // double-click share one path.
            DoubleClickList(window, -1);
            return true;
        case Key::Space:
            if (!onList) return false;
            // The coordinates are placeholders; with `byKey` set, the popup is placed in the
            // middle of the list.
            ShowWindowPopup(window, focus, -1, -1, true);
            return true;
        case Key::Up:
        case Key::Down:
            // Tested before the focus, so a finger window scrolls whichever control has it.
            if (record->role == WindowRole::Finger) {
                windows.ScrollText(window, key.key == Key::Up ? ScrollRequest::LineUp : ScrollRequest::LineDown);
                return true;
            }
            if (focus != Control::InputLine || MultiLineInput(*record)) return false;
            if (key.key == Key::Up) {
                windows.HistoryPrevious(window);
            } else {
                windows.HistoryNext(window);
            }
            return true;
        case Key::Insert:
        case Key::Delete:
            if (record->role != WindowRole::UrlList || !onList) return false;
            // The row is -1 if nothing is selected, and the host decides whether the action can
            // work without one.
            if (!host.ListWindowAction(window, record->role,
                                       key.key == Key::Insert ? ListAction::Insert : ListAction::Delete,
                                       FirstSelectedRow(window)))
                host.Beep();
            return true;
        case Key::Tab:
            // Tab itself is the frame's accelerator; Shift+Tab comes from the input line.
            if (focus != Control::InputLine) return false;
            return CompleteInput(window, key.shift);
        case Key::Function:
            break;
    }
    return false;
}

bool InputController::RunAccelerator(int command) {
    const WindowId active = windows.ActiveWindow();
    const WindowRecord* record = windows.FindWindowRecord(active);
    // Without an active window a scroll request does nothing, yet the command still counts as
    // handled.
    auto scroll = [&](ScrollRequest request) {
        if (record) windows.ScrollText(active, request);
    };
    switch (command) {
        case kCmdPaste:
            return false;  // the input line pastes by itself
        case kCmdPageUp:
            scroll(ScrollRequest::PageUp);
            return true;
        case kCmdPageDown:
            scroll(ScrollRequest::PageDown);
            return true;
        case kCmdLineUp:
            scroll(ScrollRequest::LineUp);
            return true;
        case kCmdLineDown:
            scroll(ScrollRequest::LineDown);
            return true;
        case kCmdTop:
            scroll(ScrollRequest::Top);
            return true;
        case kCmdBottom:
            scroll(ScrollRequest::Bottom);
            return true;
        case kCmdHistoryPrevious:
        case kCmdHistoryNext:
            if (!record) {
                host.Beep();
            } else if (command == kCmdHistoryPrevious) {
                windows.HistoryPrevious(active);
            } else {
                windows.HistoryNext(active);
            }
            return true;
        case kCmdEscape:
            // Escape is consumed even if the option is off or the window is already minimised.
            if (record && host.InputSettings().options[Opt::EscapeMinimises] &&
                host.GetShowState(active) != ShowState::Minimised)
                host.Minimise(active);
            return true;
        case kCmdCycleSender:
            // The result can be ignored: a forward Tab always returns true.
            CompleteInput(active, false);
            return true;
        default:
            return false;
    }
}

void InputController::RunClick(WindowId window, std::string_view command, std::string_view parameters) {
    // An empty setting means that no command is assigned to this click.
    if (command.empty()) {
        host.Beep();
        return;
    }
    host.RunCommandLine(window, command, RunMode::Script, parameters);
}

// The selection is ended first because a double-click may have started one in the text.
void InputController::DoubleClickText(WindowId window) {
    windows.EndSelection();
    const WindowRecord* record = windows.FindWindowRecord(window);
    if (!record) {
        host.Beep();
        return;
    }
    const ClickSettings& clicks = host.InputSettings().clicks;
    switch (record->role) {
        case WindowRole::Status:
            RunClick(window, clicks.status, {});
            return;
        case WindowRole::Channel:
            // The command acts on the window it runs in: it gets no parameters.
            RunClick(window, clicks.channel, {});
            return;
        case WindowRole::MessageWindow: {
            const auto& senders = host.RecentSenders();
            if (senders.empty()) {
                host.Beep();
                return;
            }
            RunClick(window, clicks.query, senders.back());
            return;
        }
        case WindowRole::Query:
        case WindowRole::DccChat:
        case WindowRole::FileServer:
            RunClick(window, clicks.query, PartnerOf(*record));
            return;
        default:
            host.Beep();
            return;
    }
}

// Cases that cannot act break out to the single beep at the end, and those that did their work
// return before it.
void InputController::DoubleClickList(WindowId window, int row) {
    const WindowRecord* record = windows.FindWindowRecord(window);
    if (!record) {
        host.Beep();
        return;
    }
    if (row < 0) row = FirstSelectedRow(window);
    const ClickSettings& clicks = host.InputSettings().clicks;
    switch (record->role) {
        case WindowRole::UrlList:
        case WindowRole::Links:
            if (!host.ListWindowAction(window, record->role, ListAction::Activate, row)) host.Beep();
            return;
        case WindowRole::ChannelsList: {
            // Rows are not used while the list is still filling. The range check also catches the
            // -1 left over if nothing is selected.
            if (host.ChannelsListFilling() || row < 0 || row >= host.ListRowCount(window)) break;
            const std::string text = host.ListRowText(window, row);
            // The channel name is the first column: "#chat\t12\tHello" gives "#chat". Without a
            // tab the whole row is taken.
            const std::string channel = text.substr(0, text.find('\t'));
            if (channel.empty()) break;
            host.RunCommandLine(window, "/join " + channel, RunMode::Script, {});
            return;
        }
        case WindowRole::NotifyList: {
            if (row < 0 || row >= host.ListRowCount(window)) break;
            RunClick(window, clicks.query, host.ListRowText(window, row));
            return;
        }
        case WindowRole::Channel: {
            const std::string nick = NickOfRow(window, row);
            if (nick.empty() || clicks.nicklist.empty()) break;
            host.RunCommandLine(window, clicks.nicklist, RunMode::Script, nick);
            return;
        }
        default:
            break;
    }
    host.Beep();
}

void InputController::Show(WindowId window, const std::vector<PopupItem>& items, int x, int y, bool lower,
                           bool fromNickList) {
    // An inactive or empty popup arrives here as an empty list, so callers need not test for it.
    if (items.empty()) {
        host.Beep();
        return;
    }
    const PopupPoint p = PlacePopup(items, host.FixedFontMetrics(), x, y, lower);
    host.ShowPopupMenu(window, items, p.x, p.y, fromNickList);
}

// Raises the window, settles the point, then picks the menu by role. List windows break out to the
// beep if the request did not come from their list.
void InputController::ShowWindowPopup(WindowId window, Control where, int x, int y, bool byKey) {
    windows.EndSelection();
    const WindowRecord* record = windows.FindWindowRecord(window);
    if (!record) {
        host.Beep();
        return;
    }
    host.BringToTop(window);
    // The window has been raised by now, but no popup of the program's own opens over the input
    // line.
    if (where == Control::InputLine) return;
    const bool onList = where == Control::NickList || where == Control::ListBox;
    if (byKey || x < 0 || y < 0) {
        // By key: the middle of the list box, or of the text area.
        const ChildLayout layout = windows.LayoutChildControls(*record, host.ClientSize(window));
        // A list without width, such as a hidden one, has no useful middle, so the text area is
        // used.
        const Rect area = onList && layout.listBox.Width() > 0 ? layout.listBox : windows.GetTextArea(*record);
        x = (area.left + area.right) / 2;
        y = (area.top + area.bottom) / 2;
    }
    switch (record->role) {
        case WindowRole::Status:
            Show(window, host.UserPopup(PopupKind::Main, false), x, y, false, false);
            return;
        case WindowRole::Channel:
            if (where == Control::NickList) {
                // The nickname popup's commands act on the selected nicknames, so it does not open
                // without a selection.
                if (host.ListSelection(window).empty()) {
                    host.Beep();
                    return;
                }
                Show(window, host.UserPopup(PopupKind::NickList, false), x, y, false, true);
                return;
            }
            Show(window, host.UserPopup(PopupKind::Main, false), x, y, false, false);
            return;
        case WindowRole::Query:
        case WindowRole::MessageWindow:
        case WindowRole::DccChat:
        case WindowRole::FileServer:
            Show(window, host.UserPopup(PopupKind::Query, false), x, y, false, false);
            return;
        case WindowRole::NotifyList:
            if (!onList) break;
            Show(window, host.UserPopup(PopupKind::Query, true), x, y, true, false);
            // `true` asks for the query popup in its notify list form; the second one lowers the
            // menu by a row.
            return;
        case WindowRole::ChannelsList:
            if (!onList) break;
            Show(window, ChannelsListPopup(host.ChannelsListFilling()), x, y, true, false);
            return;
        case WindowRole::UrlList:
            if (!onList) break;
            Show(window, host.ListWindowPopup(window, record->role), x, y, false, false);
            return;
        case WindowRole::Links:
        case WindowRole::Finger:
            Show(window, host.ListWindowPopup(window, record->role), x, y, false, false);
            return;
        default:
            break;
    }
    host.Beep();
}

// Finds the receiving nickname or channel once, then runs for each file the first rule that
// matches its name and has a command. A file that matches no rule is passed over silently.
void InputController::DropFiles(WindowId window, Control where, int row, const std::vector<std::string>& paths,
                                bool shiftHeld) {
    const WindowRecord* record = windows.FindWindowRecord(window);
    std::string target;
    if (record) {
        switch (record->role) {
            case WindowRole::Channel:
                // On the nickname list the file goes to the person under the pointer, elsewhere to
                // the channel. A drop below the last row gives no target and beeps.
                target = where == Control::NickList ? NickOfRow(window, row) : record->name;
                break;
            case WindowRole::Query:
            case WindowRole::DccChat:
            case WindowRole::FileServer:
                target = PartnerOf(*record);
                break;
            case WindowRole::NotifyList:
                if (row >= 0 && row < host.ListRowCount(window)) target = host.ListRowText(window, row);
                break;
            default:
                break;
        }
    }
    if (target.empty() || paths.empty()) {
        host.Beep();
        return;
    }
    const Settings& settings = host.InputSettings();
    // A copy: a command may change the rules while they are being walked.
    const StringList rules = shiftHeld ? settings.dragDropShift : settings.dragDrop;
    for (const std::string& path : paths) {
        const std::string_view name = FileNameOf(path);
        for (const StringItem& item : rules) {
            const DropRule rule = ParseDropRule(item.text);
            // A rule without a command does not end the search, so a later rule can still take the
            // file. With "*.txt" followed by "*:/send", "a.txt" is handled by the second.
            if (rule.command.empty() || !WildMatch(rule.pattern, name)) continue;
            // The path keeps its case: on this system it names a different file otherwise.
            const std::string parameters = target + " " + path;
            // A stopped command ends the whole drop, not just this file. `target` is a copy, so it
            // stays valid whatever the command does to the window.
            if (host.RunCommandLine(window, rule.command, RunMode::Script, parameters) == kRunStopped) return;
            if (!windows.FindWindowRecord(window)) return;
            // Only the first usable rule runs for a file, so specific patterns must stand before
            // general ones.
            break;
        }
    }
}

}  // namespace zolv

// Links.h: the server tree of a LINKS reply as the links window shows it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zolv/platform/Ids.h"
#include "zolv/platform/Ui.h"

namespace zolv {

// One printed line of the tree.
struct LinkRow {
    int depth = 0;
    std::string text;  // "%s (%s) %s" (server, hops, description) or "%s (%s)"
    // The colour of the line in the text view: 0, 1, 2, 5 by depth, repeating.
    int Colour() const;
    // The list box row: one tab per level in front of the text.
    std::string ListText() const { return std::string(std::size_t(depth), '\t') + text; }
    // The text view line: one blank per level.
    std::string ViewText() const { return std::string(std::size_t(depth), ' ') + text; }
};

// The collected lines ("server,uplink,hops description") as a tree: each
// line still left is printed with its whole subtree, depth-first, the
// children being the lines whose uplink matches the server (wildcards
// allowed on either side). Every line is printed once, so a loop in what the
// server sent ends.
std::vector<LinkRow> BuildLinkRows(const std::vector<std::string>& collected);

// What "&Connect to server" does with a row of the list box (leading tabs
// allowed): the address to give /server, or empty when the row has none
// ("*** Server address not available").
std::string LinkServerAddress(std::string_view row);

class WindowList;
struct Settings;

inline constexpr int kLinksPopupBase = 3639;
inline constexpr std::string_view kTextLinksWindowError = "*** ERROR: Unable to open Links Window!";
inline constexpr std::string_view kTextNoServerAddress = "*** Server address not available";

// What the links window asks of the rest of the program.
class LinksHost {
public:
    virtual ~LinksHost() = default;
    // A command line run in the status window ("/server %s").
    virtual void RunInStatus(std::string_view line) = 0;
    virtual void CopyText(std::string_view text) = 0;
    // The display choice changed: the options are written.
    virtual void SaveOptions() = 0;
    virtual void Beep() = 0;
};

// The links window: a list box of the tree and a text view of it, one of
// the two shown as the links-display option says.
class LinksWindow {
public:
    LinksWindow(WindowList& windows, Ui& ui, Settings& settings, LinksHost& host)
        : windows(windows), ui(ui), settings(settings), host(host) {}

    // The end of a links reply: the window opens (or is emptied) and shows the tree.
    void Show(const std::vector<std::string>& collected);
    WindowId Window() const { return window; }
    void WindowClosed(WindowId id);
    bool ShowsList() const;

    int RowCount() const { return int(rows.size()); }
    std::string RowText(int row) const;

    std::vector<PopupItem> Popup() const;
    // A popup item from kLinksPopupBase; false when it is not one of them.
    bool RunPopupCommand(int command, int row);
    // "&Connect to server" and a double-click; false when there is no row.
    bool ConnectToLink(int row);

private:
    void ApplyView();

    WindowList& windows;
    Ui& ui;
    Settings& settings;
    LinksHost& host;
    WindowId window;
    std::vector<LinkRow> rows;
};

}  // namespace zolv

// Links.cpp: the links window's tree and the address of one of its rows.
#include "ui/Links.h"

#include <algorithm>
#include <utility>

#include "config/Settings.h"
#include "remote/AddressMask.h"
#include "ui/Colours.h"
#include "ui/WindowList.h"
#include "ui/WindowOptions.h"

namespace zolv {
namespace {

// Turns the collected lines of a links reply into an indented tree, shows it in one window and
// acts on its rows. Show parses and orders the lines into rows, prints them as text and announces
// a list reset; the list text, the clipboard copy and the connect command then all read the same
// stored rows. A row index is therefore valid only until the next Show or until the window closes,
// and the methods that take one check its range first.
struct Link {
    std::string server;
    std::string uplink;
    std::string text;
    bool printed = false;
};

Link Parse(std::string_view line) {
    Link link;
    // A missing comma or blank leaves the later parts empty instead of failing, since substr with
    // npos takes the whole rest. "a.b,c.d,2 Some hub" gives server a.b, uplink c.d and the text
    // "a.b (2) Some hub".
    const std::size_t first = line.find(',');
    link.server.assign(line.substr(0, first));
    std::string_view rest = first == std::string_view::npos ? std::string_view{} : line.substr(first + 1);
    const std::size_t second = rest.find(',');
    link.uplink.assign(rest.substr(0, second));
    rest = second == std::string_view::npos ? std::string_view{} : rest.substr(second + 1);
    const std::size_t blank = rest.find(' ');
    const std::string_view hops = rest.substr(0, blank);
    const std::string_view description = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
    link.text = link.server + " (" + std::string(hops) + ")";
    if (!description.empty()) link.text += " " + std::string(description);
    return link;
}

}  // namespace

int LinkRow::Colour() const {
    static constexpr int kColours[] = {0, 1, 2, 5};
    return kColours[depth % 4];
}

std::vector<LinkRow> BuildLinkRows(const std::vector<std::string>& collected) {
    std::vector<Link> links;
    links.reserve(collected.size());
    for (const std::string& line : collected) links.push_back(Parse(line));
    std::vector<LinkRow> rows;
    // Depth-first with a stack of (line, depth), not recursion: a chain of
    // thousands of servers cannot exhaust the call stack.
    std::vector<std::pair<std::size_t, int>> stack;
    for (std::size_t root = 0; root < links.size(); ++root) {
        if (links[root].printed) continue;
        // Lines are flagged when pushed, not when popped, so none can be on the stack twice. It
        // also keeps a server that names itself as its uplink from becoming its own child.
        links[root].printed = true;
        stack.push_back({root, 0});
        while (!stack.empty()) {
            const auto [at, depth] = stack.back();
            stack.pop_back();
            rows.push_back({depth, links[at].text});
            // Children in their order of arrival: pushed from the last.
            const std::size_t mark = stack.size();
            for (std::size_t i = 0; i < links.size(); ++i) {
                if (links[i].printed || !MaskMatch(links[i].uplink, links[at].server)) continue;
                links[i].printed = true;
                stack.push_back({i, depth + 1});
            }
            // Only the children just added are turned round: 3, 5, 8 become 8, 5, 3, so 3 is
            // popped first and its subtree is finished before 5 begins.
            std::reverse(stack.begin() + std::ptrdiff_t(mark), stack.end());
        }
    }
    return rows;
}

std::string LinkServerAddress(std::string_view row) {
    const std::size_t start = row.find_first_not_of('\t');
    if (start == std::string_view::npos) return {};
    row.remove_prefix(start);
    const std::size_t open = row.find('[');
    const std::size_t close = open == std::string_view::npos ? open : row.find(']', open + 1);
    if (close != std::string_view::npos) {
        const std::string_view address = row.substr(open + 1, close - open - 1);
        const bool numeric = !address.empty() && address.front() >= '0' && address.front() <= '9';
        // A bracketed part counts only if it holds a dot and either starts with a digit or belongs
        // to a row starting with "*". So "*.b (2) [c.d]" gives c.d, while "a.b (2) [c.d]" falls
        // through to the server name a.b.
        if (address.find('.') != std::string_view::npos && (numeric || row.front() == '*')) return std::string(address);
    }
    // A masked server name is no address to connect to, so without a usable bracket the result is
    // empty.
    if (row.front() == '*') return {};
    return std::string(row.substr(0, row.find(' ')));
}

bool LinksWindow::ShowsList() const { return settings.options[Opt::LinksShowList] != 0; }

void LinksWindow::Show(const std::vector<std::string>& collected) {
    // The stored id may belong to a window that is gone. It is dropped first, then a window
    // already open under the list's name is taken over, and only after that is a new one opened.
    if (!window || !windows.FindWindowRecord(window)) window = {};
    if (!window) {
        if (const WindowRecord* open = windows.FindWindowByName(kLinksListName)) window = open->id;
    }
    if (!window) window = windows.OpenWindow(kLinksListName, kOpenNormal);
    if (!window) {
        windows.PrintText(windows.StatusWindow(), kTextLinksWindowError, LineColour::kError);
        return;
    }
    // The rows are replaced before ListChanged, because RowCount and RowText answer from them.
    rows = BuildLinkRows(collected);
    windows.ClearText(window);
    for (const LinkRow& row : rows) windows.PrintText(window, row.ViewText(), row.Colour());
    ui.ListChanged(window, {ListChange::Kind::Reset, 0, 0});
    ApplyView();
}

void LinksWindow::ApplyView() {
    if (window) ui.ShowListView(window, ShowsList());
}

void LinksWindow::WindowClosed(WindowId id) {
    // While no window is open the stored id is null too, so a null id would pass the first test
    // alone.
    if (id != window || !id) return;
    window = {};
    rows.clear();
}

std::string LinksWindow::RowText(int row) const {
    // The sign is tested before the cast, which would turn -1 into a huge index.
    return row >= 0 && std::size_t(row) < rows.size() ? rows[std::size_t(row)].ListText() : std::string{};
}

std::vector<PopupItem> LinksWindow::Popup() const {
    // The offsets 0 to 2 must stay in step with the cases in RunPopupCommand. The last label names
    // the view that the command would switch to.
    return {
        PopupItem{.command = kLinksPopupBase + 0, .text = "&Connect to server"},
        PopupItem{.command = kLinksPopupBase + 1, .text = "Co&py to Clipboard"},
        PopupItem{.command = kLinksPopupBase + 2, .text = ShowsList() ? "&Display as text" : "&Display in listbox"},
    };
}

bool LinksWindow::RunPopupCommand(int command, int row) {
    switch (command - kLinksPopupBase) {
        case 0:
            if (!ConnectToLink(row)) host.Beep();
            return true;
        case 1:
            if (row < 0 || std::size_t(row) >= rows.size()) {
                host.Beep();
            } else {
                // Copies the bare text, without the tabs that RowText puts in front.
                host.CopyText(rows[std::size_t(row)].text);
            }
            return true;
        case 2:
            // The option is changed first, because ApplyView reads it back through ShowsList.
            settings.options[Opt::LinksShowList] = ShowsList() ? 0 : 1;
            host.SaveOptions();
            ApplyView();
            return true;
        default:
            return false;
    }
}

bool LinksWindow::ConnectToLink(int row) {
    if (row < 0 || std::size_t(row) >= rows.size()) return false;
    const std::string address = LinkServerAddress(rows[std::size_t(row)].text);
    if (address.empty()) {
        windows.PrintText(windows.StatusWindow(), kTextNoServerAddress, LineColour::kInfo);
        // Still true: the row exists and the user has been told, so RunPopupCommand must not beep
        // as well.
        return true;
    }
    host.RunInStatus("/server " + address);
    return true;
}

}  // namespace zolv

// UrlList.cpp: catching addresses in printed text, the URL list and its window.
#include "ui/UrlList.h"

#include <algorithm>
#include <array>

#include "ui/Colours.h"
#include "zolv/util/Ascii.h"

namespace zolv {

namespace {

// Picks addresses out of text, stores new ones in settings.www and shows them in a list window. An
// entry is one string, a marker, a colon, a description, "URL:" and the address, and the marker
// '?' stands for a caught address that has not been reviewed. The saved list and the window's rows
// are separate copies, so a change has to reach both, and rows are added while the window is open.
// Windows and dialogs are reached through the platform, while saving, focus and command lines go
// through hooks, most of which are tested before use.
constexpr std::array<std::string_view, 5> kPatterns = {"http://", "www.", "ftp://", "ftp.", "gopher://"};
constexpr std::string_view kAddressEnd = " ,\"'^()[]{}<>;";
// The limit itself is refused: an address may have at most 255 characters.
constexpr std::size_t kMaxAddress = 256;
constexpr std::string_view kUrlTag = "URL:";

// The address part of an entry, after "URL:"; the whole entry when it has none.
std::string_view AddressOf(std::string_view entry) {
    const std::size_t at = entry.find(kUrlTag);
    // An entry without the tag gives an empty view here, which OpenUrl turns into a beep.
    return at == std::string_view::npos ? std::string_view{} : entry.substr(at + kUrlTag.size());
}

std::string RowOf(std::string_view entry) {
    const auto parts = SplitUrlEntry(entry);
    if (!parts) return {};
    return std::string(" ") + parts->marker + "\t" + parts->description + "\tURL:" + parts->address;
}

// What the desktop's opener needs: "www." and "ftp." addresses get their scheme,
// or they would be taken for file names.
std::string WithScheme(std::string_view address) {
    if (StartsWithNoCase(address, "www.")) return "http://" + std::string(address);
    if (StartsWithNoCase(address, "ftp.")) return "ftp://" + std::string(address);
    return std::string(address);
}

}  // namespace

std::optional<UrlEntryParts> SplitUrlEntry(std::string_view entry) {
    const std::size_t tag = entry.find(kUrlTag);
    // The tag must start at 2 or later, or the subtraction for the description length below would
    // wrap round.
    if (entry.size() < 2 || entry[1] != ':' || tag == std::string_view::npos || tag < 2) return std::nullopt;
    return UrlEntryParts{entry[0], std::string(entry.substr(2, tag - 2)),
                         std::string(entry.substr(tag + kUrlTag.size()))};
}

std::string MakeUrlEntry(char marker, std::string_view description, std::string_view address) {
    return std::string(1, marker) + ":" + std::string(description) + "URL:" + std::string(address);
}

std::vector<std::string> FindUrls(std::string_view text) {
    std::vector<std::string> found;
    // Patterns are looked for in a lower-cased copy; the address keeps the
    // case of the text, as paths on most servers depend on it.
    const std::string lower = ToLowerAscii(text);
    std::size_t position = 0;
    while (position < lower.size()) {
        std::size_t start = std::string::npos;
        std::size_t patternLength = 0;
        for (std::string_view pattern : kPatterns) {
            start = lower.find(pattern, position);
            if (start != std::string::npos) {
                patternLength = pattern.size();
                break;
            }
        }
        if (start == std::string::npos) break;
        std::size_t end = lower.find_first_of(kAddressEnd, start);
        if (end == std::string::npos) end = lower.size();
        const std::size_t length = end - start;
        if (length >= kMaxAddress || length <= patternLength) break;
        found.emplace_back(text.substr(start, length));
        // The end lies beyond the start of the match, so each round moves forward and the loop
        // ends.
        position = end;
    }
    return found;
}

UrlList::UrlList(Platform& platform, Settings& settings, WindowList& windows)
    : platform(platform), settings(settings), windows(windows) {}

std::optional<std::string> UrlList::CatchUrls(std::string_view text, bool returnFirst) {
    std::optional<std::string> first;
    for (std::string& address : FindUrls(text)) {
        // Entries are stored as they are found, so an address repeated in the same text is found
        // in the list the second time. The address also serves as the description until somebody
        // edits it.
        if (FindUrlEntry(address) == StringList::npos) AddEntry(MakeUrlEntry('?', address, address));
        // The move comes after the entry is built, as it empties the address. The first address is
        // returned even if it was already in the list.
        if (returnFirst && !first) first = std::move(address);
    }
    return first;
}

// Returns the first match, ignoring case, or npos. With wholeEntry the comparison takes in the
// "URL:" tag, so the caller's text must start with it.
std::size_t UrlList::FindUrlEntry(std::string_view address, bool wholeEntry) const {
    for (std::size_t i = 0; i < settings.www.size(); ++i) {
        const std::string_view entry = settings.www[i].text;
        std::string_view stored = AddressOf(entry);
        if (wholeEntry) {
            const std::size_t tag = entry.find(kUrlTag);
            stored = tag == std::string_view::npos ? std::string_view{} : entry.substr(tag);
        }
        if (EqualsNoCase(stored, address)) return i;
        const std::size_t scheme = stored.find("://");
        if (scheme != std::string_view::npos && EqualsNoCase(stored.substr(scheme + 3), address)) return i;
    }
    return StringList::npos;
}

// Adds to the window's rows and to the saved list, then lights the indicator unless the window is
// on top, where the new row is in view. Without an onTop hook the window counts as not on top.
void UrlList::AddEntry(std::string entry) {
    InsertRow(entry);
    settings.www.Append(std::move(entry));
    const WindowId window = Window();
    if (!window) {
        Light(true);
        return;
    }
    if (platform.ui.GetShowState(window) == ShowState::Minimised) {
        // The icon is marked as well, so that a minimised window shows that it has something new.
        if (WindowRecord* record = windows.FindWindowRecord(window)) {
            record->iconState = IconState::NewText;
            platform.ui.InvalidateIcon(window);
        }
        Light(true);
    } else if (!hooks.onTop || !hooks.onTop(window)) {
        Light(true);
    }
}

void UrlList::InsertRow(const std::string& entry) {
    const WindowId window = Window();
    // Rows are not kept up for a closed window; ShowUrlList builds them again from the saved list.
    if (!window) return;
    const bool marked = !entry.empty() && entry[0] == '?';
    const bool markedFirst = settings.options[Opt::UrlMarkedFirst] != 0;
    std::size_t at = rows.size();
    if (marked) {
        // With marked rows first, the newest goes to the very top; otherwise it goes to the very
        // end.
        at = markedFirst ? 0 : rows.size();
    } else {
        // Sorted among the reviewed rows, which sit between the marked ones.
        std::size_t begin = 0;
        std::size_t end = rows.size();
        // Narrows the range to the reviewed rows. With marked first and rows ?, ?, A, B, begin
        // becomes 2 and end stays 4; with marked last, end moves down instead.
        if (markedFirst)
            while (begin < end && rows[begin][0] == '?') ++begin;
        else
            while (end > begin && rows[end - 1][0] == '?') --end;
        const std::string row = RowOf(entry);
        // The displayed text is compared, so rows sort by marker first and then by description. An
        // equal row goes after those already there.
        at = begin;
        while (at < end && CompareNoCase(RowOf(rows[at]), row) <= 0) ++at;
    }
    rows.insert(rows.begin() + std::ptrdiff_t(at), entry);
    // Sent after the insertion, so the window can ask for the new row's text straight away.
    platform.ui.ListChanged(window, {ListChange::Kind::Inserted, int(at), 1});
}

void UrlList::Light(bool lit) {
    indicatorLit = lit;
    if (hooks.indicator) hooks.indicator(lit);
}

// Tries the configured browser, then the desktop's opener. If both fail, the browser setting is
// reset to the unknown value, which skips the first attempt next time, and the options page is
// opened to choose another.
bool UrlList::OpenUrl(std::string_view address) {
    const std::string url = WithScheme(address);
    // A browser takes a leading '-' for one of its options.
    if (url.empty() || url[0] == '-') {
        platform.ui.Beep();
        return false;
    }
    const std::string& browser = settings.files.browser;
    bool opened = false;
    if (!browser.empty() && !EqualsNoCase(browser, kUnknownBrowser)) opened = platform.launcher.Start(browser, {url});
    if (!opened) opened = platform.launcher.OpenUrl(url);
    if (opened) return true;
    settings.files.browser = std::string(kUnknownBrowser);
    platform.ui.Beep();
    if (hooks.openOptionsPage) hooks.openOptionsPage();
    return false;
}

// The window is looked up by name on each call, so no stored id can outlive it. A closed window
// gives an empty id, which tests false.
WindowId UrlList::Window() const {
    const WindowRecord* record = windows.FindWindowByName(kUrlListName);
    return record ? record->id : WindowId{};
}

void UrlList::ShowUrlList() {
    // Asking for the list counts as having seen it, so the light goes out even if the window is
    // already open.
    Light(false);
    if (const WindowId window = Window()) {
        if (hooks.bringToTop) hooks.bringToTop(window);
        return;
    }
    // Rows left from an earlier window have to go before the saved entries are inserted, or they
    // would appear twice.
    rows.clear();
    const WindowId window = windows.OpenWindow(kUrlListName, kOpenNormal);
    if (!window) return;
    // The window must exist by now, as InsertRow does nothing without it. Empty items are skipped,
    // such as those DropMarked leaves behind.
    for (const StringItem& item : settings.www)
        if (!item.text.empty()) InsertRow(item.text);
    platform.ui.ListChanged(window, {ListChange::Kind::Reset, 0, 0});
}

void UrlList::HideUrlList() {
    if (const WindowId window = Window(); window && hooks.closeWindow) hooks.closeWindow(window);
}

void UrlList::DropMarked() {
    // Saved items are emptied and not erased, so the other items keep their positions; the rows
    // are really removed.
    for (StringItem& item : settings.www)
        if (!item.text.empty() && item.text[0] == '?') item.text.clear();
    // Many rows may go at once, so the window gets one reset in place of a notice for each row.
    std::erase_if(rows, [](const std::string& row) { return row.empty() || row[0] == '?'; });
    if (const WindowId window = Window()) platform.ui.ListChanged(window, {ListChange::Kind::Reset, 0, 0});
}

std::string UrlList::RowText(int row) const {
    return row >= 0 && std::size_t(row) < rows.size() ? RowOf(rows[std::size_t(row)]) : std::string{};
}

// Returns copies in row order whatever the order of selection, and drops numbers out of range.
// Being copies, they stay valid when the callers then change the rows.
std::vector<std::string> UrlList::SelectedEntries(const std::vector<int>& selected) const {
    std::vector<int> sorted = selected;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> entries;
    for (const int row : sorted)
        if (row >= 0 && std::size_t(row) < rows.size()) entries.push_back(rows[std::size_t(row)]);
    return entries;
}

void UrlList::RemoveEntriesWithAddress(std::string_view address) {
    auto same = [&](std::string_view entry) { return !entry.empty() && EqualsNoCase(AddressOf(entry), address); };
    // Going from the end down keeps the positions still to be visited unchanged by an erase.
    for (std::size_t i = settings.www.size(); i-- > 0;)
        if (same(settings.www[i].text)) settings.www.Erase(i);
    const WindowId window = Window();
    for (std::size_t i = rows.size(); i-- > 0;) {
        if (!same(rows[i])) continue;
        rows.erase(rows.begin() + std::ptrdiff_t(i));
        // The notice goes out right after each erase, so the index matches the list as the window
        // knows it at that moment.
        if (window) platform.ui.ListChanged(window, {ListChange::Kind::Removed, int(i), 1});
    }
}

bool UrlList::Action(ListAction action, int row, const std::vector<int>& selected) {
    std::vector<int> chosen = selected;
    // A selection takes precedence; the row given is used when nothing is selected.
    if (chosen.empty() && row >= 0) chosen.push_back(row);
    switch (action) {
        case ListAction::Activate:
            if (chosen.empty()) return false;
            if (settings.options[Opt::UrlDoubleClickViews] != 0) {
                View(chosen);
            } else {
                EditDialog(chosen, false);
            }
            return true;
        case ListAction::Insert:
            EditDialog({}, true);
            return true;
        case ListAction::Delete:
            if (chosen.empty()) return false;
            Delete(chosen);
            return true;
    }
    return false;
}

// Channels come first, then queries and DCC chats together, each group in the order of the window
// list.
std::vector<WindowId> UrlList::SendTargets() const {
    std::vector<WindowId> channels;
    std::vector<WindowId> queries;
    for (const WindowRecord& record : windows) {
        if (record.role == WindowRole::Channel) channels.push_back(record.id);
        if (record.role == WindowRole::Query || record.role == WindowRole::DccChat) queries.push_back(record.id);
    }
    channels.insert(channels.end(), queries.begin(), queries.end());
    return channels;
}

std::vector<PopupItem> UrlList::Popup(const std::vector<int>& selected) {
    const bool any = !selected.empty();
    // The targets are kept because RunCommand later turns a menu number back into an index here,
    // so the menu must be built before a target can be chosen.
    targets = SendTargets();
    PopupItem sendTo{kUrlPopupSendTo, "&Send to", {}, any};
    // Targets beyond the last number reserved for this menu are left out.
    for (std::size_t i = 0; i < targets.size() && kUrlPopupTargets + int(i) <= kUrlPopupLast; ++i)
        if (const WindowRecord* record = windows.FindWindowRecord(targets[i]))
            sendTo.submenu.push_back({kUrlPopupTargets + int(i), record->name});
    return {{kUrlPopupView, "&View", {}, selected.size() == 1},
            std::move(sendTo),
            {kUrlPopupAdd, "&Add...", {}, true},
            {kUrlPopupEdit, "&Edit...", {}, any},
            {kUrlPopupDelete, "&Delete", {}, any},
            {kUrlPopupOptions, "&Options", {}, true}};
}

bool UrlList::RunCommand(int command, const std::vector<int>& selected) {
    if (command < kUrlPopupBase || command > kUrlPopupLast) return false;
    switch (command) {
        case kUrlPopupView:
            View(selected);
            return true;
        case kUrlPopupAdd:
            EditDialog({}, true);
            return true;
        case kUrlPopupEdit:
            if (selected.empty()) {
                platform.ui.Beep();
            } else {
                EditDialog(selected, false);
            }
            return true;
        case kUrlPopupDelete:
            if (selected.empty()) {
                platform.ui.Beep();
            } else {
                Delete(selected);
            }
            return true;
        case kUrlPopupOptions:
            if (hooks.openOptionsPage) hooks.openOptionsPage();
            return true;
        // The item that opens the submenu has nothing to run itself.
        case kUrlPopupSendTo:
            return true;
        default:
            break;
    }
    // A number below the first target wraps to a huge index and fails the size test.
    const std::size_t index = std::size_t(command - kUrlPopupTargets);
    // The window may have closed since the menu was built, so its record is looked up again.
    if (index >= targets.size() || !windows.FindWindowRecord(targets[index])) {
        platform.ui.Beep();
        return true;
    }
    SendTo(targets[index], selected);
    return true;
}

void UrlList::View(const std::vector<int>& selected) {
    const std::vector<std::string> entries = SelectedEntries(selected);
    if (entries.empty()) {
        platform.ui.Beep();
        return;
    }
    // With several rows selected, the topmost one is opened.
    OpenUrl(AddressOf(entries.front()));
}

void UrlList::SendTo(WindowId target, const std::vector<int>& selected) {
    bool sent = false;
    for (const std::string& entry : SelectedEntries(selected)) {
        const auto parts = SplitUrlEntry(entry);
        if (!parts || parts->address.empty() || !hooks.runCommandLine) continue;
        const std::string text =
            settings.options[Opt::UrlSendTopic] != 0 ? parts->description + " " + parts->address : parts->address;
        hooks.runCommandLine(target, text);
        sent = true;
        // The command line may close its own target, so the window is looked up before the next
        // entry is sent.
        if (!windows.FindWindowRecord(target)) break;
    }
    if (!sent) platform.ui.Beep();
}

void UrlList::Delete(const std::vector<int>& selected) {
    // Entries are read before the question and looked up by their text afterwards, so the deletion
    // doesn't depend on row numbers taken earlier.
    const std::vector<std::string> entries = SelectedEntries(selected);
    if (entries.empty()) return;
    if (platform.dialogs.MessageBox("Delete selected URLs?", "Zolv", Buttons::YesNo, MessageIcon::Question) !=
        Answer::Yes)
        return;
    const WindowId window = Window();
    for (const std::string& entry : entries) {
        const std::size_t stored = settings.www.Find(entry);
        if (stored != StringList::npos) settings.www.Erase(stored);
        const auto row = std::find(rows.begin(), rows.end(), entry);
        if (row == rows.end()) continue;
        // The position is worked out before the erase, which makes the iterator invalid.
        const int at = int(row - rows.begin());
        rows.erase(row);
        if (window) platform.ui.ListChanged(window, {ListChange::Kind::Removed, at, 1});
    }
    if (hooks.save) hooks.save();
}

void UrlList::EditDialog(const std::vector<int>& selected, bool add) {
    const std::vector<std::string> entries = add ? std::vector<std::string>{} : SelectedEntries(selected);
    if (!add && entries.empty()) {
        platform.ui.Beep();
        return;
    }
    const bool several = entries.size() > 1;
    Form form;
    // These defaults fill the form for a new address, or when the first entry can't be split.
    UrlEntryParts shown{'?', "", ""};
    if (!entries.empty())
        if (auto parts = SplitUrlEntry(entries.front())) shown = std::move(*parts);
    form.title = add ? "Zolv Add URL" : several ? "Zolv Change URL Marker" : "Zolv Edit URL";
    // Several entries share one form with the marker alone, as their descriptions and addresses
    // differ; it starts with the first entry's marker.
    if (several) {
        form.text = "Description: <multiple selections>";
        form.fields = {{"marker", "Marker", std::string(1, shown.marker)}};
    } else {
        form.fields = {{"description", "Description", shown.description},
                       {"address", "URL", shown.address},
                       {"marker", "Marker", std::string(1, shown.marker)}};
    }
    form.buttons = {"OK", "Cancel"};
    ShowUrlForm(form, entries, add);
}

void UrlList::ShowUrlForm(const Form& form, const std::vector<std::string>& entries, bool add) {
    const bool several = entries.size() > 1;
    // Form and entries are captured by value, since the answer may come after this call has
    // returned. The captured pointer to the list requires the list to exist until then.
    auto answered = [this, form, entries, several, add](const FormAnswer& answer) {
        // Button 0 is "OK", the first in the form's list; any other answer leaves everything as it
        // was.
        if (answer.button != 0) return;
        const std::string marker = answer.Value("marker");
        if (marker.size() != 1 ||
            (!several && (answer.Value("description").empty() || answer.Value("address").empty()))) {
            // Every field is needed: the dialog comes back with what was typed.
            platform.ui.Beep();
            Form again = form;
            again.fields = answer.fields;
            ShowUrlForm(again, entries, add);
            return;
        }
        if (several) {
            // The old entry is removed before the changed one is inserted, as the removal goes by
            // address and would take the new one too.
            for (const std::string& entry : entries) {
                const auto parts = SplitUrlEntry(entry);
                if (!parts) continue;
                RemoveEntriesWithAddress(parts->address);
                const std::string changed = MakeUrlEntry(marker[0], parts->description, parts->address);
                InsertRow(changed);
                settings.www.Append(changed);
            }
        } else {
            const std::string address = answer.Value("address");
            if (!add)
                if (const auto old = SplitUrlEntry(entries.front())) RemoveEntriesWithAddress(old->address);
            // Also clears entries that already hold the new address: changing a to b when b is in
            // the list leaves one entry for b, with the description just typed.
            RemoveEntriesWithAddress(address);
            const std::string entry = MakeUrlEntry(marker[0], answer.Value("description"), address);
            InsertRow(entry);
            settings.www.Append(entry);
        }
        // Saved once, after all the changes are in the list.
        if (hooks.save) hooks.save();
    };
    if (!platform.dialogs.OpenForm(form, answered)) platform.ui.Beep();
}

}  // namespace zolv

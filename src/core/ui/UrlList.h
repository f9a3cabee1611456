// UrlList.h: the URL catcher, the stored list of addresses ([WWW]), the
// "URL List" window with its popup, and opening an address in the browser.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/Settings.h"
#include "ui/InputController.h"
#include "ui/WindowList.h"
#include "zolv/platform/Platform.h"

namespace zolv {

// The window's popup, numbered from its base.
inline constexpr int kUrlPopupBase = 3642;
inline constexpr int kUrlPopupView = kUrlPopupBase + 0;
inline constexpr int kUrlPopupSendTo = kUrlPopupBase + 1;
inline constexpr int kUrlPopupAdd = kUrlPopupBase + 2;
inline constexpr int kUrlPopupEdit = kUrlPopupBase + 3;
inline constexpr int kUrlPopupDelete = kUrlPopupBase + 4;
inline constexpr int kUrlPopupOptions = kUrlPopupBase + 5;
inline constexpr int kUrlPopupTargets = kUrlPopupBase + 6;
inline constexpr int kUrlPopupLast = kUrlPopupTargets + 99;

inline constexpr std::string_view kUnknownBrowser = "unknown";

// One entry's parts, from "%c:%sURL:%s".
struct UrlEntryParts {
    char marker = '?';
    std::string description;
    std::string address;
};
std::optional<UrlEntryParts> SplitUrlEntry(std::string_view entry);
std::string MakeUrlEntry(char marker, std::string_view description, std::string_view address);

// The addresses a text holds, as the catcher finds them: each is taken from
// the text with its letter case, up to its end character.
std::vector<std::string> FindUrls(std::string_view text);

// What the list needs from the program around it; every hook may be empty.
struct UrlListHooks {
    std::function<void(WindowId window)> bringToTop;
    std::function<void(WindowId window)> closeWindow;
    std::function<bool(WindowId window)> onTop;  // the window is the frame's top child
    std::function<int(WindowId window, std::string_view line)> runCommandLine;
    std::function<void()> openOptionsPage;    // the Options dialog at its URL page
    std::function<void(bool lit)> indicator;  // the toolbar's URL light
    std::function<void()> save;               // [WWW] written to the settings file
};

class UrlList {
public:
    UrlList(Platform& platform, Settings& settings, WindowList& windows);

    void SetHooks(UrlListHooks given) { hooks = std::move(given); }

    // Scans a printed text; with `returnFirst` the first address found.
    std::optional<std::string> CatchUrls(std::string_view text, bool returnFirst = false);
    // The index in the list of the entry with this address, or npos.
    std::size_t FindUrlEntry(std::string_view address, bool wholeEntry = false) const;
    // False when no browser took it (the user was told).
    bool OpenUrl(std::string_view address);

    void ShowUrlList();
    void HideUrlList();
    WindowId Window() const;
    // "?"-marked entries are emptied: /url -d and the shut-down option.
    void DropMarked();
    // Written back to the settings file by the caller ([WWW]).
    const StringList& Entries() const { return settings.www; }
    bool IndicatorLit() const { return indicatorLit; }
    // The list window came to the top: what was caught is seen.
    void WindowActivated() {
        if (indicatorLit) Light(false);
    }

    int RowCount() const { return int(rows.size()); }
    std::string RowText(int row) const;

    // The window's keys, double-click, popup and its commands. `selected`
    // are the list box rows selected.
    bool Action(ListAction action, int row, const std::vector<int>& selected);
    std::vector<PopupItem> Popup(const std::vector<int>& selected);
    // False when `command` is not one of the popup's.
    bool RunCommand(int command, const std::vector<int>& selected);

private:
    void AddEntry(std::string entry);
    void InsertRow(const std::string& entry);
    void RemoveEntriesWithAddress(std::string_view address);
    void View(const std::vector<int>& selected);
    void EditDialog(const std::vector<int>& selected, bool add);
    void ShowUrlForm(const Form& form, const std::vector<std::string>& entries, bool add);
    void Delete(const std::vector<int>& selected);
    void SendTo(WindowId target, const std::vector<int>& selected);
    std::vector<WindowId> SendTargets() const;
    std::vector<std::string> SelectedEntries(const std::vector<int>& selected) const;
    void Light(bool lit);

    Platform& platform;
    Settings& settings;
    WindowList& windows;
    UrlListHooks hooks;
    std::vector<std::string> rows;  // window order: the entries' texts
    std::vector<WindowId> targets;  // of the popup last built
    bool indicatorLit = false;
};

}  // namespace zolv

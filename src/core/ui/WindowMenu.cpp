// WindowMenu.cpp: the placement items of a window's own menu.
#include "ui/WindowMenu.h"

#include <algorithm>

#include "config/ConfigFile.h"
#include "config/Settings.h"
#include "zolv/util/Ascii.h"

namespace zolv {

// Runs the placement, on-top and beeping items of a window's menu and keeps the result under a key
// worked out from the window. Placements go to the window list's store, the two switches to
// sections of the config file. For a switch, WindowOpened loads the stored state into the window
// record, MenuItems offers the item, and RunCommand flips the record and writes it back under the
// same key. A command runner returns false for a command it does not know and true for its own,
// even when there was nothing to do, so a caller can try one after another.
std::string PlacementKey(const WindowRecord& window) {
    if (window.kind == WindowKind::Status) return "status";
    if (EqualsNoCase(window.name, kMessageWindowName)) return "wmessage";
    return window.name;
}

std::vector<PopupItem> PlacementMenuItems(const WindowRecord& window) {
    if (window.kind != WindowKind::Status && window.kind != WindowKind::Channel) return {};
    PopupItem popup;
    popup.text = "&Window";
    popup.submenu = {{kWindowCmdReset, "&Reset", {}, true},
                     {kWindowCmdRemember, "Re&member", {}, true},
                     {kWindowCmdForget, "&Forget", {}, true}};
    return {std::move(popup)};
}

Placement FitPlacement(const WindowPlacement& stored, Size area) {
    Placement place;
    place.x = std::max(0, stored.x);
    place.y = std::max(0, stored.y);
    place.width = stored.width;
    place.height = stored.height;
    // Moved left and up so that it ends inside, but never past the top left.
    if (place.x + place.width > area.width) place.x = area.width - place.width;
    if (place.y + place.height > area.height) place.y = area.height - place.height;
    // A window larger than the area was pushed past the top left by the two lines above. Stored x
    // 100 and width 1000 in an area 800 wide give x -200, which becomes 0 here, and the width then
    // shrinks to 800.
    place.x = std::max(0, place.x);
    place.y = std::max(0, place.y);
    // The lower bound is applied last and so wins over the area: in an area 40 wide the result is
    // still 50.
    place.width = std::max(50, std::min(place.width, area.width));
    place.height = std::max(100, std::min(place.height, area.height));
    place.hasPosition = place.hasSize = true;
    return place;
}

bool RunPlacementCommand(WindowList& windows, Ui& ui, WindowId id, int command) {
    if (command != kWindowCmdForget && command != kWindowCmdRemember && command != kWindowCmdReset) return false;
    const WindowRecord* window = windows.FindWindowRecord(id);
    // The command is ours even if its window is gone, hence true.
    if (!window) return true;
    const std::string key = PlacementKey(*window);
    if (command == kWindowCmdReset) {
        const WindowPlacement stored = windows.Placements().Read(key);
        if (!stored.Present()) {
            ui.Beep();
            return true;
        }
        // The stored place is that of a normal window, so a minimised or maximised one is restored
        // before it is moved.
        if (ui.GetShowState(id) != ShowState::Normal) ui.SetShowState(id, ShowState::Normal);
        // Windows on the desktop are fitted to the whole desktop, the others to the frame's client
        // area.
        ui.MoveChild(id, FitPlacement(stored, window->onDesktop ? ui.DesktopSize() : ui.FrameClientSize()));
        return true;
    }
    if (command == kWindowCmdForget) {
        windows.Placements().Forget(key);
        return true;
    }
    const ShowState state = ui.GetShowState(id);
    if (state != ShowState::Normal) {
        if (window->kind != WindowKind::Status) {
            ui.Beep();
            return true;
        }
        // The status window keeps its stored place and notes the state only.
        WindowPlacement stored = windows.Placements().Read(key);
        // Only the state of the entry just read changes, so its coordinates survive the Store. 1
        // stands for minimised, 2 for the other state that is not normal, and the normal case
        // below writes 0.
        stored.state = state == ShowState::Minimised ? 1 : 2;
        windows.Placements().Store(key, stored);
        return true;
    }
    const Placement now = ui.GetPlacement(id);
    // The fields go in as x, width, y, height, not in the order of Placement; swapping the middle
    // two would still compile.
    windows.Placements().Store(key, WindowPlacement{now.x, now.width, now.y, now.height, 0});
    return true;
}

namespace {

constexpr std::string_view kBeepingSection = "Beeping";
constexpr std::string_view kOnTopSection = "OnTop";

bool HasBeepingSwitch(const WindowRecord& window) {
    return window.kind == WindowKind::Channel || window.kind == WindowKind::Query;
}

}  // namespace

std::string BeepingKey(const WindowRecord& window) {
    if (EqualsNoCase(window.name, kMessageWindowName)) return "wmessage";
    // Only the first blank splits the name: "a b c" gives "b c".
    const std::size_t blank = window.name.find(' ');
    return blank == std::string::npos ? window.name : window.name.substr(blank + 1);
}

// The key follows the role, not the kind as in PlacementKey. Roles with a fixed text share one
// entry among all their windows, so the switch of one Send window also applies to the next one
// opened.
std::string OnTopKey(const WindowRecord& window) {
    switch (window.role) {
        case WindowRole::Status:
            return "ostatus";
        case WindowRole::Channel:
            return window.name;
        case WindowRole::MessageWindow:
            return "omessage";
        case WindowRole::Query:
        case WindowRole::DccChat:
        case WindowRole::FileServer: {
            const std::size_t blank = window.name.find(' ');
            return blank == std::string::npos ? window.name : window.name.substr(blank + 1);
        }
        case WindowRole::Send:
            return "odccs";
        case WindowRole::Get:
            return "odccg";
        case WindowRole::ChannelsList:
            return "olist";
        case WindowRole::Finger:
            return "ofinger";
        case WindowRole::UrlList:
            return "ourl";
        case WindowRole::NotifyList:
            return "onotify";
        case WindowRole::Links:
            return "olinks";
    }
    // An empty key means that there is no place to store the switch; RunCommand tests for it
    // before writing.
    return {};
}

WindowOnTop::WindowOnTop(Ui& frontEnd, ConfigFile& configFile, WindowList& windowList)
    : ui(frontEnd), config(configFile), windows(windowList) {}

void WindowOnTop::WindowOpened(WindowId id) {
    WindowRecord* window = windows.FindWindowRecord(id);
    if (!window || !window->onDesktop) return;
    // Any value that is not empty counts as on, whereas the beeping switch needs the word "on".
    window->onTop = !config.Read(kOnTopSection, OnTopKey(*window)).empty();
    if (window->onTop) ui.SetOnTop(id, true);
}

std::vector<PopupItem> WindowOnTop::MenuItems(const WindowRecord& window) const {
    if (!window.onDesktop) return {};
    return {{kWindowCmdOnTop, "&On Top", {}, true}};
}

bool WindowOnTop::RunCommand(WindowId id, int command) {
    if (command != kWindowCmdOnTop) return false;
    WindowRecord* window = windows.FindWindowRecord(id);
    if (!window || !window->onDesktop) return true;
    window->onTop = !window->onTop;
    ui.SetOnTop(id, window->onTop);
    const std::string key = OnTopKey(*window);
    // Window and record have changed by now, so a window without a key still gets its switch while
    // it is open.
    if (key.empty()) return true;
    // Off removes the entry instead of writing another word, since WindowOpened would take any
    // word for on.
    if (window->onTop) {
        (void)config.Write(kOnTopSection, key, "on");
    } else {
        (void)config.DeleteKey(kOnTopSection, key);
    }
    return true;
}

WindowBeeping::WindowBeeping(const Settings& currentSettings, ConfigFile& configFile, WindowList& windowList)
    : settings(currentSettings), config(configFile), windows(windowList) {}

void WindowBeeping::WindowOpened(WindowId id) {
    WindowRecord* window = windows.FindWindowRecord(id);
    if (!window || !HasBeepingSwitch(*window)) return;
    bool on = EqualsNoCase(config.Read(kBeepingSection, BeepingKey(*window)), "on");
    if (window->kind == WindowKind::Channel) {
        on = on || settings.options[Opt::BeepOnChannelMessage] != 0;
    } else if (!window->name.starts_with("Serving ")) {
        on = on || settings.options[Opt::BeepOnQueryMessage] != 0;
    }
    window->beeping = on;
}

std::vector<PopupItem> WindowBeeping::MenuItems(const WindowRecord& window) const {
    if (!HasBeepingSwitch(window)) return {};
    return {{kWindowCmdBeeping, "&Beeping", {}, true}};
}

bool WindowBeeping::RunCommand(WindowId id, int command) {
    if (command != kWindowCmdBeeping) return false;
    WindowRecord* window = windows.FindWindowRecord(id);
    if (!window || !HasBeepingSwitch(*window)) return true;
    // The record is not touched yet: the loop at the end sets it along with the others, as this
    // window matches its own key.
    const bool on = !window->beeping;
    const std::string key = BeepingKey(*window);
    if (on) {
        (void)config.Write(kBeepingSection, key, "on");
    } else {
        (void)config.DeleteKey(kBeepingSection, key);
    }
    for (WindowRecord& other : windows)
        if (HasBeepingSwitch(other) && EqualsNoCase(BeepingKey(other), key)) other.beeping = on;
    return true;
}

}  // namespace zolv

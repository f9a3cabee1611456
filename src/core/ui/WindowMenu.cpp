// WindowMenu.cpp: the placement items of a window's own menu.
#include "ui/WindowMenu.h"

#include "zolv/util/Ascii.h"

namespace zolv {

std::string PlacementKey(const WindowRecord& window) {
    if (window.kind == WindowKind::Status) return "status";
    if (EqualsNoCase(window.name, kMessageWindowName)) return "wmessage";
    return window.name;
}

std::vector<PopupItem> PlacementMenuItems(const WindowRecord& window) {
    if (window.kind != WindowKind::Status && window.kind != WindowKind::Channel) return {};
    PopupItem popup;
    popup.text = "&Window";
    popup.submenu = {{kWindowCmdRemember, "Re&member", {}, true}, {kWindowCmdForget, "&Forget", {}, true}};
    return {std::move(popup)};
}

bool RunPlacementCommand(WindowList& windows, Ui& ui, WindowId id, int command) {
    if (command != kWindowCmdForget && command != kWindowCmdRemember) return false;
    const WindowRecord* window = windows.FindWindowRecord(id);
    if (!window) return true;
    const std::string key = PlacementKey(*window);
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
        stored.state = state == ShowState::Minimised ? 1 : 2;
        windows.Placements().Store(key, stored);
        return true;
    }
    const Placement now = ui.GetPlacement(id);
    windows.Placements().Store(key, WindowPlacement{now.x, now.width, now.y, now.height, 0});
    return true;
}

}  // namespace zolv

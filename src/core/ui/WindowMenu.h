// WindowMenu.h: the placement items of a window's own menu: remember where
// it is, or forget it again.
#pragma once

#include <string>
#include <vector>

#include "ui/WindowList.h"
#include "zolv/platform/Ui.h"

namespace zolv {

inline constexpr int kWindowCmdForget = 200;
inline constexpr int kWindowCmdRemember = 205;

// The key a window's own placement is kept under: "status" for the status
// window, "wmessage" for the message window, else the window's name.
std::string PlacementKey(const WindowRecord& window);

// The "&Window" popup, first in the menus of status and channel windows.
std::vector<PopupItem> PlacementMenuItems(const WindowRecord& window);

// Runs Remember or Forget for the window; false for any other command.
// Remember beeps, storing nothing, for a minimised or maximised window
// other than the status window, whose normal place is not known then.
bool RunPlacementCommand(WindowList& windows, Ui& ui, WindowId id, int command);

}  // namespace zolv

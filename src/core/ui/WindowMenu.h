// WindowMenu.h: the placement items of a window's own menu: remember where
// it is, or forget it again.
#pragma once

#include <string>
#include <vector>

#include "ui/WindowFonts.h"
#include "ui/WindowList.h"

namespace zolv {
class ConfigFile;
struct Settings;
}  // namespace zolv
#include "zolv/platform/Ui.h"

namespace zolv {

inline constexpr int kWindowCmdForget = 200;
inline constexpr int kWindowCmdRemember = 205;
inline constexpr int kWindowCmdBeeping = 207;
inline constexpr int kWindowCmdOnTop = 208;

// The key a window's own placement is kept under: "status" for the status
// window, "wmessage" for the message window, else the window's name.
std::string PlacementKey(const WindowRecord& window);

// The "&Window" popup, first in the menus of status and channel windows.
std::vector<PopupItem> PlacementMenuItems(const WindowRecord& window);

// Where Reset puts a window with a stored place: inside `area`, moved up
// and left as needed, at least 50 wide and 100 high.
Placement FitPlacement(const WindowPlacement& stored, Size area);

// Runs Reset, Remember or Forget for the window; false for any other
// command. Reset beeps for a window without a stored place.
// Remember beeps, storing nothing, for a minimised or maximised window
// other than the status window, whose normal place is not known then.
bool RunPlacementCommand(WindowList& windows, Ui& ui, WindowId id, int command);

// The key of a window's [Beeping] switch: "wmessage" for the message window,
// the text after the first blank for names with one ("Serving bob" shares
// "bob" with the query), else the name.
std::string BeepingKey(const WindowRecord& window);

// The key of a desktop window's [OnTop] switch ("ostatus", the channel's
// name, "omessage", the nick of other query windows, "olist", ...).
std::string OnTopKey(const WindowRecord& window);

// The on-top switch of windows opened outside the frame: set when such a
// window opens, flipped from its menu and kept in [OnTop].
class WindowOnTop {
public:
    WindowOnTop(Ui& ui, ConfigFile& config, WindowList& windows);

    void WindowOpened(WindowId id);
    std::vector<PopupItem> MenuItems(const WindowRecord& window) const;
    bool RunCommand(WindowId id, int command);

private:
    Ui& ui;
    ConfigFile& config;
    WindowList& windows;
};

// The beeping switch of channel and query windows: set when a window opens,
// flipped from its menu and kept in [Beeping] for the next run.
class WindowBeeping {
public:
    WindowBeeping(const Settings& settings, ConfigFile& config, WindowList& windows);

    void WindowOpened(WindowId id);
    // The "&Beeping" item, for the windows that have the switch.
    std::vector<PopupItem> MenuItems(const WindowRecord& window) const;
    // Flips the switch; every other open window with the same key follows.
    // False for any other command.
    bool RunCommand(WindowId id, int command);

private:
    const Settings& settings;
    ConfigFile& config;
    WindowList& windows;
};

}  // namespace zolv

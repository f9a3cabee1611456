// Menus.h: the frame's menu bar and accelerators, as tables of command numbers.
#pragma once

#include <QKeySequence>
#include <span>
#include <string_view>

namespace zolv {

// Ties menu texts and keys to command numbers in constant tables. kMenuBar gives the menus in
// order, each with a span over its own entry array, and the two accelerator tables map key
// combinations to the same numbers. A shortcut shown in a menu text and the accelerator are
// separate entries that have to agree: Setup shows Alt+E and has number 102, and Alt+E maps to
// 102.
inline constexpr int kCmdConnect = 101;
inline constexpr int kCmdSetup = 102;
inline constexpr int kCmdOptions = 103;
inline constexpr int kCmdExit = 104;
inline constexpr int kCmdDccSend = 113;
inline constexpr int kCmdDccChat = 114;
inline constexpr int kCmdTile = 118;
inline constexpr int kCmdCascade = 119;
inline constexpr int kCmdArrangeIcons = 120;
inline constexpr int kCmdHelpContents = 122;
inline constexpr int kCmdAbout = 123;
inline constexpr int kCmdHelpSearch = 240;
// The Window menu lists the children under numbers from here on.
inline constexpr int kCmdFirstChild = 135;

// The ampersand marks the mnemonic letter, which is C in all three texts.
inline constexpr std::string_view kTextConnect = "&Connect";
inline constexpr std::string_view kTextCancelConnect = "&Cancel Connect";
inline constexpr std::string_view kTextDisconnect = "Dis&connect";

// The text is a view and owns nothing, so it must point at storage that outlives the entry, as the
// literals below do.
struct MenuEntry {
    int command = 0;  // 0: a separator
    std::string_view text;
};

// The span refers to the entry array without copying it, so the array must be defined before
// kMenuBar and live as long.
struct MenuDefinition {
    std::string_view title;
    std::span<const MenuEntry> items;
};

inline constexpr MenuEntry kFileMenu[] = {
    {kCmdConnect, kTextConnect}, {kCmdSetup, "S&etup...\tAlt+E"}, {kCmdOptions, "&Options...\tAlt+O"}, {0, ""},
    {kCmdExit, "E&xit"},
};
// The part after the tab is the shortcut shown beside the item. These plain numbers appear again
// in kAltAccelerators, so renumbering a command means changing both tables.
inline constexpr MenuEntry kToolsMenu[] = {
    {107, "&Aliases...\tAlt+A"}, {108, "&Popups...\tAlt+P"}, {109, "&Remote...\tAlt+R"},
    {111, "Fin&ger...\tAlt+G"},  {112, "T&imer...\tAlt+I"},
};
// Command 115 has no entry in the accelerator tables, so its text shows no shortcut.
inline constexpr MenuEntry kDccMenu[] = {
    {kCmdDccSend, "&Send...\tAlt+S"}, {kCmdDccChat, "&Chat...\tAlt+C"}, {115, "&Options..."}};
inline constexpr MenuEntry kWindowMenu[] = {{kCmdTile, "&Tile"},
                                            {kCmdCascade, "&Cascade"},
                                            {kCmdArrangeIcons, "&Arrange Icons"},
                                            {121, "&MDI Options... \tAlt+M"}};
inline constexpr MenuEntry kHelpMenu[] = {
    {kCmdHelpContents, "&Contents"}, {kCmdHelpSearch, "&Search..."}, {kCmdAbout, "&About..."}};

inline constexpr MenuDefinition kMenuBar[] = {
    {"&File", kFileMenu}, {"&Tools", kToolsMenu}, {"&DCC", kDccMenu}, {"&Window", kWindowMenu}, {"&Help", kHelpMenu},
};

// A command here need not be in a menu: 105 and 125, for instance, appear only in the accelerator
// tables.
struct Accelerator {
    QKeyCombination keys;
    int command;
};

// Letters with Alt reach the commands from every window of the program.
inline constexpr Accelerator kAltAccelerators[] = {
    {Qt::ALT | Qt::Key_J, 105}, {Qt::ALT | Qt::Key_L, 106}, {Qt::ALT | Qt::Key_N, 117}, {Qt::ALT | Qt::Key_U, 116},
    {Qt::ALT | Qt::Key_M, 121}, {Qt::ALT | Qt::Key_E, 102}, {Qt::ALT | Qt::Key_O, 103}, {Qt::ALT | Qt::Key_A, 107},
    {Qt::ALT | Qt::Key_P, 108}, {Qt::ALT | Qt::Key_R, 109}, {Qt::ALT | Qt::Key_G, 111}, {Qt::ALT | Qt::Key_I, 112},
    {Qt::ALT | Qt::Key_S, 113}, {Qt::ALT | Qt::Key_C, 114},
};

// Paging, history and window keys act in the frame and in desktop windows.
inline constexpr Accelerator kWindowAccelerators[] = {
    {QKeyCombination(Qt::Key_PageUp), 125}, {QKeyCombination(Qt::Key_PageDown), 126},
    {Qt::CTRL | Qt::Key_Up, 127},           {Qt::CTRL | Qt::Key_Down, 128},
    {Qt::CTRL | Qt::Key_PageUp, 129},       {Qt::CTRL | Qt::Key_PageDown, 130},
    {Qt::CTRL | Qt::Key_Home, 131},         {Qt::CTRL | Qt::Key_End, 132},
    {QKeyCombination(Qt::Key_Escape), 133}, {QKeyCombination(Qt::Key_Tab), 134},
};

}  // namespace zolv

// Popups.h: the four user popup menus: their lines, the menus built from them, their items and their editor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/Aliases.h"
#include "script/CommandInterpreter.h"
#include "zolv/util/Result.h"

namespace zolv {

class ConfigFile;
struct Settings;

enum class PopupKind : std::uint8_t {
    Main = 0,      // status and channel text areas, and other windows
    Query = 1,     // query and DCC chat windows, the notify list
    NickList = 2,  // a channel's nick list
    MenuBar = 3,   // a menu of its own in the frame's menu bar
};
inline constexpr std::size_t kPopupKinds = 4;

// Each menu's items are numbered from its base, one number per line of
// its list (comments, block lines and titles included).
inline constexpr int kPopupNumbers = 600;
constexpr int PopupBase(PopupKind kind) { return 1224 + kPopupNumbers * static_cast<int>(kind); }
// The popup a menu command number belongs to, if any.
std::optional<PopupKind> PopupOfCommand(int command);

inline constexpr std::string_view kMenuBarDefaultTitle = "Other";
// Submenus deeper than this are not opened: their lines join the deepest level.
inline constexpr int kMaxPopupDepth = 16;
inline constexpr std::size_t kPopupEditorMaxLines = 600;

// One entry of a built menu, as front ends show it.
struct PopupEntry {
    enum class Type : std::uint8_t { Command, Separator, Submenu };
    Type type = Type::Command;
    std::string text;                  // the caption as written: "&" marks the accelerator
    int command = 0;                   // Command: the menu command number
    std::vector<PopupEntry> children;  // Submenu: its entries, never empty of commands

    friend bool operator==(const PopupEntry&, const PopupEntry&) = default;
};

struct PopupMenu {
    std::string title;  // the menu-bar menu's title; empty for the other kinds
    std::vector<PopupEntry> entries;

    friend bool operator==(const PopupMenu&, const PopupMenu&) = default;
};

// What one popup line is, once its dots are counted.
struct PopupLine {
    enum class Type : std::uint8_t { Empty, Comment, Separator, Item, Caption };
    Type type = Type::Empty;
    int dots = 0;
    std::string_view caption;  // Item and Caption
    std::string_view command;  // Item: may be empty (then it makes no entry) or begin with "{"
};
PopupLine ParsePopupLine(std::string_view line);

// Builds the menu of a popup's lines (the menu-bar title rule applies to
// MenuBar). Empty when no line makes an item.
std::optional<PopupMenu> BuildPopupMenu(PopupKind kind, const ScriptLines& lines);

// Where a popup item is being chosen, as the window procedures know it.
struct PopupContext {
    WindowId window;               // the active window
    bool nickListFocused = false;  // a channel window's nick list has the focus
};

// The four popup lists, their active flags and their built menus.
class Popups {
public:
    Popups();

    const ScriptLines& Lines(PopupKind kind) const { return lists[Index(kind)]; }
    // Replaces a popup's lines and rebuilds its menu.
    void SetLines(PopupKind kind, ScriptLines lines);

    // Inactive popups are not built.
    bool Active(PopupKind kind) const { return active[Index(kind)]; }
    void SetActive(PopupKind kind, bool on);
    // The flags as the settings keep them (options 10, 11, 23 and options5 12).
    void ReadActiveFlags(const Settings& settings);
    void WriteActiveFlags(Settings& settings) const;

    // The built menu of a popup; null when inactive or without items.
    const PopupMenu* Menu(PopupKind kind) const;

    // Runs the item with menu command number `command`: its command line in
    // mode Script with the parameters of the popup's kind (the menu-bar menu
    // takes those of the window's own popup). Returns the run's result, or
    // kRunStopped when nothing ran (no such item, no nick, no selection).
    int RunPopupItem(CommandInterpreter& interpreter, const PopupContext& context, int command) const;

    // All four sections of the popups file (a full path). A missing file or
    // section reads as an empty popup; values are cut to 700 bytes.
    void Load(ConfigFile& config, std::string_view file);
    // Writes all four sections anew at the end of the file in one rewrite;
    // on failure the file is left as it was.
    Result<Ok> Save(ConfigFile& config, std::string_view file) const;

private:
    static std::size_t Index(PopupKind kind) { return static_cast<std::size_t>(kind); }
    void Rebuild(PopupKind kind);

    std::array<ScriptLines, kPopupKinds> lists;
    std::array<bool, kPopupKinds> active{};
    std::array<std::optional<PopupMenu>, kPopupKinds> menus;
};

// The popups editor's model: the text of each popup, the popup shown and
// its "Menu is &Active" switch. OK takes every popup's non-blank lines
// (at most 600 each), the switches, writes the file and rebuilds the
// menus; Cancel (dropping the editor) changes nothing.
class PopupsEditor {
public:
    explicit PopupsEditor(const Popups& popups);

    PopupKind Shown() const { return shown; }
    void Show(PopupKind kind) { shown = kind; }
    const std::string& Text() const { return texts[static_cast<std::size_t>(shown)]; }
    void SetText(std::string text) { texts[static_cast<std::size_t>(shown)] = std::move(text); }
    bool MenuActive() const { return active[static_cast<std::size_t>(shown)]; }
    void SetMenuActive(bool on) { active[static_cast<std::size_t>(shown)] = on; }

    // The popups change even when the file cannot be written; the error
    // says why it was not. `settings` gets the switches.
    Result<Ok> Accept(Popups& popups, Settings& settings, ConfigFile& config, std::string_view file) const;

private:
    PopupKind shown = PopupKind::Main;
    std::array<std::string, kPopupKinds> texts;
    std::array<bool, kPopupKinds> active{};
};

}  // namespace zolv

// OptionsDialogModel.h: the Options dialog without widgets: its pages, the
// field that edits each setting, its copies of the values and OK / Cancel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/OptionTable.h"
#include "zolv/util/Result.h"

namespace zolv {

class ConfigFile;
struct Settings;

inline constexpr std::string_view kTextOptionsCaption = "Zolv Options";

// One tab of the dialog and the help topic that belongs to it.
struct OptionsPageInfo {
    std::string_view label;
    int helpContext;
};

inline constexpr std::array<OptionsPageInfo, kOptionsPageCount> kOptionsPages = {{
    {"IRC Switches", 64},
    {"Notify List", 76},
    {"Control", 75},
    {"Double-Click", 11},
    {"Event Beeps", 66},
    {"Drag-Drop", 83},
    {"Sound Requests", 58},
    {"URL Catcher", 57},
    {"Perform", 65},
    {"Logging", 67},
    {"Servers", 70},
    {"Extras", 14},
}};

constexpr int PageOf(OptionEditor editor) { return static_cast<int>(editor); }

enum class OptionsFieldKind {
    Check,   // number 0 or 1
    Number,  // number within low .. high
    Choice,  // number is the index into choices
    Text,    // text, at most maxLength bytes
    Lines,   // lines, one entry each (a list section)
};

// The settings outside the six lists that the dialog edits.
enum class OptionsSetting {
    None,  // the field edits `option`
    NotifyList,
    AutoOpList,
    IgnoreList,
    ProtectList,
    ClickStatus,
    ClickQuery,
    ClickChannel,
    ClickNickList,
    WaveQuery,
    WaveNotice,
    WaveInvite,
    WaveDisconnect,
    WaveSend,
    WavesDir,
    DragDrop,
    DragDropShift,
    Browser,
    HighlightWords,
    PerformList,
    LogDir,
    DdeServiceName,
    DdeServerOn,
    FingerFile,
    FingerReply,
    QuitMessage,
    TitleText,
    LineSeparator,
    CommandChar,
};

// One field of a page: what it edits, how, and the value it holds while the
// dialog is open.
struct OptionsField {
    std::string_view key;    // the option's name, or the setting's
    std::string_view label;  // with "&" before the accelerator letter
    OptionsFieldKind kind;
    int page;
    std::optional<Opt> option;  // set when the field edits a position of the lists
    OptionsSetting setting = OptionsSetting::None;
    std::vector<std::string_view> choices;
    std::int32_t low = 0;
    std::int32_t high = 1;
    std::size_t maxLength = 0;

    std::int32_t number = 0;
    std::string text;
    std::vector<std::string> lines;
};

// The groups of settings a confirmed dialog changed, for the caller to write.
struct OptionsSaveGroups {
    bool options = false;
    bool textAndFiles = false;
    bool directories = false;
    bool clicks = false;
    bool waves = false;
    bool dragDrop = false;
    bool dde = false;
    bool notify = false;
    bool perform = false;
    bool autoOp = false;
    bool ignore = false;
    bool protect = false;
    bool operator==(const OptionsSaveGroups&) const = default;
};

// The Options dialog's state. It lives as long as the program; the page on
// view is kept in the OptionsPage option, so it survives a restart. The
// fields hold copies taken by Open; only OK writes them back, so Cancel (or
// closing the window) leaves every setting as it was.
class OptionsDialogModel {
public:
    explicit OptionsDialogModel(Settings& settings);

    // Takes fresh copies; the page is the remembered one, or the first when
    // that is out of range (which is then remembered).
    void Open();
    bool IsOpen() const { return open; }
    // The next Open starts on this page (the URL list's Options, the
    // query popup's notify item).
    void RequestPage(OptionEditor page);

    int Page() const;
    void SetPage(int index);  // an index out of range is ignored
    int HelpContext() const { return kOptionsPages[static_cast<std::size_t>(Page())].helpContext; }

    std::vector<OptionsField>& Fields() { return fields; }
    const std::vector<OptionsField>& Fields() const { return fields; }
    // The fields of one page, in the order they are laid out.
    std::vector<OptionsField*> PageFields(int page);
    OptionsField* Find(std::string_view key);
    OptionsField* Find(Opt option);
    OptionsField* Find(OptionsSetting setting);

    // The Logging page's logs: the ".log" files of the log directory, by
    // name, sorted.
    std::vector<std::string> LogFiles() const;
    // The full path of one of them; empty for anything but the plain name of
    // a ".log" file in that directory.
    std::string LogFilePath(std::string_view name) const;
    // Deletes the named logs (after the user agreed); returns how many went.
    std::size_t DeleteLogFiles(const std::vector<std::string>& names);

    // OK: the values are bounded as the loader bounds them, written back
    // into the settings, and the groups to write are returned.
    OptionsSaveGroups Ok();
    // Cancel drops the copies.
    void Cancel();

private:
    void Build();
    void Fill();

    Settings& settings;
    std::vector<OptionsField> fields;
    bool open = false;
};

// Writes the groups a confirmed Options dialog changed, as one rewrite of
// the file. Returns what failed.
std::vector<Error> SaveOptionsGroups(ConfigFile& config, Settings& settings, const OptionsSaveGroups& groups);

}  // namespace zolv

// ChannelFolder.h: the favourite channels kept under [Channels] and the lines that join them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zolv/util/Result.h"

namespace zolv {

class ConfigFile;
struct Settings;

// Lines sent by the folder never grow past this many characters.
inline constexpr std::size_t kFolderLineLimit = 650;

// A typed name as the folder stores it: "#" is put in front of a name that
// starts with neither "#" nor "&". Surrounding blanks are dropped; an
// empty result means nothing was typed.
std::string FolderChannelName(std::string_view typed);

// The lines (without line ends) that `command` ("JOIN" or "NAMES") sends
// for the typed name and the selected entries, the selection taken from
// its last row to its first. A line is never made longer than the limit
// by appending: the entry then starts a new line of its own.
std::vector<std::string> FolderLines(std::string_view command, std::string_view typed,
                                     const std::vector<std::string>& entries, const std::vector<int>& selected);

// What the folder needs from the rest of the program.
class ChannelFolderHost {
public:
    virtual ~ChannelFolderHost() = default;
    // Connected and registered with the server.
    virtual bool FolderCanSend() const = 0;
    // One line, its line end included.
    virtual void SendFolderLine(std::string_view line) = 0;
    virtual void Beep() = 0;
};

// The folder dialog's working copy: changes reach the settings only when
// the dialog takes them (OK or Cancel both keep the list).
class ChannelFolder {
public:
    ChannelFolder(ChannelFolderHost& host, std::vector<std::string> entries)
        : host(host), entries(std::move(entries)) {}

    const std::vector<std::string>& Entries() const { return entries; }
    // "&Add to list": the row the name was added at, or -1 (and a beep) for
    // an empty name or one already stored (ASCII case-insensitive).
    int Add(std::string_view typed);
    // "&Delete": false (and a beep) when no row is selected.
    bool Delete(std::vector<int> rows);
    // "&Names", OK and a double-click: sends the lines; false (and a beep)
    // when not registered or there is nothing to send.
    bool JoinFromFolder(std::string_view command, std::string_view typed, const std::vector<int>& selected);

private:
    ChannelFolderHost& host;
    std::vector<std::string> entries;
};

// OK and Cancel of the folder dialog: the list goes to [Channels] and the
// pop-up choice to the options, both written at once.
Result<Ok> StoreChannelFolder(ConfigFile& config, Settings& settings, const std::vector<std::string>& entries,
                              bool popUpOnConnect);

}  // namespace zolv

// Remote.h: remote scripting: the users list, the event, CTCP and raw
// definitions with their groups and listening switches, and the firing of
// definitions for what happens on IRC.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "remote/InternalAddresses.h"
#include "remote/RemoteEvents.h"
#include "remote/Users.h"
#include "script/ScriptHost.h"
#include "zolv/util/Result.h"

namespace zolv {

class CommandInterpreter;
class ConfigFile;
struct Settings;

// The sections kept in the remote files besides the variables.
enum class RemoteList { Users = 0, Commands = 1, Events = 2, Raw = 3 };

inline constexpr std::size_t kMaxChainBuffer = 256;
inline constexpr std::size_t kMaxEventParms = 360;

class Remote final : public RemoteEvents {
public:
    Remote(CommandInterpreter& interpreter, Settings& settings);
    ~Remote() override;

    // The lines of one section, as stored.
    const std::vector<std::string>& Lines(RemoteList list) const;
    // Replaces a section (the editor, loading); marks a change unless loading.
    void Assign(RemoteList list, std::vector<std::string> lines, bool markChanged);
    bool Changed() const { return changed || users.Changed(); }
    void MarkChanged() { changed = true; }

    // The file a section is kept in.
    const std::string& SectionFile(RemoteList list) const { return FileOf(list); }
    // Reads [Users], [Commands], [Events] and [Raw] from their files.
    void Load(ConfigFile& config);
    // Writes the four sections into their files, in one rewrite.
    Result<Ok> Save(ConfigFile& config);

    UserList& Users() { return users; }
    InternalAddressList& Addresses() { return addresses; }
    // The address list answers only while its option is on.
    bool AddressListOn() const;
    std::optional<std::string> KnownAddress(std::string_view nick) const;
    // $level: the level text of nick!user@host, a bare nick or a mask.
    std::string LevelText(std::string_view text) const;
    void SetDefaultLevel(int level);
    int DefaultLevel() const { return users.DefaultLevel(); }

    // Listening switches.
    bool Listening(RemoteSection section) const;
    void SetListening(RemoteSection section, bool on);

    // enable/disable: rewrites the group lines of the named groups; returns
    // whether a line changed.
    bool SetGroups(const std::vector<std::string_view>& names, bool enable);
    // The group names of a section with their state word.
    struct GroupLine {
        std::string name;
        bool enabled = false;
    };
    std::vector<GroupLine> Groups(RemoteList list) const;

    // RemoteEvents.
    bool FireRemoteEvent(std::string_view name, RemoteSection section, const RemoteEventInput& input) override;
    const RemoteEvent* Current() const { return running ? &event : nullptr; }

    // Asked of the rest of the program while the definitions are tested.
    struct Hooks {
        // Whether the own nick is a channel operator on `channel`.
        std::function<bool(std::string_view channel)> ownOp;
        // The channel's key, when its window knows one.
        std::function<std::string(std::string_view channel)> channelKey;
        // A listening switch changed (the toolbar shows them).
        std::function<void()> switchesChanged;
    };
    void SetHooks(Hooks given) { hooks = std::move(given); }

private:
    struct Context;
    struct Winner;
    struct CompiledLine;
    struct SectionIndex;
    const std::vector<CompiledLine>& Compiled(RemoteSection section);
    // The lines to test for an event, in order.
    std::vector<std::size_t> Candidates(RemoteSection section, std::string_view name, std::string_view text);
    bool FireOne(std::string_view name, RemoteSection section, Context& context);
    bool Walk(RemoteSection section, std::string_view name, Context& context, Winner& winner);
    int RunWinner(const std::vector<std::string>& lines, Winner& winner, Context& context);
    bool OwnNick(std::string_view nick) const;
    // ON MODE definitions lock the channel's modes.
    std::string LockCommand(std::string_view channel, std::string_view modes, std::string_view command,
                            std::string_view keyBefore) const;
    std::optional<std::string> Variable(std::string_view name) const;
    bool TargetMatches(std::string_view list, std::string_view target) const;
    std::vector<std::string>& ListOf(RemoteSection section);
    const std::string& FileOf(RemoteList list) const;

    CommandInterpreter& interpreter;
    Settings& settings;
    UserList users;
    InternalAddressList addresses;
    std::vector<std::string> commands;
    std::vector<std::string> events;
    std::vector<std::string> raw;
    bool changed = false;
    Hooks hooks;
    // The parsed lines per section (raw, events, commands), rebuilt after a change.
    std::array<std::unique_ptr<std::vector<CompiledLine>>, 3> compiled;
    std::array<bool, 3> compiledValid{};
    std::array<std::unique_ptr<SectionIndex>, 3> indexes;

    RemoteEvent event;
    bool running = false;
    bool showDefault = true;
    std::string chain;        // what follows the ":>" of the command just run
    std::string chainBuffer;  // every chain of the event, for its length limit
};

// The command an ON MODE definition runs to put the channel's modes back:
// "/mode <channel> <modes>". A lock that removes the key names the key now
// set; a lock that keeps a key removes the key now set (when it is not the
// locked one) and sets the locked key: the one the field gives after the
// letters, else the key the channel had before the change.
std::string BuildModeLock(std::string_view channel, std::string_view modes, std::string_view command,
                          std::string_view keyNow, std::string_view keyBefore);

// Definitions of the older form ([Commands] cm0..., [Events] ev0... kept in
// zolv.ini itself) in the current form. The older form could leave the
// level out (it meant 1) and wrote event names without "ON" ("TEXT",
// "JOIN"); block lines, groups and comments stay as they are.
std::vector<std::string> ConvertOldDefinitions(const std::vector<std::string>& lines, RemoteList list);

// remote, commands, events, enable, disable, groups and the user-list
// commands auser, guser, ruser, rlevel, ulist, dlevel.
class PendingLookups;
void RegisterRemoteCommands(CommandInterpreter& interpreter, Remote& remote, PendingLookups& lookups);

}  // namespace zolv

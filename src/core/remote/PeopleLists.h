// PeopleLists.h: the auto-op, protect and ignore lists, their switches, the
// timed ignores and the commands auto, protect and ignore.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "remote/IgnoreList.h"
#include "remote/OpLists.h"
#include "zolv/util/StringList.h"

namespace zolv {

class CommandInterpreter;
class PendingLookups;
class Remote;
struct Settings;

enum class PeopleList { AutoOp, Protect, Ignore };
enum class PeopleAction { Add, Remove, Toggle };

class PeopleLists final : public OpLists, public IgnoreList {
public:
    explicit PeopleLists(Settings& settings);

    // The first matching entry's text, or none.
    std::optional<std::string> AutoOpMatch(std::string_view address, std::string_view channel) const;
    std::optional<std::string> ProtectMatch(std::string_view nick, std::string_view channel) const;
    std::optional<std::string> IgnoreMatch(std::string_view address, std::string_view kind) const;

    // Adds, removes or toggles an entry; `items` are the channels or ignore
    // kinds (comma-separated, may be empty). Returns the text to show.
    std::string AddOrRemove(PeopleList list, PeopleAction action, std::string_view name, std::string_view items,
                            int seconds = 0);

    bool SwitchOn(PeopleList list) const;
    void SetSwitch(PeopleList list, bool on);

    // One second passed: timed ignores count down. Returns the texts of the
    // entries that ran out and were removed. While a dialog edits the ignore
    // list, an entry that runs out is held at one second: removing it under
    // the dialog would have its OK write it back.
    enum class HoldExpired { No, Yes };
    std::vector<std::string> OnSecondTick(HoldExpired hold = HoldExpired::No);
    // Before the settings are saved: timed ignores are never stored.
    void DropTimedIgnores();
    std::size_t TimedIgnores() const { return timed.size(); }

    // OpLists and IgnoreList, as the message handlers ask.
    bool AutoOpMatches(std::string_view channel, std::string_view address) const override;
    bool IsProtected(std::string_view channel, std::string_view address) const override;
    bool IsIgnored(std::string_view address, std::string_view kind) const override;

private:
    StringList& ListOf(PeopleList list);
    const StringList& ListOf(PeopleList list) const;

    Settings& settings;
    struct Timed {
        std::string mask;
        int seconds = 0;
    };
    std::vector<Timed> timed;
};

// auto, protect and ignore.
void RegisterPeopleCommands(CommandInterpreter& interpreter, PeopleLists& lists, Remote& remote,
                            PendingLookups& lookups);

}  // namespace zolv

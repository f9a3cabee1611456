// ChannelsListDialogModel.h: the channels list's parameters dialog: the
// range of users, the match and hide texts with their switches, the match
// history and the lock of the hide criteria.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolv {

struct Settings;

// What the dialog needs from the rest of the program.
class ChannelsListDialogHost {
public:
    virtual ~ChannelsListDialogHost() = default;
    // The match text the channels list uses now.
    virtual std::string CurrentMatch() const = 0;
    // Whether "&Apply" has anything to filter: a list window with entries,
    // or a saved "channels.txt".
    virtual bool CanFilter() const = 0;
    // The settings changed: keep them (options and [ChannelsList]) and hand
    // the match and hide texts to the channels list.
    virtual void ChannelsListSettingsChanged(std::string_view match, std::string_view hide) = 0;
    // Filters the entries again with the settings now in force.
    virtual void ApplyChannelFilter() = 0;
    // Asks the server for its list; false (and a beep) when it cannot.
    virtual bool RequestChannelList() = 0;
    // A password prompt; no value when cancelled.
    virtual std::optional<std::string> AskPassword(std::string_view prompt) = 0;
    // Changes from one call to the next; the salt of a new lock.
    virtual std::uint64_t SaltSeed() = 0;
    virtual void Beep() = 0;
};

class ChannelsListDialogModel {
public:
    ChannelsListDialogModel(Settings& settings, ChannelsListDialogHost& host);

    // Reads the fields from the settings; the dialog calls it as it opens.
    void Open();

    int minimum = 0;
    int maximum = 999;
    bool matchTopics = false;
    bool hideMatching = false;
    bool hideNonAlnum = true;
    bool noSort = false;
    std::string matchText;
    std::string hideText;  // plain
    // The last match texts, newest first.
    const std::vector<std::string>& History() const { return history; }

    // While a lock is set the hide criteria are not shown, and not changed.
    bool Locked() const;
    // "Loc&k" asks for a new password twice; "Unloc&k" for the password.
    // A short, unequal or wrong entry beeps and changes nothing.
    void LockOrUnlock();
    bool CanApply() const { return host.CanFilter(); }

    // OK and Cancel: the settings (the match text first in the history)
    // are kept.
    void Store();
    // "&Apply": stores, then filters the entries again.
    void Apply();
    // "&Get List!": stores, then asks the server for the list.
    bool GetList();

private:
    Settings& settings;
    ChannelsListDialogHost& host;
    std::vector<std::string> history;
};

}  // namespace zolv

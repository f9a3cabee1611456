// PeopleLists.cpp: matching, adding and removing on the auto-op, protect and
// ignore lists, and their commands.
#include "remote/PeopleLists.h"

#include <algorithm>
#include <cstdlib>

#include "config/Settings.h"
#include "remote/AddressMask.h"
#include "remote/PendingLookups.h"
#include "remote/Remote.h"
#include "script/CommandInterpreter.h"
#include "zolv/util/Ascii.h"

namespace zolv {
namespace {

// Answers who is opped, protected or ignored by scanning three lists in the settings, whose
// entries read "name,item,item". Changes to entries go through AddOrRemove, which returns the
// status text and leaves printing to its caller. Ignores with a time limit are also kept in
// `timed`, which OnSecondTick counts down before removing them the same way.
// RegisterPeopleCommands turns typed commands into these calls; an ignore by mask type may first
// have to wait in PendingLookups for the address.
constexpr std::string_view kTextNotConnected = "*** Not connected to server";
constexpr std::string_view kAllKinds = "private,channel,notice,ctcp,invite";

// Without a comma find gives npos, and the whole entry is the name.
std::string_view FirstField(std::string_view entry) { return entry.substr(0, entry.find(',')); }

// Empty items are skipped: "a,,b," gives "a" and "b". The views point into `list`, so its text
// must outlive the result and stay unchanged meanwhile.
std::vector<std::string_view> Items(std::string_view list) {
    std::vector<std::string_view> items;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (const std::string_view item = list.substr(0, comma); !item.empty()) items.push_back(item);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return items;
}

std::string_view ItemsOf(std::string_view entry) {
    const std::size_t comma = entry.find(',');
    return comma == std::string_view::npos ? std::string_view{} : entry.substr(comma + 1);
}

bool HasItem(const std::vector<std::string_view>& items, std::string_view item) {
    return std::any_of(items.begin(), items.end(), [&](std::string_view i) { return EqualsNoCase(i, item); });
}

struct Texts {
    std::string_view listName;  // "auto-op", "protect", "ignore"
    std::string_view updated;   // "channels", "switches"
};
Texts TextsOf(PeopleList list) {
    switch (list) {
        case PeopleList::AutoOp:
            return {"auto-op", "channels"};
        case PeopleList::Protect:
            return {"protect", "channels"};
        case PeopleList::Ignore:
            break;
    }
    return {"ignore", "switches"};
}

Opt SwitchOption(PeopleList list) {
    return list == PeopleList::AutoOp    ? Opt::AutoOpActive
           : list == PeopleList::Protect ? Opt::ProtectActive
                                         : Opt::IgnoreActive;
}

}  // namespace

PeopleLists::PeopleLists(Settings& given) : settings(given) {}

StringList& PeopleLists::ListOf(PeopleList list) {
    return list == PeopleList::AutoOp    ? settings.autoOp
           : list == PeopleList::Protect ? settings.protect
                                         : settings.ignore;
}
const StringList& PeopleLists::ListOf(PeopleList list) const {
    return list == PeopleList::AutoOp    ? settings.autoOp
           : list == PeopleList::Protect ? settings.protect
                                         : settings.ignore;
}

bool PeopleLists::SwitchOn(PeopleList list) const { return settings.options.On(SwitchOption(list)); }

void PeopleLists::SetSwitch(PeopleList list, bool on) { settings.options[SwitchOption(list)] = on ? 1 : 0; }

// The first entry whose mask fits the address decides. With "*!*@a.net,#one" listed before
// "*!*@a.net", a question about #two gets none, although the second entry would cover it. An empty
// `channel` asks about the mask alone, and an entry without channels covers every channel. The
// list's on/off switch isn't looked at here or in the other two match methods.
std::optional<std::string> PeopleLists::AutoOpMatch(std::string_view address, std::string_view channel) const {
    for (const StringItem& item : settings.autoOp) {
        if (!WildMatch(FirstField(item.text), address)) continue;
        const auto channels = Items(ItemsOf(item.text));
        if (channel.empty() || channels.empty() || HasItem(channels, channel)) return item.text;
        return std::nullopt;  // the first candidate decides
    }
    return std::nullopt;
}

// Names here are plain nicks, compared whole and ignoring case; a '*' in one is no wildcard. As
// with auto-op, the first entry of the nick decides.
std::optional<std::string> PeopleLists::ProtectMatch(std::string_view nick, std::string_view channel) const {
    for (const StringItem& item : settings.protect) {
        if (!EqualsNoCase(FirstField(item.text), nick)) continue;
        const auto channels = Items(ItemsOf(item.text));
        if (channel.empty() || channels.empty() || HasItem(channels, channel)) return item.text;
        return std::nullopt;
    }
    return std::nullopt;
}

// Unlike the two above, an entry that doesn't cover `kind` is passed over and the search goes on,
// so several entries for one mask add up. Kinds are looked for as text within the item list, not
// item by item.
std::optional<std::string> PeopleLists::IgnoreMatch(std::string_view address, std::string_view kind) const {
    for (const StringItem& item : settings.ignore) {
        if (!WildMatch(FirstField(item.text), address)) continue;
        const std::string_view kinds = ItemsOf(item.text);
        if (kind.empty() || kinds.empty() || FindNoCase(kinds, "all") != std::string_view::npos ||
            FindNoCase(kinds, kind) != std::string_view::npos)
            return item.text;
    }
    return std::nullopt;
}

bool PeopleLists::AutoOpMatches(std::string_view channel, std::string_view address) const {
    return AutoOpMatch(address, channel).has_value();
}

// The protect list holds nicks, so only the part before '!' is compared; an address without '!' is
// taken whole.
bool PeopleLists::IsProtected(std::string_view channel, std::string_view address) const {
    return ProtectMatch(address.substr(0, address.find('!')), channel).has_value();
}

bool PeopleLists::IsIgnored(std::string_view address, std::string_view kind) const {
    return IgnoreMatch(address, kind).has_value();
}

std::string PeopleLists::AddOrRemove(PeopleList list, PeopleAction action, std::string_view givenName,
                                     std::string_view items, int seconds) {
    std::string name(givenName);
    // "bob" becomes "bob!*@*", while "*!*@host" stays. Protect names stay bare, because
    // ProtectMatch compares them with a nick.
    if (list != PeopleList::Protect && name.find('!') == std::string::npos) name += "!*@*";
    const Texts texts = TextsOf(list);
    StringList& entries = ListOf(list);
    // The entry of exactly this name: a wider mask listed earlier is never
    // rewritten in its place.
    std::size_t found = StringList::npos;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (EqualsNoCase(FirstField(entries[i].text), name)) {
            found = i;
            break;
        }
    // From here on the action is Add or Remove: a toggle removes a listed name and adds an
    // unlisted one.
    if (action == PeopleAction::Toggle) action = found == StringList::npos ? PeopleAction::Add : PeopleAction::Remove;
    // newItems holds views into this string, so it must live as long as they do.
    const std::string lowered = ToLowerAscii(items);
    const auto newItems = Items(lowered);

    if (action == PeopleAction::Add) {
        // A copy, because the views in `existing` point into it and the entry itself is erased
        // further down.
        std::string oldItems = found == StringList::npos ? std::string{} : std::string(ItemsOf(entries[found].text));
        std::string merged = oldItems;
        const auto existing = Items(oldItems);
        for (const std::string_view item : newItems) {
            // The second test catches repeats among the new items: old "#a" with new "#b,#b,#a"
            // gives "#a,#b". `merged` is split afresh each time, since appending can move its text
            // and leave older views dangling.
            if (HasItem(existing, item) || HasItem(Items(merged), item)) continue;
            if (!merged.empty()) merged += ',';
            merged += item;
        }
        const bool isNew = found == StringList::npos;
        // An updated entry is erased and appended, so it moves to the end of the list. For auto-op
        // this can change which entry is met first.
        if (!isNew) entries.Erase(found);
        entries.Append(merged.empty() ? name : name + "," + merged);
        // Adding turns the whole list on, even after it was switched off; removing leaves the
        // switch as it is.
        SetSwitch(list, true);
        if (list == PeopleList::Ignore && seconds > 0) {
            // A new time limit replaces the running one, so a mask has one timer at most. Adding
            // the mask again without a limit leaves the earlier timer running.
            std::erase_if(timed, [&](const Timed& t) { return EqualsNoCase(t.mask, name); });
            timed.push_back({name, seconds});
        }
        if (isNew) return "*** Added " + name + " to " + std::string(texts.listName) + " list";
        return "*** Updated " + std::string(texts.listName) + " " + std::string(texts.updated) + " for " + name;
    }

    if (found == StringList::npos) return "*** " + name + " isn't in " + std::string(texts.listName) + " list";
    const std::string oldItems(ItemsOf(entries[found].text));
    std::string kept;
    for (const std::string_view item : Items(oldItems)) {
        if (HasItem(newItems, item)) continue;
        if (!kept.empty()) kept += ',';
        kept += item;
    }
    // An entry left without items has to go, because the match methods read an empty item list as
    // everything. Taking "#a" from "x,#a,#b" leaves "x,#b"; taking both, or naming no items,
    // removes the entry.
    if (newItems.empty() || kept.empty()) {
        entries.Erase(found);
        return "*** Removed " + name + " from " + std::string(texts.listName) + " list";
    }
    entries[found].text = name + "," + kept;
    return "*** Updated " + std::string(texts.listName) + " " + std::string(texts.updated) + " for " + name;
}

// Each call counts as one second, so a limit of 3 falls due on the third call. While `hold` is
// Yes, a timer that reaches zero goes back to 1 and falls due on the first later call without the
// hold. Returns one status text per ignore removed.
std::vector<std::string> PeopleLists::OnSecondTick(HoldExpired hold) {
    std::vector<std::string> texts;
    std::vector<std::string> due;
    for (auto it = timed.begin(); it != timed.end();) {
        if (--it->seconds <= 0 && hold == HoldExpired::Yes) {
            it->seconds = 1;  // tried again on the next tick
            ++it;
        } else if (it->seconds <= 0) {
            due.push_back(it->mask);
            it = timed.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::string& mask : due) {
        // Removing an ignore by command doesn't stop its timer. Without this test such a mask
        // would later give an "isn't in ignore list" text.
        const bool listed = std::any_of(settings.ignore.begin(), settings.ignore.end(),
                                        [&](const StringItem& i) { return EqualsNoCase(FirstField(i.text), mask); });
        if (listed) texts.push_back(AddOrRemove(PeopleList::Ignore, PeopleAction::Remove, mask, {}));
    }
    return texts;
}

void PeopleLists::DropTimedIgnores() {
    // No items are passed, so the whole entry goes, including kinds once added without a limit.
    // The loop relies on a removal leaving `timed` alone.
    for (const Timed& t : timed) (void)AddOrRemove(PeopleList::Ignore, PeopleAction::Remove, t.mask, {});
    timed.clear();
}

// --- commands ----------------------------------------------------------------

void RegisterPeopleCommands(CommandInterpreter& interpreter, PeopleLists& lists, Remote& remote,
                            PendingLookups& lookups) {
    struct Switched {
        std::string_view command;
        PeopleList list;
        std::string_view title;
    };
    for (const Switched s :
         {Switched{"auto", PeopleList::AutoOp, "Auto-Op"}, Switched{"protect", PeopleList::Protect, "Protect"}}) {
        // `s` is copied because the loop variable is gone when the command runs; `lists` is only
        // referred to and must outlive the handler.
        interpreter.RegisterCommand(s.command, [&lists, s](CommandCall& call) {
            std::string_view first = call.Word(1);
            // The words "on" and "off" are taken as the switch first, so a nick of that name can
            // only be added with -a in front.
            if (first.empty() || EqualsNoCase(first, "on") || EqualsNoCase(first, "off")) {
                if (!first.empty()) lists.SetSwitch(s.list, EqualsNoCase(first, "on"));
                call.interpreter.PrintStatus("*** " + std::string(s.title) + " is " +
                                             (lists.SwitchOn(s.list) ? "ON" : "OFF"));
                return kRunCompleted;
            }
            // `at` is the index of the name: 1, or 2 after a switch. For "auto -r bob #a #b" the
            // name is "bob" and the channels become "#a,#b".
            std::size_t at = 1;
            PeopleAction action = PeopleAction::Add;
            if (EqualsNoCase(first, "-a") || EqualsNoCase(first, "-r")) {
                action = EqualsNoCase(first, "-r") ? PeopleAction::Remove : PeopleAction::Add;
                ++at;
            }
            const std::string_view name = call.Word(at);
            if (name.empty()) {
                call.interpreter.Host().Beep();
                return kRunStopped;
            }
            std::string channels;
            for (std::size_t i = at + 1; i < call.Count(); ++i) {
                if (!channels.empty()) channels += ',';
                channels += call.Word(i);
            }
            call.interpreter.PrintStatus(lists.AddOrRemove(s.list, action, name, channels));
            return kRunCompleted;
        });
    }

    interpreter.RegisterCommand("ignore", [&lists, &remote, &lookups](CommandCall& call) {
        const std::string_view first = call.Word(1);
        if (first.empty() || EqualsNoCase(first, "on") || EqualsNoCase(first, "off")) {
            if (!first.empty()) lists.SetSwitch(PeopleList::Ignore, EqualsNoCase(first, "on"));
            call.interpreter.PrintStatus(std::string("*** Ignore is ") +
                                         (lists.SwitchOn(PeopleList::Ignore) ? "ON" : "OFF"));
            return kRunCompleted;
        }
        std::size_t at = 1;
        PeopleAction action = PeopleAction::Add;
        std::string kinds;
        int seconds = 0;
        // A lone "-" is no switch word and is taken as the name.
        const bool switches = first.size() > 1 && first.front() == '-';
        if (switches) {
            ++at;
            static constexpr struct {
                char letter;
                std::string_view kind;
            } kKinds[] = {{'p', "private"}, {'c', "channel"}, {'n', "notice"}, {'t', "ctcp"}, {'i', "invite"}};
            // Letters are read left to right, the later of 'r' and 'a' wins, and unknown ones are
            // passed over. "-pu30c" gives "private,channel" and 30 seconds.
            for (std::size_t i = 1; i < first.size(); ++i) {
                const char c = AsciiLower(first[i]);
                if (c == 'r') action = PeopleAction::Remove;
                if (c == 'a') action = PeopleAction::Add;
                for (const auto& k : kKinds)
                    if (c == k.letter && kinds.find(k.kind) == std::string::npos)
                        kinds += (kinds.empty() ? "" : ",") + std::string(k.kind);
                if (c == 'u') {
                    std::size_t end = i + 1;
                    while (end < first.size() && first[end] >= '0' && first[end] <= '9') ++end;
                    const std::string digits(first.substr(i + 1, end - i - 1));
                    // "-u" alone means 60 seconds and "-u1" is raised to 2. Cutting at nine digits
                    // keeps the number within an int.
                    seconds = digits.empty() ? 60 : std::max(2, std::atoi(digits.substr(0, 9).c_str()));
                    // Stops on the last digit, as the loop's own step moves on to the next letter.
                    i = end - 1;
                }
            }
        }
        // Without kind letters all five kinds are spelled out, so a removal takes all five from
        // the entry, which goes if nothing else is left.
        if (kinds.empty()) kinds = kAllKinds;
        const std::string name(call.Word(at));
        if (name.empty()) {
            call.interpreter.Host().Beep();
            return kRunStopped;
        }
        CommandInterpreter& interp = call.interpreter;
        // Action, kinds and seconds are copied because this may run from the look-up queue long
        // after the command has returned; the lists and the interpreter are held by reference.
        auto apply = [&lists, &interp, action, kinds, seconds](std::string_view mask) {
            interp.PrintStatus(lists.AddOrRemove(PeopleList::Ignore, action, mask, kinds, seconds));
        };
        const std::string_view typeWord = call.Word(at + 1);
        const int type = typeWord.empty() ? 0 : std::atoi(std::string(typeWord.substr(0, 9)).c_str());
        // A second word that is no positive number stops the command without a message. After a
        // switch word it is ignored instead, and the name is used as given.
        if (!typeWord.empty() && type <= 0 && !switches) return kRunStopped;
        if (typeWord.empty() || type <= 0) {
            apply(name);
            return kRunCompleted;
        }
        ScriptHost& host = interp.Host();
        if (!host.ServerConnected()) {
            interp.PrintStatus(kTextNotConnected);
            return kRunStopped;
        }
        // An address BuildMask can't take apart gives no mask, and then nothing is added, removed
        // or printed.
        auto byAddress = [apply, type](std::string_view address) {
            if (const auto mask = BuildMask(address, type)) apply(*mask);
        };
        if (const auto known = remote.KnownAddress(name)) {
            byAddress(*known);
            return kRunCompleted;
        }
        // Queued before the request is sent, so the record is waiting when the reply comes. The
        // queue keeps its own copies of the name and the action.
        lookups.Queue(name, byAddress);
        host.SendServerLine("WHOIS " + name + "\n", false);
        return kRunCompleted;
    });
}

}  // namespace zolv

// RemoteCommands.cpp: the commands of remote scripting: switches, groups and
// the users list.
#include <cstdlib>

#include "remote/AddressMask.h"
#include "remote/PendingLookups.h"
#include "remote/Remote.h"
#include "script/CommandInterpreter.h"
#include "zolv/util/Ascii.h"

namespace zolv {
namespace {

// Registers handlers that parse their words, call into Remote or its users list and print the
// outcome; word 0 is the command name, so arguments start at word 1. Handlers that lack a needed
// argument or connection return kRunStopped. Where a user's address is needed, a known one is used
// at once; otherwise a callback is queued and a WHOIS sent, so the list may change after the
// command has returned. The lambdas hold remote and lookups by reference, so both must outlive the
// registered commands.
constexpr std::string_view kTextNotConnected = "*** Not connected to server";

// Every word other than "on" counts as off, so a mistyped switch turns listening off instead of
// leaving it alone.
bool IsOn(std::string_view word) { return EqualsNoCase(word, "on"); }

// A missing or non-numeric word reads as 0 through atoi, and a number outside 0 to 4 falls back to
// 0 as well: "3" gives 3, "7" gives 0.
int MaskType(std::string_view word) {
    const int type = std::atoi(std::string(word).c_str());
    return type >= 0 && type <= 4 ? type : 0;
}

void Say(CommandCall& call, std::string_view text) { call.interpreter.Host().Print(call.window, text, kColourInfo); }

// The raw section plays no part here, so the text can say that remote is off while raw listening
// is still on.
std::string SwitchText(const Remote& remote) {
    const bool commands = remote.Listening(RemoteSection::Commands);
    const bool events = remote.Listening(RemoteSection::Events);
    if (commands && events) return "*** Remote is on";
    if (commands) return "*** Commands are on";
    if (events) return "*** Events are on";
    return "*** Remote is off";
}

}  // namespace

void RegisterRemoteCommands(CommandInterpreter& interpreter, Remote& remote, PendingLookups& lookups) {
    interpreter.RegisterCommand("remote", [&remote](CommandCall& call) {
        // Without an argument nothing is set and the current state is only shown. With one,
        // commands and events get the same value, while the raw switch keeps its own.
        if (call.Count() > 1) {
            remote.SetListening(RemoteSection::Commands, IsOn(call.Word(1)));
            remote.SetListening(RemoteSection::Events, IsOn(call.Word(1)));
        }
        call.interpreter.PrintStatus(SwitchText(remote));
        return kRunCompleted;
    });
    interpreter.RegisterCommand("commands", [&remote](CommandCall& call) {
        if (call.Count() > 1) remote.SetListening(RemoteSection::Commands, IsOn(call.Word(1)));
        call.interpreter.PrintStatus(remote.Listening(RemoteSection::Commands) ? "*** Commands are on"
                                                                               : "*** Commands are off");
        return kRunCompleted;
    });
    interpreter.RegisterCommand("events", [&remote](CommandCall& call) {
        if (call.Count() > 1) remote.SetListening(RemoteSection::Events, IsOn(call.Word(1)));
        call.interpreter.PrintStatus(remote.Listening(RemoteSection::Events) ? "*** Events are on"
                                                                             : "*** Events are off");
        return kRunCompleted;
    });
    for (const bool enable : {true, false}) {
        // The loop variable is captured by value because each handler runs long after the loop has
        // ended.
        interpreter.RegisterCommand(enable ? "enable" : "disable", [&remote, enable](CommandCall& call) {
            // Skipping word 0 drops the command name; begin() + 1 relies on that word being
            // present.
            std::vector<std::string_view> names(call.words.begin() + 1, call.words.end());
            if (!remote.SetGroups(names, enable)) {
                call.interpreter.PrintStatus("*** No groups needed to be changed");
                return kRunCompleted;
            }
            call.interpreter.PrintStatus(enable ? "*** Group(s) enabled" : "*** Group(s) disabled");
            return kRunCompleted;
        });
    }
    interpreter.RegisterCommand("groups", [&remote](CommandCall& call) {
        const std::string_view which = call.Word(1);
        // A letter anywhere in the word selects the filter, so "-e" and "enabled" do the same. The
        // e is tested first and wins when both letters occur; with neither, all groups are listed
        // together with their state.
        const bool enabled = which.find_first_of("eE") != std::string_view::npos;
        const bool disabled = !enabled && which.find_first_of("dD") != std::string_view::npos;
        ScriptHost& host = call.interpreter.Host();
        const WindowId status = host.StatusWindow();
        const struct {
            RemoteList list;
            std::string_view title;
        } kLists[] = {{RemoteList::Commands, "Commands"}, {RemoteList::Events, "Events"}, {RemoteList::Raw, "Raw"}};
        for (const auto& section : kLists) {
            const std::string heading = enabled ? "* Enabled " : disabled ? "* Disabled " : "* In ";
            host.Print(status, heading + std::string(section.title) + ":", kColourInfo);
            bool any = false;
            for (const Remote::GroupLine& group : remote.Groups(section.list)) {
                if ((enabled && !group.enabled) || (disabled && group.enabled)) continue;
                std::string line = " " + group.name;
                if (!enabled && !disabled) line += group.enabled ? " start" : " disabled";
                host.Print(status, line, kColourInfo);
                any = true;
            }
            // A section whose groups were all filtered out still gets a line, so its heading is
            // never left bare.
            if (!any) host.Print(status, " [none]", kColourInfo);
        }
        return kRunCompleted;
    });

    // --- the users list ----------------------------------------------------

    interpreter.RegisterCommand("auser", [&remote](CommandCall& call) {
        std::size_t at = 1;
        // With "-a" the levels and the name each move one word to the right. The flag also decides
        // between adding to an existing entry and replacing it: "/auser 5 ann" replaces, "/auser
        // -a =7 ann" merges.
        const bool add = EqualsNoCase(call.Word(1), "-a");
        if (add) ++at;
        if (call.Word(at + 1).empty()) {
            call.interpreter.Host().Beep();
            return kRunStopped;
        }
        // The second word serves as both the display name and the stored address. An empty result
        // means the list did not change, and then nothing is printed.
        if (auto text = remote.Users().AddUser(call.Word(at + 1), call.Word(at), !add, call.Word(at + 1)))
            Say(call, *text);
        return kRunCompleted;
    });
    interpreter.RegisterCommand("guser", [&remote, &lookups](CommandCall& call) {
        std::size_t at = 1;
        const bool add = EqualsNoCase(call.Word(1), "-a");
        if (add) ++at;
        // Levels and nick are copied into strings because the callback below may run after the
        // command's words are gone.
        const std::string levels(call.Word(at));
        const std::string nick(call.Word(at + 1));
        if (nick.empty()) {
            call.interpreter.Host().Beep();
            return kRunStopped;
        }
        const int type = MaskType(call.Word(at + 2));
        const WindowId window = call.window;
        ScriptHost& host = call.interpreter.Host();
        // The callback takes its own copies and the window id instead of the call, which may have
        // ended by the time an address arrives. The host is held by reference and must live until
        // then.
        auto addUser = [&remote, &host, levels, nick, add, type, window](std::string_view address) {
            const auto mask = BuildMask(address, type);
            if (!mask) return;
            if (auto text = remote.Users().AddUser(nick, levels, !add, *mask)) host.Print(window, *text, kColourInfo);
        };
        // A known address needs no server, so this path also works while disconnected.
        if (const auto known = remote.KnownAddress(nick)) {
            addUser(*known);
            return kRunCompleted;
        }
        if (!host.ServerConnected()) {
            call.interpreter.PrintStatus(kTextNotConnected);
            return kRunStopped;
        }
        // The callback is queued before the WHOIS is sent, so it is already in place when the
        // reply comes.
        lookups.Queue(nick, addUser);
        host.SendServerLine("WHOIS " + nick + "\n", false);
        return kRunCompleted;
    });
    interpreter.RegisterCommand("ruser", [&remote, &lookups](CommandCall& call) {
        std::size_t at = 1;
        std::optional<std::string> levels;
        const std::string_view first = call.Word(1);
        // The first word is taken as levels only if it starts with a digit or "=" and another word
        // follows. "/ruser =5 ann" takes level 5 from ann, while "/ruser 5" treats "5" as the
        // address to remove.
        if (!first.empty() && (first.front() == '=' || (first.front() >= '0' && first.front() <= '9')) &&
            call.Count() > 2) {
            levels = std::string(first);
            ++at;
        }
        const std::string who(call.Word(at));
        if (who.empty()) {
            Say(call, "* /ruser: insufficient parameters");
            return kRunStopped;
        }
        ScriptHost& host = call.interpreter.Host();
        const WindowId window = call.window;
        // Without levels the whole entry goes; with them only those levels are taken off. The
        // levels are kept as an owned string because this may run from a later lookup.
        auto removeUser = [&remote, &host, levels, window](std::string_view mask) {
            const std::string text = remote.Users().RemoveUser(
                mask, levels ? std::optional<std::string_view>(*levels) : std::optional<std::string_view>());
            host.Print(window, text, kColourInfo);
        };
        // With no word after the name, the name is matched as written and no address is needed.
        // "/ruser 5 ann" has three words and at is 2, so it ends here; "/ruser 5 ann 3" goes on to
        // build a type 3 mask.
        if (call.Count() <= at + 1) {
            removeUser(who);
            return kRunCompleted;
        }
        // This check comes before the search for a known address, so the form with a mask type
        // needs a connection even when the address is known.
        if (!host.ServerConnected()) {
            call.interpreter.PrintStatus(kTextNotConnected);
            return kRunStopped;
        }
        const int type = MaskType(call.Word(at + 1));
        // removeUser is captured by copy, since this callback can outlive the handler's locals.
        auto removeByAddress = [removeUser, type](std::string_view address) {
            if (const auto mask = BuildMask(address, type)) removeUser(*mask);
        };
        if (const auto known = remote.KnownAddress(who)) {
            removeByAddress(*known);
            return kRunCompleted;
        }
        lookups.Queue(who, removeByAddress);
        host.SendServerLine("WHOIS " + who + "\n", false);
        return kRunCompleted;
    });
    interpreter.RegisterCommand("rlevel", [&remote](CommandCall& call) {
        // With "-r" the level is taken out of every entry that holds it; without it, entries whose
        // first level equals it are removed whole.
        const bool subtract = EqualsNoCase(call.Word(1), "-r");
        const std::string_view level = call.Word(subtract ? 2 : 1);
        if (level.empty()) {
            Say(call, "* /rlevel: insufficient parameters");
            return kRunStopped;
        }
        call.interpreter.PrintStatus(remote.Users().RemoveLevel(level, subtract));
        return kRunCompleted;
    });
    interpreter.RegisterCommand("ulist", [&remote](CommandCall& call) {
        std::string_view arg = call.Word(1);
        if (arg.empty()) {
            Say(call, "* /ulist: No user level specified");
            return kRunStopped;
        }
        // A bare number means an exact match. "<10" becomes op '<' with n 10, which lists levels
        // up to and including 10.
        char op = '=';
        if (arg.front() == '<' || arg.front() == '>' || arg.front() == '=') {
            op = arg.front();
            arg.remove_prefix(1);
        }
        // A lone operator or a word that is no number gives 0, for which ListUsers returns
        // nothing; the heading and the end line still appear.
        const int n = std::atoi(std::string(arg).c_str());
        ScriptHost& host = call.interpreter.Host();
        const WindowId status = host.StatusWindow();
        host.Print(status, "* Remote users list:", kColourInfo);
        for (const std::string& line : remote.Users().ListUsers(op, n)) host.Print(status, line, kColourInfo);
        host.Print(status, "* End of users list", kColourInfo);
        return kRunCompleted;
    });
    interpreter.RegisterCommand("dlevel", [&remote](CommandCall& call) {
        // Without a number the level stays and is only shown.
        if (!call.Word(1).empty()) {
            // The value is limited while still a long long, so 3000000000 becomes 999 before it is
            // narrowed to int. Text that is no number reads as 0 and becomes 1.
            const long long n = std::atoll(std::string(call.Word(1)).c_str());
            remote.SetDefaultLevel(n < 1 ? 1 : n > 999 ? 999 : static_cast<int>(n));
        }
        Say(call, "* Remote default user level is set to " + std::to_string(remote.Users().DefaultLevel()));
        return kRunCompleted;
    });
}

}  // namespace zolv

// ChannelCommands.cpp: the channel, mode and server commands, with timed unbans and address requests.
#include "commands/ChannelCommands.h"

#include "commands/CommandWords.h"

#include <algorithm>

#include "config/Settings.h"
#include "protocol/ProtocolWindows.h"
#include "remote/AddressMask.h"
#include "ui/ChannelsListFilter.h"
#include "ui/WindowList.h"
#include "zolv/util/Ascii.h"
#include "zolv/util/Utf8.h"

namespace zolv {

namespace {

constexpr std::string_view kTextNotConnected = "*** Not connected to server";
constexpr std::string_view kTextJoinNoChannel = "* /join: No channel specified";
constexpr std::string_view kTextPartNoChannel = "* /part: No channel specified";
constexpr std::string_view kTextPartedAll = "*** Parted all channels";
constexpr std::string_view kTextNickNone = "* /nick: No nickname specified";
constexpr std::string_view kTextCloseMsgNone = "* /closemsg: insufficient parameters";
constexpr std::string_view kTextBanInsufficient = "* /ban: insufficient parameters";
constexpr std::string_view kTextBanInvalid = "* /ban: invalid parameters";
constexpr std::string_view kTextPopInvalid = "* /pop: Invalid parameters";
constexpr std::string_view kTextChannelNotOn = "* /channel: You're not on a channel";
constexpr std::string_view kTextListInProgress = "*** Listing in progress...";
constexpr std::string_view kTextServerFormat = "* /server: Invalid server format";
constexpr std::string_view kTextServerNumber = "* /server: Invalid server number";
constexpr std::string_view kTextServerGroup = "* /server: No such server group";
constexpr std::string_view kTextServerNone = "* /server: No server specified";
constexpr std::string_view kTextDisconnected = "*** Disconnected";

// Counted in bytes with the leading "PART " and without the newline.
constexpr std::size_t kPartAllLimit = 650;
constexpr int kDefaultUnbanSeconds = 30;
// Raises shorter requests: -u5 gives 10 seconds, while a bare -u takes the default of 30.
constexpr int kMinimumUnbanSeconds = 10;
// The number of TickCooldown calls during which a further /channel is refused.
constexpr int kChannelInfoSeconds = 25;
constexpr std::size_t kListMatchLimit = 255;
constexpr int kColourEventText = 2;

// Option positions.

bool IsChannelName(std::string_view name) { return !name.empty() && (name.front() == '#' || name.front() == '&'); }
// Compares directly, so the locale has no say and the bytes of a multi-byte UTF-8 character are
// simply not digits.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The four arguments are kept as references, so they must outlive this object.
ChannelCommands::ChannelCommands(ScriptHost& scriptHost, MessagingHost& messagingHost, ChannelHost& channelHost,
                                 Settings& currentSettings)
    : host(scriptHost), messaging(messagingHost), channels(channelHost), settings(currentSettings) {}

// Returns the stop code so that a command can report and leave in one statement. The text goes to
// the status window, whichever window the command was typed in.
int ChannelCommands::NotConnected() {
    messaging.Echo(host.StatusWindow(), kTextNotConnected, kColourInfo, 0);
    return kRunStopped;
}

// An empty window id falls back to the status window, so the text still has a place to go.
void ChannelCommands::Say(WindowId window, std::string_view text, int colour) {
    host.Print(window ? window : host.StatusWindow(), text, colour);
}

int ChannelCommands::JoinCommand(const CommandCall& call) {
    if (!host.ServerConnected()) return NotConnected();
    if (call.Count() < 2) {
        Say(call.window, kTextJoinNoChannel);
        return kRunStopped;
    }
    // The whole first word is looked up as one name, so a list such as "#a,#b" is not taken apart
    // here. An open channel is raised and no JOIN is sent; a window of another kind with that name
    // does not count.
    if (const WindowId open = host.FindWindow(call.Word(1)); open && host.KindOf(open) == WindowKind::Channel) {
        messaging.RaiseWindow(open);
        host.Beep();
        return kRunCompleted;
    }
    // Joins every word from the first on, so channel keys typed after the names go along.
    host.SendServerLine("JOIN " + call.Joined(1) + "\n", call.remote);
    return kRunCompleted;
}

// "/part #a bye now" sends "PART #a :bye now", and "/part bye now" typed in the window of #a sends
// the same. Outside a channel window the first word is taken as the channel, whatever it begins
// with.
int ChannelCommands::PartCommand(const CommandCall& call) {
    if (!host.ServerConnected()) return NotConnected();
    // The channels are the first word; what follows is the part message, the
    // trailing parameter. Without a channel word a channel window parts itself.
    std::string channels;
    // Index of the first word of the part message; it moves to 2 once word 1 has been used as the
    // channel.
    std::size_t message = 1;
    // The count is tested first because front() needs a word to look at. Four prefixes are
    // accepted here, where IsChannelName knows only '#' and '&'.
    if (call.Count() > 1 && std::string_view("#&+!").find(call.Word(1).front()) != std::string_view::npos) {
        channels = call.Word(1);
        message = 2;
    } else if (host.KindOf(call.window) == WindowKind::Channel) {
        channels = host.WindowName(call.window);
    } else if (call.Count() > 1) {
        channels = call.Word(1);
        message = 2;
    } else {
        Say(call.window, kTextPartNoChannel);
        return kRunStopped;
    }
    std::string line = "PART " + channels;
    if (call.Count() > message) {
        const std::string text = call.Joined(message);
        // A colon typed by the user already marks the trailing parameter; a second one would
        // become part of the message.
        line += text.front() == ':' ? " " : " :";
        line += text;
    }
    host.SendServerLine(line + "\n", call.remote);
    return kRunCompleted;
}

// Packs the channel names into as few PART lines as the limit allows, in window order. With 600
// bytes in the line, a name of 60 would make 661 with its comma, so the line is sent and the name
// opens the next one.
int ChannelCommands::PartAllCommand(const CommandCall& call) {
    // Sending reports a missing connection itself.
    std::string line = "PART ";
    for (std::size_t i = 0; i < host.WindowCount(); ++i) {
        const WindowId window = host.WindowAt(i);
        if (host.KindOf(window) != WindowKind::Channel) continue;
        const std::string name = host.WindowName(window);
        // "PART " is five bytes, so this size means that no name has been added yet and no comma
        // is due.
        const bool first = line.size() == 5;
        if (line.size() + (first ? 0 : 1) + name.size() <= kPartAllLimit) {
            if (!first) line += ',';
            line += name;
            continue;
        }
        host.SendServerLine(line + "\n", call.remote);
        line = "PART " + name;
    }
    // Sends what is left over. Without channel windows the line is still the bare five bytes, and
    // nothing goes to the server.
    if (line.size() > 5) host.SendServerLine(line + "\n", call.remote);
    Say(host.StatusWindow(), kTextPartedAll);
    return kRunCompleted;
}

// While connected the nick is only requested from the server and the setting stays as it is.
// Offline the words are stored as the nick and the alternate nick for later use.
int ChannelCommands::NickCommand(const CommandCall& call) {
    const std::string_view nick = call.Word(1);
    if (nick.empty()) {
        Say(call.window, kTextNickNone);
        return kRunStopped;
    }
    if (host.ServerConnected()) {
        // Both nicks refused: the registration waits for this one.
        if (channels.Registering() && channels.WaitingForNick()) channels.AdoptAlternateNick(nick);
        host.SendServerLine("NICK :" + std::string(nick) + "\n", call.remote);
        return kRunCompleted;
    }
    // The length goes through CutPoint because a plain cut at 99 bytes could split a multi-byte
    // character.
    settings.nick = std::string(nick.substr(0, CutPoint(nick, 99)));
    messaging.Echo(host.StatusWindow(), "*** Your nickname is now " + settings.nick, kColourEventText, 0);
    // The second word counts only offline; the connected path has returned by now.
    if (const std::string_view alternate = call.Word(2); !alternate.empty()) {
        settings.anick = std::string(alternate.substr(0, CutPoint(alternate, 99)));
        messaging.Echo(host.StatusWindow(), "*** Your alternate nickname is now " + settings.anick, kColourEventText,
                       0);
    }
    return kRunCompleted;
}

int ChannelCommands::CloseMsgCommand(const CommandCall& call) {
    if (!host.ServerConnected()) return NotConnected();
    const std::string_view nick = call.Word(1);
    if (nick.empty()) {
        Say(call.window, kTextCloseMsgNone);
        return kRunStopped;
    }
    // Having no window of that name is not an error: the command completes quietly.
    if (const WindowId window = host.FindWindow(nick)) channels.CloseWindow(window);
    return kRunCompleted;
}

// The common end of both ways through BanCommand, with the address known at once or given by the
// WHOIS reply. When no mask can be built, neither a ban nor an unban results.
void ChannelCommands::SetBan(WindowId channel, std::string_view address, int type, int unbanSeconds) {
    const std::optional<std::string> mask = BuildMask(address, type);
    if (!mask) return;
    const std::string name = host.WindowName(channel);
    host.SendServerLine("MODE " + name + " +b " + *mask + "\n", false);
    // Zero seconds means a ban without a time limit. The channel is kept by name and not by window
    // id, and TickUnbans looks the window up again when the time is over.
    if (unbanSeconds > 0) unbans.push_back({name, *mask, unbanSeconds});
}

// Takes an optional -u with seconds, an optional channel, a nick and an optional mask type. In
// "/ban -u60 #a joe 2" the index `at` moves from 1 to 2 past the switch and to 3 past the channel,
// so the nick is word 3 and the type word 4.
int ChannelCommands::BanCommand(const CommandCall& call) {
    if (!host.ServerConnected()) return NotConnected();
    if (call.Count() < 2) {
        Say(call.window, kTextBanInsufficient);
        return kRunStopped;
    }
    std::size_t at = 1;
    int unbanSeconds = 0;
    if (StartsWithNoCase(call.Word(1), "-u")) {
        // The seconds are joined to the switch, as in -u60; a number after a space would be read
        // as the nick.
        const std::string_view number = call.Word(1).substr(2);
        unbanSeconds = number.empty() ? kDefaultUnbanSeconds : static_cast<int>(WordNumber(number));
        unbanSeconds = std::max(unbanSeconds, kMinimumUnbanSeconds);
        at = 2;
    }
    WindowId channel = call.window;
    if (IsChannelName(call.Word(at))) {
        // A channel that is not open gives an empty id, which the check below turns into the
        // invalid-parameters message.
        channel = host.FindWindow(call.Word(at));
        ++at;
    }
    if (!channel || host.KindOf(channel) != WindowKind::Channel) {
        Say(call.window, kTextBanInvalid);
        return kRunStopped;
    }
    const std::string_view nick = call.Word(at);
    if (nick.empty()) {
        Say(call.window, kTextBanInsufficient);
        return kRunStopped;
    }
    const std::string_view typeWord = call.Word(at + 1);
    // Only a single digit from 1 to 4 counts; "12", "x" or no word at all gives type 0.
    int type = typeWord.size() == 1 && typeWord[0] >= '1' && typeWord[0] <= '4' ? typeWord[0] - '0' : 0;

    // An address already in the internal list saves the round trip to the server.
    if (settings.options[Opt::AddressList]) {
        if (const std::optional<std::string> address = host.InternalAddress(nick)) {
            SetBan(channel, *address, type, unbanSeconds);
            return kRunCompleted;
        }
    }
    // The address comes with the WHOIS reply; the channel may be gone by then.
    channels.LookUpAddress(nick, [this, channel, type, unbanSeconds](std::string_view address) {
        if (host.KindOf(channel) == WindowKind::Channel) SetBan(channel, address, type, unbanSeconds);
    });
    // Sent after the lookup has been registered, so the reply cannot come before something waits
    // for it. The waiting action holds `this`, so this object must still exist when the action
    // runs.
    host.SendServerLine("WHOIS " + std::string(nick) + "\n", call.remote);
    return kRunCompleted;
}

// Gives operator status to a nick, after a delay in seconds or at once for 0. The channel may
// stand between the delay and the nick; otherwise the command's own window must be a channel.
int ChannelCommands::PopCommand(const CommandCall& call) {
    if (!host.ServerConnected()) return NotConnected();
    auto invalid = [&] {
        Say(call.window, kTextPopInvalid);
        return kRunStopped;
    };
    if (call.Count() < 3 || !IsDigit(call.Word(1).front())) return invalid();
    // Clamped while still a long long, so a huge number becomes 15 before it is narrowed to int. A
    // negative result is then replaced by 1.
    int delay = static_cast<int>(std::clamp<long long>(WordNumber(call.Word(1)), -1, 15));
    if (delay < 0) delay = 1;
    WindowId channel = call.window;
    std::string_view nick = call.Word(2);
    if (IsChannelName(call.Word(2))) {
        channel = host.FindWindow(call.Word(2));
        nick = call.Word(3);
        if (!channel || host.KindOf(channel) != WindowKind::Channel || nick.empty()) return invalid();
    } else if (host.KindOf(channel) != WindowKind::Channel) {
        return invalid();
    }
    const std::string name = host.WindowName(channel);
    const ChannelState* state = channels.Channel(channel);
    // A channel without a state is treated like one where the user is no operator: the server
    // would not accept the mode from either.
    if (!state || state->nicks.Query(host.OwnNick()) != NickRank::Operator) {
        Say(call.window, "*** You are not an Op on " + name);
        return kRunStopped;
    }
    if (delay > 0) {
        // Like an automatic op: a few seconds either way, so that several
        // clients giving the same op do not all send it at once.
        const int r = host.RandomInt(0, 3);
        // A delay of 5 with r = 3 becomes 8 or 2. A delay of 1 could fall to -2, and the floor of
        // 2 catches that.
        delay = host.RandomInt(0, 1) ? delay + r : delay - r;
        if (delay < 2) delay = 2;
        // Only a long delay with an upward shift gets here: 15 + 1 = 16 becomes 8.
        if (delay >= 16) delay = 8;
        channels.ScheduleOp(delay, name, nick);
        return kRunCompleted;
    }
    // Reached only with a delay of 0, which skips the random shift and the schedule.
    host.SendServerLine("MODE " + name + " +o " + std::string(nick) + "\n", false);
    return kRunCompleted;
}

// Asks the server for the ban list of the channel in this window. The reply arrives later; until
// then InfoWindow tells which window it belongs to.
int ChannelCommands::ChannelCommand(const CommandCall& call) {
    if (!host.ServerConnected()) return NotConnected();
    if (host.KindOf(call.window) != WindowKind::Channel) {
        Say(call.window, kTextChannelNotOn);
        host.Beep();
        return kRunStopped;
    }
    // One countdown serves all channels, so a request for #a also holds back one for #b.
    if (infoCountdown > 0) {
        Say(call.window, "*** Waiting " + NumberText(infoCountdown) + "s for reply to previous request...",
            kColourEventText);
        host.Beep();
        return kRunStopped;
    }
    // InfoDone clears only the window, so the full 25 seconds pass even when the reply comes
    // early.
    infoCountdown = kChannelInfoSeconds;
    infoWindow = call.window;
    // Emptied before the request goes out, so the reply is not mixed with the bans of an earlier
    // channel.
    channels.ClearBanList();
    const std::string name = host.WindowName(call.window);
    // +b without a mask changes nothing; it asks the server to list the bans.
    host.SendServerLine("MODE " + name + " +b\n", false);
    Say(call.window, "*** Retrieving " + name + " channel info...", kColourEventText);
    return kRunCompleted;
}

int ChannelCommands::ListCommand(const CommandCall& call) {
    if (!host.ServerConnected()) return NotConnected();
    if (channels.ChannelsListActive()) {
        Say(call.window, kTextListInProgress);
        host.Beep();
        return kRunStopped;
    }
    // References into the settings, so the limits of this command stay there after it returns.
    // They are reset first, and a plain /list therefore drops the limits of the one before.
    auto& minimum = settings.options[Opt::ListMinUsers];
    auto& maximum = settings.options[Opt::ListMaxUsers];
    minimum = 0;
    maximum = 999;
    std::string match;
    for (std::size_t i = 1; i < call.Count(); ++i) {
        const std::string_view word = call.Word(i);
        // A switch needs a word after it. As the last word, "-min" falls through and is taken as
        // the match text.
        if ((EqualsNoCase(word, "-min") || EqualsNoCase(word, "-max")) && i + 1 < call.Count()) {
            const auto value =
                static_cast<std::int32_t>(std::clamp<long long>(WordNumber(call.Word(++i)), -32768, 32767));
            (EqualsNoCase(word, "-min") ? minimum : maximum) = value;
            continue;
        }
        std::string_view text = word;
        // Strips one character at either end: "*linux*" and "#linux" both become "linux", but
        // "*#linux*" becomes "#linux".
        if (!text.empty() && (text.front() == '*' || text.front() == '#')) text.remove_prefix(1);
        if (!text.empty() && text.back() == '*') text.remove_suffix(1);
        // Assigned and not appended, so with several match words the last one counts.
        match = ToLowerAscii(text.substr(0, CutPoint(text, kListMatchLimit)));
    }
    // The minimum comes first because it is the lower bound for the maximum, and std::clamp needs
    // its bounds in order. "-min 50 -max 20" ends as 50 to 50.
    minimum = std::clamp(minimum, 0, 999);
    // A negative maximum means no upper limit. It must be replaced before the clamp, which would
    // otherwise raise it only to the minimum.
    if (maximum < 0) maximum = 999;
    maximum = std::clamp(maximum, minimum, 999);
    channels.SetChannelsListMatch(match);
    // Looks in both the name the server goes by and the configured host, so either one is enough
    // to choose the ranged form of the request.
    const bool ranged = FindNoCase(host.ServerName(), "undernet") != std::string::npos ||
                        FindNoCase(settings.servers.current.host, "undernet") != std::string::npos;
    const std::string line = ChannelListLine(ranged, minimum, maximum);
    channels.ChannelsListRequested();
    host.SendServerLine(line, false);
    return kRunCompleted;
}

// Sends the words to the server as typed. The switch -q leaves out the echo and is not sent
// itself.
int ChannelCommands::QuoteCommand(const CommandCall& call) {
    if (!host.ServerConnected()) return NotConnected();
    const bool quiet = EqualsNoCase(call.Word(1), "-q");
    const std::string text = call.Joined(quiet ? 2 : 1);
    if (text.empty()) {
        // Uses the name that was typed, since this handler serves both quote and raw.
        Say(call.window, "* /" + ToLowerAscii(call.Word(0)) + ": insufficient parameters");
        return kRunStopped;
    }
    if (!quiet) {
        const int colour = settings.options[Opt::HighlightOwn] ? kColourHighlight : kColourNormal;
        messaging.Echo(call.window, "-> SERVER: " + text, colour, 2);
    }
    host.SendServerLine(text + "\n", call.remote);
    return kRunCompleted;
}

// A word with a dot or a leading bracket is an address, a number picks from the server list, any
// other word names a group, and no word keeps the current server. A failed choice returns before
// the connection is touched.
int ChannelCommands::ServerCommand(const CommandCall& call) {
    ServerList& servers = settings.servers;
    const std::string_view word = call.Word(1);
    bool fromGroup = false;
    auto fail = [&](std::string_view text) {
        Say(host.StatusWindow(), text);
        return kRunStopped;
    };
    // The bracket lets in an IPv6 address such as "[::1]", which has no dot; its colons then lead
    // it to ParseServerEntry.
    if (word.find('.') != std::string_view::npos || word.starts_with('[')) {
        // A "+" before the port asks for TLS, as in the server list; the
        // list's own form "host:+port" is taken too.
        ServerEntry entry;
        std::string_view portWord = call.Word(2);
        std::string_view password = call.Word(3);
        if (word.find(':') != std::string_view::npos) {
            entry = ParseServerEntry(word.substr(0, CutPoint(word, 120)));
            // The port was part of the first word, so the second word is the password here.
            if (!portWord.empty()) entry.password = std::string(portWord);
        } else {
            entry.host = std::string(word.substr(0, CutPoint(word, 99)));
            entry.tls = portWord.starts_with('+');
            if (entry.tls) portWord.remove_prefix(1);
            const long long port = portWord.empty() ? -1 : WordNumber(portWord);
            // A missing or impossible port becomes 6667. "+6697" gives TLS on 6697, a lone "+"
            // gives TLS on 6667, and 70000 gives 6667 too.
            entry.port = port <= 0 || port > 65535 ? 6667 : static_cast<int>(port);
            entry.password = std::string(password);
        }
        entry.description = entry.host;
        servers.current = entry;
        // A server named directly belongs to no group, so the rotation left by an earlier group
        // choice is dropped.
        servers.rotation.clear();
    } else if (!word.empty() &&
               (IsDigit(word.front()) || (word.front() == '-' && word.size() > 1 && IsDigit(word[1])))) {
        const long long number = WordNumber(word);
        // "-5" is let into this branch on purpose of the test above, so it is reported as a bad
        // format and not looked up as a group.
        if (number <= 0) return fail(kTextServerFormat);
        // The upper bound is tested before the cast, so the number is sure to fit an int.
        if (number > 100000 || !servers.SelectByNumber(static_cast<int>(number))) return fail(kTextServerNumber);
        servers.rotation.clear();
    } else if (!word.empty()) {
        if (!servers.SelectGroup(word)) return fail(kTextServerGroup);
        // SelectGroup only settles the group; this call makes one of its servers the current one.
        servers.PickNext();
        fromGroup = true;
    }
    if (servers.current.host.empty()) {
        host.Beep();
        return fail(kTextServerNone);
    }
    // With no connection and no attempt under way there is nothing to close, so the short wait is
    // enough.
    if (!host.ServerConnected() && !channels.Connecting()) {
        channels.ConnectAfter(std::chrono::milliseconds(100), fromGroup);
        return kRunCompleted;
    }
    // The old connection or attempt is ended before the new one is scheduled, which then waits a
    // full second instead of a tenth.
    channels.RequestDisconnect();
    channels.ConnectAfter(std::chrono::milliseconds(1000), fromGroup);
    return kRunCompleted;
}

int ChannelCommands::DisconnectCommand(const CommandCall&) {
    // Read before the connection is dropped, as the message depends on it. An attempt still under
    // way counts as live.
    const bool live = host.ServerConnected() || channels.Connecting();
    Say(host.StatusWindow(), live ? kTextDisconnected : kTextNotConnected);
    // Called even when nothing is connected. It prints nothing itself, hence the message above.
    channels.DropConnection();
    return kRunCompleted;
}

void ChannelCommands::TickCooldown() {
    // The countdown stops at 0, and on the tick that reaches it the window is forgotten too, so a
    // request that got no reply does not stay open.
    if (infoCountdown > 0 && --infoCountdown == 0) infoWindow = {};
}

// An unban queued with 30 is sent on the 30th call. Entries run independently, so a later one with
// a shorter time can be lifted first.
void ChannelCommands::TickUnbans() {
    for (auto it = unbans.begin(); it != unbans.end();) {
        if (--it->countdown > 0) {
            ++it;
            continue;
        }
        // A channel left meanwhile: the ban goes with it, nothing to lift.
        if (const WindowId window = host.FindWindow(it->channel); window && host.KindOf(window) == WindowKind::Channel)
            host.SendServerLine("MODE " + it->channel + " -b " + it->mask + "\n", false);
        // Removed whether or not a line was sent. erase returns the entry after it, which is why
        // the loop header does not advance.
        it = unbans.erase(it);
    }
}

// Unbans counted for the old connection would otherwise send their MODE lines on the new one.
void ChannelCommands::Clear() {
    unbans.clear();
    infoCountdown = 0;
    infoWindow = {};
}

// The registered handlers hold `commands` by reference, so it must live as long as the interpreter
// can call them.
void RegisterChannelCommands(CommandInterpreter& interpreter, ChannelCommands& commands) {
    struct Entry {
        std::string_view name;
        // A pointer to a member function lets two names share one handler, as part and leave do,
        // or quote and raw.
        int (ChannelCommands::*handler)(const CommandCall&);
    };
    static constexpr Entry kCommands[] = {
        {"join", &ChannelCommands::JoinCommand},       {"part", &ChannelCommands::PartCommand},
        {"leave", &ChannelCommands::PartCommand},      {"partall", &ChannelCommands::PartAllCommand},
        {"nick", &ChannelCommands::NickCommand},       {"closemsg", &ChannelCommands::CloseMsgCommand},
        {"ban", &ChannelCommands::BanCommand},         {"pop", &ChannelCommands::PopCommand},
        {"channel", &ChannelCommands::ChannelCommand}, {"list", &ChannelCommands::ListCommand},
        {"quote", &ChannelCommands::QuoteCommand},     {"raw", &ChannelCommands::QuoteCommand},
        {"server", &ChannelCommands::ServerCommand},   {"disconnect", &ChannelCommands::DisconnectCommand},
    };
    // The handler is copied into each lambda, so the lambda does not depend on the loop variable.
    for (const Entry& entry : kCommands) {
        interpreter.RegisterCommand(
            entry.name, [&commands, handler = entry.handler](CommandCall& call) { return (commands.*handler)(call); });
    }
}

}  // namespace zolv

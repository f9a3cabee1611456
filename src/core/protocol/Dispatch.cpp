// Dispatch.cpp: routes each assembled server line to its handler.
#include "protocol/Dispatcher.h"

#include <algorithm>
#include <string>

#include "protocol/Formats.h"
#include "protocol/MessageTags.h"
#include "zolv/util/Ascii.h"
#include "zolv/util/Utf8.h"

namespace zolv {

namespace {

// Turns server lines, one at a time, into nick-list changes, window output, replies and remote
// events. DispatchServerLine strips the tags, resets the per-line output state, parses into the
// shared `message` and picks a handler, which reads its words from there: 0 is the sender, 1 the
// command, 2 and up the parameters. Handlers generally update lists and addresses, then print
// through Emit or PrintFrom, then fire their event. Some work outlives the line: OnJoin queues
// auto-ops that OnSecondTick carries out, and OnInvite and OnKick leave marks that a later OnJoin
// picks up.
constexpr std::size_t kMaxPrintedWord = 340;
// OnJoin leaves a channel with a longer name at once, and OnInvite ignores an invitation to one.
constexpr std::size_t kMaxChannelName = 90;
// Limits the topic kept for the window title; the printed line and the event still get the full
// text.
constexpr std::size_t kMaxTopic = 246;
constexpr std::size_t kLastSenders = 5;

// Commands whose first parameter names a channel, a nick or a window; one
// that is empty is dropped rather than opening or searching a nameless one.
bool NeedsTarget(std::string_view command) {
    // The test ignores case, like the command tests in DispatchServerLine. AWAY, CHGHOST, QUIT and
    // PING are not listed, so they reach their handlers even when word 2 is empty.
    for (std::string_view name :
         {"INVITE", "JOIN", "KICK", "KILL", "MODE", "NICK", "NOTICE", "PART", "PRIVMSG", "TOPIC"})
        if (EqualsNoCase(command, name)) return true;
    return false;
}
constexpr int kColourNormal = 0;
constexpr int kColourInfo = 1;
constexpr int kColourEvent = 2;
constexpr int kColourError = 3;
constexpr int kColourNotice = 4;
constexpr int kColourAction = 5;

// An empty name is no channel. A leading '+' is not accepted here; OnPrivmsg tests for that sign
// itself.
bool IsChannelName(std::string_view name) { return !name.empty() && (name[0] == '#' || name[0] == '&'); }

// The limit is in bytes and inclusive: with 246, a text of 246 bytes comes back whole, and one of
// 247 is cut where CutPoint says.
std::string Cut(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    return std::string(text.substr(0, CutPoint(text, limit)));
}

}  // namespace

Dispatcher::Dispatcher(Platform& platform, Settings& settings, ProtocolWindows& windows, ProtocolServer& server,
                       ProtocolParts parts, ProtocolHooks hooks)
    : platform(platform), settings(settings), windows(windows), server(server), hooks(std::move(hooks)) {
    SetParts(parts);
    // The auto-op delay only needs to be unpredictable to other users, not
    // strong: seed a small generator from the clock.
    randomState = static_cast<std::uint64_t>(platform.clock.MonotonicMs()) * 0x9e3779b97f4a7c15ull ^
                  static_cast<std::uint64_t>(platform.clock.Now()) ^ 0x2545f4914f6cdd1dull;
    // Zero is the one state the shift-and-xor steps in QueueAutoOp cannot leave: they would give
    // zero again each time, and the delay would stop varying.
    if (randomState == 0) randomState = 1;
}

Dispatcher::~Dispatcher() {
    if (pendingTimer) platform.timers.Stop(pendingTimer);
    CloseChannelsFile();
}

// Replaces missing parts with do-nothing objects, so handlers can call through these pointers
// without testing them. The whole set is replaced: a part left out of a second call goes back to
// its null object rather than keeping the earlier one.
void Dispatcher::SetParts(ProtocolParts given) {
    parts.remote = given.remote ? given.remote : &nullRemote;
    parts.ignore = given.ignore ? given.ignore : &nullIgnore;
    parts.addresses = given.addresses ? given.addresses : &nullAddresses;
    parts.opLists = given.opLists ? given.opLists : &nullOpLists;
    parts.ctcp = given.ctcp ? given.ctcp : &nullCtcp;
    parts.notify = given.notify ? given.notify : &nullNotify;
}

bool Dispatcher::Option(Opt option) const { return settings.options.On(option); }

std::string Dispatcher::Stamp(std::string text) const {
    if (!TimestampOn()) return text;
    // The time tag of the current line wins over the local clock, so a line the server delivers
    // late is shown with the time it was sent.
    return TimeStamp(platform.clock.ToLocal(lineTime ? *lineTime : platform.clock.Now())) + text;
}

// Separators are drawn in the status window alone, so callers can pass true without knowing which
// window they chose. An empty window or text prints nothing, which lets a handler pass on the
// result of a failed lookup.
void Dispatcher::Emit(WindowId window, std::string_view text, int colour, bool separators, PrintOptions options) {
    if (text.empty() || !window) return;
    const bool status = window == windows.StatusWindow();
    if (status && separators) windows.PrintSeparator(window);
    windows.PrintText(window, text, colour, options);
    if (status && separators) windows.PrintSeparator(window);
}

// Appends the words from k onward to whatever the handler has put in `out.text`, then prints with
// the settings in `out`. After OnNotice sets "-ann:#x-", k = 3 adds the message to give "-ann:#x-
// hello". A negative k adds no words.
void Dispatcher::PrintFrom(long k) {
    if (k >= 0) {
        const std::size_t last = std::min(message.WordCount(), kMaxPrintedWord);
        // The bound is on word positions, not on words added, so printing stops before word 340
        // wherever k starts.
        for (std::size_t i = static_cast<std::size_t>(k); i < last; ++i) {
            if (!out.text.empty()) out.text += ' ';
            out.text += message.Word(i);
        }
    }
    const bool status = out.window == windows.StatusWindow();
    if (status && EqualsNoCase(message.Word(1), "NOTICE")) out.separatorAfter = true;
    if (out.text.empty()) return;
    if (status && out.separatorBefore) windows.PrintSeparator(out.window);
    windows.PrintText(out.window, out.text, out.colour, out.options);
    if (status && out.separatorAfter) windows.PrintSeparator(out.window);
}

// Fills in just the fields the caller left empty. The input is taken by value, so the caller's
// copy stays as it was. The result is what the remote side answered; OnInvite and some paths of
// OnPrivmsg act on false, and the other handlers here ignore it.
bool Dispatcher::Fire(std::string_view name, RemoteEventInput input) {
    if (!input.message) input.message = &message;
    if (input.nick.empty()) input.nick = message.Word(0);
    if (input.address.empty()) input.address = message.SenderAddress();
    return parts.remote->FireRemoteEvent(name, RemoteSection::Events, input);
}

void Dispatcher::PlaySound(EventSound sound) {
    // A hook takes over completely: the sound options and wave names below are then not looked at.
    if (hooks.playSound) {
        hooks.playSound(sound);
        return;
    }
    int mode = 0;
    const std::string* wave = nullptr;
    switch (sound) {
        case EventSound::Query:
            mode = settings.options[Opt::QuerySound], wave = &settings.waves.query;
            break;
        case EventSound::Notice:
            mode = settings.options[Opt::NoticeSound], wave = &settings.waves.notice;
            break;
        case EventSound::Invite:
            mode = settings.options[Opt::InviteSound], wave = &settings.waves.invite;
            break;
        case EventSound::Send:
            mode = settings.options[Opt::SendRequestSound], wave = &settings.waves.send;
            break;
    }
    // Mode 1 beeps and mode 2 plays the wave file; other values stay silent, as does mode 2 with
    // no file name set.
    if (mode == 1) {
        if (hooks.eventBeep) {
            hooks.eventBeep();
        } else {
            platform.ui.Beep();
        }
    }
    if (mode == 2 && wave && !wave->empty()) {
        // A name starting with '/' is used as it stands, and others are appended directly to
        // wavesDir. No slash is put between them, so the directory must bring its own.
        const bool absolute = (*wave)[0] == '/';
        std::string path = absolute ? *wave : settings.dirs.wavesDir + *wave;
        (void)platform.sound.Play(path, SoundMode::NoStop);
    }
}

void Dispatcher::WriteRawLog(std::string_view line) {
    const std::string path = settings.baseDirectory + std::string(kRawLogName);
    // Opened and closed for each line, so what has been written is out of the program's buffers
    // when this returns. Mode "a" adds to an existing log instead of replacing it.
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file) return;  // a log that cannot be opened is skipped
    std::fwrite(line.data(), 1, line.size(), file);
    std::fputc('\n', file);
    std::fclose(file);
}

void Dispatcher::DebugCommand(std::string_view parameter) {
    // Without a parameter the state is only reported. Otherwise "on" in any case switches logging
    // on, and every other word switches it off.
    if (!parameter.empty()) rawLogging = EqualsNoCase(parameter, "on");
    Emit(windows.StatusWindow(), rawLogging ? "*** Output to debug.log is ON" : "*** Output to debug.log is OFF",
         kColourInfo, true);
}

// With `exact` the case must match as well; without it "Ann" and "ann" are the same nick.
bool Dispatcher::IsOwnNick(std::string_view nick, bool exact) const {
    const std::string own = server.OwnNick();
    return exact ? nick == own : EqualsNoCase(nick, own);
}

// Writes `*window` only on success, so a caller's empty WindowId stays empty when the name is
// unknown or its window has no channel state.
ChannelState* Dispatcher::ChannelOf(std::string_view name, WindowId* window) {
    if (name.empty()) return nullptr;
    const WindowId found = windows.FindWindowByName(name);
    if (!found) return nullptr;
    ChannelState* state = windows.Channel(found);
    if (state && window) *window = found;
    return state;
}

// Keeps the address while a channel list still holds the nick. On a part, the nick must therefore
// be removed from the channel it left before this is called, or that channel would keep the
// address alive.
void Dispatcher::DropAddressUnlessShared(std::string_view nick) {
    for (WindowId channel : windows.ChannelWindows()) {
        const ChannelState* state = windows.Channel(channel);
        if (state && state->nicks.Contains(nick)) return;
    }
    parts.addresses->Drop(nick);
}

bool Dispatcher::IgnoredSender(std::string_view kind) const {
    // A line without a sender address cannot be matched, so it counts as not ignored.
    if (!Option(Opt::IgnoreActive) || !message.HasSenderAddress()) return false;
    // Both halves are lowered before the test: nick "Ann" at "A@Host" is looked up as
    // "ann!a@host". The kind, such as "notice" or "private", lets the list treat types of message
    // differently.
    std::string address = ToLowerAscii(message.Word(0));
    address += '!';
    address += ToLowerAscii(message.SenderAddress());
    return parts.ignore->IsIgnored(address, kind);
}

void Dispatcher::DispatchServerLine(std::string_view line) {
    if (line.empty()) return;
    // Logged before the tags are removed, so the log gets the line as it arrived.
    LogRawLine(line);

    // Starts from fresh output settings. Otherwise the colour, indent or beep that OnNotice sets
    // would carry over to the next line.
    out = Output{};
    out.window = windows.StatusWindow();
    // Handlers read the line without its tags; the time tag dates its output.
    const TaggedLine tagged = SplitTags(line);
    // Cleared even when the line has no tags, or it would be stamped with the time of an earlier
    // one.
    lineTime.reset();
    if (!tagged.tags.empty()) {
        if (auto time = TagValue(tagged.tags, "time")) lineTime = ParseServerTime(*time);
    }
    if (tagged.rest.empty()) return;
    message.Parse(tagged.rest);

    const std::string_view first = message.Word(0);
    // ERROR, NOTICE and PING can arrive without a sender, and then the command itself is word 0
    // and the parameters move down by one.
    if (EqualsNoCase(first, "ERROR")) {
        out.colour = kColourEvent;
        out.options.wrapToWidth = true;
        PrintFrom(0);
        return;
    }
    if (EqualsNoCase(first, "NOTICE")) {
        // Skips the command and its target, so "NOTICE AUTH :*** Looking up" is shown as "***
        // Looking up".
        PrintFrom(2);
        return;
    }
    if (EqualsNoCase(first, "PING")) {
        Ping(1);
        return;
    }
    if (!message.HasWord(1)) return;
    // A line without a sender would name a window, a nick or a query "".
    if (first.empty()) return;

    const std::string_view command = message.Word(1);
    // Numeric replies are separated from the named commands here. A command that is not a number
    // must give 0 or less to reach the tests below.
    const long number = LeadingNumber(command);
    if (number > 0) {
        // Clamped before the narrowing to int, so a huge number cannot wrap into a valid reply
        // code. The event name further down uses the unclamped value without leading zeros: "001"
        // is handled as 1 and fires "1".
        const int reply = number > 99999 ? 99999 : static_cast<int>(number);
        HandleNumericReply(reply, message.TrailingIndex());
        // Raw events run after the built-in handling, and their result is not used, so a script
        // can react to a reply but not suppress it here.
        if (Option(Opt::RemoteRaw)) {
            const std::string name = std::to_string(number);
            RemoteEventInput input;
            input.message = &message;
            input.nick = message.Word(0);
            input.text = message.Trailing();
            parts.remote->FireRemoteEvent(name, RemoteSection::Raw, input);
        }
        return;
    }

    // Rejected in one place, so the handlers of the listed commands can count on a non-empty word
    // 2.
    if (NeedsTarget(command) && message.Word(2).empty()) return;
    // An invitation to our own nick may play a sound and lead to a join; one to somebody else is
    // merely reported in the channel.
    if (EqualsNoCase(command, "INVITE")) return IsOwnNick(message.Word(2), false) ? OnInvite() : OnInviteNotify();
    if (EqualsNoCase(command, "AWAY")) return OnAway();
    if (EqualsNoCase(command, "CHGHOST")) return OnChghost();
    // Swallowed on purpose: without this test it would reach the last line of this function and be
    // printed in full.
    if (EqualsNoCase(command, "ACCOUNT")) return;
    if (EqualsNoCase(command, "JOIN")) return OnJoin();
    if (EqualsNoCase(command, "KICK")) return OnKick();
    if (EqualsNoCase(command, "KILL")) return OnKill();
    if (EqualsNoCase(command, "MODE")) return OnMode();
    if (EqualsNoCase(command, "NICK")) return OnNick();
    if (EqualsNoCase(command, "NOTICE")) return OnNotice();
    if (EqualsNoCase(command, "PART")) return OnPart();
    // A server may put its name before a PING; left unanswered it would end
    // the connection, so it is answered like the bare form, with its last
    // parameter (the token the server checks).
    if (EqualsNoCase(command, "PING")) return Ping(std::max<std::size_t>(message.WordCount() - 1, 2));
    if (EqualsNoCase(command, "PONG")) {
        Emit(windows.StatusWindow(), "*** PONG from " + std::string(message.Word(0)), kColourInfo, true);
        return;
    }
    if (EqualsNoCase(command, "PRIVMSG")) return OnPrivmsg();
    if (EqualsNoCase(command, "QUIT")) return OnQuit();
    if (EqualsNoCase(command, "TOPIC")) return OnTopic();
    // A command no test has matched is printed whole to the status window, so it stays visible to
    // the user.
    PrintFrom(0);
}

// Echoes the parameter back: "PING :abc" is answered with "PONG :abc". A position past the last
// word gives a bare PONG. The colon keeps a token with spaces in one parameter.
void Dispatcher::Ping(std::size_t parameter) {
    if (message.HasWord(parameter)) {
        server.SendServerLine("PONG :" + std::string(message.Word(parameter)) + "\n", Counted::No);
    } else {
        server.SendServerLine("PONG\n", Counted::No);
    }
    Emit(windows.StatusWindow(), "PING? PONG!", kColourEvent, true);
}

// --- Delayed auto-op -------------------------------------------------------

void Dispatcher::QueueAutoOp(int delayBase, std::string_view channel, std::string_view nick) {
    // A zero delay sends at once and leaves the queue and the random state alone.
    if (delayBase == 0) {
        server.SendServerLine("MODE " + std::string(channel) + " +o " + std::string(nick) + "\n", Counted::No);
        return;
    }
    // xorshift64: two bits for r, one for the sign.
    randomState ^= randomState << 13;
    randomState ^= randomState >> 7;
    randomState ^= randomState << 17;
    // The low two bits give an offset of 0 to 3 and the next bit its sign. With the base of 7 used
    // by OnJoin the delay is 4 to 10 ticks: offset 3 without the sign bit gives 4.
    const int r = static_cast<int>(randomState & 3);
    const bool add = (randomState >> 2) & 1;
    int delay = add ? delayBase + r : delayBase - r;
    // Keeps a small base from producing 0 or less, which OnSecondTick takes for a cancelled entry
    // and throws away.
    if (delay < 2) delay = 2;
    autoOps.push_back({std::string(channel), std::string(nick), delay});
}

// Marks entries in every channel by setting the countdown to 0 instead of erasing them; the next
// tick clears them out. OnJoin must call this before it queues a new entry, or it would cancel
// that one too.
void Dispatcher::CancelAutoOps(std::string_view nick) {
    for (AutoOp& entry : autoOps)
        if (EqualsNoCase(entry.nick, nick)) entry.countdown = 0;
}

void Dispatcher::OnSecondTick() {
    // Due entries are moved out first and acted on after the walk, so nothing is sent while the
    // queue is being changed.
    std::deque<AutoOp> due;
    for (auto it = autoOps.begin(); it != autoOps.end();) {
        // A cancelled entry (already at 0) is never carried out; drop it.
        if (it->countdown <= 0) {
            it = autoOps.erase(it);
            continue;
        }
        // An entry queued with 4 becomes due on the fourth tick. It leaves the queue in that same
        // pass, so it cannot be mistaken for a cancelled one.
        if (--it->countdown == 0) {
            due.push_back(std::move(*it));
            it = autoOps.erase(it);
            continue;
        }
        ++it;
    }
    for (const AutoOp& entry : due) {
        // Things may have changed during the wait, so the channel and the rank are looked up
        // again. Nothing is sent if the window is gone, or if the nick has left or already has
        // operator rank.
        const ChannelState* state = ChannelOf(entry.channel);
        if (!state) continue;
        const NickRank rank = state->nicks.Query(entry.nick);
        if (rank == NickRank::None || rank == NickRank::Operator) continue;
        server.SendServerLine("MODE " + entry.channel + " +o " + entry.nick + "\n", Counted::No);
    }
}

// Puts what belongs to one connection back to its starting values, so that queued ops,
// half-finished lists and the last invitation do not leak into the next one. The mode text starts
// as "[+]", the bracketed form that ApplyUserModes is given.
void Dispatcher::ResetForConnect() {
    autoOps.clear();
    namesChannel.clear();
    lastInvited.clear();
    ownModes = "[+]";
    whoisActive = whoListActive = statsActive = infoActive = linksActive = false;
    topicShown = awayState = channelsListActive = false;
    userInfo = {};
    links.clear();
    banList.clear();
    FlushChannelRows();  // what arrived before the connection ended stays
    CloseChannelsFile();
}

// --- Named commands --------------------------------------------------------

void Dispatcher::OnJoin() {
    const std::string nick(message.Word(0));
    const std::string address(message.SenderAddress());
    const std::string channel(message.Word(2));
    parts.notify->NickSeen(nick);
    CancelAutoOps(nick);
    if (Option(Opt::AddressList)) parts.addresses->Add(nick, address);

    // Something joined that is not a channel by our rules is left again at once, and no window or
    // nick entry is made for it.
    if (!IsChannelName(channel)) {
        server.SendServerLine("PART " + channel + "\n", Counted::No);
        return;
    }

    WindowId window;
    ChannelState* state = ChannelOf(channel, &window);
    std::string text;
    WindowId target;
    // Three cases follow: somebody else joins, we join a channel whose window is already open, or
    // we join one that needs a new window.
    if (!IsOwnNick(nick, false)) {
        if (!state) return;
        const bool inChannel = Option(Opt::ShowJoins);
        target = inChannel ? window : windows.StatusWindow();
        // The nick is added before the auto-op check; OnSecondTick later refuses to op a nick that
        // is not in the list.
        state->nicks.Set(nick, NickRank::Regular);
        // Opping needs operator rank of our own in this channel, so that is tested before the op
        // lists are asked.
        if (Option(Opt::AutoOpActive) && state->nicks.Query(server.OwnNick()) == NickRank::Operator &&
            parts.opLists->AutoOpMatches(channel, nick + "!" + address))
            QueueAutoOp(Option(Opt::RandomOpDelay) ? 7 : 0, channel, nick);
        const bool addresses = Option(Opt::ShowAddresses);
        if (Option(Opt::AltJoinPartFormat)) {
            if (inChannel)
                text = "*** Joins: " + nick + (addresses ? " (" + address + ")" : "");
            else
                text = "*** Joins " + channel + ": " + nick + (addresses ? " (" + address + ")" : "");
        } else {
            text = "*** " + nick + (addresses ? " (" + address + ")" : "") + " has joined " + channel;
        }
        text = Stamp(std::move(text));
    } else if (state) {
        windows.BringToTop(window);
        // Completes what OnKick started: the window had been kept with its input disabled, and is
        // usable again now. This branch returns without an ON JOIN event.
        if (state->rejoining) {
            state->rejoining = false;
            windows.SetInputEnabled(window, true);
            windows.FocusInput(window);
            Emit(window, "*** Rejoined channel " + channel, kColourEvent, false);
        }
        return;
    } else {
        // Checked before a window is opened, so an oversized name leaves nothing behind to clean
        // up.
        if (channel.size() > kMaxChannelName) {
            server.SendServerLine("PART " + channel + "\n", Counted::No);
            return;
        }
        // The window opens minimised if this join follows an invitation that OnInvite accepted on
        // its own. The mark is used up here, so joining the same channel again later opens it
        // normally.
        const bool minimised = !lastInvited.empty() && EqualsNoCase(lastInvited, channel);
        if (minimised) lastInvited.clear();
        window = windows.OpenWindow(channel, minimised);
        state = window ? windows.Channel(window) : nullptr;
        // Covers both a window that could not be opened and one without channel state; neither
        // sends the mode query nor fires the event.
        if (!state) {
            Emit(windows.StatusWindow(), "*** ERROR: Unable to open Channel Window", kColourError, true);
            return;
        }
        // Recorded as outstanding so that OnMode, seeing a change before the answer arrives, notes
        // it instead of sending a second query.
        state->modeQuery = ModeQuery::Outstanding;
        server.SendServerLine("MODE " + channel + "\n", Counted::No);
        target = window;
        text = Stamp("*** Now talking in " + channel);
    }
    Emit(target, text, kColourEvent, true);
    if (EventsOn()) {
        RemoteEventInput input;
        input.window = window;
        input.channel = channel;
        Fire("ON JOIN", input);
    }
}

void Dispatcher::OnPart() {
    const std::string nick(message.Word(0));
    const std::string address(message.SenderAddress());
    const std::string channel(message.Word(2));
    parts.notify->NickSeen(nick);
    CancelAutoOps(nick);
    WindowId window;
    ChannelState* state = ChannelOf(channel, &window);
    // Without a window there is no list to update or line to show, but the address may still have
    // to go.
    if (!state) {
        if (Option(Opt::AddressList)) DropAddressUnlessShared(nick);
        return;
    }
    if (nick != server.OwnNick()) {
        // Must come before the address check on the next line, which looks for the nick in the
        // open channels.
        state->nicks.Remove(nick);
        if (Option(Opt::AddressList)) DropAddressUnlessShared(nick);
        const bool inChannel = Option(Opt::ShowJoins);
        const bool addresses = Option(Opt::ShowAddresses);
        std::string text;
        if (Option(Opt::AltJoinPartFormat)) {
            if (inChannel)
                text = "*** Parts: " + nick + (addresses ? " (" + address + ")" : "");
            else
                text = "*** Parts " + channel + ": " + nick + (addresses ? " (" + address + ")" : "");
        } else {
            text = "*** " + nick + (addresses ? " (" + address + ")" : "") + " has left " + channel;
        }
        Emit(inChannel ? window : windows.StatusWindow(), Stamp(std::move(text)), kColourEvent, true);
        if (EventsOn()) {
            RemoteEventInput input;
            input.window = window;
            input.channel = channel;
            Fire("ON PART", input);
        }
        return;
    }
    // Set while `state` is still valid: it belongs to the window, so it must not be touched after
    // the close.
    state->parted = true;
    windows.CloseWindow(window);
    if (Option(Opt::AddressList)) DropAddressUnlessShared(nick);
}

void Dispatcher::OnKick() {
    const std::string kicker(message.Word(0));
    const std::string channel(message.Word(2));
    const std::string kicked(message.Word(3));
    const std::string reason(message.Word(4));
    WindowId window;
    ChannelState* state = ChannelOf(channel, &window);
    if (!state) return;
    parts.notify->NickSeen(kicker);
    // Cancels the pending auto-ops of the nick that was kicked, not of the one who kicked.
    CancelAutoOps(kicked);
    const std::string own = server.OwnNick();
    PrintOptions wrap;
    wrap.wrapToWidth = true;

    if (kicked != own) {
        state->nicks.Remove(kicked);
        if (Option(Opt::AddressList)) {
            parts.addresses->Drop(kicked);
            if (kicker != kicked) parts.addresses->Add(kicker, message.SenderAddress());
        }
        if (Option(Opt::ProtectActive) && kicker != own && state->nicks.Query(own) == NickRank::Operator) {
            const auto known = parts.addresses->Find(kicked);
            if (parts.opLists->IsProtected(channel, known ? *known : kicked))
                server.SendServerLine("KICK " + channel + " " + kicker + "\n", Counted::No);
        }
        Emit(window, Stamp("*** " + kicked + " was kicked by " + kicker + " (" + reason + ")"), kColourEvent, false,
             wrap);
    } else {
        // The window stays open while we try to get back in. Its input is disabled, and OnJoin
        // enables it again when it finds `rejoining` set. A kick we gave ourselves closes the
        // window instead.
        if (Option(Opt::RejoinOnKick) && kicker != own) {
            server.SendServerLine("JOIN " + channel + "\n", Counted::No);
            Emit(window, Stamp("*** You were kicked by " + kicker + " (" + reason + ")"), kColourEvent, false, wrap);
            Emit(window, "*** Attempting to rejoin...", kColourInfo, false);
            windows.SetInputEnabled(window, false);
            state->rejoining = true;
        } else {
            state->parted = true;
            windows.CloseWindow(window);
            // Emptied so that the event below does not carry the id of a closed window.
            window = {};
        }
        if (Option(Opt::AddressList)) parts.addresses->Drop(own);
        // Printed in the status window in both cases, since the channel window may just have been
        // closed.
        Emit(windows.StatusWindow(),
             Stamp("*** You were kicked from " + channel + " by " + kicker + " (" + reason + ")"), kColourEvent, true,
             wrap);
    }
    if (EventsOn()) {
        RemoteEventInput input;
        input.window = window;
        input.channel = channel;
        input.second = kicked;
        input.text = reason;
        Fire("ON KICK", input);
    }
}

void Dispatcher::OnKill() {
    const std::string killer(message.Word(0));
    const std::string victim(message.Word(2));
    const std::string reason(message.Word(3));
    parts.notify->NickGone(victim);
    CancelAutoOps(victim);
    if (Option(Opt::AddressList)) parts.addresses->Drop(victim);
    std::string text;
    // Another user's nick is removed from the channel lists, as a kill ends the whole connection.
    // For our own nick the lists are left alone and only the wording changes.
    if (!IsOwnNick(victim, false)) {
        for (WindowId channel : windows.ChannelWindows())
            if (ChannelState* state = windows.Channel(channel)) state->nicks.Remove(victim);
        text = "*** " + victim + " killed by " + killer + " (" + reason + ")";
    } else {
        text = "*** You were killed by " + killer + " (" + reason + ")";
    }
    PrintOptions wrap;
    wrap.wrapToWidth = true;
    Emit(windows.StatusWindow(), Stamp(std::move(text)), kColourInfo, true, wrap);
}

void Dispatcher::OnQuit() {
    const std::string nick(message.Word(0));
    const bool hasMessage = message.HasWord(2);
    const std::string quitMessage(message.Word(2));
    CancelAutoOps(nick);
    parts.notify->NickGone(nick);
    const bool showInChannels = Option(Opt::ShowQuits);
    std::string channelText;
    if (showInChannels) {
        // Built and stamped once, then reused for each channel. The two forms are "*** Quits: ann"
        // and "*** ann has quit IRC", with the message in brackets added when there is one.
        channelText = Option(Opt::AltJoinPartFormat) ? "*** Quits: " + nick : "*** " + nick + " has quit IRC";
        if (hasMessage) channelText += " (" + quitMessage + ")";
        channelText = Stamp(std::move(channelText));
    }
    PrintOptions wrap;
    wrap.wrapToWidth = true;
    for (WindowId channel : windows.ChannelWindows()) {
        ChannelState* state = windows.Channel(channel);
        // Remove also reports the rank the nick had. None means it was not in this channel, so no
        // line is printed there.
        if (!state || state->nicks.Remove(nick) == NickRank::None) continue;
        if (showInChannels) Emit(channel, channelText, kColourInfo, false, wrap);
    }
    // No check for shared channels is needed as in OnPart, because someone who quits has left them
    // all.
    if (Option(Opt::AddressList)) parts.addresses->Drop(nick);
    std::string text = "*** " + nick + " (" + std::string(message.SenderAddress()) + ") Quit";
    if (hasMessage) text += " (" + quitMessage + ")";
    Emit(windows.StatusWindow(), Stamp(std::move(text)), kColourInfo, true, wrap);
    if (EventsOn()) {
        RemoteEventInput input;
        input.text = quitMessage;
        Fire("ON QUIT", input);
    }
}

void Dispatcher::OnNick() {
    const std::string oldNick(message.Word(0));
    const std::string newNick(message.Word(2));
    if (newNick.empty()) return;  // nothing to rename to
    parts.notify->NickGone(oldNick);
    parts.notify->NickSeen(newNick);
    if (Option(Opt::AddressList)) parts.addresses->Rename(oldNick, newNick);
    // Compared before SetNick runs; afterwards our nick would be the new one and the test would
    // fail.
    const bool own = oldNick == server.OwnNick();
    if (own) {
        server.SetNick(newNick);
        server.UpdateStatusCaption();
    }
    // Keeps an open conversation attached to the same person. The kind is checked so that another
    // sort of window with this name is not renamed.
    if (const WindowId query = windows.FindWindowByName(oldNick); query && windows.KindOf(query) == WindowKind::Query)
        windows.RenameWindow(query, newNick);
    const std::string text = Stamp("*** " + oldNick + " is now known as " + newNick);
    for (WindowId channel : windows.ChannelWindows()) {
        ChannelState* state = windows.Channel(channel);
        if (!state) continue;
        // Taking the entry out returns its rank, which is put back under the new name, so an
        // operator stays one. Channels without the old nick are skipped and get no line.
        const NickRank rank = state->nicks.Remove(oldNick);
        if (rank == NickRank::None) continue;
        state->nicks.Set(newNick, rank);
        Emit(channel, text, kColourEvent, false);
    }
    if (own) Emit(windows.StatusWindow(), Stamp("*** Your nick is now " + newNick), kColourEvent, true);
    if (EventsOn()) {
        RemoteEventInput input;
        input.second = newNick;
        Fire("ON NICK", input);
    }
}

// For a target starting with '#', the mode letters are paired with their parameters and the ranks,
// key and mode query are updated. Otherwise, modes for our own nick update `ownModes`. Printing
// comes after that and the ON MODE event after the printing, with a deferred mode query last of
// all.
void Dispatcher::OnMode() {
    const std::string setter(message.Word(0));
    const std::string target(message.Word(2));
    const std::string_view modes = message.Word(3);
    const std::string own = server.OwnNick();
    std::vector<ModeChange> changes;
    std::string pendingQuery;
    std::string keyBefore;
    bool channelWalk = false;
    bool modesChanged = false;
    WindowId output = windows.StatusWindow();
    WindowId window;

    if (!target.empty() && target[0] == '#') {
        ChannelState* state = ChannelOf(target, &window);
        if (!state) return;
        output = window;
        channelWalk = true;
        // Saved before the walk, which may replace or clear the key; the event passes on the
        // earlier one.
        keyBefore = state->key;
        const bool events = EventsOn();
        // Parameters start at word 4 and are used up in letter order. With "+ok ann pw", 'o' takes
        // "ann" and 'k' takes "pw". A letter that took too many or too few would shift those of
        // all that follow.
        std::size_t next = 4;
        bool adding = true;
        for (char letter : modes) {
            if (letter == '+') {
                adding = true;
                continue;
            }
            if (letter == '-') {
                adding = false;
                continue;
            }
            if (letter == 'o' || letter == 'b' || letter == 'v') {
                // A missing parameter ends the walk, but the changes gathered up to that point are
                // kept and handled below.
                if (!message.HasWord(next)) break;
                const std::string subject(message.Word(next++));
                // The rank from before the change is needed to tell a real change from a repeat:
                // giving operator rank to somebody who has it is not recorded for the event.
                const NickRank before = state->nicks.Query(subject);
                // A mode for a nick that is not listed changes ranks only;
                // it never adds a member the channel does not have.
                if (letter == 'o') {
                    if (before != NickRank::None)
                        state->nicks.Set(subject, adding ? NickRank::Operator : NickRank::Regular);
                    if (adding && before != NickRank::Operator && events)
                        changes.push_back({subject, ModeChange::Kind::OpGiven});
                    if (!adding && before == NickRank::Operator) {
                        if (events) changes.push_back({subject, ModeChange::Kind::OpTaken});
                        // Our own rank is read after the change was applied. If we were the one
                        // who lost operator rank, this test fails and no counter-mode is sent.
                        if (Option(Opt::ProtectActive) && !IsOwnNick(setter, false) &&
                            state->nicks.Query(own) == NickRank::Operator) {
                            // The protection list is asked with the address when one is known, and
                            // with the bare nick otherwise.
                            const auto known = parts.addresses->Find(subject);
                            if (parts.opLists->IsProtected(target, known ? *known : subject))
                                server.SendServerLine("MODE " + target + " -o " + setter + "\n", Counted::No);
                        }
                    }
                } else if (letter == 'b') {
                    if (adding && events) changes.push_back({subject, ModeChange::Kind::BanSet});
                } else if (before != NickRank::None) {
                    state->nicks.Set(subject, adding ? NickRank::Voiced : NickRank::VoiceTaken);
                }
                // The letters 'o', 'b' and 'v' leave here, so on their own they do not cause the
                // channel's modes to be asked for again.
                continue;
            }
            // A key comes with either sign (a removed one is no longer
            // known); a limit only when it is set.
            if ((letter == 'k' || (letter == 'l' && adding)) && message.HasWord(next)) {
                const std::string_view parameter = message.Word(next++);
                if (letter == 'k') state->key = adding ? Cut(parameter, 100) : std::string{};
            } else if (letter == 'k' && !adding) {
                // A "-k" without its parameter still clears the known key.
                state->key.clear();
            }
            modesChanged = true;
        }
        if (modesChanged) {
            // With events on, the query waits until the handlers have run. Otherwise it goes out
            // now, unless one is already outstanding; then ChangedAgain records that the coming
            // answer may be out of date.
            if (events) {
                pendingQuery = target;
            } else if (state->modeQuery != ModeQuery::None) {
                state->modeQuery = ModeQuery::ChangedAgain;
            } else {
                server.SendServerLine("MODE " + target + "\n", Counted::No);
                state->modeQuery = ModeQuery::Outstanding;
            }
        }
    } else if (EqualsNoCase(target, own) && message.HasWord(3)) {
        // The letters are applied to the modes held so far, and the caption is refreshed after
        // that so it shows the result.
        ownModes = ApplyUserModes(ownModes, modes);
        server.UpdateStatusCaption();
        if (ownModes.find('o') != std::string::npos)
            Emit(windows.StatusWindow(), "*** Greetings IRCop ***", kColourAction, true);
    }

    parts.notify->NickSeen(setter);
    if (Option(Opt::AddressList)) parts.addresses->Add(setter, message.SenderAddress());
    std::string text;
    WindowId shownIn;
    if (Option(Opt::ShowModes)) {
        text = "*** " + setter + " sets mode:";
        shownIn = output;
    } else {
        // The status window does not say whose modes these are, so the target is named unless
        // somebody changed their own.
        text = EqualsNoCase(setter, target) ? "*** " + setter + " sets mode:"
                                            : "*** " + setter + " sets " + target + " mode:";
        shownIn = windows.StatusWindow();
    }
    text = Stamp(std::move(text));
    // Adds the mode string and its parameters just as they came, starting at word 3.
    for (std::size_t i = 3; i < std::min(message.WordCount(), kMaxPrintedWord); ++i) {
        text += ' ';
        text += message.Word(i);
    }
    Emit(shownIn, text, kColourEvent, true);

    if (channelWalk && EventsOn() && (!changes.empty() || modesChanged)) {
        RemoteEventInput input;
        input.window = window;
        input.channel = target;
        // Points at a local list, so it is valid only while the event is being handled.
        input.modeChanges = &changes;
        input.pendingModeQuery = pendingQuery;
        input.keyBefore = keyBefore;
        Fire("ON MODE", input);
    }
    // The modes changed while the event handlers looked at them: ask for
    // them now so the title does not keep stale modes.
    if (!pendingQuery.empty()) {
        // Looked up again by name, because a handler may have closed the channel window, and the
        // earlier `state` pointer could then be stale.
        if (ChannelState* state = ChannelOf(pendingQuery)) {
            if (state->modeQuery != ModeQuery::None) {
                state->modeQuery = ModeQuery::ChangedAgain;
            } else {
                server.SendServerLine("MODE " + pendingQuery + "\n", Counted::No);
                state->modeQuery = ModeQuery::Outstanding;
            }
        }
    }
}

void Dispatcher::OnTopic() {
    const std::string setter(message.Word(0));
    const std::string channel(message.Word(2));
    const std::string topic(message.Word(3));
    WindowId window;
    ChannelState* state = ChannelOf(channel, &window);
    if (!state) return;
    // The shortened copy is stored first, since the title on the next line is built from it
    // together with the channel's modes.
    state->topic = Cut(topic, kMaxTopic);
    windows.SetTitle(window, ChannelTitle(windows.NameOf(window), state->modes, state->topic));
    PrintOptions wrap;
    wrap.wrapToWidth = true;
    Emit(window, Stamp("*** " + setter + " changes topic to \"" + topic + "\""), kColourInfo, false, wrap);
    if (EventsOn()) {
        RemoteEventInput input;
        input.window = window;
        input.channel = channel;
        input.text = topic;
        Fire("ON TOPIC", input);
    }
}

void Dispatcher::OnInvite() {
    const std::string inviter(message.Word(0));
    const std::string channel(message.Word(3));
    parts.notify->NickSeen(inviter);
    // A name starting with '0' is refused because JOIN 0 is the IRC request to leave every
    // channel, and the name may be sent in a JOIN below. The checks come before the sound, so a
    // refused invitation is silent.
    if (channel.empty() || channel[0] == '0' || channel.size() > kMaxChannelName || IgnoredSender("invite")) return;
    PlaySound(EventSound::Invite);
    std::string text = Option(Opt::ShowAddresses) ? "*** " + inviter + " (" + std::string(message.SenderAddress()) +
                                                        ") invites you to join " + channel
                                                  : "*** " + inviter + " invites you to join " + channel;
    WindowId target = windows.StatusWindow();
    // The active window is used if it is a channel or an ordinary query. A query whose name starts
    // with "Serving " does not qualify, and the invitation then goes to the status window.
    if (Option(Opt::InvitesInActive)) {
        const WindowId active = windows.ActiveWindow();
        const WindowKind kind = windows.KindOf(active);
        if (kind == WindowKind::Channel ||
            (kind == WindowKind::Query && !windows.NameOf(active).starts_with("Serving ")))
            target = active;
    }
    PrintOptions wrap;
    wrap.wrapToWidth = true;
    Emit(target, Stamp(std::move(text)), kColourEvent, true, wrap);
    if (EventsOn()) {
        RemoteEventInput input;
        input.channel = channel;
        // The invitation has been shown by now; a false result merely stops the automatic join and
        // leaves `lastInvited` unchanged.
        if (!Fire("ON INVITE", input)) return;
    }
    if (Option(Opt::JoinOnInvite)) {
        server.SendServerLine("JOIN " + channel + "\n", Counted::No);
        // Tells OnJoin that this window should open minimised. The other branch clears it, so an
        // older invitation does not affect a join the user makes.
        lastInvited = channel;
    } else {
        lastInvited.clear();
    }
}

void Dispatcher::OnNotice() {
    const std::string sender(message.Word(0));
    const std::string targetName(message.Word(2));
    const std::string_view text = message.Word(3);
    parts.notify->NickSeen(sender);
    // Set up before the branches, since both use these settings: the channel case through
    // PrintFrom, the private one by passing them to Emit.
    out.colour = kColourNotice;
    out.options.indent = 2;
    out.options.beep = true;
    out.options.wrapToWidth = true;

    if (IsChannelName(targetName)) {
        WindowId window;
        ChannelState* state = ChannelOf(targetName, &window);
        if (state) {
            out.window = window;
            if (Option(Opt::AddressList) && state->nicks.Contains(sender))
                parts.addresses->Add(sender, message.SenderAddress());
        } else {
            // A notice to a channel without a window stays in the status window, where separators
            // set it apart.
            out.separatorBefore = out.separatorAfter = true;
        }
        if (IgnoredSender("notice")) return;
        // A leading \001 marks a CTCP reply. It goes to its handler instead of being printed,
        // after the ignore test and without the notice sound.
        if (!text.empty() && text[0] == '\001') {
            parts.ctcp->HandleCtcpReply(message);
            return;
        }
        PlaySound(EventSound::Notice);
        out.text = Stamp("-" + sender + ":" + targetName + "-");
        PrintFrom(3);
        if (EventsOn()) {
            RemoteEventInput input;
            input.window = out.window;
            input.channel = targetName;
            input.text = text;
            Fire("ON NOTICE", input);
        }
        return;
    }

    if (IgnoredSender("notice")) return;
    if (!text.empty() && text[0] == '\001') {
        parts.ctcp->HandleCtcpReply(message);
        return;
    }
    std::string line = Stamp("-" + sender + "-");
    for (std::size_t i = 3; i < std::min(message.WordCount(), kMaxPrintedWord); ++i) {
        line += ' ';
        line += message.Word(i);
    }
    // A dot in the sender is taken as the sign of a server name, since IRC nicks cannot contain
    // one. It also selects the event name at the end.
    const bool fromServer = sender.find('.') != std::string::npos;
    const bool dcc = !text.empty() && StartsWithNoCase(text, "DCC ");
    if (!dcc || fromServer) {
        PlaySound(EventSound::Notice);
        const WindowId active = windows.ActiveWindow();
        const ChannelState* activeState =
            windows.KindOf(active) == WindowKind::Channel ? windows.Channel(active) : nullptr;
        // A private notice is shown where the sender can be seen: in the active channel if they
        // are in it, otherwise in every channel that lists them, and in the status window if there
        // is none.
        if (activeState && activeState->nicks.Contains(sender)) {
            Emit(active, line, out.colour, false, out.options);
        } else {
            bool shown = false;
            for (WindowId channel : windows.ChannelWindows()) {
                const ChannelState* state = windows.Channel(channel);
                if (!state || !state->nicks.Contains(sender)) continue;
                Emit(channel, line, out.colour, false, out.options);
                shown = true;
            }
            if (!shown) Emit(windows.StatusWindow(), line, out.colour, true, out.options);
        }
    } else {
        Emit(windows.StatusWindow(), line, out.colour, true, out.options);
        // The words after "DCC " choose the sound: "DCC Send " uses the send sound, "DCC Chat "
        // the query sound, and the rest the notice sound.
        if (StartsWithNoCase(text, "DCC Send "))
            PlaySound(EventSound::Send);
        else if (StartsWithNoCase(text, "DCC Chat "))
            PlaySound(EventSound::Query);
        else
            PlaySound(EventSound::Notice);
    }
    if (EventsOn()) {
        RemoteEventInput input;
        input.channel = targetName;
        input.text = text;
        Fire(fromServer ? "ON SNOTICE" : "ON NOTICE", input);
    }
}

// Keeps the latest private senders without duplicates, newest at the back. With a b c d e, a line
// from b gives a c d e b, and one from f then pushes a out.
void Dispatcher::RememberSender(std::string_view nick) {
    auto same = std::find_if(lastSenders.begin(), lastSenders.end(),
                             [&](const std::string& entry) { return EqualsNoCase(entry, nick); });
    if (same != lastSenders.end()) lastSenders.erase(same);
    lastSenders.emplace_back(nick);
    while (lastSenders.size() > kLastSenders) lastSenders.pop_front();
}

void Dispatcher::OnPrivmsg() {
    const std::string sender(message.Word(0));
    const std::string targetName(message.Word(2));
    const std::string_view text = message.Word(3);
    parts.notify->NickSeen(sender);
    const char first = targetName.empty() ? '\0' : targetName[0];
    const bool channelTarget = first == '#' || first == '&';

    WindowId window;
    if (channelTarget || first == '+') {
        ChannelState* state = ChannelOf(targetName, &window);
        // Text for a channel without an open window is dropped, CTCP requests included.
        if (!state) return;
        if (Option(Opt::AddressList) && state->nicks.Contains(sender))
            parts.addresses->Add(sender, message.SenderAddress());
        if (IgnoredSender("channel")) return;
    } else {
        RememberSender(sender);
        const WindowId query = windows.FindWindowByName(sender);
        // Only a real query window is accepted; another kind of window with the sender's name
        // leaves `window` empty.
        if (query && windows.KindOf(query) == WindowKind::Query) window = query;
    }

    if (!text.empty() && text[0] == '\001') {
        // CTCP has an ignore kind of its own, and in a channel it comes on top of the "channel"
        // test above. The window may still be empty here, and the CTCP handler then chooses one.
        if (IgnoredSender("ctcp")) return;
        parts.ctcp->HandleCtcpRequest(message, window);
        return;
    }
    if (!channelTarget && IgnoredSender("private")) return;

    // Joins the stamped head with the words from 3 on. It is called where a line is printed, so a
    // line that a handler hides is not built.
    auto words = [&](std::string head) {
        std::string line = Stamp(std::move(head));
        for (std::size_t i = 3; i < std::min(message.WordCount(), kMaxPrintedWord); ++i) {
            line += ' ';
            line += message.Word(i);
        }
        return line;
    };
    RemoteEventInput input;
    input.channel = targetName;
    input.text = text;
    PrintOptions options;
    options.wrapToWidth = true;
    options.beep = true;

    if (channelTarget) {
        options.indent = 3;
        options.highlight = true;
        input.window = window;
        // The definitions decide first whether the line is shown at all: a
        // hidden line is neither logged, caught for its addresses nor
        // highlighted.
        if (EventsOn() && !Fire("ON TEXT", input)) return;
        // A definition's commands may have closed the window meanwhile.
        if (windows.FindWindowByName(targetName) != window) return;
        Emit(window, words("<" + sender + ">"), kColourNormal, false, options);
        return;
    }
    // A '$' target is a message to all users of matching servers, so it goes to the status window
    // instead of opening a query with its sender.
    if (first == '$') {
        options.indent = 3;
        Emit(windows.StatusWindow(), words("[" + sender + "]"), kColourAction, true, options);
        if (EventsOn()) Fire("ON TEXT", input);
        return;
    }

    options.indent = 2;
    options.highlight = true;
    if (window) {
        Emit(window, words("<" + sender + ">"), kColourNormal, false, options);
        input.window = window;
        // The line is already on screen here, so the handler's answer is not used.
        if (EventsOn()) Fire("ON TEXT", input);
        return;
    }
    if (!Option(Opt::MessageWindow)) {
        const WindowId active = windows.ActiveWindow();
        // Shown in the active channel without opening a query. The head "*ann*" tells it apart
        // from channel text, which has "<ann>".
        if (Option(Opt::QueriesInActive) && windows.KindOf(active) == WindowKind::Channel) {
            Emit(active, words("*" + sender + "*"), kColourNotice, false, options);
            input.window = active;
            if (EventsOn()) Fire("ON TEXT", input);
            return;
        }
        // Asked before the window is opened, so a message that a handler hides opens no query and
        // sends no WHOIS. The event has then been fired, which is why this path returns without
        // firing it again.
        if (EventsOn() && !Fire("ON TEXT", input)) return;
        const WindowId query = windows.OpenWindow(sender, false);
        if (!query) {
            Emit(windows.StatusWindow(), "*** ERROR: Unable to open Query Window", kColourError, true);
            return;
        }
        if (Option(Opt::WhoisOnQuery)) server.SendServerLine("WHOIS " + sender + "\n", Counted::No);
        PlaySound(EventSound::Query);
        Emit(query, words("<" + sender + ">"), kColourNormal, false, options);
        return;
    }
    WindowId messages = windows.FindWindowByName(kMessageWindow);
    if (!messages) {
        messages = windows.OpenWindow(kMessageWindow, false);
        // Sounds once, when the shared message window opens; later messages find it open and stay
        // quiet.
        if (messages) PlaySound(EventSound::Query);
    }
    if (!messages) {
        const WindowId status = windows.StatusWindow();
        Emit(status, "*** ERROR: Unable to open Message Window", kColourInfo, true);
        // The message itself follows the error into the status window, so it is not lost when no
        // window can be opened.
        Emit(status, words("*" + sender + "*"), kColourInfo, true, options);
    } else {
        Emit(messages, words("*" + sender + "*"), kColourNormal, false, options);
        input.window = messages;
    }
    if (EventsOn()) Fire("ON TEXT", input);
}

}  // namespace zolv

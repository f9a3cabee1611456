// Messaging.cpp: the say operation and the messaging commands, with their echoes.
#include "commands/Messaging.h"

#include "config/Settings.h"
#include "ui/WindowList.h"
#include "zolv/util/Ascii.h"
#include "zolv/util/Utf8.h"

namespace zolv {

namespace {

// Shared by Say, MeCommand and NotConnected, and shown in the status window wherever the command
// was typed.
constexpr std::string_view kTextNotConnected = "*** Not connected to server";
constexpr std::string_view kTextNotOnChannel = "*** You're not on a channel";
constexpr std::string_view kTextInvalidChat = "*** Invalid DCC Chat window";
constexpr std::string_view kTextUseMsg = "*** You must use /msg in this window";
constexpr std::string_view kTextSayNoMessage = "* /say: No message specified";
constexpr std::string_view kTextMsgNoNick = "* /msg: No nick specified";
constexpr std::string_view kTextMsgNoMessage = "* /msg: No message specified";
constexpr std::string_view kTextQueryNotOpened = "*** ERROR: Unable to open Query Window";
constexpr std::string_view kTextChatNoNick = "*** No nick specified";
constexpr std::string_view kTextChatNoSuchNick = "*** No such nick in DCC Chat";
constexpr std::string_view kTextChatNotActive = "*** DCC Chat is not active";
constexpr std::string_view kTextChatNoMessage = "*** No message specified";
constexpr std::string_view kTextNoticeNoNick = "* /notice: No nick specified";
constexpr std::string_view kTextNoticeNoMessage = "* /notice: No message specified";
constexpr std::string_view kTextMeWrongWindow = "* /me: Can't use /me in this window";
constexpr std::string_view kTextMeUseMsg = "* /me: You must use /msg in this window";
constexpr std::string_view kTextMeNoMessage = "* /me: No message specified";
constexpr std::string_view kTextDescribeNoNick = "* /describe: No nick specified";
constexpr std::string_view kTextDescribeNoMessage = "* /describe: No message specified";
constexpr std::string_view kTextDescribeNoSuchNick = "* /describe: No such nick in DCC Chat";
constexpr std::string_view kTextDescribeNotActive = "* /describe: DCC Chat is not active";
// Serves amsg as well as ame, since both go through AllChannelsCommand; only the missing-message
// texts differ between the two.
constexpr std::string_view kTextAmeNoChannels = "* /ame: You're not on any channels";
constexpr std::string_view kTextAmeNoMessage = "* /ame: No message specified";
constexpr std::string_view kTextAmsgNoMessage = "* /amsg: No message specified";
// The four omsg texts serve onotice too, which runs through the same handler.
constexpr std::string_view kTextOmsgNoParameters = "* /omsg: insufficient parameters";
constexpr std::string_view kTextOmsgNotOnChannel = "* You are not on a channel";
constexpr std::string_view kTextOmsgNotOp = "* You must have Op status!";
constexpr std::string_view kTextOmsgNoOps = "* No other Ops on this channel";
constexpr std::string_view kDefaultQuitMessage = "Leaving";

// Option positions.

// Continuation indents of the echoes.
constexpr int kIndentEcho = 2;
// Used by msg, query and notice for lines to a nick or a chat; channel text and actions take
// kIndentEcho instead.
constexpr int kIndentMessage = 3;

// The op list stops growing past this length; the whole line stays within
// the line buffer.
constexpr std::size_t kOpsListLimit = 600;
// Counts the closing line feed too, so OpsCommand leaves one byte of it free when it cuts the
// text.
constexpr std::size_t kLineLimit = 700;

// The empty test has to come first, because front() on an empty view is undefined. An empty name
// is therefore no channel.
bool IsChannelName(std::string_view name) { return !name.empty() && (name.front() == '#' || name.front() == '&'); }

// Words `from`.. each preceded by one blank: the text of an action.
std::string ActionText(const CommandCall& call, std::size_t from) {
    // The leading blank is what separates the text from whatever it is appended to: the words me,
    // waves, hi taken from 1 give " waves hi", which follows both "ACTION" and the own nick
    // directly. No words give an empty string, and a single empty word gives just the blank.
    std::string text;
    for (std::size_t i = from; i < call.Count(); ++i) {
        text += ' ';
        text += call.words[i];
    }
    return text;
}

// Adds up the sizes first so that the result is allocated at most once. The parts are only views:
// temporaries such as Concat or OwnNick results may be passed, as they live until the end of the
// calling expression, but the list must not be kept beyond it.
std::string Concat(std::initializer_list<std::string_view> parts) {
    std::size_t size = 0;
    for (std::string_view part : parts) size += part.size();
    std::string out;
    out.reserve(size);
    for (std::string_view part : parts) out += part;
    return out;
}

}  // namespace

// Keeps references and copies nothing, so all three objects must outlive this one. A changed
// option or quit message takes effect at the next command for the same reason.
Messaging::Messaging(ScriptHost& scriptHost, MessagingHost& messagingHost, const Settings& currentSettings)
    : host(scriptHost), messaging(messagingHost), settings(currentSettings) {}

// Actions have their own rule in ActionColour; chat lines from Say and MsgToChat use neither and
// stay in the normal colour.
int Messaging::MessageColour() const { return settings.options[Opt::HighlightOwn] ? kColourHighlight : kColourNormal; }

// Highlighting own lines wins over purple actions: with both options set the result is
// kColourHighlight, and kColourAction appears only while HighlightOwn is off.
int Messaging::ActionColour() const {
    if (settings.options[Opt::HighlightOwn]) return kColourHighlight;
    return settings.options[Opt::PurpleActions] ? kColourAction : kColourNormal;
}

// With the option on and the nick zed, "hi" is echoed as "<zed> hi", otherwise as "> hi". This
// shapes the local echo only; the prefix is not part of the line that is sent.
std::string Messaging::OwnPrefix() const {
    if (!settings.options[Opt::PrefixOwnNick]) return "> ";
    return Concat({"<", host.OwnNick(), "> "});
}

// A chat is told from an ordinary query by its window name alone, so these names must keep their
// prefixes. The blank belongs to the test: "Chat bob" is a chat window, while a query named
// "Chatter" is not.
bool Messaging::IsChatWindow(WindowId window) const {
    const std::string name = host.WindowName(window);
    return StartsWithNoCase(name, "Chat ") || StartsWithNoCase(name, "Serving ");
}

// Returns the stop result itself, so that a handler can report and leave in one statement.
int Messaging::NotConnected() {
    messaging.Echo(host.StatusWindow(), kTextNotConnected, kColourInfo, 0);
    return kRunStopped;
}

// Order matters here: the window kind is checked first, then chats are served, and only after that
// is a server connection demanded. Empty text ends at once without a message.
int Messaging::Say(WindowId window, std::string_view text, bool remote) {
    if (text.empty()) return kRunStopped;
    const WindowKind kind = host.KindOf(window);
    if (kind != WindowKind::Channel && kind != WindowKind::Query) {
        // The same failure has two explanations: when registered, the window is the wrong kind;
        // when not, the missing connection is the more useful thing to report.
        messaging.Echo(host.StatusWindow(), messaging.Registered() ? kTextNotOnChannel : kTextNotConnected, kColourInfo,
                       0);
        return kRunStopped;
    }
    // A chat goes straight to its partner, with or without a server.
    if (IsChatWindow(window)) {
        // Chats() may return null, which is treated just like a window without a session. Past the
        // session test below, `chats` is therefore known to be non-null.
        DccChatLink* chats = messaging.Chats();
        const std::optional<ChatSession> session = chats ? chats->SessionOfWindow(window) : std::nullopt;
        if (!session) {
            messaging.Echo(window, kTextInvalidChat, kColourInfo, 0);
            return kRunStopped;
        }
        messaging.Echo(window, Concat({OwnPrefix(), text}), kColourNormal, kIndentEcho);
        chats->Send(session->id, Concat({text, "\n"}));
        return kRunCompleted;
    }
    // Must stay below the chat branch, or chats would stop working whenever the server connection
    // is down.
    if (!messaging.Registered()) return NotConnected();
    const std::string name = host.WindowName(window);
    // This window's name stands for no single nick, so it cannot be used as a PRIVMSG target the
    // way other query names can.
    if (EqualsNoCase(name, kMessageWindowName)) {
        messaging.Echo(window, kTextUseMsg, kColourEvent, 0);
        return kRunStopped;
    }
    // The window's name is the target: "hi" in the window #zolv becomes "PRIVMSG #zolv :hi". The
    // colon lets the text contain blanks, as the IRC protocol has it for a last parameter.
    Send(Concat({"PRIVMSG ", name, " :", text, "\n"}), remote);
    messaging.Echo(window, Concat({OwnPrefix(), text}), MessageColour(), kIndentEcho);
    // Speaking again ends the away state, when the user asked for that.
    if (settings.options[Opt::CancelAwayOnKey] && messaging.Away()) {
        // AWAY without a text is the protocol's way of returning. It is sent uncounted even when
        // the message itself counted for the flood check, and the flag is cleared at once so that
        // the next line does not send it again.
        Send("AWAY\n", false);
        messaging.SetAway(false);
    }
    return kRunCompleted;
}

// Passes the call's remote flag on, so a say from an event handler counts for the flood check,
// unlike text that arrives through the say handler.
int Messaging::SayCommand(const CommandCall& call) {
    if (call.Count() < 2) {
        messaging.Echo(call.window, kTextSayNoMessage, kColourInfo, 0);
        return kRunStopped;
    }
    return Say(call.window, call.Joined(1), call.remote);
}

// Handles targets written with "=": MsgCommand has removed that sign, so "/msg =bob hi" arrives
// with nick bob and text hi. A bare "=" arrives as an empty nick.
int Messaging::MsgToChat(const CommandCall& call, std::string_view nick, std::string_view text) {
    auto fail = [&](std::string_view message) {
        messaging.Echo(call.window, message, kColourInfo, 0);
        return kRunStopped;
    };
    if (nick.empty()) return fail(kTextChatNoNick);
    DccChatLink* chats = messaging.Chats();
    std::optional<ChatSession> session;
    if (chats) {
        // A handler fired by a chat answers over that same chat.
        if (call.remote) session = chats->FiringSession();
        // The firing session counts only if its partner is the one addressed. A handler fired by
        // bob's chat that writes to =ann must reach ann, so the session is dropped and the search
        // by nick takes over.
        if (session && !EqualsNoCase(session->nick, nick)) session.reset();
        // A chat still connecting cannot carry a message: only connected ones count.
        if (!session) session = chats->FindByNick(nick, true);
    }
    if (!session) return fail(kTextChatNoSuchNick);
    // FindByNick was asked for connected sessions only, so this test matters for a firing session,
    // which is taken whatever its state.
    if (!session->connected) return fail(kTextChatNotActive);
    if (text.empty()) return fail(kTextChatNoMessage);
    // Echoes into the chat's own window, while the failures above go to the window the command
    // came from.
    messaging.Echo(session->window, Concat({OwnPrefix(), text}), kColourNormal, kIndentMessage);
    chats->Send(session->id, Concat({text, "\n"}));
    return kRunCompleted;
}

// Query differs from msg in two ways: it brings the window up without "-s", and it opens one when
// there is none. Both then send the same PRIVMSG at the end.
int Messaging::MsgCommand(const CommandCall& call) {
    const bool query = EqualsNoCase(call.Word(0), "query");
    // Comes before the target is looked at, so "=nick" targets need a registered connection here
    // too, although Say reaches a chat without one.
    if (!messaging.Registered()) return NotConnected();
    std::size_t at = 1;
    bool show = query;
    if (EqualsNoCase(call.Word(1), "-s")) {
        // The switch moves the target one word along: in "/msg -s bob hi" the target is word 2 and
        // the text starts at word 3.
        at = 2;
        show = true;
    }
    const std::string_view target = call.Word(at);
    if (target.empty()) {
        messaging.Echo(call.window, kTextMsgNoNick, kColourInfo, 0);
        return kRunStopped;
    }
    const std::string text = call.Joined(at + 1);
    // Has to precede the window search and the PRIVMSG below, since "=bob" is a chat partner and
    // no name the server knows.
    if (target.front() == '=') return MsgToChat(call, target.substr(1), text);

    // Stays empty when no window bears the target's name; each branch below deals with that case
    // in its own way.
    WindowId targetWindow = host.FindWindow(target);
    const WindowId echoWindow = targetWindow ? targetWindow : call.window;
    // A script run by the server's events never pulls a window to the front.
    if (targetWindow && show && !call.remote) messaging.RaiseWindow(targetWindow);

    if (!IsChannelName(target)) {
        if (!query) {
            if (text.empty()) {
                messaging.Echo(echoWindow, kTextMsgNoMessage, kColourEvent, kIndentMessage);
                return kRunStopped;
            }
            // In the nick's own window the text reads like ordinary talk. Elsewhere the line must
            // also say whom it went to: "-> *bob* hi".
            const std::string echo = targetWindow ? Concat({OwnPrefix(), text}) : Concat({"-> *", target, "* ", text});
            messaging.Echo(echoWindow, echo, MessageColour(), kIndentMessage);
        } else {
            // An existing window is reused. A failed opening stops the command before anything is
            // sent, so the text is not delivered unseen.
            if (!targetWindow) {
                targetWindow = messaging.OpenQueryWindow(target);
                if (!targetWindow) {
                    host.Beep();
                    messaging.Echo(host.StatusWindow(), kTextQueryNotOpened, kColourError, 0);
                    return kRunStopped;
                }
            }
            // The query window is open: that is what was asked for.
            if (text.empty()) return kRunCompleted;
            messaging.Echo(targetWindow, Concat({OwnPrefix(), text}), MessageColour(), kIndentMessage);
        }
    } else {
        // An empty message to a channel would only earn an error from the server.
        if (text.empty()) {
            messaging.Echo(echoWindow, kTextMsgNoMessage, kColourEvent, kIndentMessage);
            return kRunStopped;
        }
        // Without a window for the channel nothing is echoed, but the message is still sent.
        if (targetWindow) messaging.Echo(targetWindow, Concat({OwnPrefix(), text}), MessageColour(), kIndentEcho);
    }
    // Each branch that gets here has made sure that `text` is not empty.
    Send(Concat({"PRIVMSG ", target, " :", text, "\n"}), call.remote);
    return kRunCompleted;
}

int Messaging::NoticeCommand(const CommandCall& call) {
    if (!messaging.Registered()) return NotConnected();
    const std::string_view nick = call.Word(1);
    if (nick.empty()) {
        messaging.Echo(call.window, kTextNoticeNoNick, kColourInfo, 0);
        return kRunStopped;
    }
    const std::string text = call.Joined(2);
    if (text.empty()) {
        messaging.Echo(call.window, kTextNoticeNoMessage, kColourInfo, 0);
        return kRunStopped;
    }
    messaging.Echo(call.window, Concat({"-> -", nick, "- ", text}), MessageColour(), kIndentMessage);
    Send(Concat({"NOTICE ", nick, " :", text, "\n"}), call.remote);
    return kRunCompleted;
}

// The connection is tested separately in each branch instead of at the top, because an action in a
// chat window needs no server.
int Messaging::MeCommand(const CommandCall& call) {
    const WindowId window = call.window;
    const WindowKind kind = host.KindOf(window);
    const bool connected = messaging.Registered();
    if (kind != WindowKind::Channel && kind != WindowKind::Query) {
        messaging.Echo(host.StatusWindow(), connected ? kTextMeWrongWindow : kTextNotConnected, kColourInfo, 0);
        return kRunStopped;
    }
    const bool chat = IsChatWindow(window);
    if (!chat && EqualsNoCase(host.WindowName(window), kMessageWindowName)) {
        if (!connected) return NotConnected();
        messaging.Echo(window, kTextMeUseMsg, kColourEvent, 0);
        return kRunStopped;
    }
    if (call.Count() < 2) {
        if (!connected) return NotConnected();
        messaging.Echo(window, kTextMeNoMessage, kColourInfo, 0);
        return kRunStopped;
    }
    const std::string action = ActionText(call, 1);
    if (chat) {
        // There is at least one word here, so a size below 2 means that it was a single empty word
        // and the action is only its blank.
        if (action.size() < 2) return kRunStopped;
        DccChatLink* chats = messaging.Chats();
        const std::optional<ChatSession> session = chats ? chats->SessionOfWindow(window) : std::nullopt;
        if (!session) {
            messaging.Echo(window, kTextInvalidChat, kColourInfo, 0);
            return kRunStopped;
        }
        // The \001 bytes frame a CTCP ACTION. The octal escape ends after three digits; written as
        // \x01 it would swallow the A and C of ACTION as further hex digits.
        chats->Send(session->id, Concat({"\001ACTION", action, "\001\n"}));
    } else {
        if (!connected) return NotConnected();
        Send(Concat({"PRIVMSG ", host.WindowName(window), " :\001ACTION", action, "\001\n"}), call.remote);
    }
    // `action` brings its own blank, so nick zed with " waves" gives "* zed waves".
    messaging.Echo(window, Concat({"* ", host.OwnNick(), action}), ActionColour(), kIndentEcho);
    return kRunCompleted;
}

int Messaging::DescribeCommand(const CommandCall& call) {
    if (!messaging.Registered()) return NotConnected();
    auto fail = [&](std::string_view message) {
        messaging.Echo(call.window, message, kColourInfo, 0);
        return kRunStopped;
    };
    const std::string_view target = call.Word(1);
    if (target.empty()) return fail(kTextDescribeNoNick);
    if (call.Count() < 3) return fail(kTextDescribeNoMessage);

    if (target.front() == '=') {
        const std::string_view nick = target.substr(1);
        if (nick.empty()) return fail(kTextDescribeNoNick);
        DccChatLink* chats = messaging.Chats();
        std::optional<ChatSession> session;
        if (chats) {
            if (call.remote) session = chats->FiringSession();
            if (session && !EqualsNoCase(session->nick, nick)) session.reset();
            // Also accepts a session that is still connecting, so that the user is told the chat
            // is not active instead of that there is no such nick. MsgToChat asks for connected
            // sessions only.
            if (!session) session = chats->FindByNick(nick, false);
        }
        if (!session) return fail(kTextDescribeNoSuchNick);
        if (!session->connected) return fail(kTextDescribeNotActive);
        const std::string action = ActionText(call, 2);
        if (action.size() < 2) return kRunStopped;
        chats->Send(session->id, Concat({"\001ACTION", action, "\001\n"}));
        messaging.Echo(session->window, Concat({"* ", host.OwnNick(), action}), ActionColour(), kIndentEcho);
        return kRunCompleted;
    }

    const std::string text = call.Joined(2);
    // Here the blank after ACTION is written out, because `text` comes from Joined and not from
    // ActionText.
    Send(Concat({"PRIVMSG ", target, " :\001ACTION ", text, "\001\n"}), call.remote);
    const WindowId channel = host.FindWindow(target);
    // Only a channel window gets the "* zed waves" form. For a nick the echo goes to the calling
    // window as "-> *bob* waves", even if a query with bob is open.
    if (channel && host.KindOf(channel) == WindowKind::Channel)
        messaging.Echo(channel, Concat({"* ", host.OwnNick(), " ", text}), ActionColour(), kIndentEcho);
    else
        messaging.Echo(call.window, Concat({"-> *", target, "* ", text}), ActionColour(), kIndentEcho);
    return kRunCompleted;
}

int Messaging::AllChannelsCommand(const CommandCall& call) {
    const bool action = EqualsNoCase(call.Word(0), "ame");
    if (!messaging.Registered()) return NotConnected();
    bool anyChannel = false;
    // Read once and used by both loops, so the window list must not change while the command runs.
    const std::size_t count = host.WindowCount();
    for (std::size_t i = 0; i < count && !anyChannel; ++i)
        anyChannel = host.KindOf(host.WindowAt(i)) == WindowKind::Channel;
    if (!anyChannel) {
        messaging.Echo(call.window, kTextAmeNoChannels, kColourInfo, 0);
        return kRunStopped;
    }
    const std::string text = call.Joined(1);
    // An empty message would only earn an error from the server per channel.
    if (text.empty()) {
        messaging.Echo(call.window, action ? kTextAmeNoMessage : kTextAmsgNoMessage, kColourInfo, 0);
        return kRunStopped;
    }
    // Built once before the loop, since the same line is shown in each channel; only the target of
    // the sent line changes.
    const std::string echo = action ? Concat({"* ", host.OwnNick(), " ", text}) : Concat({OwnPrefix(), text});
    const int colour = ActionColour();
    for (std::size_t i = 0; i < count; ++i) {
        const WindowId window = host.WindowAt(i);
        if (host.KindOf(window) != WindowKind::Channel) continue;
        const std::string name = host.WindowName(window);
        if (action)
            Send(Concat({"PRIVMSG ", name, " :\001ACTION ", text, "\001\n"}), call.remote);
        else
            Send(Concat({"PRIVMSG ", name, " :", text, "\n"}), call.remote);
        messaging.Echo(window, echo, colour, kIndentEcho);
    }
    return kRunCompleted;
}

// The ops are addressed one by one in a comma-separated target list, as in "NOTICE ann,bob :text",
// built from the channel's member list.
int Messaging::OpsCommand(const CommandCall& call) {
    const bool notice = EqualsNoCase(call.Word(0), "onotice");
    if (!messaging.Registered()) return NotConnected();
    auto fail = [&](std::string_view message) {
        messaging.Echo(call.window, message, kColourInfo, 0);
        return kRunStopped;
    };
    if (call.Count() < 2) return fail(kTextOmsgNoParameters);
    const std::string_view first = call.Word(1);
    const bool channelGiven = IsChannelName(first);
    // The channel may be left out inside a channel window, and then the text starts at word 1
    // instead of 2. A first word beginning with # or & is always taken as the channel, even if it
    // was meant as text.
    const WindowId channel = channelGiven ? host.FindWindow(first) : call.window;
    if (!channel || host.KindOf(channel) != WindowKind::Channel) return fail(kTextOmsgNotOnChannel);
    const std::string text = call.Joined(channelGiven ? 2 : 1);
    if (text.empty()) return fail(kTextOmsgNoParameters);

    const std::string me = host.OwnNick();
    const std::size_t members = host.MemberCount(channel);
    // Stays false when the own nick is not in the member list, which then counts as having no op
    // status.
    bool op = false;
    for (std::size_t i = 0; i < members; ++i) {
        const ChannelMember member = host.Member(channel, i);
        if (EqualsNoCase(member.nick, me)) {
            op = member.op;
            break;
        }
    }
    if (!op) return fail(kTextOmsgNotOp);

    std::string line = notice ? "NOTICE " : "PRIVMSG ";
    bool anyOp = false;
    // The length is tested before a nick is added, so the last one may run over: at 598 bytes
    // ",somebody" still goes in and makes 607, and the loop ends there. Ops further down the list
    // are left out of the message.
    for (std::size_t i = 0; i < members && line.size() <= kOpsListLimit; ++i) {
        const ChannelMember member = host.Member(channel, i);
        if (!member.op || EqualsNoCase(member.nick, me)) continue;
        // The comma goes before each nick except the first, so the list has none at its end.
        if (anyOp) line += ',';
        line += member.nick;
        anyOp = true;
    }
    if (!anyOp) return fail(kTextOmsgNoOps);
    // Gives up silently before any text is added.
    if (line.size() + first.size() >= kLineLimit) return kRunStopped;
    line += " :";
    // The text is cut so that the line with its line end fits the buffer.
    const std::string_view cut = std::string_view(text).substr(0, CutPoint(text, kLineLimit - 1 - line.size()));
    // Worked through: if the line is 108 bytes long after " :", the cut is asked for at 700 - 1 -
    // 108 = 591, and 108 + 591 + 1 for the line feed makes exactly 700.
    line += cut;
    line += '\n';
    Send(line, call.remote);
    // Echoes `cut` and not `text`, so the user sees what really went out. `cut` points into
    // `text`, which therefore has to stay unchanged until here.
    messaging.Echo(call.window, Concat({"-> Ops on ", host.WindowName(channel), ": ", cut}), MessageColour(),
                   kIndentEcho);
    return kRunCompleted;
}

int Messaging::AwayCommand(const CommandCall& call) {
    if (!messaging.Registered()) return NotConnected();
    // With words the command sets the away state, without any it ends it. The flag follows the
    // request directly and does not wait for the server's answer; Say reads it to decide whether
    // to end the state.
    if (call.Count() > 1) {
        Send(Concat({"AWAY :", call.Joined(1), "\n"}), call.remote);
        messaging.SetAway(true);
    } else {
        Send("AWAY\n", call.remote);
        messaging.SetAway(false);
    }
    return kRunCompleted;
}

int Messaging::QuitCommand(const CommandCall& call) {
    if (!messaging.Registered()) return NotConnected();
    const std::string text = call.Joined(1);
    // A view of whichever source wins: the words given, then the user's setting, then the default.
    // `text` is kept in its own variable so that the view has something to point to until the line
    // is sent.
    std::string_view message = text;
    if (message.empty()) message = settings.quitMessage;
    if (message.empty()) message = kDefaultQuitMessage;
    // Leaving is never held back by the flood check.
    Send(Concat({"QUIT :", message, "\n"}), false);
    messaging.SetQuitting();
    return kRunCompleted;
}

// Several names share a handler. Msg, ame and omsg handlers look at word 0 to tell their names
// apart, so an extra alias entered here would behave like the name they do not test for: an alias
// of MsgCommand acts as msg, not as query.
void RegisterMessagingCommands(CommandInterpreter& interpreter, Messaging& messaging) {
    struct Entry {
        std::string_view name;
        int (Messaging::*handler)(const CommandCall&);
    };
    static constexpr Entry kCommands[] = {
        {"say", &Messaging::SayCommand},
        {"msg", &Messaging::MsgCommand},
        {"query", &Messaging::MsgCommand},
        {"notice", &Messaging::NoticeCommand},
        {"me", &Messaging::MeCommand},
        {"action", &Messaging::MeCommand},
        {"describe", &Messaging::DescribeCommand},
        {"ame", &Messaging::AllChannelsCommand},
        {"amsg", &Messaging::AllChannelsCommand},
        {"omsg", &Messaging::OpsCommand},
        {"onotice", &Messaging::OpsCommand},
        {"away", &Messaging::AwayCommand},
        {"quit", &Messaging::QuitCommand},
    };
    for (const Entry& entry : kCommands) {
        // The handler pointer is copied into the lambda, while `messaging` is held by reference
        // and is used at each later call.
        interpreter.RegisterCommand(entry.name, [&messaging, handler = entry.handler](CommandCall& call) {
            return (messaging.*handler)(call);
        });
    }
    // Text said this way passes false for `remote`, so it is not counted for the flood check.
    interpreter.SetSayHandler(
        [&messaging](WindowId window, std::string_view text) { return messaging.Say(window, text, false); });
}

}  // namespace zolv

// CtcpRequests.cpp: the built-in answers to client-to-client requests, the
// display of requests and replies, and /ctcp.
#include "protocol/CtcpRequests.h"

#include <cstdio>

#include "protocol/Dispatcher.h"
#include "protocol/Formats.h"
#include "protocol/ServerMessage.h"
#include "zolv/util/Ascii.h"

namespace zolv {
namespace {

// Matches a \001-framed request against a fixed chain of tests and stops at the first that fits,
// so the order of the tests decides who may intervene. ACTION goes to the remote events, VERSION
// is answered before the remote commands run, and the later requests run only if those commands
// let them through. Answers leave through Reply as a NOTICE, while ShowStatus prints a bracketed
// note for the user. Replies from others take a separate path in HandleCtcpReply, which measures a
// ping from the clock value that CtcpCommand put into its PING.
constexpr int kColourPlain = 0;
constexpr int kColourMessage = 1;
constexpr int kColourEvents = 2;
constexpr int kColourCtcp = 3;
constexpr int kColourActions = 5;

// Each canned answer begins with its own command word, because Reply adds nothing but the NOTICE
// header and the \001 frame.
constexpr std::string_view kClientInfoReply =
    "CLIENTINFO ACCEPT ACTION CLIENTINFO DCC ECHO FINGER PING RESUME SOUND TIME USERINFO UTC VERSION";
constexpr std::string_view kTroutReply = "TROUT WHOP! THWACK! SLAP!";
constexpr std::string_view kHalibutReply = "HALIBUT Greetings to the #vev2ave gang! Why? for the halibut ;)";

// Indexed from 0 for Sunday, which matches the weekday field directly. The month table also starts
// at 0 while the month field starts at 1, so TimeText subtracts one.
constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The request's text up to its closing \001 (the leading one skipped).
std::string_view Unframed(std::string_view text) {
    // The leading byte goes first, since the search below would otherwise stop at it and give back
    // an empty text. "\001PING 12\001" becomes "PING 12", and anything after the second \001 is
    // dropped.
    if (!text.empty() && text[0] == '\001') text.remove_prefix(1);
    const std::size_t close = text.find('\001');
    return close == std::string_view::npos ? text : text.substr(0, close);
}

// Matches a request that carries no argument. The size test comes first and guarantees at least
// two bytes, so front() and back() are valid. For VERSION the text must be exactly 9 bytes long,
// so "\001VERSION x\001" does not match.
bool Whole(std::string_view text, std::string_view word) {
    // "\001WORD\001", without case.
    return text.size() == word.size() + 2 && text.front() == '\001' && text.back() == '\001' &&
           EqualsNoCase(text.substr(1, word.size()), word);
}

// Matches a request with an argument part, which may be empty. The minimum size covers the \001,
// the word and one space, so the index below stays in range: for PING the space is looked for at
// position 5 of at least 6 bytes. Callers rely on that space when they cut at fixed offsets.
bool Prefix(std::string_view text, std::string_view word) {
    // "\001WORD " without case.
    return text.size() >= word.size() + 2 && text.front() == '\001' && StartsWithNoCase(text.substr(1), word) &&
           text[word.size() + 1] == ' ';
}

std::string_view SkipSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return text;
}

}  // namespace

CtcpRequests::CtcpRequests(const Clock& clock, const Settings& settings, ProtocolWindows& windows,
                           ProtocolServer& server)
    : clock(clock), settings(settings), windows(windows), server(server) {}

bool CtcpRequests::Option(Opt option) const { return settings.options.On(option); }

void CtcpRequests::ShowStatus(std::string_view text, bool wide) {
    // The status window is asked for at each call, and without one the line is dropped. The
    // empty-text test also keeps a pair of separators from appearing with nothing between them.
    const WindowId status = windows.StatusWindow();
    if (!status || text.empty()) return;
    PrintOptions options;
    options.wrapToWidth = wide;
    windows.PrintSeparator(status);
    windows.PrintText(status, text, kColourCtcp, options);
    windows.PrintSeparator(status);
}

// Builds the whole line, for example "NOTICE ann :\001TIME ...\001" with its line end. The body
// must come without \001 bytes, since the frame is added here and a second closing byte would end
// up in the answer.
void CtcpRequests::Reply(std::string_view nick, std::string_view body) {
    std::string line = "NOTICE ";
    line += nick;
    line += " :\001";
    line += body;
    line += "\001\n";
    // Replies count for the flood check: a pause drops them.
    server.SendServerLine(line, Counted::Yes);
}

// A window already found by the caller wins. Otherwise this may open one, with its sound and a
// WHOIS, so it is called after the remote handlers have had their chance to stop the request.
// Callers must give up on an empty result.
WindowId CtcpRequests::ChooseWindow(const ServerMessage& message, WindowId given) {
    if (given) return given;
    const std::string_view sender = message.Word(0);
    if (Option(Opt::MessageWindow)) {
        if (const WindowId found = windows.FindWindowByName(kMessageWindow)) return found;
        const WindowId made = windows.OpenWindow(kMessageWindow, false);
        // The sound belongs to a newly opened window; finding the existing message window returns
        // above in silence.
        if (made && hooks.querySound) hooks.querySound();
        return made;
    }
    const std::string_view target = message.Word(2);
    // A request sent to a channel that has no window must not open a private query with its
    // sender, so it gets no window at all.
    if (!target.empty() && (target[0] == '#' || target[0] == '&' || target[0] == '+')) return {};
    const WindowId query = windows.OpenWindow(sender, false);
    if (!query) return {};
    if (Option(Opt::WhoisOnQuery)) server.SendServerLine("WHOIS " + std::string(sender) + "\n", Counted::No);
    if (hooks.querySound) hooks.querySound();
    return query;
}

// The text is expected to begin with the space that followed ACTION, so no space is added after
// the nick: "ann" and " waves" give "* ann waves".
void CtcpRequests::ShowAction(const ServerMessage& message, WindowId window, std::string_view text) {
    std::string line = "* ";
    line += message.Word(0);
    line += text;
    if (Option(Opt::TimestampEvents)) line = TimeStamp(clock.ToLocal(clock.Now())) + line;
    PrintOptions options;
    options.wrapToWidth = true;
    options.indent = 2;
    options.highlight = true;
    windows.PrintText(window, line, Option(Opt::PurpleActions) ? kColourActions : kColourPlain, options);
}

// Needs a text of at least one byte, because substr(1) on an empty one would throw;
// HandleCtcpRequest has returned on empty text before it gets here. From ann, "\001FOO bar\001" is
// shown as "[ann FOO] bar", and without the closing byte as "[ann FOO bar]".
void CtcpRequests::ShowUnknown(std::string_view nick, std::string_view text) {
    std::string line = "[";
    line += nick;
    line += ' ';
    // The search starts at 1 to pass over the opening \001. A text that is just that one byte
    // counts as unclosed and gives "[ann ]".
    const std::size_t close = text.size() > 1 ? text.find('\001', 1) : std::string_view::npos;
    if (close == std::string_view::npos) {
        // The framing byte itself is not shown.
        line += text.substr(1);
        line += ']';
    } else {
        const std::string_view body = text.substr(1, close - 1);
        const std::size_t space = body.find(' ');
        if (space == std::string_view::npos) {
            line += body;
            line += ']';
        } else {
            line += body.substr(0, space);
            line += "] ";
            line += body.substr(space + 1);
        }
    }
    ShowStatus(line);
}

// The word is both the start of the answer and the name of the request, so FINGER and USERINFO
// share one format. A missing idle hook or a negative idle time is reported as 0 seconds, and the
// last bracket is left out when no finger text is set.
std::string CtcpRequests::IdentityReply(std::string_view word) const {
    const std::int64_t idle = hooks.idleSeconds ? hooks.idleSeconds() : 0;
    std::string body(word);
    body += ' ';
    body += settings.user;
    body += " (";
    body += settings.email;
    body += ") Idle ";
    body += std::to_string(idle < 0 ? 0 : idle);
    body += " seconds";
    if (!settings.fingerReply.empty()) body += " (" + settings.fingerReply + ")";
    return body;
}

std::string CtcpRequests::TimeText() const {
    const LocalTime t = clock.ToLocal(clock.Now());
    // Out-of-range fields fall back to the first table entry, so a bad clock value cannot index
    // past the tables. A Wednesday (3) in month 7 reads "Wed Jul 04 09:05:07 2001".
    const int weekday = t.weekday >= 0 && t.weekday < 7 ? t.weekday : 0;
    const int month = t.month >= 1 && t.month <= 12 ? t.month - 1 : 0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s %s %02d %02d:%02d:%02d %4d", kDays[weekday], kMonths[month], t.day, t.hour,
                  t.minute, t.second, t.year);
    return buffer;
}

void CtcpRequests::HandleCtcpRequest(const ServerMessage& message, WindowId window) {
    const std::string_view text = message.Word(3);
    const std::string nick(message.Word(0));
    // Later steps depend on both being present: ShowUnknown cuts off the first byte of the text,
    // and the DCC branch looks at the first letter of the nick.
    if (text.empty() || nick.empty()) return;
    const std::string plain(Unframed(text));

    RemoteEventInput input;
    input.message = &message;
    input.window = window;
    input.nick = nick;
    input.address = message.SenderAddress();
    input.channel = message.Word(2);

    if (Prefix(text, "ACTION")) {
        // Position 7 is the space after "\001ACTION", and it is kept for ShowAction. Prefix has
        // proved that it exists, so the substr(1) for the event text is valid even when the action
        // is empty.
        const std::string_view action = text.substr(7);
        const std::size_t close = action.find('\001');
        const std::string_view shown = close == std::string_view::npos ? action : action.substr(0, close);
        if (EventsOn() && Remote()) {
            input.text = shown.substr(1);
            // A handler that refuses the action ends it before ChooseWindow, so no query window
            // opens for a line that will not be shown.
            if (!Remote()->FireRemoteEvent("ON ACTION", RemoteSection::Events, input)) return;
        }
        const WindowId target = ChooseWindow(message, window);
        if (!target) return;
        ShowAction(message, target, shown);
        return;
    }

    // Handled ahead of the general remote step below, because the answer here does not depend on
    // what a handler returns.
    if (Whole(text, "VERSION")) {
        Reply(nick, "VERSION " + std::string(kCtcpVersionReply));
        ShowStatus("[" + nick + " VERSION]");
        // The reply went out already: a handler can add to it, not stop it.
        if (CommandsOn() && Remote()) {
            input.text = plain;
            Remote()->FireRemoteEvent(plain, RemoteSection::Commands, input);
        }
        return;
    }

    // For the requests that follow, the remote commands run first and a false result stops the
    // built-in answer as well as the status line.
    if (CommandsOn() && Remote()) {
        input.text = plain;
        if (!Remote()->FireRemoteEvent(plain, RemoteSection::Commands, input)) return;
    }

    if (Prefix(text, "SOUND")) {
        // "\001SOUND " alone is 7 bytes, so a shorter text than 8 has nothing after the space and
        // is dropped before a window is chosen.
        if (text.size() < 8) return;
        const WindowId target = ChooseWindow(message, window);
        if (!target) return;
        std::optional<SoundRequestLine> line;
        // The hook gets the text after "SOUND " with a closing \001 still attached if there was
        // one, and decides on its own what line, if any, is shown.
        if (hooks.soundRequest) {
            line = hooks.soundRequest(nick, text.substr(7), target);
        } else {
            // Nothing plays: the request is only shown.
            const std::string_view rest = Unframed(text).substr(6);
            // The first word is taken as the file and the remainder as a message. "boing.wav
            // hello" from ann shows "* ann hello", while "boing.wav" alone shows "[ann SOUND]".
            const std::size_t space = rest.find(' ');
            if (space == std::string_view::npos || space + 1 >= rest.size())
                line = SoundRequestLine{"[" + nick + " SOUND]", kColourCtcp};
            else
                line = SoundRequestLine{"* " + nick + " " + std::string(rest.substr(space + 1)),
                                        Option(Opt::PurpleActions) ? kColourActions : kColourPlain};
        }
        if (!line || line->text.empty()) return;
        PrintOptions options;
        options.wrapToWidth = true;
        options.indent = 2;
        // The colour tells the two kinds of line apart: a bracketed note in the CTCP colour stays
        // plain, while one that reads like an action is highlighted and may get a time stamp.
        if (line->colour != kColourCtcp) {
            options.highlight = true;
            if (Option(Opt::TimestampEvents)) line->text = TimeStamp(clock.ToLocal(clock.Now())) + line->text;
        }
        windows.PrintText(target, line->text, line->colour, options);
        return;
    }
    if (Whole(text, "CLIENTINFO")) {
        Reply(nick, kClientInfoReply);
        ShowStatus("[" + nick + " CLIENTINFO]");
        return;
    }
    if (Prefix(text, "PING") || Whole(text, "PING")) {
        // The argument goes back as it came, with exactly one closing \001;
        // a PING without one (as some clients send) gets a bare PING back.
        const std::string_view argument = Unframed(text).substr(4);
        Reply(nick, "PING" + std::string(argument));
        ShowStatus("[" + nick + " PING]");
        return;
    }
    if (Prefix(text, "ECHO")) {
        // The echoed text keeps one closing \001, not two.
        const std::string_view echoed = Unframed(text).substr(5);
        Reply(nick, "ECHO " + std::string(echoed));
        ShowStatus("[" + nick + " ECHO " + std::string(echoed) + "]");
        return;
    }
    if (Whole(text, "TROUT")) {
        Reply(nick, kTroutReply);
        ShowStatus("[" + nick + " TROUT]");
        return;
    }
    if (Whole(text, "HALIBUT")) {
        Reply(nick, kHalibutReply);
        ShowStatus("[" + nick + " HALIBUT]");
        return;
    }
    if (Whole(text, "FINGER")) {
        Reply(nick, IdentityReply("FINGER"));
        ShowStatus("[" + nick + " FINGER]");
        return;
    }
    if (Whole(text, "USERINFO")) {
        Reply(nick, IdentityReply("USERINFO"));
        ShowStatus("[" + nick + " USERINFO]");
        return;
    }
    if (Whole(text, "TIME")) {
        Reply(nick, "TIME " + TimeText());
        ShowStatus("[" + nick + " TIME]");
        return;
    }
    // The word DCC is not enough; one of four subcommands must follow. Other DCC texts, and these
    // four when no DCC handler is set, fall through to ShowUnknown.
    if (Prefix(text, "DCC") &&
        (StartsWithNoCase(text, "\001DCC CHAT ") || StartsWithNoCase(text, "\001DCC SEND ") ||
         StartsWithNoCase(text, "\001DCC RESUME ") || StartsWithNoCase(text, "\001DCC ACCEPT "))) {
        if (nick[0] == '#') return;
        if (dcc) {
            DccRequest request;
            request.nick = nick;
            request.userHost = message.SenderAddress();
            request.text = text;
            request.target = message.Word(2);
            dcc->HandleDccRequest(request);
            return;
        }
    }
    ShowUnknown(nick, text);
}

void CtcpRequests::HandleCtcpReply(const ServerMessage& message) {
    std::string_view text = message.Word(3);
    const std::string nick(message.Word(0));
    if (!text.empty() && text[0] == '\001') text.remove_prefix(1);
    // Cuts at the last \001, unlike Unframed, so \001 bytes inside a reply stay part of its text.
    if (const std::size_t close = text.rfind('\001'); close != std::string_view::npos) text = text.substr(0, close);

    // Asked once before the handlers run, so the refusal path and the normal path below agree on
    // where the reply goes.
    const bool dialog = hooks.userInfoOpenFor && hooks.userInfoOpenFor(nick);
    if (EventsOn() && Remote()) {
        RemoteEventInput input;
        input.message = &message;
        input.nick = nick;
        input.address = message.SenderAddress();
        input.channel = message.Word(2);
        input.text = text;
        if (!Remote()->FireRemoteEvent("ON CTCPREPLY", RemoteSection::Events, input)) {
            // The open dialog is still called when a handler stops the reply, with an empty line
            // in place of the text.
            if (dialog && hooks.userInfoReply) hooks.userInfoReply("");
            return;
        }
    }

    std::string line;
    if (text.size() >= 4 && StartsWithNoCase(text, "PING")) {
        line = "[" + nick + " PING reply]";
        const std::size_t space = text.find(' ');
        if (space != std::string_view::npos) {
            const std::string_view argument = text.substr(space + 1);
            // CtcpCommand sends the current time in seconds as the ping argument. If 1000 went out
            // and comes back at 1004, the line ends in ": 4 secs". An argument that does not start
            // with a positive number is shown as it is.
            const long sent = LeadingNumber(argument);
            if (sent > 0)
                line += ": " + std::to_string(clock.Now() - sent) + " secs";
            else if (!argument.empty())
                line += ": " + std::string(argument);
        }
    } else {
        text = SkipSpaces(text);
        if (text.empty()) return;
        const std::size_t space = text.find(' ');
        // Without a space the position is npos, and substr then takes the whole text as the
        // command.
        const std::string_view command = text.substr(0, space);
        line = "[" + nick + " " + std::string(command) + " reply]";
        if (space != std::string_view::npos) {
            const std::string_view rest = SkipSpaces(text.substr(space + 1));
            // A remainder of one or two characters is left out, so the line then ends at "reply]".
            if (rest.size() > 2) line += ": " + std::string(rest);
        }
    }
    if (dialog && hooks.userInfoReply) {
        hooks.userInfoReply(line);
        return;
    }
    ShowStatus(line, true);
}

void CtcpRequests::PrintIn(WindowId window, std::string_view text, int colour) {
    const bool status = window == windows.StatusWindow();
    if (status) windows.PrintSeparator(window);
    windows.PrintText(window, text, colour, {});
    if (status) windows.PrintSeparator(window);
}

// The command word counts as word 0, so "/ctcp ann version" has the three words required here.
// Every outcome, errors included, returns kRunCompleted.
int CtcpRequests::CtcpCommand(const CommandCall& call, bool connected) {
    const WindowId status = windows.StatusWindow();
    if (!connected) {
        PrintIn(status, "*** Not connected to server", kColourMessage);
        return kRunCompleted;
    }
    if (call.Count() < 3) {
        PrintIn(status, "* /ctcp: insufficient parameters", kColourCtcp);
        return kRunCompleted;
    }
    const WindowId here = call.window ? call.window : status;
    const std::string_view nick = call.Word(1);
    // Upper case makes the comparisons below independent of how the user typed the command, and it
    // is also the form that is sent.
    const std::string command = ToUpperAscii(call.Word(2));
    if (command == "DCC") {
        PrintIn(here, "* /ctcp: Use /dcc <command> <parameters>", kColourEvents);
        return kRunCompleted;
    }
    std::string body = command;
    // Typed arguments are ignored for PING: the clock value must be the argument, or the reply
    // could not be turned into a time.
    if (command == "PING") {
        body += " " + std::to_string(clock.Now());
    } else if (call.Count() > 3) {
        body += " " + call.Joined(3);
    }
    // A command started from a remote handler counts for the flood check, one the user typed does
    // not.
    server.SendServerLine("PRIVMSG " + std::string(nick) + " :\001" + body + "\001\n",
                          call.remote ? Counted::Yes : Counted::No);
    // The number sent with a PING is left out of the echo; other commands are shown with their
    // arguments.
    PrintIn(here, "-> [" + std::string(nick) + "] " + (command == "PING" ? command : body), kColourCtcp);
    return kRunCompleted;
}

// The handler is held by reference, so it must outlive the registered command. An empty
// `connected` function counts as not connected, and it is asked again at each call.
void RegisterCtcpCommand(CommandInterpreter& interpreter, CtcpRequests& ctcp, std::function<bool()> connected) {
    interpreter.RegisterCommand("ctcp", [&ctcp, connected = std::move(connected)](CommandCall& call) {
        return ctcp.CtcpCommand(call, connected && connected());
    });
}

}  // namespace zolv

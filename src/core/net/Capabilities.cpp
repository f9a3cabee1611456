// Capabilities.cpp: CAP LS/REQ/END, CAP NEW and DEL, and the SASL exchange with its numerics.
#include "net/Capabilities.h"

#include <algorithm>

#include "protocol/MessageTags.h"
#include "protocol/ServerMessage.h"
#include "zolv/util/Ascii.h"

namespace zolv {

namespace {

// Drives the capability and SASL exchange that holds up registration, as a state machine fed one
// server line at a time. Begin asks for the list, Take sorts each reply to OnCap, OnAuthenticate
// or a numeric, and the phase moves from Listing through Requesting and, with a login,
// Authenticating to Done. The sets of offered, requested and enabled names carry the state between
// lines. Finish is the one place that sends CAP END, and a timer reaches it when the server
// stalls. Once Done, later CAP NEW and DEL lines still change the sets.
constexpr int kColourFailure = 1;
constexpr int kColourInfo = 2;

constexpr std::string_view kTextNoAnswer =
    "*** The server did not finish capability negotiation in time; registering without it";
constexpr std::string_view kTextSaslUnoffered =
    "*** SASL: the server does not offer it; registering without logging in";
constexpr std::string_view kTextNoPassword =
    "*** SASL PLAIN needs the server's password; registering without logging in";
constexpr std::string_view kTextSaslDone = "*** SASL authentication successful";
constexpr std::string_view kTextSaslAborted = "*** SASL authentication aborted";
constexpr std::string_view kTextSaslTooLong = "*** SASL authentication failed: the message was too long";
constexpr std::string_view kTextAlreadyIn = "*** Already logged in";
constexpr std::string_view kTextWithoutLogin = "*** Registering without logging in";

// The match is exact, case included. "sasl" is not in the wanted list; RequestFrom adds it only
// when there is a login to use it.
bool Wanted(std::string_view name) {
    return std::find(std::begin(kWantedCapabilities), std::end(kWantedCapabilities), name) !=
           std::end(kWantedCapabilities);
}

// The names of a capability list, each with its value ("sasl=PLAIN,EXTERNAL").
std::map<std::string, std::string> ParseList(std::string_view list) {
    std::map<std::string, std::string> out;
    std::size_t pos = 0;
    while (pos < list.size()) {
        if (list[pos] == ' ') {
            ++pos;
            continue;
        }
        std::size_t end = list.find(' ', pos);
        if (end == std::string_view::npos) end = list.size();
        const std::string_view word = list.substr(pos, end - pos);
        pos = end;
        // The split is at the first '='. "sasl=PLAIN,EXTERNAL" gives the name "sasl" and the value
        // "PLAIN,EXTERNAL"; a bare "away-notify" gets an empty value, since substr with npos takes
        // the whole word.
        const auto equals = word.find('=');
        out[std::string(word.substr(0, equals))] =
            equals == std::string_view::npos ? std::string() : std::string(word.substr(equals + 1));
    }
    return out;
}

// Compares whole items, so a mechanism that merely begins with `item` does not match. For
// "PLAIN,EXTERNAL" and "external", the first pass drops "PLAIN," and the second matches.
bool ListHas(std::string_view commaList, std::string_view item) {
    while (!commaList.empty()) {
        const auto comma = commaList.find(',');
        if (EqualsNoCase(commaList.substr(0, comma), item)) return true;
        if (comma == std::string_view::npos) break;
        commaList.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

std::string Base64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than two
    // bytes. The casts keep bytes above 127 from being sign-extended over their neighbours.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i < bytes.size()) {
        // One or two bytes are left over, with the missing ones counted as zero bits and marked by
        // '='. "M" becomes "TQ==" and "Ma" becomes "TWE=".
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

CapNegotiation::CapNegotiation(Timers& timers, CapHooks hooks) : timers(timers), hooks(std::move(hooks)) {}

// The timer callback captures `this`, so it must not outlive the object.
CapNegotiation::~CapNegotiation() { StopTimeout(); }

void CapNegotiation::Send(std::string_view line) {
    if (hooks.send) hooks.send(line);
}

void CapNegotiation::Print(std::string_view text, int colour) {
    if (hooks.print) hooks.print(text, colour);
}

// Restarts the full wait, so at most one timer runs. Begin arms it for listing and requesting
// together, and StartSasl arms it afresh for the login.
void CapNegotiation::ArmTimeout() {
    StopTimeout();
    timeout = timers.Start(kCapabilityTimeout, Repeat::Once, [this] {
        // The one-shot timer has fired; clearing the handle keeps Finish from stopping it again.
        timeout = {};
        if (!Negotiating()) return;
        // A lone "*" aborts the SASL exchange, and it has to go out before Finish sends CAP END.
        if (phase == Phase::Authenticating) Send("AUTHENTICATE *\r\n");
        Print(kTextNoAnswer, kColourFailure);
        Finish();
    });
}

void CapNegotiation::StopTimeout() {
    if (timeout) timers.Stop(timeout);
    timeout = {};
}

void CapNegotiation::Begin(SaslLogin given) {
    // Reset also clears `login`, so the new one is stored only afterwards.
    Reset();
    login = std::move(given);
    phase = Phase::Listing;
    Send("CAP LS 302\r\n");
    ArmTimeout();
}

void CapNegotiation::Reset() {
    StopTimeout();
    phase = Phase::Off;
    offered.clear();
    enabled.clear();
    requested.clear();
    loggedIn = false;
    login = {};
}

// Unlike Finish, this sends no CAP END. Phases past Listing are left as they are.
void CapNegotiation::Registered() {
    // A server that registered us without a word about CAP does not know it.
    if (phase == Phase::Listing) {
        StopTimeout();
        phase = Phase::Done;
    }
}

// Does nothing but stop the timer unless a negotiation is open, so a late or repeated SASL numeric
// cannot send a second CAP END.
void CapNegotiation::Finish() {
    StopTimeout();
    if (!Negotiating()) return;
    phase = Phase::Done;
    Send("CAP END\r\n");
}

bool CapNegotiation::Take(std::string_view line) {
    if (phase == Phase::Off) return false;
    const TaggedLine tagged = SplitTags(line);
    const ServerMessage message(tagged.rest);
    // A leading ':' means the line starts with its sender, which moves the command and its
    // parameters one word along.
    const std::size_t base = tagged.rest.starts_with(':') ? 1 : 0;
    const std::string_view command = message.Word(base);

    if (EqualsNoCase(command, "CAP")) {
        // CAP <nick> <subcommand> [*] :<list>
        const std::string_view subcommand = message.Word(base + 2);
        // A "*" before the list says more lines follow. The index test keeps a list that is itself
        // "*" from being taken for that mark.
        const bool more = message.Word(base + 3) == "*" && message.TrailingIndex() > base + 3;
        const std::string_view list =
            message.HasTrailing() ? message.Trailing() : message.Word(message.WordCount() - 1);
        // Without this count check, a line that ends at the subcommand would pass the subcommand
        // itself as the list.
        OnCap(subcommand, message.WordCount() > base + 3 ? list : std::string_view(), more);
        return true;
    }
    if (EqualsNoCase(command, "AUTHENTICATE")) {
        if (phase == Phase::Authenticating) OnAuthenticate(message.Word(base + 1));
        return true;
    }
    if (command.size() != 3 || command[0] < '0' || command[0] > '9') return false;
    const int number = (command[0] - '0') * 100 + (command[1] - '0') * 10 + (command[2] - '0');
    const std::string trailing(message.Trailing());
    switch (number) {
        // Only a 421 about CAP is consumed; one for another command goes back to the caller.
        case 421:
            // No CAP at all: the server registers us from NICK and USER.
            if (!EqualsNoCase(message.Word(base + 2), "CAP")) return false;
            if (phase == Phase::Listing) {
                StopTimeout();
                phase = Phase::Done;
            }
            return true;
        case 410:  // a CAP subcommand it does not know
            return true;
        case 900:
            // 900 and 901 change only the login flag; the exchange stays open until a numeric that
            // calls Finish.
            loggedIn = true;
            Print("*** " + trailing, kColourInfo);
            return true;
        case 901:
            loggedIn = false;
            Print("*** " + trailing, kColourInfo);
            return true;
        case 902:
            Print("*** SASL authentication failed: " + trailing, kColourFailure);
            return true;
        case 903:
            loggedIn = true;
            Print(kTextSaslDone, kColourInfo);
            Finish();
            return true;
        case 904:
            Print(login.mechanism == SaslMechanism::External
                      ? "*** SASL authentication failed: the server did not accept the client certificate"
                      : "*** SASL authentication failed: wrong account name or password",
                  kColourFailure);
            // Said only while the login is what registration waits for; a 904 in another phase
            // prints just the failure.
            if (phase == Phase::Authenticating) Print(kTextWithoutLogin, kColourFailure);
            Finish();
            return true;
        case 905:
            Print(kTextSaslTooLong, kColourFailure);
            Finish();
            return true;
        case 906:
            Print(kTextSaslAborted, kColourFailure);
            Finish();
            return true;
        case 907:
            loggedIn = true;
            Print(kTextAlreadyIn, kColourInfo);
            Finish();
            return true;
        case 908:
            // 904 follows and ends the exchange.
            Print("*** The server's SASL mechanisms: " + std::string(message.Word(base + 2)), kColourInfo);
            return true;
        default:
            return false;
    }
}

void CapNegotiation::OnCap(std::string_view subcommand, std::string_view list, bool more) {
    if (EqualsNoCase(subcommand, "LS")) {
        if (phase != Phase::Listing) return;
        // A list may span several lines, so the names gather in `offered` and the request waits
        // for the last one.
        for (auto& [name, value] : ParseList(list)) offered[name] = value;
        if (more) return;
        RequestFrom(offered, true);
    } else if (EqualsNoCase(subcommand, "ACK")) {
        OnAcknowledged(list);
    } else if (EqualsNoCase(subcommand, "NAK")) {
        for (const auto& [name, value] : ParseList(list)) requested.erase(name);
        // Refused names no longer count as outstanding. If nothing else is, no ACK will come to
        // move things on, so negotiation ends here.
        if (phase == Phase::Requesting && requested.empty()) Finish();
    } else if (EqualsNoCase(subcommand, "NEW")) {
        const auto added = ParseList(list);
        for (const auto& [name, value] : added) offered[name] = value;
        // During negotiation the new names are only recorded; a request is sent for them only once
        // the phase is Done.
        if (phase == Phase::Done) RequestFrom(added, false);
    } else if (EqualsNoCase(subcommand, "DEL")) {
        for (const auto& [name, value] : ParseList(list)) {
            offered.erase(name);
            enabled.erase(name);
        }
    }
}

// Asks for the wanted names not yet enabled, in one line. With `atStart` it also decides on SASL
// and moves the phase; after CAP NEW it does neither, so registration is not touched again.
void CapNegotiation::RequestFrom(const std::map<std::string, std::string>& offers, bool atStart) {
    std::string names;
    for (const auto& [name, value] : offers) {
        if (!Wanted(name) || enabled.contains(name)) continue;
        if (!names.empty()) names += ' ';
        names += name;
        requested.insert(name);
    }
    if (atStart && login.mechanism != SaslMechanism::None) {
        const auto sasl = offered.find("sasl");
        const std::string_view mechanism = SaslName(login.mechanism);
        if (sasl == offered.end()) {
            // An offer of "sasl" without a value names no mechanisms, so it is tried anyway; only
            // a list that lacks ours rules it out.
            Print(kTextSaslUnoffered, kColourFailure);
        } else if (!sasl->second.empty() && !ListHas(sasl->second, mechanism)) {
            Print("*** SASL: the server does not offer " + std::string(mechanism) + " (it offers " + sasl->second +
                      "); registering without logging in",
                  kColourFailure);
        } else if (login.mechanism == SaslMechanism::Plain && login.password.empty()) {
            Print(kTextNoPassword, kColourFailure);
        } else {
            if (!names.empty()) names += ' ';
            names += "sasl";
            requested.insert("sasl");
        }
    }
    if (names.empty()) {
        // With nothing to request, no ACK would follow, and the server would go on holding
        // registration.
        if (atStart) Finish();
        return;
    }
    if (atStart) phase = Phase::Requesting;
    Send("CAP REQ :" + names + "\r\n");
}

void CapNegotiation::OnAcknowledged(std::string_view list) {
    bool sasl = false;
    for (const auto& [raw, value] : ParseList(list)) {
        std::string_view name = raw;
        const bool off = name.starts_with('-');
        while (!name.empty() && (name.front() == '-' || name.front() == '~' || name.front() == '=')) {
            name.remove_prefix(1);
        }
        requested.erase(std::string(name));
        // An ACK of "-name" confirms that the capability is now off.
        if (off) {
            enabled.erase(std::string(name));
            continue;
        }
        enabled.insert(std::string(name));
        if (name == "sasl") sasl = true;
    }
    // Goes on only when the last requested name is answered. ACKs that follow a CAP NEW arrive in
    // phase Done and stop here, with `enabled` already updated.
    if (phase != Phase::Requesting || !requested.empty()) return;
    std::string names;
    for (const std::string& name : enabled) names += " " + name;
    if (!names.empty()) Print("*** Capabilities:" + names, kColourInfo);
    if (sasl && login.mechanism != SaslMechanism::None) {
        StartSasl();
        return;
    }
    Finish();
}

void CapNegotiation::StartSasl() {
    phase = Phase::Authenticating;
    ArmTimeout();
    Send("AUTHENTICATE " + std::string(SaslName(login.mechanism)) + "\r\n");
}

void CapNegotiation::OnAuthenticate(std::string_view argument) {
    if (argument != "+") return;  // neither mechanism expects a challenge
    std::string payload;
    // PLAIN sends account, null, account, null, password as one string. For EXTERNAL the payload
    // stays empty, as the client certificate identifies the user.
    if (login.mechanism == SaslMechanism::Plain) {
        std::string plain = login.account;
        plain += '\0';
        plain += login.account;
        plain += '\0';
        plain += login.password;
        payload = Base64(plain);
    }
    // A piece shorter than 400 marks the end. A payload of 404 goes as 400 and 4; one of exactly
    // 400 needs the closing "+" below.
    for (std::size_t at = 0; at < payload.size(); at += kSaslChunk) {
        Send("AUTHENTICATE " + payload.substr(at, kSaslChunk) + "\r\n");
    }
    // An empty payload, or one that ended on a full piece, is closed by a bare "+".
    if (payload.empty() || payload.size() % kSaslChunk == 0) Send("AUTHENTICATE +\r\n");
}

}  // namespace zolv

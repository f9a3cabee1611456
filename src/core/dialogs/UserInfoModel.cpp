// UserInfoModel.cpp: the user information text, the address book and the queries.
#include "dialogs/UserInfoModel.h"

#include "zolv/util/Ascii.h"

namespace zolv {
namespace {

// One person is on view at a time, held in info, and the text and the query switch are derived
// from it. Open fills it from a WHOIS and ChooseNick from the address book, which lives in
// settings.userCentral as "nick : name : address" lines. Whatever changes the view or the book
// ends with Changed, which makes the front end redraw, so state must be complete before that call.
constexpr std::string_view kBookSeparator = " : ";

// Without a separator, find returns npos and the whole entry counts as the nick. The view points
// into the entry and must not outlive it.
std::string_view NickOf(std::string_view entry) { return entry.substr(0, entry.find(kBookSeparator)); }

}  // namespace

UserInfoModel::UserInfoModel(const Clock& clock, Settings& settings) : clock(clock), settings(settings) {}

void UserInfoModel::Open(const UserInfo& given) {
    info = given;
    open = true;
    reply.clear();
    if (info.nick.empty()) {
        text.clear();
        queriesEnabled = false;
    } else {
        Build(true);
        // Queries need a live registration. This is sampled here and in ChooseNick, not followed
        // afterwards.
        queriesEnabled = Registered();
    }
    Changed();
}

void UserInfoModel::Close() {
    open = false;
    reply.clear();
}

void UserInfoModel::SetReply(std::string_view line) {
    reply.assign(line);
    Changed();
}

void UserInfoModel::Build(bool fromWhois) {
    auto or_ = [](const std::string& value, std::string_view none) {
        return value.empty() ? std::string(none) : value;
    };
    text = "Nick:\t" + info.nick + (info.operatorLine.empty() ? "" : " (" + info.operatorLine + ")") + "\r\n";
    text += "Name:\t" + or_(info.realName, "(no name)") + "\r\n";
    text += "Machine:\t" + or_(info.address, "(unknown)") + "\r\n";
    // A book entry holds just nick, name and address, so the lines that only a WHOIS can fill are
    // left out.
    if (!fromWhois) return;
    text += "Server:\t" + or_(info.server, "(unknown)") + "\r\n";
    text += "Away:\t" + or_(info.awayMessage, "(nope)") + "\r\n";
    text += "Idle:\t" + (info.idle.empty() ? std::string("(unavailable)") : info.idle + " sec(s)") + "\r\n";
    text += "Chans:\t" + or_(info.channels, "(none)");
}

std::vector<std::string> UserInfoModel::BookNicks() const {
    std::vector<std::string> nicks;
    for (const StringItem& item : settings.userCentral) nicks.emplace_back(NickOf(item.text));
    return nicks;
}

std::size_t UserInfoModel::FindEntry(std::string_view nick) const {
    for (std::size_t i = 0; i < settings.userCentral.size(); ++i)
        if (EqualsNoCase(NickOf(settings.userCentral[i].text), nick)) return i;
    return StringList::npos;
}

void UserInfoModel::ChooseNick(std::string_view nick) {
    // Choosing the nick already on view does nothing, which keeps its WHOIS details from being
    // replaced by the shorter book entry.
    if (nick.empty() || EqualsNoCase(nick, info.nick)) return;
    const std::size_t at = FindEntry(nick);
    if (at == StringList::npos) {
        if (host.beep) host.beep();
        return;
    }
    const std::string_view entry = settings.userCentral[at].text;
    // For "Ann : Ann Lee : ann@host" first is 3 and second is 13, so the name is the 7 characters
    // from 6 and the address starts at 16. A further separator would stay part of the address.
    const std::size_t first = entry.find(kBookSeparator);
    const std::size_t second = first == std::string_view::npos
                                   ? std::string_view::npos
                                   : entry.find(kBookSeparator, first + kBookSeparator.size());
    const std::string_view name =
        second == std::string_view::npos ? std::string_view{} : entry.substr(first + 3, second - first - 3);
    const std::string_view address = second == std::string_view::npos ? std::string_view{} : entry.substr(second + 3);
    if (name.empty() || address.empty()) {
        if (host.beep) host.beep();
        return;
    }
    // Clearing everything first keeps the previous person's server, channels and away text from
    // lingering under the new nick. The views stay valid because they point into the book, not
    // into info.
    info = UserInfo{};
    info.nick.assign(NickOf(entry));
    info.realName.assign(name);
    info.address.assign(address);
    queriesEnabled = Registered();
    Build(false);
    Changed();
}

void UserInfoModel::Add() {
    // Nicks are matched without regard to case, so "ann" is refused when "Ann" is in the book.
    if (info.nick.empty() || FindEntry(info.nick) != StringList::npos) {
        if (host.beep) host.beep();
        return;
    }
    settings.userCentral.Append(info.nick + std::string(kBookSeparator) + info.realName + std::string(kBookSeparator) +
                                info.address);
    Changed();
}

void UserInfoModel::Remove() {
    const std::size_t at = info.nick.empty() ? StringList::npos : FindEntry(info.nick);
    if (at == StringList::npos) {
        if (host.beep) host.beep();
        return;
    }
    settings.userCentral.Erase(at);
    // The view is emptied along with the entry, so a second Remove finds no nick and only beeps.
    info = UserInfo{};
    text.clear();
    queriesEnabled = false;
    Changed();
}

void UserInfoModel::Query(UserQuery query) {
    if (!queriesEnabled || info.nick.empty() || !host.send) return;
    std::string word;
    switch (query) {
        case UserQuery::Version:
            word = "VERSION";
            break;
        case UserQuery::Time:
            word = "TIME";
            break;
        case UserQuery::UserInfo:
            word = "USERINFO";
            break;
        case UserQuery::Finger:
            word = "FINGER";
            break;
        case UserQuery::ClientInfo:
            word = "CLIENTINFO";
            break;
        case UserQuery::Ping:
            // A CTCP PING reply echoes its argument, so sending the clock's reading lets the round
            // trip be worked out from the reply.
            word = "PING " + std::to_string(clock.Now());
            break;
    }
    // CTCP requests travel inside a PRIVMSG between two \001 bytes; Version for Ann sends "PRIVMSG
    // Ann :\001VERSION\001" and a newline.
    host.send("PRIVMSG " + info.nick + " :\001" + word + "\001\n");
}

}  // namespace zolv

// UserInfoModel.h: the user information dialog: what a WHOIS told about one
// nick, a small address book of nicks, and one-click CTCP queries whose
// replies show inside the dialog. The front end draws it from this model.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/Settings.h"
#include "protocol/Dispatcher.h"
#include "zolv/platform/Clock.h"

namespace zolv {

enum class UserQuery { Version, Time, UserInfo, Finger, Ping, ClientInfo };

class UserInfoModel {
public:
    struct Host {
        std::function<bool()> registered;
        std::function<void(std::string_view line)> send;  // not flood-counted
        std::function<void()> beep;
    };

    UserInfoModel(const Clock& clock, Settings& settings);
    void SetHost(Host given) { host = std::move(given); }
    // The front end's redraw, after every change.
    void SetListener(std::function<void()> given) { listener = std::move(given); }

    // Opening: after a silent WHOIS (its fields), or empty from /uwho.
    void Open(const UserInfo& info);
    void Close();
    bool IsOpen() const { return open; }

    const std::string& Nick() const { return info.nick; }
    // The "User information:" text, line by line with CR LF.
    const std::string& InformationText() const { return text; }
    // The "Ctcp reply:" box.
    const std::string& Reply() const { return reply; }
    void SetReply(std::string_view line);
    // The nicks of the address book, in order.
    std::vector<std::string> BookNicks() const;
    // The query buttons, Add, Remove and the reply box.
    bool QueriesEnabled() const { return queriesEnabled; }

    void ChooseNick(std::string_view nick);
    void Add();
    void Remove();
    void Query(UserQuery query);
    // Whether a CTCP reply from `nick` belongs in the reply box.
    bool OpenFor(std::string_view nick) const { return open && !info.nick.empty() && EqualsNoCase(nick, info.nick); }

private:
    void Build(bool fromWhois);
    std::size_t FindEntry(std::string_view nick) const;
    void Changed() const {
        if (listener) listener();
    }
    bool Registered() const { return host.registered && host.registered(); }

    const Clock& clock;
    Settings& settings;
    Host host;
    std::function<void()> listener;
    UserInfo info;
    std::string text;
    std::string reply;
    bool open = false;
    bool queriesEnabled = false;
};

}  // namespace zolv

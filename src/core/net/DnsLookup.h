// DnsLookup.h: the /dns command, one look-up of a host, an address or a nick at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zolv/platform/Ids.h"
#include "zolv/platform/Resolver.h"

namespace zolv {

class ServerConnection;

class DnsLookup {
public:
    enum class Waiting { None = 0, WhoisSent = 1, AddressKnown = 2 };

    DnsLookup(ServerConnection& connection, Resolver& resolver);
    ~DnsLookup();
    DnsLookup(const DnsLookup&) = delete;
    DnsLookup& operator=(const DnsLookup&) = delete;

    // The internal address list of nicks seen: "user@host" for a nick, none
    // when the nick is unknown.
    void SetAddressFinder(std::function<std::optional<std::string>(std::string_view nick)> finder) {
        findAddress = std::move(finder);
    }

    // The dns command with its parameter (empty when none; only the first
    // word counts), typed in `window`.
    void DnsCommand(WindowId window, std::string_view parameter, bool counted);

    // The WHOIS path for a nick. OfferWhoisUser is called with 311's nick,
    // user and host and returns true when the look-up takes the reply (it is
    // then not shown). OnWhoisEnd (318) returns true when it started the
    // look-up (318 is then not shown). OnNoSuchNick (401) returns true when
    // it cancelled a look-up waiting for that nick.
    bool OfferWhoisUser(std::string_view nick, std::string_view user, std::string_view host);
    bool OnWhoisEnd(std::string_view nick);
    bool OnNoSuchNick(std::string_view nick);
    // Whether the look-up has taken this nick's address from its 311, so the
    // other lines of that WHOIS (312, 313, 317, 319, 301) are not shown.
    bool TakesWhoisFor(std::string_view nick) const;

    void StartDnsLookup();
    // Cancels a running look-up and forgets its name (the connection closed).
    void Cancel();

    bool Running() const { return !name.empty(); }
    const std::string& Name() const { return name; }
    Waiting WaitingForWhois() const { return waiting; }

private:
    void OnDnsResolved(const LookupResult& result, bool reverse);

    ServerConnection& connection;
    Resolver& resolver;
    std::function<std::optional<std::string>(std::string_view nick)> findAddress;
    std::string name;
    std::string whoisNick;
    LookupId task;
    Waiting waiting = Waiting::None;
};

}  // namespace zolv

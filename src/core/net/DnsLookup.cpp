// DnsLookup.cpp: the /dns command and its WHOIS path for nicknames.
#include "net/DnsLookup.h"

#include "net/Address.h"
#include "net/ServerConnection.h"
#include "zolv/util/Ascii.h"

namespace zolv {

DnsLookup::DnsLookup(ServerConnection& connection, Resolver& resolver) : connection(connection), resolver(resolver) {}

DnsLookup::~DnsLookup() {
    if (task) resolver.Cancel(task);
}

void DnsLookup::DnsCommand(WindowId window, std::string_view parameter, bool counted) {
    // The command takes one word; whatever follows it is not part of the name.
    while (!parameter.empty() && parameter.front() == ' ') parameter.remove_prefix(1);
    parameter = parameter.substr(0, parameter.find(' '));
    if (!name.empty()) {
        connection.Print(window, "*** Still trying to resolve " + name, 5);
        return;
    }
    if (parameter.empty()) {
        connection.Print(window, "* /dns: insufficient parameters", 2);
        return;
    }
    waiting = Waiting::None;
    whoisNick.clear();
    name = std::string(parameter);
    if (parameter.find('.') != std::string_view::npos) {
        StartDnsLookup();
        return;
    }
    // A nick: its host comes from the addresses seen on shared channels, or
    // else from the server's WHOIS reply.
    if (findAddress) {
        if (auto address = findAddress(parameter); address && !address->empty()) {
            name = *address;
            StartDnsLookup();
            return;
        }
    }
    if (!connection.Connected()) {
        name.clear();
        connection.PrintStatus("*** Not connected to server", 1);
        return;
    }
    waiting = Waiting::WhoisSent;
    whoisNick = std::string(parameter);
    connection.SendServerLine("WHOIS " + whoisNick + "\n", counted ? Counted::Yes : Counted::No);
}

bool DnsLookup::TakesWhoisFor(std::string_view nick) const {
    // Only once the look-up has taken the nick's address: lines of a WHOIS
    // that came before it (one the user asked for) are still shown.
    return waiting == Waiting::AddressKnown && EqualsNoCase(nick, whoisNick);
}

bool DnsLookup::OfferWhoisUser(std::string_view nick, std::string_view user, std::string_view host) {
    if (waiting != Waiting::WhoisSent || !EqualsNoCase(nick, whoisNick)) return false;
    name = std::string(user) + "@" + std::string(host);
    waiting = Waiting::AddressKnown;
    return true;
}

bool DnsLookup::OnWhoisEnd(std::string_view nick) {
    if (waiting == Waiting::None || !EqualsNoCase(nick, whoisNick)) return false;
    if (waiting == Waiting::AddressKnown) {
        StartDnsLookup();
        return true;
    }
    // The WHOIS ended without the user's address: nothing to look up, and
    // the next /dns must not be refused as still running.
    name.clear();
    waiting = Waiting::None;
    whoisNick.clear();
    return false;
}

bool DnsLookup::OnNoSuchNick(std::string_view nick) {
    if (waiting == Waiting::None || !EqualsNoCase(nick, whoisNick)) return false;
    name.clear();
    waiting = Waiting::None;
    whoisNick.clear();
    return true;
}

void DnsLookup::StartDnsLookup() {
    waiting = Waiting::None;
    whoisNick.clear();
    if (task) resolver.Cancel(task);
    task = {};
    if (const auto at = name.find('@'); at != std::string::npos) name.erase(0, at + 1);
    if (name.empty()) return;
    if (const auto address = ParseDotted(name)) {
        task = resolver.ByAddress(*address, [this](const LookupResult& result) {
            task = {};
            OnDnsResolved(result, true);
        });
    } else {
        task = resolver.ByName(name, [this](const LookupResult& result) {
            task = {};
            OnDnsResolved(result, false);
        });
    }
    if (task) {
        connection.PrintStatus("*** Looking up " + name, 5);
    } else {
        connection.PrintStatus("*** Unable to resolve " + name, 5);
        name.clear();
    }
}

void DnsLookup::OnDnsResolved(const LookupResult& result, bool reverse) {
    std::string answer;
    if (result.status == LookupStatus::Found) {
        if (reverse) {
            answer = result.hostName;
        } else if (!result.addresses.empty()) {
            answer = FormatDotted(result.addresses.front());
        }
    }
    const std::string text =
        answer.empty() ? "*** Unable to resolve " + name : "*** Resolved " + name + " to " + answer;
    if (auto& wide = connection.Hooks().nextPrintWindowWidth) wide();
    name.clear();
    connection.PrintStatus(text, 5);
}

void DnsLookup::Cancel() {
    if (task) resolver.Cancel(task);
    task = {};
    name.clear();
    whoisNick.clear();
    waiting = Waiting::None;
}

}  // namespace zolv

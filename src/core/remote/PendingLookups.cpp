// PendingLookups.cpp: the queue of commands waiting for a WHOIS reply.
#include "remote/PendingLookups.h"

#include <algorithm>

#include "zolv/util/Ascii.h"

namespace zolv {

// Keeps look-ups in the order they were queued, each a nick with the action that wants its
// address. OfferWhoisUser runs the action of the nick's first record and End removes that record,
// so two look-ups of one nick are served by two replies in turn. Nicks compare ignoring case.
void PendingLookups::Queue(std::string_view nick, Action action) {
    records.push_back({std::string(nick), std::move(action), false});
}

bool PendingLookups::Holds(std::string_view nick) const {
    return std::any_of(records.begin(), records.end(), [&](const Record& r) { return EqualsNoCase(r.nick, nick); });
}

bool PendingLookups::OfferWhoisUser(std::string_view nick, std::string_view user, std::string_view host) {
    const auto it =
        std::find_if(records.begin(), records.end(), [&](const Record& r) { return EqualsNoCase(r.nick, nick); });
    if (it == records.end()) return false;
    if (!it->done) {
        // Set before the action runs, so a second user reply before End doesn't run it again; that
        // reply still returns true.
        it->done = true;
        // The action may queue further look-ups: run it from a copy.
        const Action action = it->action;
        const std::string address = std::string(nick) + "!" + std::string(user) + "@" + std::string(host);
        if (action) action(address);
    }
    return true;
}

bool PendingLookups::End(std::string_view nick) {
    const auto it =
        std::find_if(records.begin(), records.end(), [&](const Record& r) { return EqualsNoCase(r.nick, nick); });
    if (it == records.end()) return false;
    records.erase(it);
    return true;
}

}  // namespace zolv

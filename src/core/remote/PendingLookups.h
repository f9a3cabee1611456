// PendingLookups.h: commands that need a nick's address the program does not
// know yet send WHOIS and wait here for the reply.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace zolv {

class PendingLookups {
public:
    // Receives nick!user@host built from the WHOIS reply.
    using Action = std::function<void(std::string_view address)>;

    void Queue(std::string_view nick, Action action);
    bool Holds(std::string_view nick) const;
    // The WHOIS user reply: the first record of the nick carries out its
    // action. True when the nick has a record (the reply is then not shown).
    bool OfferWhoisUser(std::string_view nick, std::string_view user, std::string_view host);
    // The end of the WHOIS reply: the first record of the nick goes, done or
    // not. True when there was one.
    bool End(std::string_view nick);
    // A new connection attempt starts.
    void Clear() { records.clear(); }
    std::size_t Size() const { return records.size(); }

private:
    struct Record {
        std::string nick;
        Action action;
        bool done = false;
    };
    std::deque<Record> records;
};

}  // namespace zolv

// Capabilities.h: IRCv3 capability negotiation and SASL while registering.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "config/ServerSecurity.h"
#include "zolv/platform/Ids.h"
#include "zolv/platform/Timers.h"

namespace zolv {

// The capabilities asked for whenever the server offers them.
inline constexpr std::string_view kWantedCapabilities[] = {
    "multi-prefix", "away-notify", "account-notify", "extended-join", "server-time",
    "message-tags", "chghost",     "invite-notify",  "cap-notify",
};

// A server that took CAP LS but does not finish within this is told CAP END.
inline constexpr std::chrono::seconds kCapabilityTimeout{20};
// SASL sends its payload in pieces of this many base64 bytes.
inline constexpr std::size_t kSaslChunk = 400;

struct CapHooks {
    std::function<void(std::string_view line)> send;  // a whole line, "\r\n" included
    std::function<void(std::string_view text, int colour)> print;
};

struct SaslLogin {
    SaslMechanism mechanism = SaslMechanism::None;
    std::string account;
    std::string password;  // PLAIN only
};

class CapNegotiation {
public:
    enum class Phase { Off, Listing, Requesting, Authenticating, Done };

    CapNegotiation(Timers& timers, CapHooks hooks);
    ~CapNegotiation();
    CapNegotiation(const CapNegotiation&) = delete;
    CapNegotiation& operator=(const CapNegotiation&) = delete;

    // Sends CAP LS 302; the server holds registration until CAP END.
    void Begin(SaslLogin login);
    // The connection is gone: nothing is enabled any more.
    void Reset();
    // Offers a server line (tags and all); true when it belonged to the
    // negotiation and nobody else needs it.
    bool Take(std::string_view line);
    // Registration finished (001): a server that never answered CAP is not waited for.
    void Registered();

    Phase CurrentPhase() const { return phase; }
    bool Negotiating() const {
        return phase == Phase::Listing || phase == Phase::Requesting || phase == Phase::Authenticating;
    }
    bool Enabled(std::string_view capability) const { return enabled.contains(std::string(capability)); }
    const std::set<std::string>& EnabledCapabilities() const { return enabled; }
    // The SASL outcome: logged in (903 or 900 seen).
    bool LoggedIn() const { return loggedIn; }

private:
    void OnCap(std::string_view subcommand, std::string_view list, bool more);
    void RequestFrom(const std::map<std::string, std::string>& offers, bool atStart);
    void OnAcknowledged(std::string_view list);
    void OnAuthenticate(std::string_view argument);
    void StartSasl();
    void Finish();
    void ArmTimeout();
    void StopTimeout();
    void Send(std::string_view line);
    void Print(std::string_view text, int colour);

    Timers& timers;
    CapHooks hooks;
    Phase phase = Phase::Off;
    SaslLogin login;
    std::map<std::string, std::string> offered;  // name -> value (sasl=PLAIN,EXTERNAL)
    std::set<std::string> enabled;
    std::set<std::string> requested;
    bool loggedIn = false;
    TimerId timeout;
};

// Standard base64 with padding.
std::string Base64(std::string_view bytes);

}  // namespace zolv

// ServerSecurity.h: the TLS, certificate, SASL and capability settings of each server host.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "zolv/util/Ascii.h"
#include "zolv/util/Result.h"

namespace zolv {

class ConfigFile;
struct ServerEntry;

inline constexpr std::string_view kSecuritySection = "Security";

enum class SaslMechanism { None, Plain, External };

// Kept per host name, so every entry and port of a network shares them.
struct ServerSecurity {
    std::string caFile;          // trusted besides the system's store
    std::string clientCertFile;  // PEM with certificate and key: CertFP and SASL EXTERNAL
    bool acceptUnverified = false;
    std::string pinnedSha256;  // "AB:CD:..."
    SaslMechanism sasl = SaslMechanism::None;
    std::string account;  // the SASL account name; empty: the nick
    // Capability negotiation: on for TLS entries and wherever SASL is set,
    // else only when switched on, so a plain server sees the bytes it always saw.
    bool capabilities = false;

    bool Empty() const { return *this == ServerSecurity{}; }
    bool operator==(const ServerSecurity&) const = default;
};

using SecurityMap = std::map<std::string, ServerSecurity, LessNoCase>;

// The settings of `host`, or the defaults.
ServerSecurity SecurityFor(const SecurityMap& map, std::string_view host);
// Whether CAP LS goes out before registering with this entry.
bool NegotiatesCapabilities(const ServerEntry& entry, const ServerSecurity& security);

std::string_view SaslName(SaslMechanism mechanism);  // "", "PLAIN", "EXTERNAL"
SaslMechanism ParseSasl(std::string_view text);      // case-insensitive; None for anything else

// [Security] "<host>.<field>=value": cafile, cert, unverified, pin, sasl, account, caps.
SecurityMap ReadSecurity(ConfigFile& config);
Result<Ok> WriteSecurity(ConfigFile& config, const SecurityMap& map);

}  // namespace zolv

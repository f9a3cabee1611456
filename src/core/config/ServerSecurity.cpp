// ServerSecurity.cpp: reading and writing the per-host security settings.
#include "config/ServerSecurity.h"

#include "config/ConfigFile.h"
#include "config/ServerList.h"

namespace zolv {

namespace {

// Turns the Security section of the settings file into a map from host to settings, and back.
// ReadSecurity splits each key into host and field and gathers the fields of one host in one map
// entry; WriteSecurity deletes the section and writes it again from the map. Entries that equal
// the defaults are dropped in both directions, so a host missing from the map and one with default
// settings mean the same to SecurityFor.
constexpr std::size_t kPathLimit = 400;

// Other words, "true" included, count as off.
bool On(std::string_view text) { return text == "1" || EqualsNoCase(text, "on") || EqualsNoCase(text, "yes"); }

}  // namespace

ServerSecurity SecurityFor(const SecurityMap& map, std::string_view host) {
    auto it = map.find(host);
    return it == map.end() ? ServerSecurity{} : it->second;
}

bool NegotiatesCapabilities(const ServerEntry& entry, const ServerSecurity& security) {
    return entry.tls || security.capabilities || security.sasl != SaslMechanism::None;
}

std::string_view SaslName(SaslMechanism mechanism) {
    switch (mechanism) {
        case SaslMechanism::Plain:
            return "PLAIN";
        case SaslMechanism::External:
            return "EXTERNAL";
        case SaslMechanism::None:
            break;
    }
    // None gives an empty name, which ParseSasl turns back into None.
    return {};
}

SaslMechanism ParseSasl(std::string_view text) {
    if (EqualsNoCase(text, "PLAIN")) return SaslMechanism::Plain;
    if (EqualsNoCase(text, "EXTERNAL")) return SaslMechanism::External;
    return SaslMechanism::None;
}

SecurityMap ReadSecurity(ConfigFile& config) {
    SecurityMap map;
    for (const std::string& key : config.KeyNames(kSecuritySection)) {
        // Host names hold dots themselves, so the last dot splits: "a.b.pin" is host "a.b" and
        // field "pin".
        const auto dot = key.rfind('.');
        if (dot == std::string::npos || dot == 0) continue;
        const std::string host = key.substr(0, dot);
        const std::string_view field = std::string_view(key).substr(dot + 1);
        const std::string value = config.Read(kSecuritySection, key, "", kPathLimit);
        ServerSecurity& entry = map[host];
        if (EqualsNoCase(field, "cafile")) {
            entry.caFile = value;
        } else if (EqualsNoCase(field, "cert")) {
            entry.clientCertFile = value;
        } else if (EqualsNoCase(field, "unverified")) {
            entry.acceptUnverified = On(value);
        } else if (EqualsNoCase(field, "pin")) {
            entry.pinnedSha256 = value;
        } else if (EqualsNoCase(field, "sasl")) {
            entry.sasl = ParseSasl(value);
        } else if (EqualsNoCase(field, "account")) {
            entry.account = value;
        } else if (EqualsNoCase(field, "caps")) {
            entry.capabilities = On(value);
        }
    }
    // A host with only unknown fields or switched-off flags still got an entry above; it equals
    // the defaults and goes.
    std::erase_if(map, [](const auto& item) { return item.second.Empty(); });
    return map;
}

Result<Ok> WriteSecurity(ConfigFile& config, const SecurityMap& map) {
    config.Begin();
    std::optional<Error> first;
    auto take = [&](const auto& result) {
        // Later failures are passed over, but the writing goes on and Commit still closes the
        // batch.
        if (!result && !first) first = result.error();
    };
    take(config.DeleteSection(kSecuritySection));
    for (const auto& item : map) {
        const std::string& host = item.first;
        const auto& entry = item.second;
        if (entry.Empty() || host.empty()) continue;
        auto put = [&](std::string_view field, std::string_view value) {
            take(WriteSetting(config, kSecuritySection, host + "." + std::string(field), value));
        };
        put("cafile", entry.caFile);
        put("cert", entry.clientCertFile);
        // A flag is written only when set, since a missing one reads back as false.
        if (entry.acceptUnverified) put("unverified", "1");
        put("pin", entry.pinnedSha256);
        put("sasl", SaslName(entry.sasl));
        put("account", entry.account);
        if (entry.capabilities) put("caps", "1");
    }
    take(config.Commit());
    if (first) return *first;
    return Ok{};
}

}  // namespace zolv

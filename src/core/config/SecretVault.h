// SecretVault.h: every password of the settings as one item of the desktop's secret store.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace zolv {

struct Settings;
struct ServerEntry;

// The store item that holds them all: one read at start and one write when
// they change, however long the server list is.
inline constexpr std::string_view kSecretVaultKey = "zolv/passwords";

using SecretMap = std::map<std::string, std::string, std::less<>>;

// The key of a server's password: the entry as stored without it, so two
// entries never share one.
std::string ServerSecretKey(const ServerEntry& entry);
inline constexpr std::string_view kSocksSecretKey = "socks";

// The passwords the settings hold now: the current server, every listed
// server and the SOCKS password, each under its key.
SecretMap CollectSecrets(const Settings& settings);
// Gives each server and the SOCKS settings the password stored under its
// key, where it has none of its own (a clear one read from an old file
// stays).
void FillSecrets(Settings& settings, const SecretMap& secrets);

// One line "key<TAB>secret" each; backslash, tab, CR and LF are escaped, so
// any byte survives. Decoding skips lines that have no tab.
std::string EncodeSecrets(const SecretMap& secrets);
SecretMap DecodeSecrets(std::string_view text);

}  // namespace zolv

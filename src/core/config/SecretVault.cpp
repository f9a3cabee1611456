// SecretVault.cpp: collecting, filling and the text form of the password vault.
#include "config/SecretVault.h"

#include "config/ServerList.h"
#include "config/Settings.h"
#include "zolv/util/Ascii.h"

namespace zolv {

namespace {

// Moves passwords between the settings and a map of secrets, and turns that map into lines of text
// and back. Collecting and filling build a server's key the same way, from the entry without its
// password, so a secret is found again only while the rest of the entry is unchanged apart from
// ASCII case. Escaping leaves raw tabs and newlines to act purely as separators, which is what
// lets the decoder split before it unescapes.
void Escape(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
}

std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            // Covers the doubled backslash; an unknown escape such as "\x" likewise loses its
            // backslash and yields "x".
            default:
                out += text[i];
        }
    }
    return out;
}

// The entry text with `password` in it, or unchanged when it has one or
// none is stored for it.
void FillEntryText(std::string& text, const SecretMap& secrets) {
    ServerEntry entry = ParseServerEntry(text);
    if (!entry.password.empty() || entry.Empty()) return;
    auto it = secrets.find(ServerSecretKey(entry));
    if (it == secrets.end()) return;
    entry.password = it->second;
    // The text is rebuilt in full form: "irc.example.net" with secret "pw" becomes
    // "irc.example.netSERVER:irc.example.net:6667:pw".
    text = FormatServerEntry(entry);
}

void CollectEntry(SecretMap& out, const ServerEntry& entry) {
    if (!entry.password.empty() && !entry.Empty()) out.insert_or_assign(ServerSecretKey(entry), entry.password);
}

}  // namespace

// The prefix keeps server keys apart from kSocksSecretKey. Changing this format, or the one it is
// built on, would leave secrets already stored under keys that no lookup produces.
std::string ServerSecretKey(const ServerEntry& entry) {
    return "server " + ToLowerAscii(FormatServerEntryWithoutPassword(entry));
}

SecretMap CollectSecrets(const Settings& s) {
    SecretMap out;
    for (const auto& item : s.servers.entries) CollectEntry(out, ParseServerEntry(item.text));
    // Comes after the list so that the current server's password wins when a listed entry has the
    // same key.
    CollectEntry(out, s.servers.current);
    if (!s.socks.password.empty()) out.insert_or_assign(std::string(kSocksSecretKey), s.socks.password);
    return out;
}

void FillSecrets(Settings& s, const SecretMap& secrets) {
    if (secrets.empty()) return;
    for (auto& item : s.servers.entries) FillEntryText(item.text, secrets);
    // The rotation holds its own copies of entry texts, and PickNext parses the current server
    // from them, so filling the list alone would not reach it.
    for (auto& text : s.servers.rotation) FillEntryText(text, secrets);
    ServerEntry& current = s.servers.current;
    if (current.password.empty() && !current.Empty()) {
        if (auto it = secrets.find(ServerSecretKey(current)); it != secrets.end()) current.password = it->second;
    }
    if (s.socks.password.empty()) {
        if (auto it = secrets.find(kSocksSecretKey); it != secrets.end()) s.socks.password = it->second;
    }
}

std::string EncodeSecrets(const SecretMap& secrets) {
    std::string out;
    for (const auto& [key, secret] : secrets) {
        Escape(out, key);
        out += '\t';
        Escape(out, secret);
        out += '\n';
    }
    return out;
}

SecretMap DecodeSecrets(std::string_view text) {
    SecretMap out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // Advancing before the tab check keeps the `continue` below from looping on the same line.
        // A last line without a newline is still read.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        out.insert_or_assign(Unescape(line.substr(0, tab)), Unescape(line.substr(tab + 1)));
    }
    return out;
}

}  // namespace zolv

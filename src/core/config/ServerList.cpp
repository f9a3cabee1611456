// ServerList.cpp: server entries, the rotation and the Add/Edit Server dialog's checks.
#include "config/ServerList.h"

#include <algorithm>
#include <climits>

#include "net/Fingerprint.h"
#include "zolv/util/Ascii.h"
#include "zolv/util/Utf8.h"

namespace zolv {
namespace {

// Parses and formats the one-line server text, and builds the server list, the rotation and the
// current server on it. The list and the rotation keep texts that are parsed again whenever a
// field is needed, while the current server is held parsed. For the dialog, ServerFormFor fills
// the fields, CheckServerForm trims, cuts and checks them, and ApplyServerForm stores the
// resulting text. The format has no escaping, so the checks must refuse fields whose content would
// shift the split on the next read.
constexpr std::string_view kServerMark = "SERVER:";
constexpr std::string_view kGroupMark = "GROUP:";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The leading decimal number as the C library would read it; 0 without digits.
long long LeadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Digits past this bound are dropped, not accumulated, which avoids overflow. The result
        // is then too small for the full number but still far above any port, so PortOf's clamp
        // gives the right answer.
        if (value < LLONG_MAX / 10 - 10) value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

// Does not fail: "70000" gives 65535, while "", "abc", "0" and "-5" give the default port. A
// leading '+' is read as a sign, so "+6697" gives 6697.
int PortOf(std::string_view text) {
    const long long value = LeadingNumber(text);
    return value <= 0 ? kDefaultIrcPort : static_cast<int>(std::min<long long>(value, 65535));
}

std::string_view FirstWord(std::string_view text) {
    std::size_t b = 0;
    while (b < text.size() && IsBlank(text[b])) ++b;
    std::size_t e = b;
    while (e < text.size() && !IsBlank(text[e])) ++e;
    return text.substr(b, e - b);
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string Cut(std::string_view text, std::size_t limit) { return std::string(text.substr(0, CutPoint(text, limit))); }

// A whole text of hex digits, colons and dots that has "::" or all eight
// groups: an IPv6 address written without brackets and so without a port.
bool IsBareIpv6(std::string_view text) {
    for (char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex && c != ':' && c != '.') return false;
    }
    // This tests the shape only. "fe80::1" passes, but "cafe:6667:abc" has two colons and no "::",
    // so the parser goes on to read it as host, port and password.
    return text.find("::") != std::string_view::npos || std::count(text.begin(), text.end(), ':') == 7;
}

// The host and port as they are written: a v6 literal in brackets, so its
// colons do not read as the port's.
void AppendHostPort(std::string& out, const ServerEntry& entry) {
    if (entry.host.find(':') != std::string::npos) {
        out += '[';
        out += entry.host;
        out += ']';
    } else {
        out += entry.host;
    }
    out += ':';
    // The sign is the sole record of TLS in the text; ParseServerEntry sets `tls` from it.
    if (entry.tls) out += '+';
    out += std::to_string(entry.port);
}

}  // namespace

// Peels the text from the outside in: description, group, host, then port and password.
// "HomeSERVER:irc.example.net:+6697:pwGROUP:Main" gives Home, Main, irc.example.net, TLS on 6697
// and pw. The markers are matched case-sensitively.
ServerEntry ParseServerEntry(std::string_view text) {
    ServerEntry entry;
    std::string_view rest = text;
    if (auto mark = text.find(kServerMark); mark != std::string_view::npos) {
        entry.description = std::string(text.substr(0, mark));
        rest = text.substr(mark + kServerMark.size());
    }
    // The group is cut off before any colon is looked for, since the colon in its marker would
    // otherwise be taken for the one before a port or password.
    if (auto mark = rest.find(kGroupMark); mark != std::string_view::npos) {
        entry.group = std::string(rest.substr(mark + kGroupMark.size()));
        rest = rest.substr(0, mark);
    }
    std::size_t colon = rest.find(':');
    if (rest.starts_with('[') && rest.find(']') != std::string_view::npos) {
        // "[v6 literal]" with the port after it.
        const std::size_t close = rest.find(']');
        entry.host = std::string(rest.substr(1, close - 1));
        // Searching from the bracket skips the colons of the address. When none follows, the port
        // keeps its default and TLS stays off.
        colon = rest.find(':', close);
    } else if (colon != std::string_view::npos && rest.find(':', colon + 1) != std::string_view::npos &&
               IsBareIpv6(rest)) {
        entry.host = std::string(rest);
        colon = std::string_view::npos;
    } else {
        entry.host = std::string(rest.substr(0, colon));
    }
    if (colon != std::string_view::npos) {
        std::string_view tail = rest.substr(colon + 1);
        // Only the first colon after the port separates, so a password may contain colons itself:
        // "6667:a:b" gives the password "a:b".
        const auto second = tail.find(':');
        const std::string_view port = TrimBlanks(tail.substr(0, second));
        entry.tls = port.starts_with('+');
        entry.port = PortOf(port);
        if (second != std::string_view::npos) entry.password = std::string(tail.substr(second + 1));
    }
    if (entry.description.empty()) entry.description = entry.host;
    return entry;
}

// ServerSecretKey is built on this text, so a change in its layout also changes the keys under
// which passwords are looked up.
std::string FormatServerEntryWithoutPassword(const ServerEntry& entry) {
    std::string out = entry.description;
    out += kServerMark;
    AppendHostPort(out, entry);
    if (!entry.group.empty()) {
        out += kGroupMark;
        out += entry.group;
    }
    return out;
}

std::string FormatServerEntry(const ServerEntry& entry) {
    std::string out = entry.description;
    out += kServerMark;
    AppendHostPort(out, entry);
    if (!entry.password.empty()) {
        out += ':';
        out += entry.password;
    }
    // The group has to come last, because the parser takes everything after its marker as the
    // group name.
    if (!entry.group.empty()) {
        out += kGroupMark;
        out += entry.group;
    }
    return out;
}

bool ServerList::PickNext() {
    if (rotation.empty()) return false;
    current = ParseServerEntry(rotation.front());
    // With A, B, C in the rotation, A becomes current and the order is then B, C, A.
    std::rotate(rotation.begin(), rotation.begin() + 1, rotation.end());
    return true;
}

bool ServerList::SelectGroup(std::string_view group) {
    std::vector<std::string> found;
    for (const auto& item : entries)
        if (EqualsNoCase(ParseServerEntry(item.text).group, group)) found.push_back(item.text);
    // An empty name matches every entry without a group, so it is refused explicitly. The matches
    // are gathered in a separate vector so that this return leaves the rotation intact.
    if (found.empty() || group.empty()) return false;
    rotation = std::move(found);
    return true;
}

bool ServerList::SelectByNumber(int number) {
    if (number < 1 || static_cast<std::size_t>(number) > entries.size()) return false;
    current = ParseServerEntry(entries[static_cast<std::size_t>(number) - 1].text);
    return true;
}

void ServerList::SelectEntries(std::vector<std::size_t> indexes) {
    // Sorting restores list order whatever the order of selection, and std::unique needs equal
    // indexes side by side: 3, 1, 3 becomes 1, 3.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    // Unlike SelectGroup, this discards the old rotation even if no index turns out to be valid,
    // leaving it empty.
    rotation.clear();
    for (auto i : indexes)
        if (i < entries.size()) rotation.push_back(entries[i].text);
}

void ServerList::MoveToTop(std::size_t index) {
    if (index == 0 || index >= entries.size()) return;
    // A copy is needed because the erase below removes the original; the tag travels with the
    // text.
    StringItem item = entries[index];
    entries.Erase(index);
    entries.Insert(0, std::move(item.text), item.tag);
}

// The first match wins. An entry stored without "SERVER:" is found by its host, which the parser
// uses as its description.
std::size_t ServerList::FindDescription(std::string_view description) const {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (EqualsNoCase(ParseServerEntry(entries[i].text).description, description)) return i;
    return StringList::npos;
}

std::size_t ServerList::Sort(std::size_t selected) {
    // Holds the group so that each entry is parsed once and not at every comparison, and the old
    // index so that the selection can be followed.
    struct Keyed {
        std::string group;
        StringItem item;
        std::size_t from;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        keyed.push_back({ParseServerEntry(entries[i].text).group, entries[i], i});
    // Being stable, the sort keeps entries that compare equal in their previous order. For an
    // ungrouped "z" followed by "b" and "a" in one group, the result is a, b, z, and a selection
    // of 0 moves to 2.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.group.empty() != b.group.empty()) return !a.group.empty();
        if (int c = CompareNoCase(a.group, b.group); c != 0) return c < 0;
        return CompareNoCase(a.item.text, b.item.text) < 0;
    });
    // No entry has npos as its old index, so without a selection, or with one out of range, npos
    // is returned.
    std::size_t moved = StringList::npos;
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        if (keyed[i].from == selected) moved = i;
        entries[i] = std::move(keyed[i].item);
    }
    return moved;
}

std::size_t ServerList::Delete(std::size_t index) {
    // Nothing is removed for an index out of range; the last entry is offered as the selection
    // instead.
    if (index >= entries.size()) return entries.empty() ? StringList::npos : std::min(index, entries.size() - 1);
    entries.Erase(index);
    if (entries.empty()) return StringList::npos;
    // The following entry slides into the freed index, so the same number selects it. After
    // deleting index 2 of three entries, the result is 1.
    return std::min(index, entries.size() - 1);
}

void AddWellKnownNetworks(ServerList& list) {
    for (std::string_view entry : kWellKnownNetworks)
        if (list.FindDescription(ParseServerEntry(entry).description) == StringList::npos)
            list.entries.Append(std::string(entry));
}

std::vector<std::string> ServerList::Descriptions() const {
    std::vector<std::string> out;
    out.reserve(entries.size());
    for (const auto& item : entries) out.push_back(ParseServerEntry(item.text).description);
    return out;
}

std::optional<ServerForm> ServerFormFor(std::string_view entryText) {
    // The parser would accept a bare host as well, so the marker has to be required here.
    if (entryText.find(kServerMark) == std::string_view::npos) return std::nullopt;
    const ServerEntry entry = ParseServerEntry(entryText);
    if (entry.host.empty()) return std::nullopt;
    // The port is shown without '+', as TLS has its own field. The security settings are not part
    // of the entry text and stay at their defaults.
    return ServerForm{entry.description, entry.host,     std::to_string(entry.port),
                      entry.group,       entry.password, entry.tls};
}

// Works on cut and trimmed copies and returns at the first field that fails, with `focus` naming
// it. `ok` is set once every check has passed, so the other results count only then.
ServerFormCheck CheckServerForm(const ServerForm& form, const ServerList& list, std::optional<std::size_t> editing) {
    ServerFormCheck check;
    ServerEntry entry;
    entry.description = Cut(TrimBlanks(form.description), kServerDescriptionLimit);
    // The markers would split the stored text in the wrong place when read back.
    if (entry.description.empty() || entry.description.find(kServerMark) != std::string::npos ||
        entry.description.find(kGroupMark) != std::string::npos) {
        check.focus = ServerField::Description;
        return check;
    }
    // The comparison uses the trimmed and cut description, so long names that differ only beyond
    // the limit count as duplicates.
    if (auto other = list.FindDescription(entry.description);
        other != StringList::npos && (!editing || *editing != other)) {
        check.focus = ServerField::Description;
        check.message = std::string(kTextDuplicateDescription);
        return check;
    }
    entry.host = Cut(FirstWord(form.host), kServerHostLimit);
    // The host is kept without brackets, as ParseServerEntry leaves it; AppendHostPort adds them
    // again when the text is written.
    if (entry.host.size() > 2 && entry.host.front() == '[' && entry.host.back() == ']') {
        entry.host = entry.host.substr(1, entry.host.size() - 2);
    }
    // A colon is a v6 literal's or it would split the stored text.
    const bool v6 = entry.host.find(':') != std::string::npos && IsBareIpv6(entry.host);
    if (entry.host.empty() || (entry.host.find(':') != std::string::npos && !v6) ||
        entry.host.find(kGroupMark) != std::string::npos) {
        check.focus = ServerField::Host;
        return check;
    }
    const std::string_view port = TrimBlanks(std::string_view(form.port).substr(0, 10));
    entry.port = PortOf(port);
    entry.tls = form.tls || port.starts_with('+');
    entry.password = Cut(form.password, kServerPasswordLimit);
    // The parser looks for the group marker before it splits off the password, so one in here
    // would end the password early. Plain colons do no harm.
    if (entry.password.find(kGroupMark) != std::string::npos) {
        check.focus = ServerField::Password;
        return check;
    }
    entry.group = Cut(FirstWord(form.group), kServerGroupLimit);
    check.security = form.security;
    // A pin of blanks alone counts as no pin, and so does not satisfy the condition for accepting
    // an unverified certificate.
    if (!TrimBlanks(form.security.pinnedSha256).empty()) {
        check.security.pinnedSha256 = NormaliseFingerprint(form.security.pinnedSha256);
        if (check.security.pinnedSha256.empty()) {
            check.focus = ServerField::Fingerprint;
            check.message = std::string(kTextBadFingerprint);
            return check;
        }
    } else if (form.security.acceptUnverified) {
        // Accepting any certificate at all would leave the server unchecked.
        check.focus = ServerField::Fingerprint;
        check.message = std::string(kTextPinNeeded);
        return check;
    }
    check.security.caFile = std::string(TrimBlanks(form.security.caFile));
    check.security.clientCertFile = std::string(TrimBlanks(form.security.clientCertFile));
    check.security.account = std::string(FirstWord(form.security.account));
    check.ok = true;
    check.entry = FormatServerEntry(entry);
    check.host = entry.host;
    return check;
}

ServerFormCheck ApplyServerForm(const ServerForm& form, ServerList& list, std::optional<std::size_t> editing) {
    ServerFormCheck check = CheckServerForm(form, list, editing);
    if (!check.ok) return check;
    // An editing index that is out of range falls through to appending. Replacing assigns just the
    // text, so the item's tag is kept.
    if (editing && *editing < list.entries.size()) {
        list.entries[*editing].text = check.entry;
        check.index = *editing;
    } else {
        list.entries.Append(check.entry);
        check.index = list.entries.size() - 1;
    }
    return check;
}

}  // namespace zolv

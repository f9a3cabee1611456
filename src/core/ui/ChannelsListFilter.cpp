// ChannelsListFilter.cpp: the channels list's filter and its stored forms.
#include "ui/ChannelsListFilter.h"

#include <algorithm>
#include <fstream>

#include "config/Settings.h"
#include "protocol/Formats.h"
#include "zolv/util/Ascii.h"
#include "zolv/util/Sha256.h"

namespace zolv {
namespace {

// Decides which channels of a server's list are shown or saved, converts entries between window
// rows and file lines, and encodes the stored hide text and lock. Settings and word texts become a
// ChannelFilter, which FilterChannelEntry applies to one channel at a time. File lines pass
// through ParseChannelsFileLine and ChannelRowText to become rows. The two prefixes here mark the
// encoded values, and the readers treat a value without its prefix as plain text, so changing one
// would make stored values read wrongly.
constexpr std::string_view kScrambledPrefix = "z1:";
constexpr std::string_view kLockPrefix = "z1$";
// The count is not part of the stored lock, so a different number would stop existing locks from
// opening.
constexpr int kLockRounds = 4096;

bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Matches words anywhere in the text, not just whole words. No words means no match, so the caller
// has to test for an empty match list itself.
bool ContainsAny(std::string_view text, const std::vector<std::string>& words) {
    return std::any_of(words.begin(), words.end(),
                       [&](const std::string& word) { return text.find(word) != std::string_view::npos; });
}

std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Taken as unsigned, since a negative char would give a negative index into the digits.
    for (unsigned char c : bytes) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}

std::optional<std::string> FromHex(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(char(high * 16 + low));
    }
    return out;
}

// The scrambling stream: the same for every file, so the text comes back.
unsigned char StreamByte(std::size_t position) {
    // The byte depends on the position alone, so applying the same XOR twice restores the text.
    // Changing any constant makes stored hide texts unreadable.
    std::uint32_t x = 0x2545F491u ^ std::uint32_t(position * 0x9E3779B1u);
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    return static_cast<unsigned char>(x);
}

std::uint64_t SplitMix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::string LockDigest(std::string_view salt, std::string_view password) {
    const std::string tail = std::string(salt) + std::string(password);
    auto digest = Sha256(tail);
    // Starts at 1 because the first digest is already made: 4096 hashes in all. Each round hashes
    // the previous raw digest followed by salt and password.
    for (int round = 1; round < kLockRounds; ++round) {
        std::string next(reinterpret_cast<const char*>(digest.data()), digest.size());
        next += tail;
        digest = Sha256(next);
    }
    return Hex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

}  // namespace

std::vector<std::string> FilterWords(std::string_view text) {
    std::vector<std::string> words;
    std::size_t pos = 0;
    // Words past the cap are dropped without notice, and runs of blanks yield no empty words. An
    // empty word would match every channel.
    while (pos < text.size() && words.size() < kMaxFilterWords) {
        if (text[pos] == ' ') {
            ++pos;
            continue;
        }
        std::size_t end = text.find(' ', pos);
        if (end == std::string_view::npos) end = text.size();
        words.push_back(ToLowerAscii(text.substr(pos, end - pos)));
        pos = end;
    }
    return words;
}

ChannelFilter ChannelFilter::From(const Settings& settings, std::string_view match, std::string_view hide) {
    ChannelFilter filter;
    filter.minimum = settings.options[Opt::ListMinUsers];
    filter.maximum = settings.options[Opt::ListMaxUsers];
    filter.matchTopics = settings.options[Opt::ListMatchTopics] != 0;
    filter.hideNonAlnum = settings.options[Opt::ListHideNonAlnum] != 0;
    filter.matchWords = FilterWords(match);
    if (settings.options[Opt::ListHideMatching] != 0) filter.hideWords = FilterWords(hide);
    return filter;
}

FilterResult FilterChannelEntry(const ChannelFilter& filter, std::string_view channel, std::string_view users,
                                std::string_view topic) {
    FilterResult result = FilterResult::Shown;
    const long count = LeadingNumber(users);
    // Both bounds are inclusive: with 5 to 100, counts of 5 and 100 pass.
    if (count < filter.minimum || count > filter.maximum) {
        // Out of the range of users: not shown, but still saved.
        result = FilterResult::Hidden;
    } else {
        std::string test = ToLowerAscii(channel);
        if (filter.matchTopics) test += ToLowerAscii(topic);
        // The filter's words must already be lower-case, as FilterWords leaves them, because only
        // the channel text is lowered here. Hide words are tested first and so win over a match.
        if (ContainsAny(test, filter.hideWords)) {
            result = FilterResult::HiddenNotSaved;
        } else if (!filter.matchWords.empty() && !ContainsAny(test, filter.matchWords)) {
            result = FilterResult::Hidden;
        }
    }
    // Looks at the character after the channel prefix, so "#!x" is hidden. Being last, it
    // overrides the results above, turning even an out-of-range Hidden into HiddenNotSaved.
    if (filter.hideNonAlnum && channel.size() > 1 && !IsAlnum(channel[1])) result = FilterResult::HiddenNotSaved;
    return result;
}

std::string ChannelRowText(const ChannelEntry& entry) {
    std::string row = " " + entry.channel + "\t" + entry.users;
    if (!entry.topic.empty()) row += "\t" + entry.topic;
    return row;
}

std::optional<ChannelEntry> ParseChannelRow(std::string_view row) {
    if (!row.empty() && row.front() == ' ') row.remove_prefix(1);
    const std::size_t tab = row.find('\t');
    if (tab == std::string_view::npos || tab == 0) return std::nullopt;
    ChannelEntry entry;
    entry.channel = std::string(row.substr(0, tab));
    const std::string_view rest = row.substr(tab + 1);
    // Only the first two tabs separate fields; later ones stay in the topic.
    const std::size_t second = rest.find('\t');
    entry.users = std::string(rest.substr(0, second));
    if (second != std::string_view::npos) entry.topic = std::string(rest.substr(second + 1));
    return entry;
}

std::optional<ChannelEntry> ParseChannelsFileLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos || blank == 0) return std::nullopt;
    ChannelEntry entry;
    entry.channel = std::string(line.substr(0, blank));
    const std::string_view rest = line.substr(blank + 1);
    const std::size_t second = rest.find(' ');
    const std::string_view users = rest.substr(0, second);
    // Two blanks after the name leave the users field empty, which also makes the line no entry.
    if (users.empty() || !std::all_of(users.begin(), users.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    entry.users = std::string(users);
    if (second != std::string_view::npos) entry.topic = std::string(rest.substr(second + 1));
    return entry;
}

std::vector<std::string> LoadChannelsFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::vector<std::string> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Until a header is found, blank lines are skipped; the header is then kept as it stands.
        // From there on lines that do not parse are dropped, so row 0 is the header and the
        // entries start at row 1.
        if (rows.empty()) {
            if (line.find_first_not_of(' ') != std::string::npos) rows.push_back(line);
            continue;
        }
        if (auto entry = ParseChannelsFileLine(line)) rows.push_back(ChannelRowText(*entry));
    }
    return rows;
}

std::string ChannelListLine(bool rangedServer, int minimum, int maximum) {
    if (!rangedServer) return "LIST\n";
    // The bounds sent are exclusive, hence the shift by one: 5 to 100 becomes "LIST >4,<101".
    if (minimum > 0) return "LIST >" + std::to_string(minimum - 1) + ",<" + std::to_string(maximum + 1) + "\n";
    return "LIST >0,<" + std::to_string(maximum + 1) + "\n";
}

std::string ScrambleHideText(std::string_view text) {
    if (text.empty()) return {};
    std::string bytes(text);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(static_cast<unsigned char>(bytes[i]) ^ StreamByte(i));
    // The XOR can yield any byte value, so hex keeps the result printable: a 3-byte text becomes 9
    // characters, prefix included.
    return std::string(kScrambledPrefix) + Hex(bytes);
}

std::string UnscrambleHideText(std::string_view stored) {
    if (!stored.starts_with(kScrambledPrefix)) return std::string(stored);
    auto bytes = FromHex(stored.substr(kScrambledPrefix.size()));
    // A prefix followed by something that is not valid hex is also read as plain text.
    if (!bytes) return std::string(stored);
    for (std::size_t i = 0; i < bytes->size(); ++i)
        (*bytes)[i] = char(static_cast<unsigned char>((*bytes)[i]) ^ StreamByte(i));
    return *bytes;
}

std::string MakeLockValue(std::string_view password, std::uint64_t seed) {
    std::string salt;
    std::uint64_t bits = SplitMix(seed);
    for (int i = 0; i < 8; ++i, bits >>= 8) salt.push_back(char(bits & 0xFF));
    // The digest is taken over the salt's hex text, not its raw bytes, because LockOpensWith
    // hashes the salt exactly as it stands between the '$' marks.
    const std::string saltHex = Hex(salt);
    return std::string(kLockPrefix) + saltHex + "$" + LockDigest(saltHex, password);
}

bool LockOpensWith(std::string_view stored, std::string_view typed) {
    if (stored.empty()) return true;
    if (!stored.starts_with(kLockPrefix)) return stored == typed;
    const std::string_view rest = stored.substr(kLockPrefix.size());
    const std::size_t dollar = rest.find('$');
    if (dollar == std::string_view::npos) return false;
    const std::string expected = LockDigest(rest.substr(0, dollar), typed);
    const std::string_view digest = rest.substr(dollar + 1);
    // Equal lengths are needed before the loop, which indexes both strings together.
    if (digest.size() != expected.size()) return false;
    unsigned char difference = 0;
    // Differences are gathered over the whole digest without an early exit, so the time taken does
    // not tell where the first one is.
    for (std::size_t i = 0; i < digest.size(); ++i) difference |= static_cast<unsigned char>(digest[i] ^ expected[i]);
    return difference == 0;
}

}  // namespace zolv

// Identifiers.cpp: the value of every $identifier, the prompts, the file dialogs and $read.
#include "script/Identifiers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include "script/CommandInterpreter.h"
#include "script/Expander.h"
#include "script/ExpanderParts.h"
#include "script/RunLevel.h"
#include "zolv/util/Ascii.h"
#include "zolv/util/Utf8.h"

namespace zolv {

namespace {

// Turns a word that begins with "$" (or "#$", "&$") into its value within the line being expanded.
// Identifier answers parameters, rounds and the last answer itself, passes "$?" to Prompt, and
// looks other names up in a hash table built at compile time; a name with "(" goes on to
// FunctionCall, which expands the arguments first. Values are mostly appended to the shared arena
// and then claimed by EmitWritten, so the arena's size must be noted before the first byte is
// written; no bytes means null. Identifiers that take further words move `index` over them. A
// false result halts the line.
enum Id : int {
    kAbs,
    kActive,
    kAdate,
    kAddress,
    kAsc,
    kAsctime,
    kAway,
    kCb,
    kChan,
    kChannel,
    kChat,
    kChr,
    kCr,
    kCtime,
    kDate,
    kDay,
    kDde,
    kDir,
    kFile,
    kFulldate,
    kGet,
    kGetdir,
    kHfile,
    kHost,
    kIp,
    kLeft,
    kLen,
    kLevel,
    kLf,
    kLines,
    kLof,
    kLogdir,
    kLower,
    kMask,
    kMe,
    kMid,
    kZolvdir,
    kNick,
    kNickAt,
    kNopath,
    kNopnick,
    kNotify,
    kOpnick,
    kPnick,
    kPort,
    kPos,
    kQuery,
    kRand,
    kRead,
    kReadini,
    kRemove,
    kReplace,
    kResult,
    kRight,
    kSend,
    kServer,
    kSnick,
    kSnicks,
    kSnotify,
    kStr,
    kTime,
    kToken,
    kUpper,
    kUrl,
    kWavedir,
    // The remote event's values.
    kEvNick,
    kEvAddress,
    kEvSite,
    kEvChan,
    kEvLevel,
    kEvSecond,
    kEvParms,
    kEvParm,
    kEvFilename,
    kEvCd,
};

using F = IdentifierForm;
// The two numbers are the fewest non-empty arguments and the most arguments of a call; the last
// flag marks values that exist in Remote mode. A name may appear up to three times, as "nick"
// does, and an id may serve several names, as kEvSecond does. New rows must keep to the name rules
// that the static_assert below checks.
constexpr IdentifierName kNames[] = {
    {"abs", kAbs, F::Function, 1, 1, false},
    {"active", kActive, F::Plain, 0, 0, false},
    {"adate", kAdate, F::Plain, 0, 0, false},
    {"address", kAddress, F::Function, 1, 2, false},
    {"asc", kAsc, F::Function, 1, 1, false},
    {"asctime", kAsctime, F::Function, 0, 1, false},
    {"away", kAway, F::Plain, 0, 0, false},
    {"cb", kCb, F::Plain, 0, 0, false},
    {"chan", kChan, F::Plain, 0, 0, false},
    {"channel", kChannel, F::Function, 1, 1, false},
    {"chat", kChat, F::Function, 1, 1, false},
    {"chr", kChr, F::Function, 1, 1, false},
    {"cr", kCr, F::Alone, 0, 0, false},
    {"ctime", kCtime, F::Plain, 0, 0, false},
    {"date", kDate, F::Plain, 0, 0, false},
    {"day", kDay, F::Plain, 0, 0, false},
    {"dde", kDde, F::Plain, 0, 0, false},
    {"dir", kDir, F::Plain, 0, 0, false},
    {"file", kFile, F::Plain, 0, 0, false},
    {"fulldate", kFulldate, F::Plain, 0, 0, false},
    {"get", kGet, F::Function, 1, 1, false},
    {"getdir", kGetdir, F::Plain, 0, 0, false},
    {"hfile", kHfile, F::Plain, 0, 0, false},
    {"host", kHost, F::Plain, 0, 0, false},
    {"ip", kIp, F::Plain, 0, 0, false},
    {"left", kLeft, F::Function, 2, 2, false},
    {"len", kLen, F::Function, 1, 1, false},
    {"level", kLevel, F::Function, 1, 1, false},
    {"lf", kLf, F::Alone, 0, 0, false},
    {"lines", kLines, F::Function, 1, 1, false},
    {"lof", kLof, F::Function, 1, 1, false},
    {"logdir", kLogdir, F::Plain, 0, 0, false},
    {"lower", kLower, F::Function, 1, 1, false},
    {"mask", kMask, F::Function, 2, 2, false},
    {"me", kMe, F::Plain, 0, 0, false},
    {"mid", kMid, F::Function, 3, 3, false},
    {"zolvdir", kZolvdir, F::Plain, 0, 0, false},
    {"nick", kNick, F::Plain, 0, 0, false},
    {"nick", kNickAt, F::Function, 2, 2, false},
    {"nopath", kNopath, F::Function, 1, 1, false},
    {"nopnick", kNopnick, F::Function, 2, 2, false},
    {"notify", kNotify, F::Function, 1, 1, false},
    {"opnick", kOpnick, F::Function, 2, 2, false},
    {"pnick", kPnick, F::Plain, 0, 0, false},
    {"port", kPort, F::Alone, 0, 0, false},
    {"pos", kPos, F::Function, 2, 2, false},
    {"query", kQuery, F::Function, 1, 1, false},
    {"r", kRand, F::Function, 2, 2, false},
    {"rand", kRand, F::Function, 2, 2, false},
    {"read", kRead, F::Plain, 0, 0, false},
    {"readini", kReadini, F::Plain, 0, 0, false},
    {"remove", kRemove, F::Function, 2, 2, false},
    {"replace", kReplace, F::Function, 3, 3, false},
    {"result", kResult, F::Plain, 0, 0, false},
    {"right", kRight, F::Function, 2, 2, false},
    {"send", kSend, F::Function, 1, 1, false},
    {"server", kServer, F::Plain, 0, 0, false},
    {"snick", kSnick, F::Function, 2, 2, false},
    {"snicks", kSnicks, F::Plain, 0, 0, false},
    {"snotify", kSnotify, F::Plain, 0, 0, false},
    {"str", kStr, F::Function, 2, 2, false},
    {"time", kTime, F::Plain, 0, 0, false},
    {"token", kToken, F::Function, 3, 3, false},
    {"upper", kUpper, F::Function, 1, 1, false},
    {"url", kUrl, F::Plain, 0, 0, false},
    {"wavedir", kWavedir, F::Plain, 0, 0, false},
    {"nick", kEvNick, F::Plain, 0, 0, true},
    {"address", kEvAddress, F::Plain, 0, 0, true},
    {"site", kEvSite, F::Plain, 0, 0, true},
    {"chan", kEvChan, F::Plain, 0, 0, true},
    {"level", kEvLevel, F::Plain, 0, 0, true},
    {"banmask", kEvSecond, F::Plain, 0, 0, true},
    {"knick", kEvSecond, F::Plain, 0, 0, true},
    {"opnick", kEvSecond, F::Plain, 0, 0, true},
    {"newnick", kEvSecond, F::Plain, 0, 0, true},
    {"parms", kEvParms, F::Plain, 0, 0, true},
    {"parm", kEvParm, F::Plain, 0, 0, true},
    {"filename", kEvFilename, F::Plain, 0, 0, true},
    {"cd", kEvCd, F::Plain, 0, 0, true},
};

// Every name is made of at most eight ASCII letters, so a name lower-cased
// and packed byte by byte into 64 bits is a number that stands for it alone.
// The names sit in an open-addressed hash table built at compile time; a
// look-up is a multiplication and a compare or two, whatever the name.
constexpr std::size_t kMaxNameLength = 8;
// SlotOf keeps the top 8 bits of its product, which gives exactly 0 to 255. Changing this size
// means changing that shift too, or the first probe can fall outside the table.
constexpr std::size_t kNameSlots = 256;  // a power of two, well above the number of names

// Each byte's letter in lower case, or 0 for a byte that is no letter.
constexpr std::array<std::uint8_t, 256> kNameLetters = [] {
    // The folding makes "$NICK" and "$nick" pack to the same key. The 0 for other bytes is what
    // ends a name during a look-up, so a digit, "(" or "." after the letters is left for the
    // suffix.
    std::array<std::uint8_t, 256> letters{};
    for (int c = 'a'; c <= 'z'; ++c) letters[std::size_t(c)] = std::uint8_t(c);
    for (int c = 'A'; c <= 'Z'; ++c) letters[std::size_t(c)] = std::uint8_t(c - 'A' + 'a');
    return letters;
}();

// The first letter takes the lowest byte: "abs" packs to 0x736261. Because later letters sit
// higher, a prefix of the name is found by masking off the high bytes, with no need to pack it
// again. `at` must be below 8.
constexpr std::uint64_t PackedLetter(char c, std::size_t at) {
    return std::uint64_t(kNameLetters[static_cast<unsigned char>(c)]) << (8 * at);
}

// The multiplication spreads the letters of the key into the high bits, so names that share a
// beginning still start at different places in most cases. Where they do collide, the probing in
// BuildNameTable and FindName resolves it.
constexpr std::size_t SlotOf(std::uint64_t key) { return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 56); }

// The entries that share one name (a value, a call and a remote value at most).
struct NameSlot {
    // Zero can mark a free slot because a real name has at least one letter, and a letter never
    // packs to zero.
    std::uint64_t key = 0;  // 0: free
    std::uint8_t count = 0;
    std::uint8_t entries[3] = {};  // indexes into kNames, in table order
};

// `valid` carries a table error out of the compile-time build to the static_assert, which can then
// stop the compilation with a readable message.
struct NameTable {
    std::array<NameSlot, kNameSlots> slots{};
    bool valid = true;
};

// Works through kNames in order and files each row's index under its packed name. A bad row clears
// `valid` and the loop goes on, so the table must not be used unless that flag is still set.
constexpr NameTable BuildNameTable() {
    NameTable table;
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        const std::string_view name = kNames[i].name;
        std::uint64_t key = 0;
        if (name.empty() || name.size() > kMaxNameLength) table.valid = false;
        for (std::size_t k = 0; k < name.size() && k < kMaxNameLength; ++k) {
            if (name[k] < 'a' || name[k] > 'z') table.valid = false;
            key |= PackedLetter(name[k], k);
        }
        // On a collision the next slot is tried, wrapping at the end, until the name's own slot or
        // a free one turns up. FindName must walk the same way, or it would miss entries that were
        // pushed along.
        std::size_t at = SlotOf(key);
        while (table.slots[at].key != 0 && table.slots[at].key != key) at = (at + 1) % kNameSlots;
        NameSlot& slot = table.slots[at];
        slot.key = key;
        // A fourth row of the same name has no place in `entries`; skipping it keeps the write
        // below in bounds while the flag makes the build fail.
        if (slot.count == std::size(slot.entries)) {
            table.valid = false;
            continue;
        }
        slot.entries[slot.count++] = static_cast<std::uint8_t>(i);
    }
    return table;
}

// More than half of the slots stay free, which keeps the probe runs short and guarantees the free
// slot that ends a search for an unknown name.
static_assert(std::size(kNames) < kNameSlots / 2);
constexpr NameTable kNameTable = BuildNameTable();
static_assert(kNameTable.valid, "identifier names are 1 to 8 lower-case letters, at most three entries to a name");

// Gives the slot of a packed name, or null when a free slot is met first. The key must not be 0,
// as that would match a free slot; FindIdentifier tries lengths of at least one letter, so it
// cannot pass one.
const NameSlot* FindName(std::uint64_t key) {
    for (std::size_t at = SlotOf(key);; at = (at + 1) % kNameSlots) {
        const NameSlot& slot = kNameTable.slots[at];
        if (slot.key == key) return &slot;
        if (slot.key == 0) return nullptr;
    }
}

// Whether `entry` may stand for the name when `after` follows it.
bool Fits(const IdentifierName& entry, std::string_view after, bool remote) {
    if (entry.remote && !remote) return false;
    // "$cr" and "$lf" must be the whole word. "$crab" is therefore not a carriage return followed
    // by "ab", and shorter names are tried next.
    if (entry.form == F::Alone && !after.empty()) return false;
    // Without a "(" directly after it, a function's name is not that function, so "$len" alone
    // does not match it while "$len(abc)" does.
    if (entry.form == F::Function && (after.empty() || after[0] != '(')) return false;
    // A call with "(" belongs to the function even where a remote value shares its name.
    if (entry.remote && !after.empty() && after[0] == '(') return false;
    return true;
}

// Indexed by LocalTime's weekday, with Sunday at 0. "$day" writes the full name; AppendAsctime
// cuts it to three letters.
constexpr const char* kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// Starts at 0 for January, while LocalTime counts months from 1, so a month needs 1 taken off
// before it is used here.
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out of
// the 24 bytes. to_chars writes no terminator, hence the append by length.
void AppendInt(std::string& out, long long value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, static_cast<std::size_t>(end - buffer));
}

// Writes a number of at least two digits ("07") at `at`, which has room
// for twelve characters; returns the end.
char* WriteTwoDigits(char* at, int value) {
    // Negative numbers get no leading zero. The zero and the longest int, 11 characters, together
    // make up the twelve that the caller must provide.
    if (value >= 0 && value < 10) *at++ = '0';
    return std::to_chars(at, at + 11, value).ptr;
}

// An integer read from the leading characters, as scripts write them.
long long ReadInt(std::string_view text) {
    // Skips leading spaces, takes one sign and stops at the first character that is no digit: "
    // 12abc" gives 12, "-5" gives -5, and "abc" or an empty text gives 0. Callers can't tell that
    // last 0 from a written one; $r tests its arguments with IsNumber first.
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
    long long value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos++] - '0');
        // Capping after every digit keeps the next multiplication far from overflow however long
        // the digits run. "3000000000" becomes 2147483647, so results fit an int in both signs and
        // callers may narrow or negate them.
        if (value > 0x7fffffffLL) value = 0x7fffffffLL;
    }
    return negative ? -value : value;
}

bool AllDigits(std::string_view text) {
    // An empty text has no digits to fail the loop, so it needs its own answer. That is why a
    // blank first line of a $read file is not taken for a line count, and why "-" is not a number.
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool IsNumber(std::string_view text) {
    // One minus sign is allowed but no plus sign, so "-3" is a number here while "+3" is not,
    // although ReadInt reads both.
    if (!text.empty() && text[0] == '-') text.remove_prefix(1);
    return AllDigits(text);
}

// CutPoint, answered at once where the byte at `limit` begins a character:
// no sequence can then run across it.
std::size_t CutAt(std::string_view text, std::size_t limit) {
    // A limit at or past the end keeps the whole text; this also protects the read of text[limit]
    // below.
    if (limit >= text.size()) return text.size();
    // UTF-8 continuation bytes have the form 10xxxxxx. In "aé", bytes 61 C3 A9, a limit of 1 falls
    // on C3 and is returned as it is, while a limit of 2 falls on A9 and needs CutPoint.
    if ((static_cast<unsigned char>(text[limit]) & 0xC0) != 0x80) return limit;
    return CutPoint(text, limit);
}

// Byte positions moved so that no UTF-8 sequence is split.
std::size_t StartOfChar(std::string_view text, std::size_t pos) {
    while (pos > 0 && pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) --pos;
    // The start of the text and its end are returned unchanged. In "aé" position 2 lies inside the
    // second character and moves back to 1, so a piece cut from there begins with the whole
    // character.
    return pos;
}

void AppendAsctime(std::string& out, const LocalTime& t) {
    char buffer[64];
    // Values out of range fall back to the first name, so a bad LocalTime can't index past the
    // tables.
    const int weekday = t.weekday >= 0 && t.weekday < 7 ? t.weekday : 0;
    const int month = t.month >= 1 && t.month <= 12 ? t.month - 1 : 0;
    // "%.3s" shortens the names and "%3d" pads the day: weekday 2, month 3, day 5 at 9:04:07 in
    // 2024 gives "Tue Mar  5 09:04:07 2024", with two spaces before the 5.
    std::snprintf(buffer, sizeof buffer, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kWeekdays[weekday], kMonths[month], t.day,
                  t.hour, t.minute, t.second, t.year);
    out += buffer;
}

// The file a script names: absolute as given, anything else under the base directory.
std::string ScriptPath(const ScriptHost& host, std::string_view name) {
    // The relative case joins the two parts with no separator, so the base directory has to end in
    // its own "/". An empty name gives the base directory itself.
    if (!name.empty() && name[0] == '/') return std::string(name);
    std::string path = host.BaseDirectory();
    path += name;
    return path;
}

// Reads one line of at most `limit` bytes (the rest of a longer line is
// skipped); the line end is removed. False at the end of the file.
bool ReadLine(std::FILE* file, std::string& line, std::size_t limit) {
    // The buffer is emptied first, so at the end of the file `line` is empty as well as the result
    // false. The caller's string is reused from line to line and keeps its storage.
    line.clear();
    int c = 0;
    bool any = false;
    // `c` is an int so that EOF stays distinct from the byte 0xFF.
    while ((c = std::fgetc(file)) != EOF) {
        // Set before the line end is tested, so an empty line counts as read and a last line
        // without a line end does too. False then means that there was nothing left.
        any = true;
        if (c == '\n') break;
        // Bytes past the limit are still consumed; otherwise the rest of a long line would come
        // back as the next line and upset line counts and numbers.
        if (line.size() < limit) line += char(c);
    }
    // Files with "\r\n" ends give the same lines as those with "\n", and a line of "\r\n" alone
    // counts as empty.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

void ReplaceNoCase(std::string& out, std::string_view text, std::string_view sub, std::string_view with) {
    // An empty `sub` adds nothing to `pos` after a hit, so the loop below could stay in one place
    // for ever. The text is passed through unchanged instead.
    if (sub.empty()) {
        out += text;
        return;
    }
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = FindNoCase(text, sub, pos);
        if (hit == std::string_view::npos) break;
        out += text.substr(pos, hit - pos);
        out += with;
        // The search goes on behind the match in the source text, so what was put in is not
        // searched again: replacing "a" by "aa" in "aAb" gives "aaaab" and ends. An empty `with`
        // makes this $remove.
        pos = hit + sub.size();
    }
    out += text.substr(pos);
}

// The N-th window of a kind whose name passes `keep`; `item` turns the name
// into the value. With N <= 0 the number of such windows.
template <class Keep, class Item>
void NthWindow(const ScriptHost& host, long long n, WindowKind kind, Keep keep, Item item, std::string& out) {
    // `found` counts from 1, so with N of 0 or less the comparison below never hits and the loop
    // runs to the end, leaving the full count. An N above the count writes nothing, which the
    // caller turns into null.
    long long found = 0;
    for (std::size_t i = 0, count = host.WindowCount(); i < count; ++i) {
        const WindowId id = host.WindowAt(i);
        if (host.KindOf(id) != kind) continue;
        const std::string name = host.WindowName(id);
        if (!keep(name)) continue;
        if (++found == n) {
            out += item(name);
            return;
        }
    }
    if (n <= 0) AppendInt(out, found);
}

// MatchIdentifier, inlined into the expander.
inline const IdentifierName* FindIdentifier(std::string_view text, bool remote) {
    std::uint64_t key = 0;
    std::size_t letters = 0;
    // Gathers the leading letters, at most eight, into one key. Stopping at eight loses nothing as
    // no name is longer; what follows is still part of `text` and ends up in the suffix.
    for (const std::size_t most = std::min(text.size(), kMaxNameLength); letters < most; ++letters) {
        const std::uint64_t letter = PackedLetter(text[letters], letters);
        if (letter == 0) break;
        key |= letter;
    }
    // The longest name that fits wins, so the lengths are tried from the longest down.
    for (std::size_t length = letters; length > 0; --length) {
        // Masking keeps the lowest `length` bytes, which is the key of the shorter name. Length 8
        // takes the key whole because a shift by 64 bits would be undefined.
        const std::uint64_t prefix = length == kMaxNameLength ? key : key & ((std::uint64_t(1) << (8 * length)) - 1);
        const NameSlot* slot = FindName(prefix);
        if (!slot) continue;
        // For "$timestamp" the lengths 8 to 5 find nothing, then "time" fits with "stamp" after
        // it, and the word becomes the time followed by "stamp".
        const std::string_view after = text.substr(length);
        const IdentifierName* best = nullptr;
        for (std::size_t k = 0; k < slot->count; ++k) {
            const IdentifierName& entry = kNames[slot->entries[k]];
            if (!Fits(entry, after, remote)) continue;
            // Equal names: a call beats a plain value, and a remote value beats a general one.
            if (!best || entry.form == F::Function || (entry.remote && !best->remote)) best = &entry;
        }
        // A name that is in the table but has no fitting entry does not end the search; shorter
        // names still get their turn.
        if (best) return best;
    }
    return nullptr;
}

}  // namespace

// The same look-up for callers outside this translation unit. `text` begins after the "$" signs,
// and null means that no name fits; a result points into the static table and needs no release.
const IdentifierName* MatchIdentifier(std::string_view text, bool remote) { return FindIdentifier(text, remote); }

// The span covers the constant table in its own order, so it stays valid for the whole run. Names
// with several entries, and aliases such as "r" and "rand", appear once per row.
std::span<const IdentifierName> IdentifierNames() { return kNames; }

bool Expander::Identifier(Frame& frame, std::size_t& index, bool top) {
    const std::string_view word = frame.words[index];
    std::size_t pos = 0;
    char chanPrefix = 0;
    // The word must begin with "$", or with "#" or "&" followed by "$"; the code steps over these
    // characters without testing them again.
    if (word[0] == '#' || word[0] == '&') chanPrefix = word[pos++];
    ++pos;  // the "$"
    bool required = false;
    if (pos < word.size() && word[pos] == '$') {
        // A second "$" marks the value as required: where EmitNull would otherwise put "$null", it
        // returns false and the line halts.
        required = true;
        ++pos;
    }
    const std::string_view name = word.substr(pos);
    // "$" or "$$" with nothing behind it is ordinary text and stays as written, sign and prefix
    // included. This test also makes the read of name[0] below valid.
    if (name.empty()) {
        EmitView(frame, index, word);
        return true;
    }
    const bool remote = level->mode == RunMode::Remote;
    // "#$1" gives "#zolv" both for the parameter "zolv" and for "#zolv", as a channel sign already
    // there is not doubled. An empty value gets no prefix, or it would no longer count as null. A
    // prefixed result is a view of `scratch`, good until the next use of that string.
    auto withPrefix = [&](std::string_view value) -> std::string_view {
        if (!chanPrefix || value.empty() || value[0] == '#' || value[0] == '&') return value;
        scratch.assign(1, chanPrefix);
        scratch += value;
        return scratch;
    };

    const char c = name[0];
    if (c >= '0' && c <= '9') {
        std::size_t n = 0;
        for (std::size_t i = 0; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
            n = std::min<std::size_t>(n * 10 + std::size_t(name[i] - '0'), 1000000);
        // The word's last digit ends the number, and what is behind it is glued to the value:
        // "$2.txt" with "notes" as second parameter gives "notes.txt".
        const std::size_t lastDigit = word.find_last_of("0123456789");
        const std::string_view suffix = word.substr(lastDigit + 1);
        // "$0" and numbers past the last parameter are null, and the suffix goes with them. The
        // number was capped at 1000000 while it was read, so a long row of digits can't wrap round
        // to a valid parameter.
        if (n == 0 || n > level->params.size()) return EmitNull(frame, index, required);
        const std::string_view value = withPrefix(level->params[n - 1]);
        // Equal data pointers show that withPrefix returned the parameter itself. A value in
        // `scratch` would be overwritten by a later word, so it takes the other way, through
        // EmitValue, which copies it into the arena.
        if (suffix.empty() && value.data() == level->params[n - 1].data()) {
            // The parameters outlive the line's expansion: no copy needed.
            EmitView(frame, index, value);
            return true;
        }
        return EmitValue(frame, index, value, suffix, required);
    }
    if (c == '*') {
        // Rounds belong to the command line as a whole. Inside a function argument, or in any line
        // evaluated at a deeper level, "$*" stays as written.
        if (!top || depth != 0) {
            EmitView(frame, index, word);
            return true;
        }
        // The parameter isn't known yet, so the slot just records the place, the prefix and the
        // text behind the "*". HasRounds then tells the caller to run the command once per
        // parameter, and Join gets that parameter as `round`.
        hasRounds = true;
        Slot& slot = NewSlot(frame, index);
        slot.kind = Slot::Rounds;
        slot.prefix = chanPrefix;
        slot.view = name.substr(1);
        return true;
    }
    if (c == '!') {
        const std::string_view rest = name.substr(1);
        if (rest.empty()) {
            // `hasAnswer` is set by Prompt, even for a cancelled one. Before the first prompt of
            // this level "$!" is null; after a cancelled one the stored answer is empty, and
            // EmitValue gives null as well.
            if (!level->hasAnswer) return EmitNull(frame, index, required);
            return EmitValue(frame, index, withPrefix(level->answer), {}, required);
        }
        // Writes an identifier into a command without evaluating it.
        return EmitValue(frame, index, required ? "$$" : "$", rest, false);
    }
    if (c == '?') return Prompt(frame, index, name.substr(1), chanPrefix, required);

    const IdentifierName* entry = FindIdentifier(name, remote);
    if (!entry) {
        // An unknown name in a remote handler counts as a missing value, so "$$" in front of it
        // halts the line. In the other modes the word stays as typed, with all its signs.
        if (remote) return EmitNull(frame, index, required);
        EmitView(frame, index, word);
        return true;
    }
    // `pos` already counts the prefix and the "$" signs, so this is an offset into the whole word.
    // FunctionCall relies on it pointing at the "(".
    const std::size_t nameEnd = pos + entry->name.size();
    if (entry->form == F::Function) return FunctionCall(frame, index, *entry, word, nameEnd, required);
    const std::string_view suffix = word.substr(nameEnd);

    // The value is written straight into the arena, after what is there.
    std::string& out = arena;
    // The arena already holds earlier values of the line, so "nothing written" has to be judged
    // against this offset and not by whether the arena is empty.
    const std::size_t start = arena.size();
    // The event is asked for in Remote mode alone, and the host may still have none; the event
    // cases test the pointer and otherwise leave the value null.
    const RemoteEvent* event = remote ? host->CurrentRemoteEvent() : nullptr;
    // Reads the clock once per call, so a case that needs several fields keeps one LocalTime;
    // separate calls could straddle a change of minute or day.
    auto localNow = [this] {
        const Clock& clock = host->GetClock();
        return clock.ToLocal(clock.Now());
    };
    switch (entry->id) {
        case kActive:
            out += host->WindowName(host->ActiveWindow());
            break;
        case kAdate:
        case kDate: {
            const LocalTime t = localNow();
            char buffer[48];
            if (entry->id == kAdate)
                std::snprintf(buffer, sizeof buffer, "%d/%02d/%02d", t.month, t.day, t.year - 1900);
            else
                std::snprintf(buffer, sizeof buffer, "%d/%02d/%02d", t.day, t.month, t.year - 1900);
            out += buffer;
            break;
        }
        case kAway:
            out += host->Away() ? "$true" : "$false";
            break;
        case kCb: {
            const std::string text = host->ClipboardText();
            // Keeps the first line of the clipboard, as a line break inside the value would end up
            // in the command. Without a break find_first_of gives npos and the whole text is
            // taken, then cut to 256 bytes between characters.
            const std::string_view line = std::string_view(text).substr(0, text.find_first_of("\r\n"));
            out += line.substr(0, CutPoint(line, 256));
            break;
        }
        case kChan:
            // In a window that is no channel nothing is written, so "$chan" is null there and
            // "$$chan" halts the line.
            if (host->KindOf(level->window) == WindowKind::Channel) out += host->WindowName(level->window);
            break;
        case kCr:
            out += '\r';
            break;
        case kLf:
            out += '\n';
            break;
        case kCtime:
            AppendInt(out, host->GetClock().Now());
            break;
        case kDay: {
            const int weekday = localNow().weekday;
            out += kWeekdays[weekday >= 0 && weekday < 7 ? weekday : 0];
            break;
        }
        case kFulldate:
            AppendAsctime(out, localNow());
            break;
        case kTime: {
            const LocalTime t = localNow();
            char text[40];
            // The hour has no leading zero but minutes and seconds do: 9:04:07 is written
            // "9:04:07". The 40 bytes hold three numbers of up to 12 characters and the two
            // colons.
            char* end = std::to_chars(text, text + 12, t.hour).ptr;
            *end++ = ':';
            end = WriteTwoDigits(end, t.minute);
            *end++ = ':';
            end = WriteTwoDigits(end, t.second);
            out.append(text, static_cast<std::size_t>(end - text));
            break;
        }
        case kDde:
            // This and the other cases that return directly take further words from the line and
            // emit their own result. They leave before anything is written at `start`, so no stray
            // bytes remain in the arena.
            return Dde(frame, index, required);
        case kFile:
        case kHfile:
        case kDir:
            return FileDialog(frame, index, entry->id, suffix, required);
        case kRead:
            return ReadFile(frame, index, required, false);
        case kReadini:
            return ReadFile(frame, index, required, true);
        case kGetdir:
            out += host->GetDirectory();
            break;
        case kLogdir:
            out += host->LogDirectory();
            break;
        case kWavedir:
            out += host->WaveDirectory();
            break;
        case kZolvdir:
            out += host->BaseDirectory();
            break;
        case kHost:
            out += host->LocalHostName();
            // The placeholder keeps the value from being empty, so "$host" is not null and
            // "$$host" does not halt when the name is unknown. "$ip" and "$server" do the same.
            if (out.size() == start) out += "[unknown]";
            break;
        case kIp:
            out += host->LocalIp();
            if (out.size() == start) out += "[unknown]";
            break;
        case kServer:
            out += host->ServerName();
            if (out.size() == start) out += "[unknown]";
            break;
        case kMe:
            out += host->OwnNick();
            break;
        case kNick: {
            const WindowId window = level->window;
            const WindowKind kind = host->KindOf(window);
            // In a channel the value is the first selected member, in member order. With none
            // selected nothing is written and the result is null; $snicks gives the whole
            // selection.
            if (kind == WindowKind::Channel) {
                for (std::size_t i = 0, n = host->MemberCount(window); i < n; ++i) {
                    const ChannelMember member = host->Member(window, i);
                    if (member.selected) {
                        out += member.nick;
                        break;
                    }
                }
            } else if (kind == WindowKind::Query) {
                const std::string name = host->WindowName(window);
                if (EqualsNoCase(name, "Message Window"))
                    out += host->LastMessageSender();
                else
                    out += std::string_view(name).substr(name.rfind(' ') + 1);  // "Chat with bob", "Serving bob"
            } else if (kind != WindowKind::Status && kind != WindowKind::Unset) {
                out += host->SelectedListEntry(window);
            }
            break;
        }
        case kPnick:
            if (const std::optional<std::string> target = host->PlayTarget()) out += *target;
            break;
        case kPort:
            AppendInt(out, host->ServerPort());
            break;
        case kResult:
            AppendInt(out, level->result);
            break;
        case kSnicks: {
            // The selection comes from the active window, not from the window the level runs in as
            // for "$nick"; the two can differ.
            const WindowId window = host->ActiveWindow();
            if (host->KindOf(window) != WindowKind::Channel) break;
            for (std::size_t i = 0, n = host->MemberCount(window); i < n; ++i) {
                const ChannelMember member = host->Member(window, i);
                if (!member.selected) continue;
                const std::size_t length = out.size() - start;
                // Keeps the list below 600 bytes, comma included, and stops at a whole nick: at
                // 595 bytes a nick of 4 would make 600, so the list ends there. Later, shorter
                // nicks are not tried.
                if (length + member.nick.size() + (length == 0 ? 0 : 1) >= 600) break;
                if (length != 0) out += ',';
                out += member.nick;
            }
            break;
        }
        case kSnotify:
            if (const std::optional<std::string> entry = host->SelectedNotifyEntry()) out += *entry;
            break;
        case kUrl:
            if (const std::optional<std::string> url = host->BrowserUrl()) out += *url;
            break;
        case kEvNick:
            if (event) out += event->nick;
            break;
        case kEvAddress:
            if (event) out += event->address;
            break;
        case kEvSite:
            if (event) {
                const std::size_t at = event->address.find('@');
                if (at != std::string::npos) out += std::string_view(event->address).substr(at + 1);
            }
            break;
        case kEvChan:
            if (event) out += event->chan;
            break;
        case kEvLevel:
            // A level of 0 or below is left out and so reads as null, not as a number.
            if (event && event->level > 0) AppendInt(out, event->level);
            break;
        case kEvSecond:
            if (event) out += event->second;
            break;
        case kEvParms:
            if (event)
                for (const std::string& parm : event->parms) {
                    // Comparing with `start` puts a space between parameters but none in front of
                    // the first, even though the arena may hold earlier values.
                    if (out.size() != start) out += ' ';
                    out += parm;
                }
            break;
        case kEvFilename:
            if (event) out += event->filename;
            break;
        case kEvCd:
            if (event) out += event->cd;
            break;
        case kEvParm: {
            // $parmN, $parmN* and $parmN- (N to the last), $parmN-M.
            std::string_view rest = suffix;
            std::size_t first = 0, digits = 0;
            while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
                first = std::min<std::size_t>(first * 10 + std::size_t(rest[digits++] - '0'), 100000);
            // "$parm" needs a number directly after it; without one there is no parameter to name.
            if (digits == 0) {
                if (remote) return EmitNull(frame, index, required);
                break;
            }
            rest.remove_prefix(digits);
            std::size_t last = first;
            if (!rest.empty() && rest[0] == '*') {
                // The largest size_t stands for "to the end"; the loop below is bounded by the
                // number of parameters as well, so it stops there.
                last = std::size_t(-1);
                rest.remove_prefix(1);
            } else if (!rest.empty() && rest[0] == '-') {
                rest.remove_prefix(1);
                std::size_t m = 0, mDigits = 0;
                while (mDigits < rest.size() && rest[mDigits] >= '0' && rest[mDigits] <= '9')
                    m = std::min<std::size_t>(m * 10 + std::size_t(rest[mDigits++] - '0'), 100000);
                // "$parm2-" has no second number and so runs to the last parameter. With the
                // parameters a, b, c and d, "$parm2-3.txt" reads 2 and 3, leaves ".txt" in `rest`,
                // and gives "b c.txt".
                last = mDigits ? m : std::size_t(-1);
                rest.remove_prefix(mDigits);
            }
            // Parameters count from 1, so "$parm0" gives null. A reversed range such as "$parm3-2"
            // doesn't enter the loop and is null too.
            if (event && first >= 1)
                for (std::size_t p = first; p <= last && p <= event->parms.size(); ++p) {
                    if (out.size() != start) out += ' ';
                    out += event->parms[p - 1];
                }
            // `rest` and not `suffix` is passed on, as `suffix` still contains the digits and the
            // range that have been used up.
            return EmitWritten(frame, index, start, rest, required);
        }
        default:
            break;
    }
    // The common end of the plain values: with nothing written since `start` the result is null,
    // or the line halts for "$$"; otherwise the suffix is added behind the value.
    return EmitWritten(frame, index, start, suffix, required);
}

bool Expander::FunctionCall(Frame& frame, std::size_t& index, const IdentifierName& function, std::string_view word,
                            std::size_t nameEnd, bool required) {
    const IdentifierName* entry = &function;
    const int id = function.id;
    // One scan finds the ")" that balances the first "(" and the commas that
    // separate the arguments: those outside inner parentheses, no more than
    // the function takes (its last argument keeps the rest). The call is
    // mostly the word itself; else the following words are collected.
    std::string_view text = word;
    std::size_t commas[2];
    std::size_t commaCount = 0;
    // A function of N arguments has N-1 separating commas. "$left(2,a,b)" takes one, so its second
    // argument is "a,b". The cap of 2 matches the sizes of `commas` and `pieces`.
    const std::size_t maxCommas = std::min<std::size_t>(entry->maxArgs > 0 ? entry->maxArgs - 1 : 0, 2);
    int open = 0;
    std::size_t close = std::string::npos;
    // The scan starts on the "(" itself, which raises `open` to 1, so a ")" can bring it back to 0
    // only at the matching one.
    std::size_t scan = nameEnd;
    std::size_t last = index;
    while (true) {
        for (; scan < text.size(); ++scan) {
            const char c = text[scan];
            if (c == '(') {
                ++open;
            } else if (c == ')') {
                if (--open == 0) {
                    close = scan;
                    break;
                }
            } else if (c == ',' && open == 1 && commaCount < maxCommas) {
                // Positions are kept as offsets, not as pointers or views, because `text` can move
                // to frame.collected and grow while the scan is under way.
                commas[commaCount++] = scan;
            }
        }
        if (close != std::string::npos) break;
        // The call remains unclosed if the line ends, if the next word was already evaluated or
        // taken, or if more than 600 bytes have been gathered. These words are added raw; they get
        // expanded later, as parts of their argument.
        if (last + 1 >= frame.words.size() || (frame.flags[last + 1] & Frame::kDone) || text.size() > kMaxArgumentText)
            break;
        // The first extra word copies the call's own word, so the text begins with the same bytes
        // and the positions found so far stay right. "$len(a" and "b)" become "$len(a b)", and
        // `scan` goes on at the added space.
        if (last == index) frame.collected.assign(word);
        ++last;
        frame.collected += ' ';
        frame.collected += frame.words[last];
        // The view is taken again after each append, as the string may have moved its storage.
        text = frame.collected;
    }
    // Moves the caller's index to the last word taken, so the loop over the line goes on behind
    // the call. The slot is filed under that word too. This is done before the errors below can
    // return.
    index = last;
    if (close == std::string::npos) {
        std::string message = "* Bracket mismatch in ";
        message += word.substr(0, nameEnd);
        return Fail(message);
    }
    std::string_view pieces[3];
    const std::size_t count = commaCount + 1;
    // In "$mid(2,3,hello)" the "(" is at 4, the commas at 6 and 8 and the ")" at 14, so the pieces
    // are 5 to 6, 7 to 8 and 9 to 14, each end excluded. Spaces around a piece are dropped.
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t from = i == 0 ? nameEnd + 1 : commas[i - 1] + 1;
        const std::size_t to = i < commaCount ? commas[i] : close;
        std::string_view piece = text.substr(from, to - from);
        while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
        while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
        pieces[i] = piece;
    }
    std::size_t nonEmpty = 0;
    // Empty pieces don't count towards the minimum: "$left(,abc)" has two pieces but one argument,
    // and fails as it needs two. $asctime has a minimum of 0 and may be empty here.
    for (std::size_t i = 0; i < count; ++i) nonEmpty += pieces[i].empty() ? 0 : 1;
    if (nonEmpty < entry->minArgs) {
        std::string message = "* Missing parameters: ";
        message += text;
        return Fail(message);
    }
    // The arguments' own words point into `text`, which the deeper frames leave alone.
    std::string_view a[3];
    bool anyNull = false;
    for (std::size_t i = 0; i < count; ++i) {
        bool null = false;
        // Each argument has its own buffer in the frame, since the view in `a` may point into it
        // and all of them must last until the value is built. A false result, such as a "$$"
        // without value inside an argument, halts the outer line too.
        if (!ExpandText(pieces[i], frame.args[i], a[i], null)) return false;
        anyNull = anyNull || null;
    }
    // One null argument makes the whole call null, and the function itself is not run. The test
    // comes after the loop, so the remaining arguments have been expanded by then, prompts
    // included.
    if (anyNull) return EmitNull(frame, index, required);
    const std::string_view suffix = text.substr(close + 1);

    // The value is written straight into the arena, after what is there.
    std::string& value = arena;
    // Taken after the arguments, because deeper levels write to the same arena. The views in `a`
    // point to the text, the parameters or the argument buffers, not into the arena, so appending
    // to it below leaves them valid.
    const std::size_t start = arena.size();
    // Read for every function, as many take a number first; where the first argument is plain text
    // this is 0 or meaningless, and those cases leave it alone.
    const long long n = ReadInt(a[0]);
    // Shared by $nick, $opnick, $nopnick and $snick. "$opnick(2,#zolv)" gives the second operator,
    // and "$opnick(0,#zolv)" the number of them. A name that isn't an open channel window, or an N
    // past the end, writes nothing and so gives null.
    auto members = [&](auto pick) {
        // a[1] names a channel window; `pick` chooses which members count.
        const WindowId channel = host->FindWindow(a[1]);
        if (!channel || host->KindOf(channel) != WindowKind::Channel) return;
        long long found = 0;
        for (std::size_t i = 0, total = host->MemberCount(channel); i < total; ++i) {
            const ChannelMember member = host->Member(channel, i);
            if (!pick(member)) continue;
            if (++found == n) {
                value += member.nick;
                return;
            }
        }
        if (n <= 0) AppendInt(value, found);
    };
    switch (id) {
        case kAbs:
            // ReadInt limits the value to 31 bits, so the negation can't overflow.
            AppendInt(value, n < 0 ? -n : n);
            break;
        case kAddress:
            if (auto address = host->InternalAddress(a[0])) {
                const long long type = count > 1 ? ReadInt(a[1]) : 0;
                // Type 0, or no type at all, asks for the bare address, so the mask types are
                // shifted by one: "$address(bob,1)" calls BuildMask with 0. $mask passes its type
                // on unshifted.
                if (type <= 0)
                    value += *address;
                else if (const auto mask = host->BuildMask(*address, int(type - 1)))
                    value += *mask;
            }
            break;
        case kAsc: {
            std::size_t pos = 0;
            // Gives the code of the first character, decoded from UTF-8, not the value of its
            // first byte; the rest of the argument is ignored.
            if (!a[0].empty()) AppendInt(value, static_cast<long long>(DecodeChar(a[0], pos)));
            break;
        }
        case kAsctime: {
            const Clock& clock = host->GetClock();
            AppendAsctime(value, clock.ToLocal(count > 0 && !a[0].empty() ? n : clock.Now()));
            break;
        }
        case kChannel:
            NthWindow(
                *host, n, WindowKind::Channel, [](const std::string&) { return true; },
                [](const std::string& name) { return name; }, value);
            break;
        case kChat:
            // The kind Query also covers chat windows and others, so the title decides: those
            // starting with "Chat " count, and the nick is the part behind the last space.
            // "$query" takes the opposite set, titles without any space.
            NthWindow(
                *host, n, WindowKind::Query, [](const std::string& name) { return name.rfind("Chat ", 0) == 0; },
                [](const std::string& name) { return name.substr(name.rfind(' ') + 1); }, value);
            break;
        case kQuery:
            NthWindow(
                *host, n, WindowKind::Query,
                [](const std::string& name) { return name.find(' ') == std::string::npos; },
                [](const std::string& name) { return name; }, value);
            break;
        case kGet:
        case kSend: {
            // The lambdas capture `prefix` by reference, which works because NthWindow finishes
            // before this block ends. "Get notes.txt" yields "notes.txt"; the prefix is matched
            // without regard to case.
            const std::string_view prefix = id == kGet ? "Get " : "Send ";
            NthWindow(
                *host, n, WindowKind::Transfer, [&](const std::string& name) { return StartsWithNoCase(name, prefix); },
                [&](const std::string& name) { return name.substr(prefix.size()); }, value);
            break;
        }
        case kChr:
            // Values from 1 up to the last Unicode code point are written as UTF-8. Zero, negative
            // and larger numbers write nothing and give null.
            if (n > 0 && n <= 0x10FFFF) AppendUtf8(value, char32_t(n));
            break;
        case kLeft:
            // N counts bytes, with the cut moved to a character boundary. An N beyond the text
            // takes all of it, and an N of 0 or less gives null.
            if (n > 0) value += a[1].substr(0, CutAt(a[1], std::size_t(n)));
            break;
        case kRight:
            if (n > 0) {
                const std::size_t take = std::min<std::size_t>(std::size_t(n), a[1].size());
                // Limiting `take` to the text's size keeps the subtraction from wrapping. For
                // "$right(1,aé)" the start is 3 - 1 = 2, inside the last character, and moves back
                // to 1, so both bytes of "é" come out.
                value += a[1].substr(StartOfChar(a[1], a[1].size() - take));
            }
            break;
        case kMid: {
            const long long length = ReadInt(a[1]);
            // N is 1-based: "$mid(2,3,hello)" starts at offset 1, leaves "ello" and cuts it to
            // "ell". A start past the end, or a length of 0 or less, gives null.
            if (n > 0 && length > 0 && std::size_t(n) <= a[2].size()) {
                const std::size_t from = StartOfChar(a[2], std::size_t(n - 1));
                const std::string_view rest = a[2].substr(from);
                value += rest.substr(0, CutAt(rest, std::size_t(length)));
            }
            break;
        }
        case kLen:
            // Counts bytes, as the positions in $left, $right, $mid and $pos do, so "é" has length
            // 2.
            AppendInt(value, static_cast<long long>(a[0].size()));
            break;
        case kLevel:
            if (const auto levels = host->UserLevel(a[0])) value += *levels;
            break;
        case kLines:
        case kLof: {
            std::FILE* file = std::fopen(ScriptPath(*host, a[0]).c_str(), "rb");
            // A file that can't be opened gives null, which a script can tell from the 0 of an
            // empty file.
            if (!file) break;
            long long total = 0;
            if (id == kLof) {
                char buffer[4096];
                std::size_t got = 0;
                while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) total += static_cast<long long>(got);
            } else {
                std::string line;
                // Blank lines aren't counted. The limit of 700 affects what is stored, not how
                // lines are divided, so a longer line still counts once.
                while (ReadLine(file, line, 700))
                    if (!line.empty()) ++total;
            }
            std::fclose(file);
            AppendInt(value, total);
            break;
        }
        case kLower:
            for (const char c : a[0]) value += AsciiLower(c);
            break;
        case kUpper:
            for (const char c : a[0]) value += AsciiUpper(c);
            break;
        case kMask: {
            const long long type = ReadInt(a[1]);
            if (const auto mask = host->BuildMask(a[0], type < 0 ? 0 : int(type))) value += *mask;
            break;
        }
        case kNickAt:
            members([](const ChannelMember&) { return true; });
            break;
        case kOpnick:
            members([](const ChannelMember& m) { return m.op; });
            break;
        case kNopnick:
            members([](const ChannelMember& m) { return !m.op; });
            break;
        case kSnick:
            members([](const ChannelMember& m) { return m.selected; });
            break;
        case kNopath: {
            const std::size_t slash = a[0].rfind('/');
            // Takes what follows the last "/", or the whole argument if there is none. A path that
            // ends in "/" leaves nothing and gives null.
            value += slash == std::string_view::npos ? a[0] : a[0].substr(slash + 1);
            break;
        }
        case kNotify: {
            const std::vector<std::string> online = host->OnlineNotifyNicks();
            if (n <= 0)
                AppendInt(value, static_cast<long long>(online.size()));
            else if (std::size_t(n) <= online.size())
                value += online[std::size_t(n - 1)];
            break;
        }
        case kPos:
            // Positions count from 1: "$pos(hello,l)" finds offset 2 and gives 3. Text that isn't
            // found gives null and not 0.
            if (!a[1].empty() && a[1].size() <= a[0].size()) {
                const std::size_t hit = FindNoCase(a[0], a[1]);
                if (hit != std::string_view::npos) AppendInt(value, static_cast<long long>(hit + 1));
            }
            break;
        case kRand: {
            // Numbers are tried first, so "$r(3,7)" is a number range although both arguments are
            // single characters. If the upper bound is below the lower one, the lower one is the
            // result.
            if (IsNumber(a[0]) && IsNumber(a[1])) {
                const int low = int(ReadInt(a[0]));
                const int high = int(ReadInt(a[1]));
                AppendInt(value, high < low ? low : host->RandomInt(low, high));
            } else if (a[0].size() == 1 && a[1].size() == 1) {
                const char x = a[0][0], y = a[1][0];
                const bool lower = x >= 'a' && x <= 'z' && y >= 'a' && y <= 'z';
                const bool upper = x >= 'A' && x <= 'Z' && y >= 'A' && y <= 'Z';
                // Both letters must be of the same case and in order, which keeps the results
                // within the letters; "$r(a,Z)" and "$r(f,a)" give null.
                if ((lower || upper) && x <= y) value += char(host->RandomInt(x, y));
            }
            break;
        }
        case kRemove:
            ReplaceNoCase(value, a[0], a[1], {});
            break;
        case kReplace:
            ReplaceNoCase(value, a[0], a[1], a[2]);
            break;
        case kStr:
            // With an empty text the value would not grow and a large N would spin through the
            // loop for nothing, so that case is left out. Otherwise whole copies are added up to
            // 650 bytes: a text of 100 bytes stops after 6, however large N is.
            if (!a[1].empty())
                for (long long i = 0; i < n && value.size() - start + a[1].size() <= 650; ++i) value += a[1];
            break;
        case kToken: {
            const long long code = ReadInt(a[1]);
            // The separator is given as a byte code, such as 44 for a comma; codes outside 1 to
            // 255 give null.
            if (code <= 0 || code > 255) break;
            const char separator = char(code);
            long long found = 0;
            std::string_view text = a[2];
            while (!text.empty()) {
                // Skipping all leading separators makes a run of them count as one, so no token is
                // empty. "$token(2,44,a,,b)" finds "a", skips both commas and gives "b"; with N as
                // 0 it gives 2. This `start` hides the outer one, which the final EmitWritten
                // needs.
                const std::size_t start = text.find_first_not_of(separator);
                if (start == std::string_view::npos) break;
                text.remove_prefix(start);
                const std::size_t end = text.find(separator);
                if (++found == n) {
                    value += text.substr(0, end);
                    break;
                }
                if (end == std::string_view::npos) break;
                text.remove_prefix(end);
            }
            if (n <= 0) AppendInt(value, found);
            break;
        }
        default:
            break;
    }
    return EmitWritten(frame, index, start, suffix, required);
}

bool Expander::Prompt(Frame& frame, std::size_t& index, std::string_view rest, char chanPrefix, bool required) {
    // A remote handler never waits for the user.
    if (level->mode == RunMode::Remote) return false;
    std::string prompt;
    std::optional<std::string> answer;
    bool ask = true;
    if (!rest.empty() && rest[0] == '=') {
        prompt = QuotedText(frame, index, rest.substr(1));
    } else if (!rest.empty() && rest[0] == '#') {
        // "$?#" in a channel window answers itself with that channel's name, and asks the user in
        // other windows.
        if (host->KindOf(level->window) == WindowKind::Channel) {
            answer = host->WindowName(level->window);
            ask = false;
        } else {
            prompt = "Enter channel name:";
        }
    } else if (!rest.empty() && rest[0] >= '0' && rest[0] <= '9') {
        const long long n = ReadInt(rest);
        // "$?2" uses the second parameter if there is one; otherwise the user is asked with an
        // empty prompt, as for a plain "$?".
        if (n >= 1 && std::size_t(n) <= level->params.size()) {
            answer = std::string(level->params[std::size_t(n - 1)]);
            ask = false;
        }
    }
    if (ask) answer = host->AskText(prompt);
    // The answer is stored for a later "$!", also when it came from a parameter or was cancelled,
    // in which case it is empty. It is kept without the channel prefix, so "$!" and "#$!" can each
    // decide on that themselves.
    level->hasAnswer = true;
    level->answer = answer.value_or(std::string());
    if (level->answer.empty()) return EmitNull(frame, index, required);
    std::string value;
    if (chanPrefix && level->answer[0] != '#' && level->answer[0] != '&') value += chanPrefix;
    value += level->answer;
    return EmitValue(frame, index, value, {}, required);
}

std::string Expander::QuotedText(Frame& frame, std::size_t& index, std::string_view text) {
    std::string quoted(text);
    // A quoted text may go on over the following words.
    if (!quoted.empty() && quoted[0] == '"') {
        // With ="Your name?" the first word brings `"Your` and the next ` name?"`; the result is
        // `Your name?`. Taken words move `index`, so they don't appear in the line again. Text
        // behind the closing quote is dropped, and without one the words are taken up to the end
        // or to one already done.
        quoted.erase(0, 1);
        while (quoted.find('"') == std::string::npos && index + 1 < frame.words.size() &&
               !(frame.flags[index + 1] & Frame::kDone)) {
            quoted += ' ';
            quoted += frame.words[++index];
        }
        const std::size_t end = quoted.find('"');
        if (end != std::string::npos) quoted.resize(end);
    }
    return quoted;
}

bool Expander::FileDialog(Frame& frame, std::size_t& index, int id, std::string_view rest, bool required) {
    if (level->mode == RunMode::Remote) return false;
    const std::string_view name = id == kFile ? "$file" : id == kHfile ? "$hfile" : "$dir";
    // Checked before the title is read, so a lone "$file" is an error and opens no dialog.
    if (index + 1 >= frame.words.size() || (frame.flags[index + 1] & Frame::kDone)) {
        std::string message = "* ";
        message += name;
        message += ": insufficient parameters";
        return Fail(message);
    }
    std::string title = "Zolv Select file";
    if (!rest.empty() && rest[0] == '=') {
        // The title comes first because a quoted one may span words, and the start path is the
        // word after it.
        title = QuotedText(frame, index, rest.substr(1));
    }
    std::string start;
    const int took = TakeWord(frame, index, start);
    if (took < 0) return false;
    // Reached when the title used up the last words or the path came out empty; the dialog then
    // starts at the files of the base directory. As in ScriptPath, the directory has to end in its
    // own "/".
    if (took == 0 || start.empty()) {
        start = host->BaseDirectory();
        start += '*';
    }
    const FileDialogKind kind = id == kFile    ? FileDialogKind::File
                                : id == kHfile ? FileDialogKind::WideFile
                                               : FileDialogKind::Dir;
    const std::optional<std::string> chosen = host->ChooseFile(kind, title, start);
    if (!chosen || chosen->empty()) return EmitNull(frame, index, required);
    return EmitValue(frame, index, *chosen, {}, required);
}

bool Expander::Dde(Frame& frame, std::size_t& index, bool required) {
    std::string parts[3];
    // Takes three words in order, each expanded by itself. A negative result means that the line
    // halts already, so no second message is printed, while running out of words is reported here.
    for (std::string& part : parts) {
        const int took = TakeWord(frame, index, part);
        if (took < 0) return false;
        if (took == 0) return Fail("* $dde: insufficient parameters");
    }
    const std::optional<std::string> reply = host->DdeRequest(parts[0], parts[1], parts[2]);
    if (!reply || reply->empty()) return EmitNull(frame, index, required);
    return EmitValue(frame, index, *reply, {}, required);
}

bool Expander::ReadFile(Frame& frame, std::size_t& index, bool required, bool ini) {
    std::string value;
    if (ini) {
        std::string parts[3];
        // The words are the file, the section and the item, in that order. Unlike in $dde, an
        // empty one is refused.
        for (std::string& part : parts) {
            const int took = TakeWord(frame, index, part);
            if (took < 0) return false;
            if (took == 0 || part.empty()) return Fail("* $readini: insufficient parameters");
        }
        std::FILE* file = std::fopen(ScriptPath(*host, parts[0]).c_str(), "rb");
        if (file) {
            std::string line;
            bool inSection = false;
            while (ReadLine(file, line, 700)) {
                std::string_view text = line;
                while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
                const std::size_t equals = text.find('=');
                // A line with "[" in front but an "=" somewhere in it is treated as an entry, not
                // as a section header.
                if (!text.empty() && text[0] == '[' && equals == std::string_view::npos) {
                    const std::size_t close = text.find(']');
                    // The "[" is at 0, so a "]" is at 1 or later and `close - 1` can't wrap. A
                    // header without "]" ends the current section and opens none.
                    inSection = close != std::string_view::npos && EqualsNoCase(text.substr(1, close - 1), parts[1]);
                    continue;
                }
                if (!inSection || equals == std::string_view::npos) continue;
                std::string_view key = text.substr(0, equals);
                while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
                if (!EqualsNoCase(key, parts[2])) continue;
                std::string_view found = text.substr(equals + 1);
                while (!found.empty() && (found.front() == ' ' || found.front() == '\t')) found.remove_prefix(1);
                while (!found.empty() && (found.back() == ' ' || found.back() == '\t')) found.remove_suffix(1);
                // The first matching item wins and ends the reading. The value is cut between
                // characters to the longest line allowed; a missing file, section or item leaves
                // it empty, which becomes null below without a message.
                value.assign(found.substr(0, CutPoint(found, kMaxExpandedLine)));
                break;
            }
            std::fclose(file);
        }
    } else {
        std::string fileName;
        int took = TakeWord(frame, index, fileName);
        if (took < 0) return false;
        if (took == 0 || fileName.empty()) return Fail("* $read: no filename specified");
        enum { Random, ByLine, BySearch } how = Random;
        long long lineNumber = 0;
        std::string search;
        if (fileName[0] == '-') {
            // Copied because `fileName` is filled again with the next word while the switch is
            // still needed.
            const std::string option = fileName;
            if (option.size() >= 2 && (option[1] == 'l' || option[1] == 'L')) {
                how = ByLine;
                lineNumber = ReadInt(std::string_view(option).substr(2));
                if (lineNumber <= 0) how = Random;
            } else if (option.size() >= 2 && (option[1] == 's' || option[1] == 'S')) {
                how = BySearch;
                search = option.substr(2);
            } else {
                std::string message = "* $read: invalid switch \"";
                message += option;
                message += '"';
                return Fail(message);
            }
            took = TakeWord(frame, index, fileName);
            if (took < 0) return false;
            if (took == 0 || fileName.empty()) return Fail("* $read: no filename specified");
        }
        std::FILE* file = std::fopen(ScriptPath(*host, fileName).c_str(), "rb");
        if (!file) {
            std::string message = "* $read: error opening file ";
            message += fileName;
            return Fail(message);
        }
        std::string line;
        // The -1 means that the file states no count; a stated 0 is different and makes the random
        // choice find nothing.
        long long declared = -1;
        bool first = true;
        long long number = 0;
        long long nonEmpty = 0;
        bool found = false;
        long long pick = 0;
        // A first line of digits only is the file's line count, not a line.
        for (int pass = 0; pass < 2 && !found; ++pass) {
            std::rewind(file);
            // Reset for each pass, so the count line is skipped the second time as well.
            first = true;
            number = 0;
            long long seenNonEmpty = 0;
            if (pass == 1) {
                // The first pass looks for a line by number or text, and for a random choice just
                // counts. A second pass is needed only for the latter, as the choice can't be made
                // before the number of lines is known.
                if (how != Random) break;
                // A stated count takes precedence over the counted lines. If it is larger than the
                // real number, the choice may fall past the end, and then no line is found.
                const long long total = declared >= 0 ? declared : nonEmpty;
                if (total <= 0) break;
                pick = host->RandomInt(1, int(std::min<long long>(total, 0x7fffffff)));
            }
            while (ReadLine(file, line, kMaxSourceLine)) {
                if (first) {
                    first = false;
                    if (AllDigits(line)) {
                        declared = ReadInt(line);
                        continue;
                    }
                }
                ++number;
                if (!line.empty()) ++seenNonEmpty;
                if (pass == 0) {
                    if (!line.empty()) ++nonEmpty;
                    if (how == ByLine && number == lineNumber) {
                        value = line;
                        found = true;
                        break;
                    }
                    // The text must be the line's beginning and end at a space or at the line's
                    // end: "hi" matches "hi there", giving "there", but not "hint". The size is
                    // compared first so that the index stays inside the line.
                    if (how == BySearch && StartsWithNoCase(line, search) &&
                        (line.size() == search.size() || line[search.size()] == ' ')) {
                        const std::size_t space = line.find(' ');
                        value = space == std::string::npos ? line : line.substr(space + 1);
                        found = true;
                        break;
                    }
                } else if (!line.empty() && seenNonEmpty == pick) {
                    value = line;
                    found = true;
                    break;
                }
            }
        }
        std::fclose(file);
        if (!found) {
            // A typed command gets a message; in other modes the failure shows as a null value
            // alone. A file that can't be opened is an error in any mode.
            if (level->mode == RunMode::Typed) {
                std::string message;
                if (how == BySearch) {
                    message = "* $read: no match for \"";
                    message += search;
                    message += "\" in ";
                } else {
                    message = "* $read: line not found in ";
                }
                message += fileName;
                host->Print(level->window, message, kColourInfo);
            }
            return EmitNull(frame, index, required);
        }
    }
    if (value.empty()) return EmitNull(frame, index, required);
    // Further commands after " | " run right after this line.
    if (const std::size_t bar = value.find(" | "); bar != std::string::npos) {
        // "a | b | c" leaves "a" as the value and queues "b" and "c" in that order. This holds for
        // $readini values too. `rest` points into `value`, so `value` is shortened after the loop,
        // and the queueing comes before the first part is expanded.
        std::string_view rest = std::string_view(value).substr(bar + 3);
        while (true) {
            const std::size_t next = rest.find(" | ");
            level->queued.emplace_back(rest.substr(0, next));
            if (next == std::string_view::npos) break;
            rest.remove_prefix(next + 3);
        }
        value.resize(bar);
    }
    // The words read are expanded like the words of the line.
    std::string expanded;
    bool null = false;
    // The result goes to a string of its own, since `value` must stay unchanged while its words
    // are evaluated. A "$$" without value in the text read halts the line that contains the $read.
    if (!EvaluateText(value, expanded, null)) return false;
    if (null) return EmitNull(frame, index, required);
    return EmitValue(frame, index, expanded, {}, required);
}

}  // namespace zolv

// Settings.cpp: loading every setting at start-up, the migrations of old keys, and the group writers.
#include "config/Settings.h"

#include <climits>
#include <filesystem>
#include <system_error>

#include "config/ConfigFile.h"
#include "config/Options.h"
#include "config/SecretVault.h"
#include "zolv/util/Ascii.h"

namespace zolv {
namespace {

// Moves the settings between the configuration file and a Settings object. LoadSettings reads the
// sections in a fixed order, and each old key is migrated before the read of the place it moves
// to. The Save functions each rewrite one group, mostly by deleting its section and putting every
// key back inside Batched, which gives the first failure of the group. SaveAll runs a number of
// them in one outer batch and collects the failures. A password goes back into the file only if
// HeldInTheClear finds it in s.clearPasswords, the map LoadSettings fills as its last step.
constexpr std::size_t kHighlightWordLimit = 247;

// Used twice: by the Settings constructor, and by LoadSettings when the file holds no rule of that
// kind.
const StringList kDragDropDefault = {"*.wav:/sound $1 $2", "*.*:/dcc send $1 $2"};
const StringList kDragDropShiftDefault = {"*.*:/dcc send $1 $2"};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the caller's text, so that text must outlive it.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Runs of blanks count as one separator, so "  a   b " gives "a" and "b" and never an empty word.
std::vector<std::string> SplitBlanks(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        const std::size_t b = i;
        while (i < text.size() && !IsBlank(text[i])) ++i;
        if (i > b) out.emplace_back(text.substr(b, i - b));
    }
    return out;
}

// Skips blanks, takes one optional sign and reads digits up to the first other character: "113,0"
// gives 113, and text without digits gives 0. That lets callers pass defaults that carry more than
// a number.
long long LeadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    // The bound leaves room for one more digit of up to 9, so the multiplication can't overflow.
    // Past it the value sticks at LLONG_MAX, however many digits follow.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value > (LLONG_MAX - 9) / 10 ? LLONG_MAX : value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

// The local address: an unsigned decimal in host byte order; anything
// unreadable or out of range means unknown.
std::uint32_t ParseLongIp(std::string_view text) {
    // The wider type lets 4294967296 be seen as out of range and become 0, where a plain cast
    // would wrap. SaveWindowAndLocal leaves the key out for 0.
    const long long value = LeadingNumber(text);
    return value < 0 || value > 0xFFFFFFFFLL ? 0u : static_cast<std::uint32_t>(value);
}

// Guards the migrations: once an old key is deleted, the next start finds nothing to move and
// returns at once.
bool Present(ConfigFile& config, std::string_view section, std::string_view key) {
    return config.Document().Find(section, key).has_value();
}

// Collects the first failure of a sequence of writes.
struct Outcome {
    std::optional<Error> first;
    void Take(const Result<Ok>& r) {
        if (!r && !first) first = r.error();
    }
    // The bool inside a successful result is ignored; only a failure counts here.
    void Take(const Result<bool>& r) {
        if (!r && !first) first = r.error();
    }
    Result<Ok> Done() const { return first ? Result<Ok>(*first) : Result<Ok>(Ok{}); }
};

// One rewrite of the files for the whole group; the batch's own failure
// is reported unless an earlier write already failed.
template <class Body>
Result<Ok> Batched(ConfigFile& config, Body&& body) {
    // Begin and Commit must stay paired. SaveAll calls the group writers between a Begin and a
    // Commit of its own, so these batches also run nested.
    config.Begin();
    Outcome out;
    // The body has no early way out: after a failed write the later ones are still tried, and the
    // commit follows in either case.
    body(out);
    out.Take(config.Commit());
    return out.Done();
}

void Put(Outcome& out, ConfigFile& config, std::string_view section, std::string_view key, std::string_view value) {
    out.Take(WriteSetting(config, section, key, value));
}

// --- migrations of old keys -------------------------------------------

// An old blank-separated list key joins the new list section (after what
// it already holds, so nothing is lost if both exist) and is deleted.
void MigrateList(ConfigFile& config, std::vector<Error>& errors, std::string_view oldKey, std::string_view section,
                 std::string_view prefix, std::size_t limit) {
    if (!Present(config, "Text", oldKey)) return;
    // ReadListSection takes the section name in brackets, while WriteListSection takes it bare.
    StringList list = ReadListSection(config, "[" + std::string(section) + "]", prefix, {});
    for (auto& word : SplitBlanks(config.Read("Text", oldKey))) list.Append(std::move(word));
    Outcome out;
    out.Take(WriteListSection(config, list, section, prefix, limit));
    out.Take(config.DeleteKey("Text", oldKey));
    // At most one error per migration is reported, and it doesn't stop LoadSettings.
    if (out.first) errors.push_back(*out.first);
}

void MigrateHosts(ConfigFile& config, std::vector<Error>& errors) {
    if (!Present(config, "Text", "hosts")) return;
    StringList list = ReadListSection(config, "[Servers]", "sv", {}, ListKind::Servers);
    for (const auto& item : SplitBlanks(config.Read("Text", "hosts"))) {
        const auto colon = item.find(':');
        // A word without a colon has no port part to build an entry from and is left out.
        if (colon == std::string::npos) continue;
        const std::string host = item.substr(0, colon);
        // "a:6667" becomes "aSERVER:a:6667": the host serves as the description as well as the
        // address. Only the first colon splits, so whatever follows it is kept whole.
        list.Append(host + "SERVER:" + host + ":" + item.substr(colon + 1));
    }
    Outcome out;
    out.Take(WriteListSection(config, list, "Servers", "sv"));
    out.Take(config.DeleteKey("Text", "hosts"));
    if (out.first) errors.push_back(*out.first);
}

// An old scalar key moves to its new place unless that is already set.
void MigrateKey(ConfigFile& config, std::vector<Error>& errors, std::string_view oldSection, std::string_view oldKey,
                std::string_view newSection, std::string_view newKey) {
    if (!Present(config, oldSection, oldKey)) return;
    Outcome out;
    // A value already at the new place wins; the old key is then deleted without being copied.
    if (!Present(config, newSection, newKey))
        out.Take(WriteSetting(config, newSection, newKey, config.Read(oldSection, oldKey)));
    out.Take(config.DeleteKey(oldSection, oldKey));
    if (out.first) errors.push_back(*out.first);
}

// Splits one old value at "::" into up to four commands, in the order of kKeys: "a::b::c::d" gives
// status "a", query "b", channel "c" and nicklist "d". A command already set under Clicks is kept.
void MigrateClicks(ConfigFile& config, std::vector<Error>& errors) {
    if (!Present(config, "Text", "dclick")) return;
    const std::string text = config.Read("Text", "dclick");
    constexpr std::string_view kKeys[] = {"status", "query", "channel", "nicklist"};
    Outcome out;
    std::size_t pos = 0;
    for (auto key : kKeys) {
        const auto sep = text.find("::", pos);
        const std::string part = text.substr(pos, sep == std::string::npos ? std::string::npos : sep - pos);
        if (!Present(config, "Clicks", key)) out.Take(WriteSetting(config, "Clicks", key, part));
        // With fewer parts the remaining keys are not written, so LoadSettings gives them the
        // ClickSettings defaults. "a::b" sets only status and query.
        if (sep == std::string::npos) break;
        pos = sep + 2;
    }
    out.Take(config.DeleteKey("Text", "dclick"));
    if (out.first) errors.push_back(*out.first);
}

void MigratePerform(ConfigFile& config, std::vector<Error>& errors) {
    if (!Present(config, "Text", "perform")) return;
    StringList list = ReadListSection(config, "[Perform]", "p", {});
    // The old text joins the list as one item, blanks included; MigrateList would cut it into
    // words.
    list.Append(config.Read("Text", "perform"));
    Outcome out;
    out.Take(WriteListSection(config, list, "Perform", "p"));
    out.Take(config.DeleteKey("Text", "perform"));
    if (out.first) errors.push_back(*out.first);
}

// --- the script files --------------------------------------------------

struct ScriptFile {
    // One row per kind of script: its key under Files, the default file name, and the section that
    // ResolveScriptFile is given along with them.
    std::string_view key, defaultName, section;
    // A pointer to member, so loading, resolving and saving can all loop over one table.
    std::string FileSettings::*field;
};

// Five kinds default to the same remote.ini and differ only in their section. A new row is loaded,
// resolved and saved without further code in these functions.
constexpr ScriptFile kScriptFiles[] = {
    {"aliases", "aliases.ini", "Aliases", &FileSettings::aliases},
    {"popups", "popups.ini", "mPopup", &FileSettings::popups},
    {"users", "remote.ini", "Users", &FileSettings::users},
    {"variables", "remote.ini", "Variables", &FileSettings::variables},
    {"commands", "remote.ini", "Commands", &FileSettings::commands},
    {"events", "remote.ini", "Events", &FileSettings::events},
    {"raw", "remote.ini", "Raw", &FileSettings::raw},
};

// Each path is both input and result, so s.files holds the resolved names afterwards. It runs
// after loading and again before the Files section is written.
void ResolveScriptFiles(ConfigFile& config, FileSettings& files) {
    for (const auto& f : kScriptFiles)
        files.*f.field = ResolveScriptFile(config, files.*f.field, f.defaultName, f.section);
}

bool FileExists(const std::string& path) {
    // The error_code form reports a failed check as false instead of throwing. A directory of that
    // name also gives false.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The finger file: the named one if it exists, else finger.txt in the base
// directory, created empty when missing.
std::string ResolveFingerFile(ConfigFile& config, std::string_view named) {
    if (!named.empty()) {
        std::string path = config.Expand(named);
        // A named file that doesn't exist falls through to the default below.
        if (FileExists(path)) return path;
    }
    std::string path = config.BaseDirectory() + "finger.txt";
    // A failure to create the file is ignored, and the path is returned all the same.
    if (!FileExists(path)) (void)config.Replace(path, IniDocument());
    return path;
}

// The name is appended directly, so BaseDirectory must end in a separator.
std::string DownloadDirectory(const ConfigFile& config) { return config.BaseDirectory() + "downloads/"; }

// Downloads never land among the settings and scripts by default.
void NormaliseDirs(ConfigFile& config, DirSettings& dirs) {
    const std::string downloads = DownloadDirectory(config);
    std::error_code ec;
    std::filesystem::create_directories(downloads, ec);
    // If the download directory could not be made, an empty fallback is passed instead of a path
    // that isn't there. A directory that already exists is no error.
    dirs.getDir = NormaliseDirectory(config, dirs.getDir, ec ? std::string_view{} : std::string_view(downloads));
    dirs.sendDir = NormaliseDirectory(config, dirs.sendDir);
    dirs.logDir = NormaliseDirectory(config, dirs.logDir);
    dirs.wavesDir = NormaliseDirectory(config, dirs.wavesDir);
}

// Undoes LineSeparatorForFile: the words "none" and "space" stand for an empty separator and a
// single blank, and other text is taken as it is.
std::string LineSeparatorFromFile(std::string_view stored) {
    if (EqualsNoCase(stored, "none")) return {};
    if (EqualsNoCase(stored, "space")) return " ";
    return std::string(stored);
}

std::string LineSeparatorForFile(std::string_view separator) {
    if (separator.empty()) return "none";
    // Only the first character is tested, so a tab or a longer text that starts with a blank is
    // also stored as "space" and comes back as one blank.
    if (IsBlank(separator.front())) return "space";
    return std::string(separator);
}

// A stored entry without its password (the secret vault keeps it, or memory
// when there is no store), unless it is a clear one the file already held
// and the store does not hold yet.
std::string EntryForFile(std::string_view text, const Settings& s) {
    const ServerEntry entry = ParseServerEntry(text);
    // Without a password the text is returned as it came, not parsed and formatted anew, so its
    // spelling stays the same.
    if (entry.password.empty()) return std::string(text);
    // Both the key and the password must match what was loaded, so a password changed since then
    // is left out of the file.
    if (HeldInTheClear(s, ServerSecretKey(entry), entry.password)) return std::string(text);
    return FormatServerEntryWithoutPassword(entry);
}

struct NamedList {
    std::string_view section, prefix;
    // Handed to WriteListSection. The 20 of Finger and DCCNicks matches the limit LoadSettings
    // passes when it migrates those two.
    std::size_t limit;
    StringList Settings::*list;
};

// The lists SaveListByName can write. Servers, ChannelsList and Dragdrop are not among them,
// because their writers do more than store one list.
constexpr NamedList kNamedLists[] = {
    {"Notify", "n", 0, &Settings::notify},           {"Ignore", "n", 0, &Settings::ignore},
    {"AutoOp", "n", 0, &Settings::autoOp},           {"Protect", "n", 0, &Settings::protect},
    {"Perform", "p", 0, &Settings::perform},         {"DCCNicks", "n", 20, &Settings::dccNicks},
    {"Channels", "ch", 0, &Settings::channels},      {"Finger", "f", 20, &Settings::finger},
    {"UserCentral", "u", 0, &Settings::userCentral}, {"WWW", "w", 0, &Settings::www},
};

StringList ReadList(ConfigFile& config, std::string_view section, std::string_view prefix,
                    ListKind kind = ListKind::Plain, std::string_view file = {}) {
    return ReadListSection(config, "[" + std::string(section) + "]", prefix, file, kind);
}

}  // namespace

// Splits at commas, trims each piece and drops empty ones: " Foo, ,BAR " gives "foo" and "bar".
std::vector<std::string> HighlightWords(std::string_view text) {
    std::vector<std::string> words;
    text = Trim(text);
    std::size_t pos = 0;
    // A trailing comma leaves pos equal to the size; that last round finds an empty piece and
    // ends. The limit counts the words kept, not the commas.
    while (pos <= text.size() && words.size() < kHighlightWordLimit) {
        const auto comma = text.find(',', pos);
        const auto word =
            Trim(text.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
        // Only the word list is lower-cased; s.highlight keeps the typed spelling, which is what
        // gets saved.
        if (!word.empty()) words.push_back(ToLowerAscii(word));
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
    return words;
}

Settings::Settings() {
    SetDefaultOptions(*this);
    dragDrop = kDragDropDefault;
    dragDropShift = kDragDropShiftDefault;
}

Settings DefaultSettings() { return Settings(); }

// True only if the map has this very password under this key. Before LoadSettings has filled the
// map, it is false for all keys that were not put there otherwise.
bool HeldInTheClear(const Settings& s, std::string_view key, std::string_view password) {
    auto it = s.clearPasswords.find(key);
    return it != s.clearPasswords.end() && it->second == password;
}

// Failures are collected and the load goes on, so s is filled even when the returned list isn't
// empty. The order matters: migrations come before their reads, and the script paths are resolved
// before the aliases are read from one of them.
std::vector<Error> LoadSettings(ConfigFile& config, Settings& s, const LoadHooks& hooks) {
    std::vector<Error> errors;
    s.baseDirectory = config.BaseDirectory();
    s.settingsPath = config.Path();
    // Without a settings file this is a first start: the server list offers
    // a few networks to begin with. Asked before anything writes the file.
    const bool firstStart = !config.Exists();
    // Migrations write back; the batch makes that one rewrite.
    config.Begin();

    // 1
    MigrateList(config, errors, "fingered", "Finger", "f", 20);

    // 2
    s.user = config.Read("Zolv", "user", "", 100);
    s.email = config.Read("Zolv", "email", "", 100);
    // The command line's nicknames win; one it left empty (no alternate
    // after "-n nick") is still read.
    if (!hooks.nickFromCommandLine || s.nick.empty()) s.nick = config.Read("Zolv", "nick", "", 100);
    // Each nickname is judged alone: a command line that gave only the first still leaves the
    // alternate to the file.
    if (!hooks.nickFromCommandLine || s.anick.empty()) s.anick = config.Read("Zolv", "anick", "", 100);
    if (auto host = config.Read("Zolv", "host"); !host.empty())
        s.servers.current = ParseServerEntry(host);
    else
        s.servers.current = ServerEntry{};

    // 3
    s.localHost = config.Read("Local", "local", "", 100);
    s.localIp = config.Read("Local", "localip", "", 100);
    s.longIp = ParseLongIp(config.Read("Local", "longip", "0,0#"));

    // 4
    s.identActive = EqualsNoCase(config.Read("Ident", "active", "no"), "yes");
    s.identUserId = config.Read("Ident", "userid", "", 100);
    s.identSystem = config.Read("Ident", "system", "UNIX", 50);
    // Out-of-range ports are clamped, not rejected: 70000 becomes 65535, and text without a number
    // becomes 0.
    s.identPort =
        static_cast<int>(std::clamp<long long>(LeadingNumber(config.Read("Ident", "port", "113,0")), 0, 65535));
    // The finger server's port: 79 needs privileges, so another may be set
    // by hand; nothing writes it.
    s.fingerPort =
        static_cast<int>(std::clamp<long long>(LeadingNumber(config.Read("FingerServer", "port", "79")), 1, 65535));

    // 5
    LoadOptions(config, s);

    // 6
    for (const auto& f : kScriptFiles) s.files.*f.field = config.Read("Files", f.key, "", 360);
    // Has to precede step 15, which reads the aliases from s.files.aliases.
    ResolveScriptFiles(config, s.files);

    // 7
    MigrateKey(config, errors, "Text", "wwwbrowser", "Files", "browser");
    // Read after the migration, so a browser moved from its old key is picked up in this same run.
    s.files.browser = config.Read("Files", "browser", "", 256);
    if (hooks.browserAssociation) hooks.browserAssociation(s);

    // 8
    MigrateKey(config, errors, "Text", "fingerfile", "Files", "finger");
    s.files.finger = ResolveFingerFile(config, config.Read("Files", "finger", "", 256));

    // 9
    s.highlight = config.Read("Text", "highlight");
    s.lastReset = config.Read("Text", "lastreset", "", 60);
    s.aptitle = config.Read("Text", "aptitle", "", 256);
    const std::string commandChar = config.Read("Text", "commandchar", "/", 1);
    // A key can be present but empty, in which case the default of Read may not apply; commandChar
    // must hold a character.
    s.commandChar = commandChar.empty() ? '/' : commandChar[0];
    MigratePerform(config, errors);
    s.highlight = std::string(Trim(s.highlight));
    // Derived from s.highlight, so the two must be updated together.
    s.highlightWords = HighlightWords(s.highlight);

    // 10, 11
    s.lineSeparator = LineSeparatorFromFile(config.Read("Text", "linesep", "-", 30));
    s.fingerReply = config.Read("Text", "finger", "", 256);
    s.quitMessage = config.Read("Text", "quit", "", 256);
    // Everything but "off" leaves this on, while identActive above needs an exact "yes" in any
    // case.
    s.showFormatCodes = !EqualsNoCase(config.Read("Text", "formatcodes", "on"), "off");

    // 12
    s.fileServerWarning = !EqualsNoCase(config.Read("FileServer", "Warning", "On"), "Off");

    // 13
    s.dirs.getDir = config.Read("Dirs", "getdir", "", 256);
    s.dirs.sendDir = config.Read("Dirs", "senddir", "", 360);
    s.dirs.logDir = config.Read("Dirs", "logdir", "", 256);
    s.dirs.wavesDir = config.Read("Dirs", "waves", "", 256);
    // Works in place on the four paths just read, and gives only getDir a fallback directory.
    NormaliseDirs(config, s.dirs);

    // The window fonts are read as they are; nothing here rewrites them.
    s.fonts.clear();
    for (const std::string& key : config.KeyNames("Fonts")) s.fonts[key] = config.Read("Fonts", key, "", 100);
    s.security = ReadSecurity(config);

    // 14
    MigrateClicks(config, errors);
    // A default-built object supplies the fallback commands, so they are defined in one place.
    const ClickSettings clickDefaults;
    s.clicks.status = config.Read("Clicks", "status", clickDefaults.status, 255);
    s.clicks.query = config.Read("Clicks", "query", clickDefaults.query, 255);
    s.clicks.channel = config.Read("Clicks", "channel", clickDefaults.channel, 255);
    s.clicks.nicklist = config.Read("Clicks", "nicklist", clickDefaults.nicklist, 255);
    MigrateList(config, errors, "nicks", "DCCNicks", "n", 20);
    // The migration just above has already added the old nicknames to this section.
    s.dccNicks = ReadList(config, "DCCNicks", "n");
    MigrateHosts(config, errors);
    s.servers.entries = ReadList(config, "Servers", "sv", ListKind::Servers);
    // Must follow the read, which assigns the whole list and would discard networks added earlier.
    if (firstStart) AddWellKnownNetworks(s.servers);
    s.channelsList = ReadList(config, "ChannelsList", "c");
    // These two keys share the section with the list items, which are numbered after the prefix
    // "c".
    s.channelsListHide = config.Read("ChannelsList", "hide");
    s.channelsListLock = config.Read("ChannelsList", "lock");
    MigrateList(config, errors, "notify", "Notify", "n", 0);
    MigrateList(config, errors, "op", "AutoOp", "n", 0);
    MigrateList(config, errors, "ignore", "Ignore", "n", 0);
    s.notify = ReadList(config, "Notify", "n");
    s.autoOp = ReadList(config, "AutoOp", "n");
    s.ignore = ReadList(config, "Ignore", "n");
    s.protect = ReadList(config, "Protect", "n");
    s.waves.query = config.Read("Waves", "query", "", 359);
    s.waves.notice = config.Read("Waves", "notice", "", 359);
    s.waves.invite = config.Read("Waves", "invite", "", 359);
    s.waves.disconnect = config.Read("Waves", "disconnect", "", 359);
    s.waves.send = config.Read("Waves", "send", "", 359);
    const std::string socksEnabled = config.Read("Socks", "Enabled", "no");
    // Only the first letter counts, so "y", "Yes" and "YES" all switch it on.
    s.socks.enabled = !socksEnabled.empty() && AsciiLower(socksEnabled[0]) == 'y';
    s.socks.hostName = config.Read("Socks", "HostName", "", 100);
    const std::string socksPort = config.Read("Socks", "Port");
    const long long port = LeadingNumber(socksPort);
    // A missing, empty or negative port becomes 1080, a stored 0 stays 0, and larger numbers stop
    // at 65535.
    s.socks.port = socksPort.empty() || port < 0 ? 1080 : static_cast<int>(std::min<long long>(port, 65535));
    s.socks.userId = config.Read("Socks", "UserID", "", 100);
    // A clear password left by an older version is still honoured.
    s.socks.password = config.Read("Socks", "Password", "", 100);
    s.perform = ReadList(config, "Perform", "p");
    s.dragDrop = ReadList(config, "Dragdrop", "n");
    // Both kinds of rule share one section and are told apart by the prefix, "n" or "s".
    s.dragDropShift = ReadList(config, "Dragdrop", "s");
    // Each list falls back alone: stored plain rules don't keep the Shift rules from getting their
    // defaults.
    if (s.dragDrop.empty()) s.dragDrop = kDragDropDefault;
    if (s.dragDropShift.empty()) s.dragDropShift = kDragDropShiftDefault;
    s.dde.serviceName = config.Read("DDE", "ServiceName", "Zolv", 60);
    s.dde.serverStatus = !EqualsNoCase(config.Read("DDE", "ServerStatus", "on"), "off");
    s.mainWindow = config.Read("Windows", "main", "0,0,0,0,0");

    // 15
    s.channels = ReadList(config, "Channels", "ch");
    s.finger = ReadList(config, "Finger", "f");
    s.userCentral = ReadList(config, "UserCentral", "u", ListKind::UserCentral);
    // Every line of the section that holds "=" is an alias, whatever its key:
    // a hand-written "weird=..." works, and the rewrite keeps it.
    s.aliases = ReadList(config, "Aliases", {}, ListKind::Plain, s.files.aliases);
    s.www = ReadList(config, "WWW", "w", ListKind::Www);

    // Ends the batch opened before the first migration. A failure is only added to the list, as
    // the values in s are already read.
    if (auto done = config.Commit(); !done) errors.push_back(done.error());
    for (auto& e : config.TakeProblems()) errors.push_back(std::move(e));

    // 16
    if (hooks.scripts) hooks.scripts(s);
    // Comes last because the server entries and the Socks password must be in s by now. The save
    // functions compare against this map through HeldInTheClear.
    s.clearPasswords = CollectSecrets(s);
    return errors;
}

Result<Ok> SaveWindowAndLocal(ConfigFile& config, const Settings& s) {
    return Batched(config, [&](Outcome& out) {
        // [Windows] also holds every other window's placement: only this key changes.
        Put(out, config, "Windows", "main", s.mainWindow);
        // Deleting first keeps a key that is not put back, such as longip for an unknown address,
        // from surviving with its old value.
        out.Take(config.DeleteSection("Local"));
        Put(out, config, "Local", "local", s.localHost);
        Put(out, config, "Local", "localip", s.localIp);
        if (s.longIp != 0) Put(out, config, "Local", "longip", std::to_string(s.longIp));
    });
}

Result<Ok> SaveOptions(ConfigFile& config, const Settings& s) {
    return Batched(config, [&](Outcome& out) {
        const auto texts = FormatAllOptions(s);
        out.Take(config.DeleteSection("Options"));
        // The index counts from 0, but the keys count from 1.
        for (std::size_t i = 0; i < texts.size(); ++i) Put(out, config, "Options", OptionsKey(int(i) + 1), texts[i]);
    });
}

// Takes s by non-const reference because resolving the script files updates the paths in it.
Result<Ok> SaveTextAndFiles(ConfigFile& config, Settings& s) {
    return Batched(config, [&](Outcome& out) {
        // The whole section goes, so a new key under Text must also be put back here, or the next
        // save loses it.
        out.Take(config.DeleteSection("Text"));
        Put(out, config, "Text", "highlight", s.highlight);
        Put(out, config, "Text", "lastreset", s.lastReset);
        Put(out, config, "Text", "aptitle", s.aptitle);
        // A zero character can't serve as the command prefix, so "/" is stored instead.
        Put(out, config, "Text", "commandchar", std::string(1, s.commandChar ? s.commandChar : '/'));
        Put(out, config, "Text", "linesep", LineSeparatorForFile(s.lineSeparator));
        Put(out, config, "Text", "finger", s.fingerReply);
        Put(out, config, "Text", "quit", s.quitMessage);
        Put(out, config, "Text", "formatcodes", s.showFormatCodes ? "on" : "off");
        // Resolved before the section is written, so the file and s.files name the same paths.
        ResolveScriptFiles(config, s.files);
        out.Take(config.DeleteSection("Files"));
        for (const auto& f : kScriptFiles) Put(out, config, "Files", f.key, s.files.*f.field);
        Put(out, config, "Files", "browser", s.files.browser);
        Put(out, config, "Files", "finger", s.files.finger);
    });
}

Result<Ok> SaveIdentityAndServers(ConfigFile& config, const Settings& s) {
    return Batched(config, [&](Outcome& out) {
        out.Take(config.DeleteSection("Zolv"));
        Put(out, config, "Zolv", "user", s.user);
        Put(out, config, "Zolv", "email", s.email);
        Put(out, config, "Zolv", "nick", s.nick);
        Put(out, config, "Zolv", "anick", s.anick);
        // With no current server the host key is left out, and the next load starts from an empty
        // ServerEntry.
        if (!s.servers.current.Empty())
            Put(out, config, "Zolv", "host", EntryForFile(FormatServerEntry(s.servers.current), s));
        // A separate list is built for the file, so the entries in s keep their passwords. Each
        // tag is carried over with its text.
        StringList stored;
        for (const auto& item : s.servers.entries) stored.Append(EntryForFile(item.text, s), item.tag);
        out.Take(WriteListSection(config, stored, "Servers", "sv"));
        // The section is written only once it has something, so a file
        // without TLS or SASL servers keeps its bytes.
        if (!s.security.empty() || config.HasEntries(kSecuritySection)) out.Take(WriteSecurity(config, s.security));
    });
}

Result<Ok> SaveDirectories(ConfigFile& config, Settings& s) {
    return Batched(config, [&](Outcome& out) {
        // Changes s.dirs as well, so the running program and the file agree on the directories.
        NormaliseDirs(config, s.dirs);
        out.Take(config.DeleteSection("Dirs"));
        Put(out, config, "Dirs", "getdir", s.dirs.getDir);
        Put(out, config, "Dirs", "senddir", s.dirs.sendDir);
        Put(out, config, "Dirs", "logdir", s.dirs.logDir);
        Put(out, config, "Dirs", "waves", s.dirs.wavesDir);
    });
}

Result<Ok> SaveIdent(ConfigFile& config, const Settings& s) {
    return Batched(config, [&](Outcome& out) {
        out.Take(config.DeleteSection("Ident"));
        Put(out, config, "Ident", "active", s.identActive ? "yes" : "no");
        Put(out, config, "Ident", "userid", s.identUserId);
        Put(out, config, "Ident", "system", s.identSystem);
        // Written as a plain number, which LeadingNumber reads back unchanged.
        Put(out, config, "Ident", "port", std::to_string(s.identPort));
    });
}

Result<Ok> SaveSocks(ConfigFile& config, const Settings& s) {
    return Batched(config, [&](Outcome& out) {
        // This also removes a stored password that fails the test below.
        out.Take(config.DeleteSection("Socks"));
        Put(out, config, "Socks", "Enabled", s.socks.enabled ? "yes" : "no");
        Put(out, config, "Socks", "HostName", s.socks.hostName);
        Put(out, config, "Socks", "Port", std::to_string(s.socks.port));
        Put(out, config, "Socks", "UserID", s.socks.userId);
        // The password is written only if the file already held the same one at load; a new or
        // changed one is left out.
        if (!s.socks.password.empty() && HeldInTheClear(s, kSocksSecretKey, s.socks.password))
            Put(out, config, "Socks", "Password", s.socks.password);
    });
}

Result<Ok> SaveDde(ConfigFile& config, const Settings& s) {
    return Batched(config, [&](Outcome& out) {
        out.Take(config.DeleteSection("DDE"));
        Put(out, config, "DDE", "ServiceName", s.dde.serviceName);
        // Written as read: always writing "on" would undo a user's "off" after one run.
        Put(out, config, "DDE", "ServerStatus", s.dde.serverStatus ? "on" : "off");
    });
}

Result<Ok> SaveClicks(ConfigFile& config, const Settings& s) {
    return Batched(config, [&](Outcome& out) {
        out.Take(config.DeleteSection("Clicks"));
        Put(out, config, "Clicks", "status", s.clicks.status);
        Put(out, config, "Clicks", "query", s.clicks.query);
        Put(out, config, "Clicks", "channel", s.clicks.channel);
        Put(out, config, "Clicks", "nicklist", s.clicks.nicklist);
    });
}

Result<Ok> SaveWaves(ConfigFile& config, const Settings& s) {
    return Batched(config, [&](Outcome& out) {
        out.Take(config.DeleteSection("Waves"));
        Put(out, config, "Waves", "query", s.waves.query);
        Put(out, config, "Waves", "notice", s.waves.notice);
        Put(out, config, "Waves", "invite", s.waves.invite);
        Put(out, config, "Waves", "disconnect", s.waves.disconnect);
        Put(out, config, "Waves", "send", s.waves.send);
    });
}

Result<Ok> SaveDragDrop(ConfigFile& config, const Settings& s) {
    return Batched(config, [&](Outcome& out) {
        out.Take(config.DeleteSection("Dragdrop"));
        // The Shift rules are numbered on after the plain ones.
        std::size_t n = 0;
        // The number grows only for rules that are written, so dropped ones leave no gap. Two
        // plain rules and one Shift rule become n0, n1 and s2.
        for (const auto& item : s.dragDrop) {
            // Cleaned before the test, because a rule may be left empty by the cleaning.
            const std::string value = IniDocument::CleanValue(item.text);
            if (!value.empty()) Put(out, config, "Dragdrop", "n" + std::to_string(n++), value);
        }
        for (const auto& item : s.dragDropShift) {
            const std::string value = IniDocument::CleanValue(item.text);
            if (!value.empty()) Put(out, config, "Dragdrop", "s" + std::to_string(n++), value);
        }
    });
}

Result<Ok> SaveFileServerWarning(ConfigFile& config, const Settings& s) {
    // A single key needs no batch, and the rest of the section is left alone.
    return config.Write("FileServer", "Warning", s.fileServerWarning ? "On" : "Off");
}

Result<Ok> SaveChannelsList(ConfigFile& config, const Settings& s) {
    return Batched(config, [&](Outcome& out) {
        out.Take(WriteListSection(config, s.channelsList, "ChannelsList", "c", 10));
        Put(out, config, "ChannelsList", "hide", s.channelsListHide);
        Put(out, config, "ChannelsList", "lock", s.channelsListLock);
    });
}

Result<Ok> SaveListByName(ConfigFile& config, const Settings& s, std::string_view section) {
    // The section name is matched without regard to case, but the table's own spelling is written.
    // An unknown name gives an Invalid error and writes nothing.
    for (const auto& l : kNamedLists)
        if (EqualsNoCase(l.section, section)) return WriteListSection(config, s.*l.list, l.section, l.prefix, l.limit);
    return Error{ErrorKind::Invalid, "*** No such list section: " + std::string(section)};
}

// Saves the general groups and four of the named lists. Ident, Socks, Clicks, Waves, Dragdrop,
// ChannelsList and the file server warning are not included; their own functions must be called
// for them.
std::vector<Error> SaveAll(ConfigFile& config, Settings& s, const SaveHooks& hooks) {
    std::vector<Error> errors;
    auto take = [&](const Result<Ok>& r) {
        if (!r) errors.push_back(r.error());
    };
    auto hook = [&](const std::function<Result<Ok>(ConfigFile&)>& h) {
        // A hook that isn't set is skipped and counts as no failure.
        if (h) take(h(config));
    };
    // The outer batch spans all groups and hooks, whose own batches run inside it.
    config.Begin();
    take(SaveWindowAndLocal(config, s));
    take(SaveOptions(config, s));
    take(SaveTextAndFiles(config, s));
    take(SaveIdentityAndServers(config, s));
    take(SaveDirectories(config, s));
    hook(hooks.urlList);
    take(SaveDde(config, s));
    take(SaveListByName(config, s, "Notify"));
    hook(hooks.ignoreList);
    take(SaveListByName(config, s, "Ignore"));
    take(SaveListByName(config, s, "AutoOp"));
    take(SaveListByName(config, s, "Protect"));
    // The script hooks run after SaveTextAndFiles, which has brought the paths in s.files up to
    // date.
    hook(hooks.aliasesFile);
    hook(hooks.remoteFiles);
    // Reached whatever failed before, so the outer Begin always gets its Commit on a normal
    // return.
    take(config.Commit());
    // Collected after the commit, so problems noted while it ran are part of the result.
    for (auto& e : config.TakeProblems()) errors.push_back(std::move(e));
    return errors;
}

}  // namespace zolv

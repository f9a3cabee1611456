// Settings.h: every setting of zolv.ini held in memory, and its load and save.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "config/OptionTable.h"
#include "config/ServerList.h"
#include "config/ServerSecurity.h"
#include "zolv/util/Ascii.h"
#include "zolv/util/Result.h"
#include "zolv/util/StringList.h"

namespace zolv {

class ConfigFile;

struct DirSettings {
    std::string getDir;    // [Dirs] getdir: DCC downloads
    std::string sendDir;   // senddir
    std::string logDir;    // logdir: logs and buffer saves
    std::string wavesDir;  // waves
};

// [Files]: the script files (full paths once resolved), browser and finger file.
struct FileSettings {
    std::string aliases;
    std::string popups;
    std::string users;
    std::string variables;
    std::string commands;
    std::string events;
    std::string raw;
    std::string browser;
    std::string finger;
};

// [Clicks]: the command run on a double-click in each kind of window.
struct ClickSettings {
    std::string status = "/lusers";
    std::string query = "/whois $1";
    std::string channel = "/channel";
    std::string nicklist = "/query $1";
};

// [Waves]: the sound file of each event.
struct WaveSettings {
    std::string query;
    std::string notice;
    std::string invite;
    std::string disconnect;
    std::string send;
};

struct SocksSettings {
    bool enabled = false;
    std::string hostName;
    int port = 1080;
    std::string userId;
    std::string password;  // never in the file: the secret vault keeps it
};

struct DdeSettings {
    std::string serviceName = "Zolv";
    bool serverStatus = true;
};

// Everything the settings file holds, loaded once and changed in memory.
struct Settings {
    // Where the settings live: the base directory (ends in "/") and the
    // settings file's full path.
    std::string baseDirectory;
    std::string settingsPath;

    // [Zolv]
    std::string user;  // real name
    std::string email;
    std::string nick;
    std::string anick;  // alternate nick
    // [Zolv] host, the last server used, is servers.current.

    // [Local]
    std::string localHost;
    std::string localIp;
    std::uint32_t longIp = 0;  // host byte order; 0 means unknown

    // [Ident]
    bool identActive = false;
    std::string identUserId;
    std::string identSystem = "UNIX";
    int identPort = 113;
    int fingerPort = 79;  // [FingerServer] port

    // [Options]
    OptionValues options;  // all six lists, by name: options[Opt::ShowAddresses]

    FileSettings files;

    // [Text]
    std::string highlight;                    // the words as typed
    std::vector<std::string> highlightWords;  // lower-cased, at most 247
    std::string lastReset;
    std::string aptitle;
    char commandChar = '/';
    std::string lineSeparator = "-";  // "" for none
    std::string fingerReply;          // [Text] finger
    std::string quitMessage;          // [Text] quit
    // [Text] formatcodes: bold, colours and the other formatting codes of
    // received text are shown; off, they are dropped from the text.
    bool showFormatCodes = true;

    bool fileServerWarning = true;  // [FileServer] Warning

    DirSettings dirs;
    ClickSettings clicks;
    WaveSettings waves;
    SocksSettings socks;
    DdeSettings dde;
    // Passwords the file held in the clear when it was read, by their vault
    // key. They stay in the file, unchanged, until the secret store is known
    // to hold them: without a store that answers, dropping them would lose them.
    std::map<std::string, std::string, std::less<>> clearPasswords;

    std::string mainWindow = "0,0,0,0,0";  // [Windows] main
    // [Fonts]: "face,size" by window kind key ("fchannel") or "f" + window name.
    std::map<std::string, std::string, LessNoCase> fonts;

    // List sections.
    ServerList servers;            // [Servers] sv, and the current server
    SecurityMap security;          // [Security], by host
    StringList dccNicks;           // [DCCNicks] n, newest first, at most 21
    StringList channelsList;       // [ChannelsList] c, at most 11
    std::string channelsListHide;  // [ChannelsList] hide, in its stored form
    std::string channelsListLock;  // [ChannelsList] lock, in its stored form
    StringList notify;             // [Notify] n
    StringList autoOp;             // [AutoOp] n
    StringList ignore;             // [Ignore] n
    StringList protect;            // [Protect] n
    StringList perform;            // [Perform] p
    StringList dragDrop;           // [Dragdrop] n: "pattern:command"
    StringList dragDropShift;      // [Dragdrop] s
    StringList channels;           // [Channels] ch
    StringList finger;             // [Finger] f, at most 21
    StringList userCentral;        // [UserCentral] u
    StringList www;                // [WWW] w
    StringList aliases;            // [Aliases] alias, from the aliases file

    Settings();  // every default of the tables

    // The identd server answers only with a user ID to give.
    bool IdentServerOn() const { return identActive && !identUserId.empty(); }
};

// Whether `password` under `key` is one the file held in the clear and
// still holds unchanged (it is then written back as it was).
bool HeldInTheClear(const Settings& settings, std::string_view key, std::string_view password);

// The highlight text as its word list: lower-cased, split at commas, at
// most 247 words.
std::vector<std::string> HighlightWords(std::string_view text);

// The option vectors with every position at its default.
Settings DefaultSettings();

// Steps of the start-up load that belong to other parts of the program.
struct LoadHooks {
    // The command line set nick and anick: the file's values are not read.
    bool nickFromCommandLine = false;
    // Step 7: after [Files] browser, the browser association.
    std::function<void(Settings&)> browserAssociation;
    // Step 16: popups, remote sections and the old-format conversion check.
    std::function<void(Settings&)> scripts;
};

// Loads everything in start-up order (old keys are migrated and written
// back). Never fails as a whole: a missing file gives the defaults; what
// could not be read or written is returned for the status window.
std::vector<Error> LoadSettings(ConfigFile& config, Settings& settings, const LoadHooks& hooks = {});

// The writers, one per group; each deletes its section and writes the
// non-empty values, all in one rewrite of the file.
Result<Ok> SaveWindowAndLocal(ConfigFile& config, const Settings& settings);
Result<Ok> SaveOptions(ConfigFile& config, const Settings& settings);
Result<Ok> SaveTextAndFiles(ConfigFile& config, Settings& settings);  // re-resolves the script files
Result<Ok> SaveIdentityAndServers(ConfigFile& config, const Settings& settings);
Result<Ok> SaveDirectories(ConfigFile& config, Settings& settings);  // normalises first
Result<Ok> SaveIdent(ConfigFile& config, const Settings& settings);
Result<Ok> SaveSocks(ConfigFile& config, const Settings& settings);
Result<Ok> SaveDde(ConfigFile& config, const Settings& settings);
Result<Ok> SaveClicks(ConfigFile& config, const Settings& settings);
Result<Ok> SaveWaves(ConfigFile& config, const Settings& settings);
Result<Ok> SaveDragDrop(ConfigFile& config, const Settings& settings);
Result<Ok> SaveFileServerWarning(ConfigFile& config, const Settings& settings);
Result<Ok> SaveChannelsList(ConfigFile& config, const Settings& settings);
// [Notify], [Ignore], [AutoOp], [Protect], [Perform], [DCCNicks],
// [Channels], [Finger], [UserCentral], [WWW]: by section name.
Result<Ok> SaveListByName(ConfigFile& config, const Settings& settings, std::string_view section);

// Shut-down writers owned by other parts, run in their place in the order.
struct SaveHooks {
    std::function<Result<Ok>(ConfigFile&)> urlList;
    std::function<Result<Ok>(ConfigFile&)> ignoreList;   // the timed ignore list, before [Ignore]
    std::function<Result<Ok>(ConfigFile&)> aliasesFile;  // only when aliases changed
    std::function<Result<Ok>(ConfigFile&)> remoteFiles;  // only when remote sections changed
};

// Every group in shut-down order, each file rewritten once. Returns what failed.
std::vector<Error> SaveAll(ConfigFile& config, Settings& settings, const SaveHooks& hooks = {});

}  // namespace zolv

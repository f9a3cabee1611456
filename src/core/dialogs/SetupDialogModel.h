// SetupDialogModel.h: the Setup dialog without widgets: its pages, its copies of the settings and its checks.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ServerList.h"
#include "zolv/util/Result.h"

namespace zolv {

class ConfigFile;
struct Settings;

inline constexpr std::string_view kTextSetupCaption = "Zolv Setup";

// One tab of the dialog and the help topic that belongs to it.
struct SetupPage {
    std::string_view label;
    int helpContext;
};

inline constexpr std::array<SetupPage, 5> kSetupPages = {{
    {"IRC Servers", 24},
    {"Local Info", 69},
    {"Options", 4},
    {"Identd", 25},
    {"Firewall", 74},
}};

inline constexpr int kSetupPageServers = 0;
inline constexpr int kSetupPageLocal = 1;
inline constexpr int kSetupPageOptions = 2;
inline constexpr int kSetupPageIdentd = 3;
inline constexpr int kSetupPageFirewall = 4;

// What the dialog's fields hold while it is open. Texts are bytes as the
// core keeps them; numbers typed into text boxes stay text until OK, where
// they get the same treatment a value read from the file would.
struct SetupFields {
    // "IRC Servers": who the user is.
    std::string user;  // real name
    std::string email;
    std::string nick;
    std::string anick;

    // "Local Info"
    std::string localHost;
    std::string localIp;
    bool lookUpHost = true;     // on connect, always get the local host name
    bool lookUpAddress = true;  // ... and the local IP address (implied by lookUpHost)
    bool quickAddress = true;   // IP method: quick rather than normal

    // "Options"
    bool setupAtStart = true;     // pop up this dialog on start-up
    bool moveToTop = false;       // move the server to the top of the list on connect
    bool retry = false;           // retry the connection on failure
    int retries = 1;              // at least 1
    int timeout = 10;             // seconds, at least 10
    bool showFormatCodes = true;  // bold, colours and the other codes of received text

    // "Identd"
    bool identActive = false;
    std::string identUserId;
    std::string identSystem = "UNIX";
    std::string identPort = "113";
    bool showIdentRequests = false;

    // "Firewall"
    bool socksEnabled = false;
    std::string socksHost;
    std::string socksPort = "1080";
    std::string socksUserId;
    std::string socksPassword;

    bool operator==(const SetupFields&) const = default;
};

// The fields that Connect needs, in the order they are checked.
enum class SetupField { RealName, Email, Nick, Server };

// The settings groups a confirmed dialog changed, for the caller to write.
struct SetupSaveGroups {
    bool windowAndLocal = false;      // [Windows] main and [Local]
    bool options = false;             // [Options]
    bool identityAndServers = false;  // [Zolv] and [Servers]
    bool ident = false;               // [Ident]
    bool socks = false;               // [Socks]
    bool text = false;                // [Text] and [Files]

    bool Any() const { return windowAndLocal || options || identityAndServers || ident || socks || text; }
    bool operator==(const SetupSaveGroups&) const = default;
};

// How the dialog ended.
struct SetupOutcome {
    SetupSaveGroups save;
    // Connect was pressed and passed its checks: the rotation and the
    // current server are set; the caller ends any old connection and
    // starts the new one.
    bool connect = false;
    // The identd server was switched on or off or moved to another port:
    // the caller restarts it (or leaves it stopped when now off).
    bool restartIdent = false;
};

// Connect's verdict: either the dialog closes and the outcome says what to
// do, or the first missing field is named (beep and focus it).
struct SetupConnectCheck {
    bool ok = false;
    std::optional<SetupField> focus;
};

// The Setup dialog's state. It lives as long as the program, so the page
// last shown survives between openings; the edited values are copies taken
// by Open and written back only by OK or a successful Connect, so Cancel
// (or closing the window) leaves every setting as it was. A connection
// keeps running while the dialog is open and may find the local address or
// step to the next server meanwhile: only the values the user changed are
// written back, the others keep what the program learnt.
class SetupDialogModel {
public:
    explicit SetupDialogModel(Settings& settings);

    // Takes fresh copies of the settings. The page is the one last shown,
    // or the first when another part asked for it or it is out of range.
    void Open();
    bool IsOpen() const { return open; }

    int Page() const { return page; }
    // Remembers the page on view; an index out of range is ignored.
    void SetPage(int index);
    // The next Open starts on "IRC Servers" (missing identity at start-up
    // or connect).
    void RequestFirstPage() { page = 0; }
    // Asks for a given page for the next Open (the Firewall page when no
    // SOCKS host is known); out of range means the first.
    void RequestPage(int index);
    int HelpContext() const { return kSetupPages[static_cast<std::size_t>(page)].helpContext; }

    // The copies the widgets edit.
    SetupFields fields;
    ServerList servers;
    SecurityMap security;  // the servers' security settings, by host

    // The entry to select when the dialog opens: the current server's, or
    // npos when it is not in the list.
    std::size_t InitialSelection() const;
    // Edit and Delete work on exactly one selected entry.
    static bool CanEditOrDelete(const std::vector<std::size_t>& selected) { return selected.size() == 1; }

    // The "IRC Servers" page's buttons. AddServer and EditServer run the
    // Add/Edit Server dialog's checks; on failure nothing changes.
    ServerFormCheck AddServer(const ServerForm& form);
    ServerFormCheck EditServer(std::size_t index, const ServerForm& form);
    // The fields to edit an entry with; nullopt when its text cannot be
    // read (beep, no dialog).
    std::optional<ServerForm> EditForm(std::size_t index) const;
    // The security settings of the entry's host, for the page's summary.
    ServerSecurity SecurityOf(std::size_t index) const;
    // One line on the entry's connection: "TLS, pinned fingerprint AB:..., client
    // certificate /path, SASL EXTERNAL"; empty for an index out of range.
    std::string SecuritySummary(std::size_t index) const;
    // Removes an entry; returns the index to select next, or npos.
    std::size_t DeleteServer(std::size_t index);
    // Sorts the list; returns where the selected entries went, in list order.
    std::vector<std::size_t> SortServers(const std::vector<std::size_t>& selected);

    // OK: every value the user changed is written back, and the first
    // selected entry (if any) becomes the current server.
    SetupOutcome Ok(const std::vector<std::size_t>& selected);
    // Connect: the rotation becomes the selected entries, a single one may
    // move to the top, the next server is picked, and identity and server
    // are checked. Only when they pass is anything written back; the
    // outcome is then in LastOutcome().
    SetupConnectCheck Connect(const std::vector<std::size_t>& selected);
    // Cancel drops the copies.
    void Cancel();

    // What the last OK or Connect asked the caller to do.
    const SetupOutcome& LastOutcome() const { return outcome; }

private:
    void WriteBack();

    Settings& settings;
    SetupFields opened;        // the fields as Open found them
    StringList openedEntries;  // the server list as Open found it
    void KeepSecurity(const ServerFormCheck& check);
    bool open = false;
    int page = 0;
    SetupOutcome outcome;
};

// Writes the groups a confirmed Setup dialog changed, in the shut-down
// order, as one rewrite of the file. Returns what failed.
std::vector<Error> SaveSetupGroups(ConfigFile& config, Settings& settings, const SetupSaveGroups& groups);

}  // namespace zolv

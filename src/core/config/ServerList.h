// ServerList.h: the IRC servers the user can connect to, and which one is next.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ServerSecurity.h"
#include "zolv/util/Result.h"
#include "zolv/util/StringList.h"

namespace zolv {

inline constexpr int kDefaultIrcPort = 6667;
inline constexpr std::size_t kServerDescriptionLimit = 60;
inline constexpr std::size_t kServerHostLimit = 70;
inline constexpr std::size_t kServerPasswordLimit = 50;
inline constexpr std::size_t kServerGroupLimit = 20;

// One server as the stored text "<description>SERVER:<host>:[+]<port>[:<password>][GROUP:<group>]";
// a '+' before the port asks for TLS.
struct ServerEntry {
    std::string description;
    std::string host;
    int port = kDefaultIrcPort;
    std::string password;
    std::string group;
    bool tls = false;

    bool Empty() const { return host.empty(); }
    bool operator==(const ServerEntry&) const = default;
};

// Also reads the forms typed to /server and kept in [Zolv] host: without
// "SERVER:" the whole text is "host[:[+]port[:password]]". An IPv6 literal
// host is written in brackets ("[::1]:6667"); a bare one ("::1", no port)
// is taken whole. A missing
// description becomes the host; a port of 0 or less, or none, is 6667.
ServerEntry ParseServerEntry(std::string_view text);
// The stored form; ParseServerEntry(FormatServerEntry(e)) == e for every
// entry whose parts hold no "SERVER:", "GROUP:" or (host) ":".
std::string FormatServerEntry(const ServerEntry& entry);
// The same without the password part, for files that must not hold it.
std::string FormatServerEntryWithoutPassword(const ServerEntry& entry);

// The server list, the current server and the rotation still to try.
class ServerList {
public:
    StringList entries;                 // stored texts, in list order ([Servers] sv0, sv1...)
    ServerEntry current;                // [Zolv] host
    std::vector<std::string> rotation;  // entry texts, the next one first

    // Takes the first rotation entry as the current server and moves it to
    // the end, so repeated attempts cycle. False (nothing changed) when the
    // rotation is empty.
    bool PickNext();
    // The rotation becomes every entry of `group` (case-insensitive), in
    // list order; false when there is no such group (rotation unchanged).
    bool SelectGroup(std::string_view group);
    // The n-th entry (from 1) becomes the current server; false when out of range.
    bool SelectByNumber(int number);
    // The rotation becomes the given entries in list order (the Setup
    // dialog's Connect); indexes out of range are ignored.
    void SelectEntries(std::vector<std::size_t> indexes);
    // Moves an entry to the top of the list (move-to-top on connect).
    void MoveToTop(std::size_t index);

    // Index of the entry with this description (case-insensitive), or npos.
    std::size_t FindDescription(std::string_view description) const;
    // Entries with a group first, by group then whole text; then the others
    // by text; all case-insensitive. Returns where `selected` went (npos stays npos).
    std::size_t Sort(std::size_t selected = StringList::npos);
    // Removes an entry; returns the index of the nearest remaining entry to
    // select, or npos when the list is now empty.
    std::size_t Delete(std::size_t index);

    // The descriptions shown in the list box, in list order.
    std::vector<std::string> Descriptions() const;
};

// The server list of a first start, before the user's own entries: large
// networks that take TLS on 6697 with certificates the system trusts.
inline constexpr std::array<std::string_view, 5> kWellKnownNetworks = {
    "Libera.ChatSERVER:irc.libera.chat:+6697", "OFTCSERVER:irc.oftc.net:+6697",  "hackintSERVER:irc.hackint.org:+6697",
    "RizonSERVER:irc.rizon.net:+6697",         "DALnetSERVER:irc.dal.net:+6697",
};
// Appends each of them whose description the list does not hold yet.
void AddWellKnownNetworks(ServerList& list);

// The Add/Edit Server dialog as a model: the texts of its fields.
struct ServerForm {
    std::string description;
    std::string host;
    std::string port = "6667";
    std::string group;
    std::string password;
    bool tls = false;  // also asked for by a '+' before the port
    // The host's TLS, certificate and SASL settings (kept per host, beside the entry).
    ServerSecurity security;
};

enum class ServerField { Description, Host, Port, Group, Password, Fingerprint };

inline constexpr std::string_view kTextAddServerCaption = "Zolv Add Server";
inline constexpr std::string_view kTextEditServerCaption = "Zolv Edit Server";
inline constexpr std::string_view kTextAddButton = "Add";
inline constexpr std::string_view kTextEditButton = "OK";
inline constexpr std::string_view kTextPasswordNote = "Passwords are ONLY needed by special types of users.";
inline constexpr std::string_view kTextDuplicateDescription = "An entry with this description already exists!";
inline constexpr std::string_view kTextBadFingerprint =
    "The fingerprint must be the certificate's SHA-256 fingerprint: 32 bytes in hex.";
inline constexpr std::string_view kTextPinNeeded =
    "An unverified certificate is accepted only with its SHA-256 fingerprint pinned.";

// What OK on the dialog comes to.
struct ServerFormCheck {
    bool ok = false;
    std::string entry;                     // the new stored text when ok
    std::string host;                      // its host, which the security settings belong to
    ServerSecurity security;               // as they are to be stored (the pin normalised)
    std::optional<ServerField> focus;      // a missing field: beep and focus it
    std::string message;                   // a message box text (caption "Zolv"), when set
    std::size_t index = StringList::npos;  // ApplyServerForm: where the entry now is
};

// The fields for editing `entryText`; nullopt when the text cannot be
// parsed (the dialog beeps and closes).
std::optional<ServerForm> ServerFormFor(std::string_view entryText);
// Checks the fields; `editing` is the index of the entry being edited, so
// its own description is not a duplicate.
ServerFormCheck CheckServerForm(const ServerForm& form, const ServerList& list,
                                std::optional<std::size_t> editing = std::nullopt);
// Checks and applies: a new entry is appended, an edited one replaced in
// place; a failed check changes nothing.
ServerFormCheck ApplyServerForm(const ServerForm& form, ServerList& list,
                                std::optional<std::size_t> editing = std::nullopt);

}  // namespace zolv

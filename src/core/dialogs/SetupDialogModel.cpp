// SetupDialogModel.cpp: the Setup dialog's copies of the settings, its server list actions and its checks.
#include "dialogs/SetupDialogModel.h"

#include <algorithm>

#include "config/ConfigFile.h"
#include "config/Settings.h"
#include "net/Address.h"
#include "zolv/util/Utf8.h"

namespace zolv {
namespace {

// Settings travel into the copies in Open and back in WriteBack, which both Ok and Connect run.
// WriteBack compares the fields with the snapshot in opened, so a value that the running program
// altered meanwhile can survive when the user left it alone. The server buttons work on servers
// and security only and leave Settings untouched. Ok and Connect need a preceding Open and write
// nothing once the dialog is closed. The outcome they leave tells the caller which groups to pass
// to SaveSetupGroups, the one place here that writes the file.
constexpr std::size_t kNameLimit = 100;  // real name, e-mail, nicks, hosts, user IDs, SOCKS password
constexpr std::size_t kIdentSystemLimit = 50;
constexpr int kPortMax = 65535;
constexpr int kDefaultIdentPort = 113;
constexpr int kDefaultSocksPort = 1080;

// Connect checks the identity texts through this same cut that WriteBack stores them with, so a
// text is judged in the form it would be saved in.
std::string Cut(std::string_view text, std::size_t limit) { return std::string(text.substr(0, CutPoint(text, limit))); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the caller's text, so it must not outlive it. A text of blanks alone
// ends up empty.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The leading decimal number of a port box; nullopt when it holds no digits.
std::optional<long long> LeadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    // One sign at most is taken: "-5" gives -5 and "+80" gives 80, but "--5" fails the digit test
    // below and gives nullopt.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
    long long value = 0;
    // Reading stops at the first non-digit, so " 6667x" gives 6667. The cap of 2^40 after each
    // digit keeps value * 10 from overflowing however long the input is, and it is still far above
    // kPortMax, so the callers' own clamp sees the number as too large.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), 1LL << 40);
    return negative ? -value : value;
}

// Indexes that name entries, once each, in list order.
std::vector<std::size_t> ValidSelection(std::vector<std::size_t> selected, std::size_t size) {
    // The sort has to come first, because std::unique drops only neighbouring duplicates. With
    // size 5, {4, 1, 1, 9} becomes {1, 4}: the second 1 is a duplicate and 9 names no entry.
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    selected.erase(std::remove_if(selected.begin(), selected.end(), [&](std::size_t i) { return i >= size; }),
                   selected.end());
    return selected;
}

std::int32_t Flag(bool on) { return on ? 1 : 0; }

}  // namespace

// Only a reference is kept, so the Settings object must outlive the model. The copies stay at
// their defaults until Open fills them.
SetupDialogModel::SetupDialogModel(Settings& settings) : settings(settings) {}

// Everything is overwritten here, including edits left from an earlier opening that was cancelled.
// The snapshots must be taken after the last field is filled, or WriteBack would take the filling
// for the user's edits.
void SetupDialogModel::Open() {
    const Settings& s = settings;
    fields = SetupFields{};
    fields.user = s.user;
    fields.email = s.email;
    fields.nick = s.nick;
    fields.anick = s.anick;

    fields.localHost = s.localHost;
    fields.localIp = s.localIp;
    fields.lookUpHost = s.options[Opt::AlwaysLookUpHost] != 0;
    // Looking up the host name implies looking up the address, so the box shows as set even when
    // the stored address option is 0. WriteBack applies the same rule.
    fields.lookUpAddress = s.options[Opt::AlwaysLookUpAddress] != 0 || fields.lookUpHost;
    fields.quickAddress = s.options[Opt::QuickAddress] != 0;

    fields.setupAtStart = s.options[Opt::SetupOnStartup] != 0;
    fields.moveToTop = s.options[Opt::ServerToTop] != 0;
    fields.retry = s.options[Opt::RetryConnect] != 0;
    // The stored number may lie outside what the dialog accepts, so the clamped one is shown. The
    // clamped value also goes into the snapshot, which is why WriteBack has an extra test for
    // values that are too low.
    fields.retries = Describe(Opt::Retries).ClampEdited(s.options[Opt::Retries]);
    fields.timeout = Describe(Opt::ConnectTimeout).ClampEdited(s.options[Opt::ConnectTimeout]);
    fields.showFormatCodes = s.showFormatCodes;

    fields.identActive = s.identActive;
    fields.identUserId = s.identUserId;
    fields.identSystem = s.identSystem;
    fields.identPort = std::to_string(s.identPort);
    fields.showIdentRequests = s.options[Opt::ShowIdentRequests] != 0;

    fields.socksEnabled = s.socks.enabled;
    fields.socksHost = s.socks.hostName;
    fields.socksPort = std::to_string(s.socks.port);
    fields.socksUserId = s.socks.userId;
    fields.socksPassword = s.socks.password;

    servers = s.servers;
    security = s.security;
    // These two are the baseline for WriteBack. Security has no such snapshot and is written back
    // whole.
    opened = fields;
    openedEntries = servers.entries;
    // HelpContext indexes kSetupPages with page unchecked, so page must always be a valid index.
    if (page < 0 || page >= static_cast<int>(kSetupPages.size())) page = 0;
    // This keeps LastOutcome from reporting the previous closing while the dialog is up again.
    outcome = SetupOutcome{};
    open = true;
}

void SetupDialogModel::SetPage(int index) {
    if (index >= 0 && index < static_cast<int>(kSetupPages.size())) page = index;
}

void SetupDialogModel::RequestPage(int index) {
    // Unlike SetPage, a bad index here does not keep the old page but falls back to page 0.
    page = index >= 0 && index < static_cast<int>(kSetupPages.size()) ? index : 0;
}

std::size_t SetupDialogModel::InitialSelection() const {
    // Without a current server there is no description to look for, and nothing is selected.
    if (servers.current.Empty()) return StringList::npos;
    return servers.FindDescription(servers.current.description);
}

ServerFormCheck SetupDialogModel::AddServer(const ServerForm& form) {
    ServerFormCheck check = ApplyServerForm(form, servers);
    // The security map changes only after the form has passed, so a refused form leaves both the
    // list and the map alone.
    if (check.ok) KeepSecurity(check);
    return check;
}

ServerFormCheck SetupDialogModel::EditServer(std::size_t index, const ServerForm& form) {
    // An index past the end would make ApplyServerForm append a new entry.
    if (index >= servers.entries.size()) return ServerFormCheck{};
    ServerFormCheck check = ApplyServerForm(form, servers, index);
    if (check.ok) KeepSecurity(check);
    return check;
}

// Settings are keyed by host, so entries that share a host share them too. An empty set is erased
// rather than stored, which keeps the map down to hosts that have something to say.
void SetupDialogModel::KeepSecurity(const ServerFormCheck& check) {
    if (check.security.Empty()) {
        security.erase(check.host);
    } else {
        security[check.host] = check.security;
    }
}

std::string SetupDialogModel::SecuritySummary(std::size_t index) const {
    if (index >= servers.entries.size()) return {};
    // Whether TLS is used comes from the entry's own text, while the certificate and SASL details
    // come from the map under its host.
    const ServerEntry entry = ParseServerEntry(servers.entries[index].text);
    const ServerSecurity sec = SecurityFor(security, entry.host);
    std::string text;
    if (!entry.tls) {
        text = sec.capabilities ? "Plain connection, IRCv3 capabilities" : "Plain connection";
    } else if (sec.acceptUnverified && !sec.pinnedSha256.empty()) {
        text = "TLS, pinned fingerprint " + sec.pinnedSha256;
    } else {
        text = sec.caFile.empty() ? "TLS, verified against the system's certificates"
                                  : "TLS, verified against " + sec.caFile + " and the system's certificates";
        if (!sec.pinnedSha256.empty()) text += ", pinned fingerprint " + sec.pinnedSha256;
    }
    if (!sec.clientCertFile.empty()) text += ", client certificate " + sec.clientCertFile;
    if (sec.sasl != SaslMechanism::None) {
        text += ", SASL " + std::string(SaslName(sec.sasl));
        if (!sec.account.empty()) text += " as " + sec.account;
    }
    return text;
}

ServerSecurity SetupDialogModel::SecurityOf(std::size_t index) const {
    if (index >= servers.entries.size()) return {};
    return SecurityFor(security, ParseServerEntry(servers.entries[index].text).host);
}

std::optional<ServerForm> SetupDialogModel::EditForm(std::size_t index) const {
    if (index >= servers.entries.size()) return std::nullopt;
    std::optional<ServerForm> form = ServerFormFor(servers.entries[index].text);
    // The form is built from the entry's text alone, so its security is filled in from the working
    // map. It therefore shows edits made since Open that are not yet in Settings.
    if (form) form->security = SecurityFor(security, form->host);
    return form;
}

std::size_t SetupDialogModel::DeleteServer(std::size_t index) { return servers.Delete(index); }

std::vector<std::size_t> SetupDialogModel::SortServers(const std::vector<std::size_t>& selected) {
    const auto valid = ValidSelection(selected, servers.entries.size());
    std::vector<std::string> texts;
    // The texts are saved before sorting, because afterwards the old indexes point at other
    // entries. If the list c, a, b sorts to a, b, c, the selection {0, 2} is remembered as c and
    // b, found at 2 and 1, and returned as {1, 2}.
    for (auto i : valid) texts.push_back(servers.entries[i].text);
    servers.Sort();
    // Entries are found again by their text; two equal texts (possible only
    // in a hand-edited file) look the same, so either one will do.
    std::vector<bool> taken(servers.entries.size(), false);
    std::vector<std::size_t> moved;
    for (const auto& text : texts) {
        for (std::size_t i = 0; i < servers.entries.size(); ++i) {
            // The taken flags make two selected entries with equal texts claim two different
            // positions instead of the same one twice.
            if (!taken[i] && servers.entries[i].text == text) {
                taken[i] = true;
                moved.push_back(i);
                break;
            }
        }
    }
    std::sort(moved.begin(), moved.end());
    return moved;
}

SetupOutcome SetupDialogModel::Ok(const std::vector<std::size_t>& selected) {
    // WriteBack clears open, so a second Ok gets an empty outcome and cannot write again.
    if (!open) return SetupOutcome{};
    const auto valid = ValidSelection(selected, servers.entries.size());
    WriteBack();
    // This follows WriteBack, which writes the entries but leaves the current server alone. With
    // no valid selection the current server stays as the program last set it.
    if (!valid.empty()) settings.servers.current = ParseServerEntry(servers.entries[valid.front()].text);
    return outcome;
}

SetupConnectCheck SetupDialogModel::Connect(const std::vector<std::size_t>& selected) {
    SetupConnectCheck check;
    if (!open) return check;
    // Tried on a copy: a refused Connect leaves the list as the user sees it.
    ServerList trial = servers;
    // The copy's current server dates from Open. The running connection may have moved on since,
    // so the live one is the starting point for PickNext.
    trial.current = settings.servers.current;
    const auto valid = ValidSelection(selected, trial.entries.size());
    // The rotation is set before the move, because the indexes in valid refer to the order before
    // it.
    trial.SelectEntries(valid);
    if (valid.size() == 1 && fields.moveToTop) trial.MoveToTop(valid.front());
    trial.PickNext();

    // The first failing test wins, so one field at a time is reported, in the order of SetupField.
    if (Cut(fields.user, kNameLimit).empty()) {
        check.focus = SetupField::RealName;
    } else if (Cut(fields.email, kNameLimit).empty()) {
        check.focus = SetupField::Email;
    } else if (Cut(fields.nick, kNameLimit).empty()) {
        check.focus = SetupField::Nick;
    } else if (trial.current.host.empty() || trial.current.port <= 0) {
        check.focus = SetupField::Server;
    }
    // Returning here leaves the dialog open and both Settings and the working list unchanged.
    if (check.focus) return check;

    // The working list must take over the trial before WriteBack compares it with openedEntries,
    // so that a move to the top counts as a change. Afterwards the whole trial replaces the live
    // list, carrying the rotation and the current server as well.
    servers = trial;
    WriteBack();
    settings.servers = std::move(trial);
    // WriteBack resets the outcome, so this flag has to be set after it.
    outcome.connect = true;
    check.ok = true;
    return check;
}

// Edits reached only the copies, so no setting has to be restored.
void SetupDialogModel::Cancel() {
    open = false;
    outcome = SetupOutcome{};
}

void SetupDialogModel::WriteBack() {
    Settings& s = settings;
    // The identd state is read before any field is written, since s refers to the live settings
    // and the comparison at the end needs the old values.
    const bool identWasOn = s.IdentServerOn();
    const bool identWasActive = s.identActive;
    const int identOldPort = s.identPort;
    // Takes a pointer to a member, so one test serves strings, flags and numbers alike.
    const auto changed = [&](auto SetupFields::*field) { return fields.*field != opened.*field; };

    if (changed(&SetupFields::user)) s.user = Cut(fields.user, kNameLimit);
    if (changed(&SetupFields::email)) s.email = Cut(fields.email, kNameLimit);
    if (changed(&SetupFields::nick)) s.nick = Cut(fields.nick, kNameLimit);
    if (changed(&SetupFields::anick)) s.anick = Cut(fields.anick, kNameLimit);
    if (servers.entries != openedEntries) s.servers.entries = servers.entries;
    // Written without a comparison, so the dialog's map replaces the live one even when only other
    // pages were edited.
    s.security = security;

    if (changed(&SetupFields::localHost)) s.localHost = Cut(fields.localHost, kNameLimit);
    if (changed(&SetupFields::localIp)) {
        s.localIp = Cut(fields.localIp, kNameLimit);
        // The numeric form is derived from the text and has to change with it. Blanks are trimmed
        // only for parsing, and a text that is no dotted address gives 0.
        s.longIp = ParseDotted(TrimBlanks(s.localIp)).value_or(0);
    }
    if (changed(&SetupFields::lookUpHost)) s.options[Opt::AlwaysLookUpHost] = Flag(fields.lookUpHost);
    // Knowing the host name needs the address, so the one implies the other.
    if (changed(&SetupFields::lookUpHost) || changed(&SetupFields::lookUpAddress))
        s.options[Opt::AlwaysLookUpAddress] = Flag(fields.lookUpHost || fields.lookUpAddress);
    if (changed(&SetupFields::quickAddress)) s.options[Opt::QuickAddress] = Flag(fields.quickAddress);

    if (changed(&SetupFields::setupAtStart)) s.options[Opt::SetupOnStartup] = Flag(fields.setupAtStart);
    if (changed(&SetupFields::moveToTop)) s.options[Opt::ServerToTop] = Flag(fields.moveToTop);
    if (changed(&SetupFields::retry)) s.options[Opt::RetryConnect] = Flag(fields.retry);
    // The dialog showed at least its minimum; a smaller stored value would
    // make "retry" do something other than what the user saw.
    // A stored value below what the dialog accepts is raised to it.
    for (const auto& [option, field] :
         {std::pair{Opt::Retries, &SetupFields::retries}, std::pair{Opt::ConnectTimeout, &SetupFields::timeout}}) {
        const OptionInfo& info = Describe(option);
        // Suppose the lowest accepted timeout is 10 and 3 is stored: the dialog showed 10, so the
        // field looks unchanged, yet the stored 3 is still replaced by 10.
        if (changed(field) || s.options[option] < info.dialogLow) s.options[option] = info.ClampEdited(fields.*field);
    }

    if (changed(&SetupFields::showFormatCodes)) s.showFormatCodes = fields.showFormatCodes;

    if (changed(&SetupFields::identActive)) s.identActive = fields.identActive;
    if (changed(&SetupFields::identUserId)) s.identUserId = Cut(fields.identUserId, kNameLimit);
    if (changed(&SetupFields::identSystem)) {
        s.identSystem = Cut(fields.identSystem, kIdentSystemLimit);
        // A system name that is empty or only blanks is never stored.
        if (TrimBlanks(s.identSystem).empty()) s.identSystem = "UNIX";
    }
    if (changed(&SetupFields::identPort)) {
        const auto port = LeadingNumber(fields.identPort);
        // Port 0 is not accepted here: "0", "-5" and "abc" all give 113, while "70000" is lowered
        // to 65535.
        s.identPort = !port || *port < 1 ? kDefaultIdentPort : static_cast<int>(std::min<long long>(*port, kPortMax));
    }
    if (changed(&SetupFields::showIdentRequests)) s.options[Opt::ShowIdentRequests] = Flag(fields.showIdentRequests);

    if (changed(&SetupFields::socksEnabled)) s.socks.enabled = fields.socksEnabled;
    if (changed(&SetupFields::socksHost)) s.socks.hostName = Cut(fields.socksHost, kNameLimit);
    if (changed(&SetupFields::socksPort)) {
        const auto port = LeadingNumber(fields.socksPort);
        // Unlike the identd port, 0 is kept as typed. Only a negative number or a text without
        // digits gives 1080.
        s.socks.port = !port || *port < 0 ? kDefaultSocksPort : static_cast<int>(std::min<long long>(*port, kPortMax));
    }
    if (changed(&SetupFields::socksUserId)) s.socks.userId = Cut(fields.socksUserId, kNameLimit);
    if (changed(&SetupFields::socksPassword)) s.socks.password = Cut(fields.socksPassword, kNameLimit);

    outcome = SetupOutcome{};
    // These five groups are always marked for saving, even when no field was edited. The text
    // group follows showFormatCodes, the one setting here that belongs to it.
    outcome.save = {.windowAndLocal = true, .options = true, .identityAndServers = true, .ident = true, .socks = true};
    outcome.save.text = changed(&SetupFields::showFormatCodes);
    outcome.restartIdent =
        s.identActive != identWasActive || s.identPort != identOldPort || s.IdentServerOn() != identWasOn;
    open = false;
}

std::vector<Error> SaveSetupGroups(ConfigFile& config, Settings& settings, const SetupSaveGroups& groups) {
    std::vector<Error> errors;
    // A failed group is only noted and the next ones still run, so one error does not keep the
    // others from being saved.
    auto take = [&](const Result<Ok>& r) {
        if (!r) errors.push_back(r.error());
    };
    if (!groups.Any()) return errors;
    // The group writers must run between Begin and Commit. With no group set, the function returns
    // earlier and the file is not rewritten.
    config.Begin();
    if (groups.windowAndLocal) take(SaveWindowAndLocal(config, settings));
    if (groups.options) take(SaveOptions(config, settings));
    if (groups.identityAndServers) take(SaveIdentityAndServers(config, settings));
    if (groups.ident) take(SaveIdent(config, settings));
    if (groups.socks) take(SaveSocks(config, settings));
    if (groups.text) take(SaveTextAndFiles(config, settings));
    take(config.Commit());
    // Problems are collected after Commit, so that those it raises are included, and they follow
    // the group errors in the list.
    for (auto& e : config.TakeProblems()) errors.push_back(std::move(e));
    return errors;
}

}  // namespace zolv

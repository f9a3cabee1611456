// NotifyWatch.cpp: polls the notify list, reports arrivals and departures,
// keeps the notify window and runs /notify.
#include "protocol/NotifyWatch.h"

#include <algorithm>

#include "protocol/Formats.h"
#include "protocol/ServerMessage.h"
#include "zolv/util/Ascii.h"
#include "zolv/util/Utf8.h"

namespace zolv {
namespace {

// Tracks which nicks of a stored list are on IRC, by sending ISON on a timer or, where the server
// offers it, by MONITOR. Replies come in through HandleIsonReply or HandleMonitorReply, which
// match them to `entries`, announce arrivals and departures and adjust `rows`, the text of the
// notify window. Within a round an entry's pollMark is 0 while undecided, 1 once settled and 2 if
// the nick has just arrived. FinishPoll closes a round with the report, the separator and the ON
// NOTIFY events. OnConnectStart must come before OnFirstMotd, which starts the first round.
// Changes to the list go back to the settings through Sync.
constexpr std::size_t kMaxNick = 90;
// NickSeen and NickGone ignore nicks longer than this.
constexpr std::size_t kMaxSeenNick = 35;
// Compared with the length of the command without its newline.
constexpr std::size_t kIsonLineLimit = 550;
constexpr std::size_t kWhoisLineLimit = 650;
// Limits the comma-separated nicks alone; "MONITOR + " comes on top.
constexpr std::size_t kMonitorLineLimit = 400;
constexpr int kPollSeconds = 40;
constexpr int kColourEvent = 2;
constexpr std::string_view kNoteMark = "NOTE:";
constexpr std::string_view kNotifyWindowName = "Notify List";
constexpr std::string_view kNotConnected = "*** Not connected to server";

// A text of up to `limit` bytes is kept whole; a longer one ends where CutPoint puts the cut.
std::string Cut(std::string_view text, std::size_t limit) {
    return std::string(text.substr(0, text.size() <= limit ? text.size() : CutPoint(text, limit)));
}

std::string_view WithoutPlus(std::string_view nick) {
    if (!nick.empty() && nick[0] == '+') nick.remove_prefix(1);
    return nick;
}

}  // namespace

NotifyWatch::NotifyWatch(Platform& platform, Settings& settings, ProtocolWindows& windows, ProtocolServer& server)
    : platform(platform), settings(settings), windows(windows), server(server) {}

// --- The list --------------------------------------------------------------

void NotifyWatch::LoadNotifyList() {
    // Fresh entries replace the old ones, so pointers from Find or FindNotifyEntry are no longer
    // valid after a load.
    entries.clear();
    for (const StringItem& item : settings.notify) {
        std::string_view text = item.text;
        std::string_view note;
        // An item reads "+nickNOTE:note", with the plus and the note optional: "+annaNOTE:work"
        // gives nick "anna", note "work" and a WHOIS on arrival.
        if (const std::size_t mark = text.find(kNoteMark); mark != std::string_view::npos) {
            note = text.substr(mark + kNoteMark.size());
            text = text.substr(0, mark);
        }
        // Skips items with no nick, such as "+" or "NOTE:x". It also makes text[0] below valid,
        // since the text then has at least one character.
        if (WithoutPlus(text).empty()) continue;
        NotifyEntry entry;
        entry.whoisOnArrival = text[0] == '+';
        entry.nick = Cut(WithoutPlus(text), kMaxNick);
        entry.note = Cut(note, kMaxNick);
        entries.push_back(std::move(entry));
    }
    // Sorted by nick; of entries for the same nick the last one read counts.
    // One sort, not an insertion per entry: a long list loads in no time.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const NotifyEntry& a, const NotifyEntry& b) { return CompareNoCase(a.nick, b.nick) < 0; });
    // The stable sort left equal nicks in the order they were read, so overwriting the back keeps
    // the later one: "Anna" then "anna" ends as the single entry "anna".
    std::vector<NotifyEntry> unique;
    unique.reserve(entries.size());
    for (NotifyEntry& entry : entries) {
        if (!unique.empty() && EqualsNoCase(unique.back().nick, entry.nick))
            unique.back() = std::move(entry);
        else
            unique.push_back(std::move(entry));
    }
    entries = std::move(unique);
    // Writes the sorted list without duplicates back to the settings. This has to follow the loop
    // above, which still reads settings.notify.
    Sync();
}

void NotifyWatch::SaveNotifyList() { Sync(); }

// Rebuilds the stored list from `entries` in the form LoadNotifyList reads. Whether a nick is
// online is not stored.
void NotifyWatch::Sync() {
    settings.notify.Clear();
    for (const NotifyEntry& entry : entries) {
        std::string text = entry.whoisOnArrival ? "+" + entry.nick : entry.nick;
        if (!entry.note.empty()) text += std::string(kNoteMark) + entry.note;
        settings.notify.Append(std::move(text));
    }
}

// Accepts the nick with or without its leading plus. The pointer is into `entries`, so it holds
// only until an entry is added or removed.
NotifyEntry* NotifyWatch::Find(std::string_view nick) {
    nick = WithoutPlus(nick);
    for (NotifyEntry& entry : entries)
        if (EqualsNoCase(entry.nick, nick)) return &entry;
    return nullptr;
}

const NotifyEntry* NotifyWatch::FindNotifyEntry(std::string_view nick) const {
    return const_cast<NotifyWatch*>(this)->Find(nick);
}

bool NotifyWatch::AddNotifyEntry(std::string_view nick, std::string_view note) {
    if (WithoutPlus(nick).empty()) return false;
    // Adding a nick again replaces its entry, note and plus included. The new entry has no window
    // row until the nick is next found online.
    RemoveNotifyEntry(nick);
    NotifyEntry entry;
    entry.whoisOnArrival = nick[0] == '+';
    entry.nick = Cut(WithoutPlus(nick), kMaxNick);
    entry.note = Cut(note, kMaxNick);
    // Inserting before the first greater nick keeps the order that LoadNotifyList set up by
    // sorting.
    auto at = std::find_if(entries.begin(), entries.end(),
                           [&](const NotifyEntry& e) { return CompareNoCase(e.nick, entry.nick) > 0; });
    entries.insert(at, std::move(entry));
    Sync();
    return true;
}

bool NotifyWatch::RemoveNotifyEntry(std::string_view nick) {
    NotifyEntry* entry = Find(nick);
    if (!entry) return false;
    // The row goes first, because the nick passed here belongs to the entry that the next line
    // erases.
    RemoveRow(entry->nick);
    entries.erase(entries.begin() + (entry - entries.data()));
    Sync();
    return true;
}

// --- The window ------------------------------------------------------------

WindowId NotifyWatch::Window() const { return windows.FindWindowByName(kNotifyWindowName); }

// A row outside the list, negative ones included, gives an empty text.
std::string NotifyWatch::RowText(int row) const {
    return row >= 0 && std::size_t(row) < rows.size() ? rows[std::size_t(row)] : std::string{};
}

// Appends the nick unless it already has a row. Rows are kept while the window is closed too; only
// the ListChanged call depends on it being open.
void NotifyWatch::AddRow(std::string_view nick) {
    for (const std::string& row : rows)
        if (EqualsNoCase(row, nick)) return;
    rows.emplace_back(nick);
    if (const WindowId window = Window())
        platform.ui.ListChanged(window, {ListChange::Kind::Inserted, int(rows.size()) - 1, 1});
}

void NotifyWatch::RemoveRow(std::string_view nick) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!EqualsNoCase(rows[i], nick)) continue;
        // The row is gone before the front end hears of it, so a read made in answer to the change
        // sees the new list. The index sent is the one the row had.
        rows.erase(rows.begin() + long(i));
        if (const WindowId window = Window()) platform.ui.ListChanged(window, {ListChange::Kind::Removed, int(i), 1});
        return;
    }
}

void NotifyWatch::ShowNotifyWindow() {
    if (hooks.notifyButton) hooks.notifyButton(false);
    if (const WindowId window = Window()) {
        windows.BringToTop(window);
        return;
    }
    // Rebuilt from the entries, so a newly opened window lists the online nicks in list order,
    // whereas AddRow later appends in order of arrival.
    rows.clear();
    for (const NotifyEntry& entry : entries)
        if (entry.online) rows.push_back(entry.nick);
    if (const WindowId window = windows.OpenWindow(kNotifyWindowName, false))
        platform.ui.ListChanged(window, {ListChange::Kind::Reset, 0, 0});
}

void NotifyWatch::CloseNotifyWindow() {
    if (const WindowId window = Window()) windows.CloseWindow(window);
}

// --- Polling ---------------------------------------------------------------

void NotifyWatch::ResetNotifyState() {
    if (!rows.empty()) {
        rows.clear();
        if (const WindowId window = Window()) platform.ui.ListChanged(window, {ListChange::Kind::Reset, 0, 0});
    }
    for (NotifyEntry& entry : entries) {
        entry.online = false;
        entry.pollMark = 0;
    }
    reportThisPoll = true;
}

// A negative monitorLimit means no MONITOR, 0 means no limit, and a positive one is the largest
// list the server takes: with 100, a list of 100 nicks is monitored and one of 101 is polled.
bool NotifyWatch::CanMonitor() const {
    return monitorLimit == 0 || (monitorLimit > 0 && entries.size() <= std::size_t(monitorLimit));
}

void NotifyWatch::StartNotifyPoll(bool report) {
    if (CanMonitor()) {
        StartMonitor(report);
        return;
    }
    if (pollRunning) {
        // A second round would mix up the count of replies. The full counter instead makes
        // OnSecondTick start one at the first tick after the current round ends.
        pollCounter = kPollSeconds;
        return;
    }
    separatorShown = someoneArrived = someoneLeft = false;
    repliesOutstanding = 0;
    std::string line = "ISON";
    int sent = 0;
    for (NotifyEntry& entry : entries) {
        entry.pollMark = 0;
        // The 1 is the space before the nick. With a line of 540 bytes, a nick of 9 makes 550 and
        // goes to a new line, while one of 8 still fits.
        if (line.size() + 1 + entry.nick.size() >= kIsonLineLimit) {
            server.SendServerLine(line + "\n", Counted::No);
            ++sent;
            line = "ISON " + entry.nick;
            continue;
        }
        line += ' ';
        line += entry.nick;
    }
    // A bare "ISON" has 4 bytes, so nothing is sent for an empty list.
    if (line.size() > 5) {
        server.SendServerLine(line + "\n", Counted::No);
        ++sent;
    }
    if (sent == 0) return;
    // One 303 is expected for each line sent; HandleIsonReply counts them down to know when the
    // round is complete.
    repliesOutstanding = sent;
    pollCounter = 0;
    pollRunning = true;
    if (report) reportThisPoll = true;
}

void NotifyWatch::StartMonitor(bool report) {
    // The server tells of every change itself; one list in, and a report
    // once it answered the whole list (its 733 ends the answers).
    separatorShown = someoneArrived = someoneLeft = false;
    for (NotifyEntry& entry : entries) entry.pollMark = 0;
    // Clears the server's list first, so nicks since removed from `entries` are no longer watched.
    server.SendServerLine("MONITOR C\n", Counted::No);
    std::string line;
    for (const NotifyEntry& entry : entries) {
        if (!line.empty() && line.size() + 1 + entry.nick.size() >= kMonitorLineLimit) {
            server.SendServerLine("MONITOR + " + line + "\n", Counted::No);
            line.clear();
        }
        if (!line.empty()) line += ',';
        line += entry.nick;
    }
    if (!line.empty()) server.SendServerLine("MONITOR + " + line + "\n", Counted::No);
    monitorActive = true;
    if (report) reportThisPoll = true;
    // Stays set until 733 arrives. Until then the 730 and 731 replies belong to this first round
    // and leave its report and events to FinishPoll.
    monitorReport = true;
    pollRunning = true;
    // Asks for the list back. The 733 that ends it follows the answers to the additions above, and
    // so marks the end of the round.
    server.SendServerLine("MONITOR L\n", Counted::No);
}

void NotifyWatch::OnSecondTick() {
    if (!Enabled() || !firstMotdSeen || monitorActive) return;
    // The counter starts at 0 with a round and also runs while replies are awaited. Ticks 1 to 40
    // bring it to 40 and tick 41 starts the next round, or a later one if replies are still due.
    if (pollCounter < kPollSeconds) {
        ++pollCounter;
    } else if (!pollRunning) {
        StartNotifyPoll(false);
    }
}

void NotifyWatch::OnConnectStart() {
    pollRunning = false;
    repliesOutstanding = pollCounter = 0;
    separatorShown = someoneArrived = someoneLeft = false;
    firstMotdSeen = false;
    // MONITOR support belongs to one connection, so it counts as absent until OnIsupport reads it
    // from the new server.
    monitorLimit = -1;
    monitorActive = monitorReport = false;
    ResetNotifyState();
}

void NotifyWatch::OnFirstMotd() {
    firstMotdSeen = true;
    // The 005 lines come before the MOTD, so the choice between MONITOR and ISON can be made here.
    if (Enabled()) StartNotifyPoll(true);
    if (settings.options[Opt::NotifyWindowOnConnect]) {
        // The window opens without taking the focus from where it was.
        const WindowId active = windows.ActiveWindow();
        ShowNotifyWindow();
        if (active && active != Window()) windows.BringToTop(active);
    }
}

void NotifyWatch::OnConnectionClosed() {
    pollRunning = false;
    monitorActive = monitorReport = false;
    // The online marks are left as they are here; OnConnectStart clears them through
    // ResetNotifyState.
    CloseNotifyWindow();
}

// Separators are drawn only in the status window, and a null window prints nothing.
void NotifyWatch::Print(WindowId window, std::string_view text, int colour, bool framed) {
    if (!window) return;
    const bool status = window == windows.StatusWindow();
    if (framed && status) windows.PrintSeparator(window);
    windows.PrintText(window, text, colour, {});
    if (framed && status) windows.PrintSeparator(window);
}

// Prints the opening separator before the first message of a round. The flag also tells the end of
// the round to print the closing one, so a round without news leaves no trace.
void NotifyWatch::OpenSeparator() {
    if (separatorShown) return;
    separatorShown = true;
    windows.PrintSeparator(windows.StatusWindow());
}

void NotifyWatch::Announce(const std::string& text) {
    OpenSeparator();
    // The extra window gets the text without a time stamp, and is skipped when it is the status
    // window, so the text does not appear there twice.
    if (extraWindow && extraWindow != windows.StatusWindow()) windows.PrintText(extraWindow, text, kColourInfo, {});
    const std::string stamped =
        settings.options[Opt::TimestampEvents] ? TimeStamp(platform.clock.ToLocal(platform.clock.Now())) + text : text;
    windows.PrintText(windows.StatusWindow(), stamped, kColourInfo, {});
}

void NotifyWatch::Arrived(NotifyEntry& entry, std::string& whois) {
    Announce(entry.note.empty() ? "*** " + entry.nick + " is on IRC"
                                : "*** " + entry.nick + " is on IRC (" + entry.note + ")");
    // Nicks that no longer fit on the line are still announced, but get no WHOIS in this round.
    if (entry.whoisOnArrival && whois.size() + entry.nick.size() + 1 < kWhoisLineLimit) {
        // The caller starts the line as "WHOIS ", which is 6 bytes; a longer one already holds a
        // nick and needs a comma, as in "WHOIS anna,bob".
        if (whois.size() > 6) whois += ',';
        whois += entry.nick;
    }
    // Keeps the closing pass of HandleIsonReply from taking the nick as absent, and lets
    // FireNotify pick it out.
    entry.pollMark = 2;
    entry.online = true;
    someoneArrived = true;
    AddRow(entry.nick);
}

void NotifyWatch::Left(NotifyEntry& entry) {
    Announce("*** " + entry.nick + " has left IRC");
    entry.online = false;
    RemoveRow(entry.nick);
    someoneLeft = true;
}

// Returns the active window if it is a channel, or a query whose name does not start with "Serving
// "; otherwise a null window, so that only the status window gets the news.
static WindowId ExtraWindowFor(const Settings& settings, ProtocolWindows& windows) {
    if (!settings.options[Opt::NotifyInActive]) return {};
    const WindowId active = windows.ActiveWindow();
    const WindowKind kind = windows.KindOf(active);
    if (kind == WindowKind::Channel) return active;
    if (kind == WindowKind::Query && !windows.NameOf(active).starts_with("Serving ")) return active;
    return {};
}

bool NotifyWatch::HandleIsonReply(const ServerMessage& message) {
    if (!pollRunning || monitorActive) return false;
    // A 303 beyond those expected is not taken, and so shows as an ordinary reply.
    if (--repliesOutstanding < 0) {
        repliesOutstanding = 0;
        return false;
    }
    extraWindow = ExtraWindowFor(settings, windows);
    const std::string_view list = message.Trailing();
    if (!list.empty()) {
        // The spaces around both the list and the nick make only whole nicks match: " ann " is not
        // found in " anna bob ".
        const std::string spaced = " " + ToLowerAscii(list) + " ";
        std::string whois = "WHOIS ";
        for (NotifyEntry& entry : entries) {
            if (entry.pollMark != 0) continue;
            if (spaced.find(" " + ToLowerAscii(entry.nick) + " ") == std::string::npos) continue;
            if (entry.online) {
                entry.pollMark = 1;
                continue;
            }
            Arrived(entry, whois);
        }
        if (whois.size() > 6) server.SendServerLine(whois + "\n", Counted::No);
    }
    // A nick missing from one reply may stand in another, so absences are judged only after the
    // last one. After two replies to three lines, the count is 1 and the round goes on.
    if (repliesOutstanding > 0) return true;
    repliesOutstanding = 0;
    for (NotifyEntry& entry : entries) {
        if (entry.pollMark != 0) continue;
        // Still unmarked after the last reply means that no reply named the nick; only one that
        // was online has left.
        if (entry.online) Left(entry);
        entry.pollMark = 1;
    }
    FinishPoll();
    return true;
}

void NotifyWatch::FinishPoll() {
    if (reportThisPoll) {
        reportThisPoll = false;
        // A reporting round normally follows ResetNotifyState, which marked everyone offline, so
        // no arrival is taken to mean that nobody is on.
        if (!someoneArrived && !someoneLeft) {
            OpenSeparator();
            windows.PrintText(windows.StatusWindow(), "*** No one in your notify list is on IRC", kColourEvent, {});
        } else if (someoneArrived && hooks.notifyButton) {
            const WindowId window = Window();
            // The button is switched on unless the window is open and the onTop hook confirms that
            // it is on top.
            if (!window || !hooks.onTop || !hooks.onTop(window)) hooks.notifyButton(true);
        }
    }
    if (separatorShown) windows.PrintSeparator(windows.StatusWindow());
    separatorShown = false;
    // Cleared before the events fire, so a handler that starts a new round is not merely put off.
    pollRunning = false;
    FireNotify();
}

void NotifyWatch::FireNotify() {
    if (!someoneArrived || !settings.options[Opt::RemoteEvents] || !remote) return;
    RemoteEvents* events = remote();
    if (!events) return;
    // One event per nick that arrived in this poll.
    std::vector<std::string> arrived;
    for (const NotifyEntry& entry : entries)
        if (entry.pollMark == 2) arrived.push_back(entry.nick);
    for (const std::string& nick : arrived) {
        RemoteEventInput input;
        input.nick = nick;
        events->FireRemoteEvent("ON NOTIFY", RemoteSection::Events, input);
    }
}

// Marks the nick online silently. The next poll then finds it already online and neither announces
// it nor fires ON NOTIFY.
void NotifyWatch::NickSeen(std::string_view nick) {
    if (nick.size() > kMaxSeenNick) return;
    NotifyEntry* entry = Find(nick);
    if (!entry || entry->online) return;
    entry->online = true;
    AddRow(entry->nick);
}

// Likewise silent: with the nick already offline, a poll that misses it prints no departure.
void NotifyWatch::NickGone(std::string_view nick) {
    if (nick.size() > kMaxSeenNick) return;
    NotifyEntry* entry = Find(nick);
    if (!entry || !entry->online) return;
    entry->online = false;
    RemoveRow(entry->nick);
}

// --- MONITOR ---------------------------------------------------------------

void NotifyWatch::OnIsupport(const ServerMessage& message) {
    for (std::size_t i = 3; i < message.WordCount(); ++i) {
        // The trailing part of a 005 line is prose, not tokens.
        if (message.HasTrailing() && i == message.TrailingIndex()) break;
        const std::string_view token = message.Word(i);
        if (EqualsNoCase(token, "MONITOR")) {
            monitorLimit = 0;
        } else if (StartsWithNoCase(token, "MONITOR=")) {
            // "MONITOR=100" gives 100. A missing or non-positive number counts as no limit, and
            // the cap keeps the value within an int.
            const long limit = LeadingNumber(token.substr(8));
            monitorLimit = limit > 0 ? int(std::min<long>(limit, 100000)) : 0;
        }
    }
}

bool NotifyWatch::HandleMonitorReply(int number, const ServerMessage& message) {
    if (!monitorActive) return false;
    switch (number) {
        case 730:
        case 731: {
            // A comma-separated list of targets, each nick!user@host or a nick.
            extraWindow = ExtraWindowFor(settings, windows);
            // After the first round each 730 or 731 stands alone, with its own separators and
            // events.
            const bool framed = !monitorReport;
            if (framed) separatorShown = false;
            std::string whois = "WHOIS ";
            std::string_view list = message.Trailing();
            while (!list.empty()) {
                const std::size_t comma = list.find(',');
                std::string_view target = list.substr(0, comma);
                list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
                // "anna!user@host" becomes "anna"; without a '!' the whole target is kept.
                target = target.substr(0, target.find('!'));
                NotifyEntry* entry = Find(target);
                if (!entry) continue;
                if (number == 730 && !entry->online) Arrived(*entry, whois);
                if (number == 731 && entry->online) Left(*entry);
                // Takes back the mark 2 of a nick that came and went before the first round ended,
                // so FireNotify passes it over.
                if (number == 731) entry->pollMark = 1;
            }
            if (whois.size() > 6) server.SendServerLine(whois + "\n", Counted::No);
            if (framed) {
                if (separatorShown) windows.PrintSeparator(windows.StatusWindow());
                separatorShown = false;
                FireNotify();
                // Without this the next 730 would fire ON NOTIFY again for the nicks of this one.
                for (NotifyEntry& entry : entries)
                    if (entry.pollMark == 2) entry.pollMark = 1;
                someoneArrived = someoneLeft = false;
            }
            return true;
        }
        case 732:
            // The list is swallowed only while it answers the "MONITOR L" of StartMonitor; at
            // other times it is displayed.
            return monitorReport;
        case 733:
            if (!monitorReport) return false;
            monitorReport = false;
            FinishPoll();
            for (NotifyEntry& entry : entries)
                if (entry.pollMark == 2) entry.pollMark = 1;
            someoneArrived = someoneLeft = false;
            return true;
        case 734:
            // The server's list is full: watch by polling instead.
            monitorActive = false;
            // With the limit at -1 CanMonitor fails, and with pollRunning cleared StartNotifyPoll
            // does not merely postpone, so the call below sends ISON at once.
            monitorLimit = -1;
            monitorReport = false;
            pollRunning = false;
            server.SendServerLine("MONITOR C\n", Counted::No);
            ResetNotifyState();
            StartNotifyPoll(true);
            return true;
    }
    return false;
}

// --- /notify ---------------------------------------------------------------

int NotifyWatch::NotifyCommand(const CommandCall& call) {
    const WindowId here = call.window ? call.window : windows.StatusWindow();
    const WindowId status = windows.StatusWindow();
    const std::string_view first = call.Word(1);
    auto say = [&](const std::string& text, int colour) { Print(here, text, colour, true); };
    // Starts over after a change to the list. With MONITOR this also sends the server the new
    // list, and nicks still online are announced again.
    auto changed = [&] {
        ResetNotifyState();
        if (Enabled() && Connected()) StartNotifyPoll(true);
    };

    if (first.empty()) {
        if (!Connected()) {
            Print(status, kNotConnected, kColourInfo, true);
            return kRunCompleted;
        }
        settings.options[Opt::NotifyActive] = 1;
        if (pollRunning && !monitorActive) {
            // An ISON round is under way, so no second one is sent; its remaining replies meet
            // entries marked offline and announce those they name.
            ResetNotifyState();
        } else if (!(hooks.channelsListActive && hooks.channelsListActive())) {
            if (entries.empty()) {
                say("*** Your notify list is empty", kColourEvent);
            } else {
                ResetNotifyState();
                StartNotifyPoll(true);
            }
        }
        return kRunCompleted;
    }
    if (EqualsNoCase(first, "-h")) {
        CloseNotifyWindow();
        return kRunCompleted;
    }
    if (EqualsNoCase(first, "-s")) {
        if (Connected())
            ShowNotifyWindow();
        else
            Print(status, kNotConnected, kColourInfo, true);
        return kRunCompleted;
    }
    if (EqualsNoCase(first, "on")) {
        if (!Enabled()) {
            settings.options[Opt::NotifyActive] = 1;
            ResetNotifyState();
            if (Connected()) StartNotifyPoll(true);
        }
        say("*** Notify is ON", kColourEvent);
        return kRunCompleted;
    }
    if (EqualsNoCase(first, "off")) {
        if (Enabled()) {
            settings.options[Opt::NotifyActive] = 0;
            // Has to come before monitorActive is cleared, as the flag tells whether the server
            // holds a list.
            if (monitorActive && Connected()) server.SendServerLine("MONITOR C\n", Counted::No);
            monitorActive = monitorReport = pollRunning = false;
            ResetNotifyState();
        }
        say("*** Notify is OFF", kColourEvent);
        return kRunCompleted;
    }
    if (EqualsNoCase(first, "-a")) {
        const std::string_view nick = call.Word(2);
        if (nick.empty()) {
            say("* /notify: insufficient parameters", kColourInfo);
            return kRunCompleted;
        }
        // Unlike the bare form, which would remove the nick, -a leaves an existing entry as it is.
        if (Find(nick)) {
            say("*** /notify: " + std::string(WithoutPlus(nick)) + " is already in list", kColourEvent);
            return kRunCompleted;
        }
        // Fails when only a plus was given, as in "/notify -a +".
        if (!AddNotifyEntry(nick, call.Joined(3))) {
            platform.ui.Beep();
            say("*** /notify: error adding " + std::string(nick) + " to list", kColourEvent);
            return kRunCompleted;
        }
        say("*** Added " + std::string(WithoutPlus(nick)) + " to notify list", kColourEvent);
        changed();
        return kRunCompleted;
    }
    if (EqualsNoCase(first, "-r")) {
        const std::string_view nick = call.Word(2);
        if (nick.empty()) {
            say("*** /notify: insufficient parameters", kColourInfo);
            return kRunCompleted;
        }
        if (!RemoveNotifyEntry(nick)) {
            say("*** /notify: " + std::string(WithoutPlus(nick)) + " isn't in list", kColourEvent);
            return kRunCompleted;
        }
        say("*** Removed " + std::string(WithoutPlus(nick)) + " from notify list", kColourEvent);
        changed();
        return kRunCompleted;
    }
    // A nick already listed is removed, otherwise it is added with the remaining words as its
    // note.
    if (Find(first)) {
        RemoveNotifyEntry(first);
        say("*** Removed " + std::string(WithoutPlus(first)) + " from notify list", kColourEvent);
    } else if (AddNotifyEntry(first, call.Joined(2))) {
        say("*** Added " + std::string(WithoutPlus(first)) + " to notify list", kColourEvent);
    } else {
        platform.ui.Beep();
        say("*** /notify: error adding " + std::string(first) + " to notify list", kColourEvent);
        return kRunCompleted;
    }
    changed();
    return kRunCompleted;
}

void RegisterNotifyCommand(CommandInterpreter& interpreter, NotifyWatch& notify) {
    // The command keeps a reference, so `notify` must live as long as the command can be run.
    interpreter.RegisterCommand("notify", [&notify](CommandCall& call) { return notify.NotifyCommand(call); });
}

}  // namespace zolv

// Zolv.cpp: start-up, the wiring between the subsystems, the tick, menu
// commands and the close of the frame with its shut-down sequence.
#include "shell/Zolv.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "commands/HelpTopics.h"
#include "commands/RemoteFiles.h"
#include "config/SecretVault.h"
#include "net/DnsLookup.h"
#include "remote/AddressMask.h"
#include "remote/OldDefinitions.h"
#include "ui/ChannelsListFilter.h"
#include "ui/Colours.h"
#include "ui/WindowMenu.h"
#include "zolv/util/Ascii.h"
#include "zolv/util/Utf8.h"

namespace zolv {
namespace {

// The notify list's items after the query popup's.
constexpr int kNotifyPopupShow = 3637;
// RunMenuCommand compares a command with this number and the one above before it looks at the
// ranges of menu numbers. This one opens the notify list's page of the Options dialog.
constexpr int kNotifyPopupEdit = 3638;

constexpr std::string_view kTextDccWarning =
    "There are DCC transfers in progress!\r\r      Are you sure you want to quit?";
constexpr std::string_view kCaptionDccWarning = "Zolv DCC Warning!";
constexpr int kSeparatorColour = 1;
// Start-up waits this long for the stored passwords before it connects without them.
constexpr int kVaultWaitSeconds = 5;

// An unset HOME becomes an empty string, the same as one that is set to nothing.
std::string HomeOf(const Env& env) { return env.Variable("HOME").value_or(std::string{}); }

// Translates the protocol's print options into those of the window list. A wrapColumns of 0 stands
// for the window's own width; text that does not ask for that wraps at 85 columns.
PrintAttributes AttributesOf(const PrintOptions& options) {
    PrintAttributes a;
    a.wrapColumns = options.wrapToWidth ? 0 : 85;
    a.indent = options.indent;
    a.beepRequest = options.beep;
    a.highlightable = options.highlight;
    return a;
}

// Copies the entries with their submenus, one level of recursion for each level of nesting. An
// entry that is neither a command nor a submenu keeps PopupItem's default command, so it carries
// its text and nothing to run.
std::vector<PopupItem> ItemsOf(const std::vector<PopupEntry>& entries) {
    std::vector<PopupItem> items;
    for (const PopupEntry& entry : entries) {
        PopupItem item;
        item.text = entry.text;
        if (entry.type == PopupEntry::Type::Command) item.command = entry.command;
        if (entry.type == PopupEntry::Type::Submenu) item.submenu = ItemsOf(entry.children);
        items.push_back(std::move(item));
    }
    return items;
}

// The [Windows] keys other than "main": read once at start-up, kept in
// memory while the program runs and written back with the other settings.
class SettingsPlacements final : public PlacementStore {
public:
    // "main" is left out because the frame's placement lives in settings.mainWindow, which Start
    // reads and CloseFrame writes.
    void Load(ConfigFile& config) {
        for (const std::string& key : config.KeyNames("Windows")) {
            if (EqualsNoCase(key, "main")) continue;
            placements[key] = ParseWindowPlacement(config.Read("Windows", key));
        }
    }
    // Nothing reaches the config before this call, which SaveEverything makes between Begin and
    // Commit. Write and delete results are dropped here; failures are gathered from the config
    // afterwards.
    void Save(ConfigFile& config) const {
        for (const std::string& key : forgotten) (void)config.DeleteKey("Windows", key);
        for (const auto& [key, p] : placements) (void)config.Write("Windows", key, FormatWindowPlacement(p));
    }
    // A window without a stored placement gets a default WindowPlacement rather than an error.
    WindowPlacement Read(std::string_view key) const override {
        const auto it = placements.find(key);
        return it == placements.end() ? WindowPlacement{} : it->second;
    }
    // Storing a key takes it out of the forgotten ones, and Forget does the reverse, so a key is
    // not in both sets. Otherwise a save would delete and write the same key.
    void Store(std::string_view key, const WindowPlacement& placement) override {
        placements[std::string(key)] = placement;
        forgotten.erase(std::string(key));
    }
    // The key is remembered as well as erased: erasing it from the map alone would leave the old
    // line in the file, and it would be back at the next start.
    void Forget(std::string_view key) override {
        if (const auto it = placements.find(key); it != placements.end()) placements.erase(it);
        // "main" is the frame's and never a child's key.
        if (!EqualsNoCase(key, "main")) forgotten.insert(std::string(key));
    }

private:
    std::map<std::string, WindowPlacement, LessNoCase> placements;
    std::set<std::string, LessNoCase> forgotten;
};

// The frame's stored placement as the front end shows it: without a size it
// is left to the front end to place.
Placement FramePlacementOf(const WindowPlacement& stored) {
    Placement p;
    p.x = stored.x;
    p.y = stored.y;
    p.width = stored.width;
    p.height = stored.height;
    // Position and size stand or fall together: a stored width or height of 0 makes the frame
    // count as not placed at all, even when x and y hold values.
    p.hasPosition = p.hasSize = stored.width > 0 && stored.height > 0;
    // CloseFrame writes the same numbers, 1 for minimised and 2 for maximised; any other number
    // opens the frame in its normal state. The two places have to change together.
    p.state = stored.state == 1 ? ShowState::Minimised : stored.state == 2 ? ShowState::Maximised : ShowState::Normal;
    return p;
}

}  // namespace

// What the subsystems ask of each other, answered from the one object that
// owns them all.
class Zolv::Adapters final : public ProtocolWindows,
                             public ScriptHost,
                             public WindowCloseHooks,
                             public OutputHooks,
                             public MessagingHost,
                             public InputHost,
                             public ChannelHost,
                             public UtilityHost,
                             public TransferSessions,
                             public ChannelFolderHost,
                             public LinksHost,
                             public ChannelDialogHost {
public:
    // The constructor of Zolv creates this object before most of its own members exist, so only
    // the reference may be stored here; calls through it have to wait.
    explicit Adapters(Zolv& core) : core(core) {}

    SettingsPlacements placements;
    // The state must not become 0: the shifts and XORs of RandomInt would then give 0 for good.
    // The constructor of Zolv mixes the clock into this value.
    std::uint64_t randomState = 0x9E3779B97F4A7C15ull;

    // ProtocolWindows.
    WindowId StatusWindow() const override { return core.windows.StatusWindow(); }
    WindowId ActiveWindow() const override { return core.windows.ActiveWindow(); }
    // Turns the missing record into an empty WindowId, so callers can test the id and need not
    // know WindowRecord.
    WindowId FindWindowByName(std::string_view name) const override {
        const WindowRecord* record = core.windows.FindWindowByName(name);
        return record ? record->id : WindowId{};
    }
    WindowId OpenWindow(std::string_view name, bool minimised) override {
        if (minimised) core.windows.autoJoinOnInvite = std::string(name);
        const WindowId id = core.windows.OpenWindow(name, kOpenNormal);
        const WindowRecord* record = core.windows.FindWindowRecord(id);
        // The kind is known only once the window exists. A channel window gets its ChannelState
        // here, keyed by window id, with its nick list attached to the front end;
        // Zolv::CloseWindow removes that entry again.
        if (record && record->kind == WindowKind::Channel) {
            auto state = std::make_unique<ChannelState>();
            state->nicks.AttachTo(core.platform.ui, id);
            core.channels[id] = std::move(state);
        }
        return id;
    }
    void CloseWindow(WindowId window) override { core.CloseWindow(window); }
    WindowKind KindOf(WindowId window) const override {
        const WindowRecord* record = core.windows.FindWindowRecord(window);
        return record ? record->kind : WindowKind::Unset;
    }
    std::string NameOf(WindowId window) const override {
        const WindowRecord* record = core.windows.FindWindowRecord(window);
        return record ? record->name : std::string{};
    }
    void RenameWindow(WindowId window, std::string_view name) override {
        WindowRecord* record = core.windows.FindWindowRecord(window);
        if (!record) return;
        core.windows.RenameWindow(window, name);
        // The title is taken from the record after the rename, so it shows the name as the window
        // list now holds it.
        core.platform.ui.SetTitle(window, record->name);
    }
    void SetTitle(WindowId window, std::string_view title) override { core.platform.ui.SetTitle(window, title); }
    ChannelState* Channel(WindowId window) override { return core.Channel(window); }
    std::vector<WindowId> ChannelWindows() const override {
        // From the channels alone, not every window (there may be thousands
        // of queries); ids grow with opening, so sorting gives window order.
        std::vector<WindowId> out;
        out.reserve(core.channels.size());
        for (const auto& [id, state] : core.channels)
            if (const WindowRecord* record = core.windows.FindWindowRecord(id);
                record && record->kind == WindowKind::Channel)
                out.push_back(id);
        std::sort(out.begin(), out.end());
        return out;
    }
    void PrintText(WindowId window, std::string_view text, int colour, const PrintOptions& options) override {
        core.windows.PrintText(window, text, colour, AttributesOf(options));
    }
    void PrintSeparator(WindowId window) override { core.windows.PrintSeparator(window, kSeparatorColour); }
    void BringToTop(WindowId window) override {
        // A minimised window is restored before it is activated, while a maximised one keeps its
        // state. The window list is told last which window is the active one.
        if (core.platform.ui.GetShowState(window) == ShowState::Minimised)
            core.platform.ui.SetShowState(window, ShowState::Normal);
        core.platform.ui.Activate(window);
        core.windows.SetActiveWindow(window);
    }
    void SetInputEnabled(WindowId window, bool enabled) override {
        // The record's rejoining flag is the opposite of enabled: it is set while the input is
        // switched off and cleared when it comes back.
        if (WindowRecord* record = core.windows.FindWindowRecord(window)) record->rejoining = !enabled;
        core.platform.ui.SetInputEnabled(window, enabled);
    }
    void FocusInput(WindowId window) override { core.platform.ui.FocusInput(window); }

    // ScriptHost.
    void Print(WindowId window, std::string_view text, int colour) override {
        // An empty id stands for the status window, so scripts and commands can print without
        // having a window of their own.
        core.windows.PrintLine(window ? window : core.windows.StatusWindow(), text, colour);
    }
    void SendServerLine(std::string_view line, bool counted) override {
        core.connection.SendServerLine(line, counted ? Counted::Yes : Counted::No);
    }
    // Both conditions must hold; the same pair is tested by the other hooks here that need a live
    // server connection.
    bool ServerConnected() const override { return core.connection.HasSocket() && core.connection.Connected(); }
    std::string OwnNick() const override { return core.connection.Nick(); }
    std::string ServerName() const override { return core.connection.ServerName(); }
    int ServerPort() const override { return core.settings.servers.current.port; }
    void Beep() override { core.platform.ui.Beep(); }
    void RequestExit() override {
        // The close is posted and not done at once, because the caller may be a script that is
        // still running. The weak pointer to lifeToken guards against the Zolv object being gone
        // by the time the posted call runs.
        core.platform.poster.Post([life = std::weak_ptr<char>(core.lifeToken), this] {
            if (life.expired()) return;
            core.platform.ui.RequestFrameClose();
        });
    }
    std::size_t WindowCount() const override { return core.windows.size(); }
    WindowId WindowAt(std::size_t index) const override {
        // Walks the list from its start, so an index loop over all windows costs quadratic time.
        // An index past the end gives an empty id.
        std::size_t i = 0;
        for (const WindowRecord& record : core.windows)
            if (i++ == index) return record.id;
        return {};
    }
    WindowId FindWindow(std::string_view name) const override { return FindWindowByName(name); }
    std::string WindowName(WindowId window) const override { return NameOf(window); }
    std::size_t MemberCount(WindowId channel) const override {
        const auto it = core.channels.find(channel);
        return it == core.channels.end() ? 0 : it->second->nicks.Size();
    }
    ChannelMember Member(WindowId channel, std::size_t index) const override {
        ChannelMember member;
        const auto it = core.channels.find(channel);
        // An unknown channel or an index past the end gives a member with an empty nick, not an
        // error. The size is asked for on each call, so a list that shrinks while a script walks
        // it is handled here.
        if (it == core.channels.end() || index >= it->second->nicks.Size()) return member;
        const auto& entry = it->second->nicks.At(index);
        member.nick = entry.nick;
        member.op = entry.rank == NickRank::Operator;
        member.voice = entry.rank == NickRank::Voiced;
        const auto sel = core.listSelections.find(channel);
        // Selected rows are kept as plain row numbers for each window, and the index of a nick is
        // compared with them; a channel without any stored selection leaves the flag at its
        // default.
        if (sel != core.listSelections.end())
            member.selected = std::find(sel->second.begin(), sel->second.end(), int(index)) != sel->second.end();
        return member;
    }
    char CommandChar() const override { return core.settings.commandChar; }
    int MaxDepth() const override { return core.settings.options[Opt::MaxDepth]; }
    // A depth outside 1 to 100 is pulled to the nearer end: 0 becomes 1 and 500 becomes 100.
    void SetMaxDepth(int depth) override { core.settings.options[Opt::MaxDepth] = std::clamp(depth, 1, 100); }
    std::string BaseDirectory() const override { return core.settings.baseDirectory; }
    std::string GetDirectory() const override { return core.settings.dirs.getDir; }
    std::string LogDirectory() const override { return core.settings.dirs.logDir; }
    std::string WaveDirectory() const override { return core.settings.dirs.wavesDir; }
    const Clock& GetClock() const override { return core.platform.clock; }
    int RandomInt(int low, int high) override {
        // xorshift64*: scripts need variety, not secrecy; seeded from the clock.
        randomState ^= randomState >> 12;
        randomState ^= randomState << 25;
        randomState ^= randomState >> 27;
        const std::uint64_t r = randomState * 2685821657736338717ull;
        // The span is computed in 64 bits, since high - low may not fit an int. RandomInt(1, 6)
        // has a span of 6, so the remainder is 0 to 5 and the result 1 to 6, both ends included.
        // `high` must not be below `low`: one less would make the span 0.
        const std::uint64_t span = std::uint64_t(std::int64_t(high) - low) + 1;
        return low + int(r % span);
    }
    std::optional<std::string> AskText(std::string_view prompt) override {
        return core.platform.dialogs.AskText(prompt, kProgramName, {});
    }
    std::optional<std::string> ChooseFile(FileDialogKind kind, std::string_view title,
                                          std::string_view start) override {
        return core.platform.dialogs.ChooseFile(kind, title, start);
    }
    bool BreakChordHeld() const override { return core.platform.ui.BreakChordHeld(); }
    bool Away() const override { return core.dispatcher.Away(); }
    std::string ClipboardText() const override { return core.platform.clipboard.Text(); }
    std::string LocalHostName() const override { return core.connection.LocalHost().name; }
    std::string LocalIp() const override { return core.connection.LocalHost().dotted; }
    std::string LastMessageSender() const override {
        const auto& senders = core.dispatcher.LastPrivateSenders();
        return senders.empty() ? std::string{} : senders.back();
    }
    // Only a command with a help page of its own, "<command>.html" in the
    // base directory, becomes a help request; every other command runs.
    bool OpenCommandHelp(std::string_view command, std::string_view) override {
        // FindUserHelpFile refuses names with a slash, so a command word cannot lead out of the
        // base directory.
        const std::string path = core.FindUserHelpFile(std::string(command) + ".html");
        return !path.empty() && core.platform.help.ShowFile(path);
    }

    // WindowCloseHooks (ServerConnected is shared with ScriptHost).
    void SendServerLine(std::string_view line) override { core.connection.SendServerLine(line, Counted::No); }
    void StopFinger() override { core.fingerClient.StopFinger({}); }
    // Both are told of each closing window and sort out for themselves whether it was theirs.
    void EndSession(const WindowRecord& window) override {
        core.dcc.WindowClosed(window.id);
        core.links.WindowClosed(window.id);
    }
    void SaveUrlList() override { core.SaveUrlList(); }

    // OutputHooks.
    bool BeepSequenceRunning() const override { return core.BeepSequenceRunning(); }
    void WindowOpened(WindowId window) override {
        core.logging.WindowOpened(window);
        core.beeping.WindowOpened(window);
        core.onTop.WindowOpened(window);
    }
    void CatchUrls(const WindowRecord&, std::string_view text) override { core.urls.CatchUrls(text); }

    // MessagingHost (Away is shared with ScriptHost).
    bool Registered() const override { return core.connection.HasSocket() && core.connection.Registered(); }
    void Echo(WindowId window, std::string_view text, int colour, int indent) override {
        // The width is set to 0 so that the echo of the user's own text uses the whole window
        // instead of wrapping at a fixed column.
        PrintAttributes attributes;
        attributes.wrapColumns = 0;
        attributes.indent = indent;
        core.windows.PrintLine(window ? window : core.windows.StatusWindow(), text, colour, attributes);
    }
    void SetAway(bool away) override { core.dispatcher.SetAway(away); }
    void SetQuitting() override { core.connection.MarkUserQuit(); }
    WindowId OpenQueryWindow(std::string_view nick) override {
        // A query the user opens himself is never iconified.
        auto& iconify = core.settings.options[Opt::IconifyQueries];
        const auto saved = iconify;
        iconify = 0;
        const WindowId id = core.windows.OpenWindow(nick, kOpenNormal);
        // The option belongs to the user's settings and would be saved with them, so the value
        // changed for this one call has to be put back.
        iconify = saved;
        return id;
    }
    void RaiseWindow(WindowId window) override { BringToTop(window); }
    DccChatLink* Chats() override { return &core.dcc; }

    // ChannelFolderHost (Beep is shared).
    bool FolderCanSend() const override { return core.connection.HasSocket() && core.connection.Registered(); }
    void SendFolderLine(std::string_view line) override { core.connection.SendServerLine(line, Counted::No); }

    // ChannelDialogHost (Beep is shared).
    std::optional<ChannelDialogData> TakeChannelDialog() override { return std::exchange(core.channelDialog, {}); }
    void SendChannelLine(std::string_view line) override { core.connection.SendServerLine(line, Counted::No); }

    // LinksHost (Beep is shared).
    void RunInStatus(std::string_view line) override {
        core.interpreter.RunCommandLine(core.windows.StatusWindow(), line, RunMode::Script, {});
    }
    void CopyText(std::string_view text) override { core.platform.clipboard.SetText(text); }
    void SaveOptions() override {
        // The qualifier is needed: inside this class the plain name means this member function,
        // which would hide the free one.
        if (auto saved = zolv::SaveOptions(core.config, core.settings); !saved) core.PrintProblems({saved.error()});
    }
    bool ListWindowAction(WindowId window, WindowRole role, ListAction action, int row) override {
        // A links window acts only when it is the one `links` currently holds, and only on
        // activation. URL lists get every action together with the selected rows, and any other
        // window answers false, meaning not handled.
        if (role == WindowRole::Links && window == core.links.Window() && action == ListAction::Activate)
            return core.links.ConnectToLink(row);
        if (role == WindowRole::UrlList) return core.urls.Action(action, row, ListSelection(window));
        return false;
    }
    std::vector<PopupItem> ListWindowPopup(WindowId window, WindowRole role) override {
        if (role == WindowRole::Links && window == core.links.Window()) return core.links.Popup();
        if (role == WindowRole::UrlList) return core.urls.Popup(ListSelection(window));
        return {};
    }

    // TransferSessions.
    bool TransfersInProgress() const override { return core.dcc.TransfersInProgress(); }

    // InputHost (Beep, FocusInput, BringToTop and ChannelsListFilling are shared).
    const Settings& InputSettings() const override { return core.settings; }
    int RunCommandLine(WindowId window, std::string_view line, RunMode mode, std::string_view parameters) override {
        return core.interpreter.RunCommandLine(window, line, mode, parameters);
    }
    void SetInputText(WindowId window, std::string_view text) override { core.platform.ui.SetInputText(window, text); }
    InputLineState InputLine(WindowId window) const override {
        return {core.platform.ui.InputText(window), core.platform.ui.InputCaret(window)};
    }
    void SetInputLine(WindowId window, const InputLineState& line) override {
        core.platform.ui.SetInputLine(window, line.text, line.caret);
    }
    std::int64_t Now() const override { return core.platform.clock.Now(); }
    ShowState GetShowState(WindowId window) const override { return core.platform.ui.GetShowState(window); }
    void Minimise(WindowId window) override { core.platform.ui.SetShowState(window, ShowState::Minimised); }
    Size ClientSize(WindowId window) const override { return core.platform.ui.ClientSize(window); }
    void ShowHelpContents() override { core.platform.help.ShowContents(); }
    bool ShowHelpAtInput(WindowId window) override {
        // The word is the one under the caret, so F1-style help depends on where the caret stands
        // and not on the start of the line.
        const std::string text = core.platform.ui.InputText(window);
        const std::string_view word = WordAtCursor(text, core.platform.ui.InputCaret(window));
        // Words of a chat line are no topics, even where one spells a command.
        if (!word.starts_with('/') && !word.starts_with('$')) return false;
        return ShowHelpTopic(word, core.interpreter, core.platform.help, TopicMatch::Whole);
    }
    void ShowHelpSearch() override { core.platform.help.ShowKeyword(""); }
    const std::deque<std::string>& RecentSenders() const override { return core.dispatcher.LastPrivateSenders(); }
    const AliasTable& Aliases() const override { return core.aliases; }
    std::vector<PopupItem> UserPopup(PopupKind kind, bool forNotifyList) override {
        const PopupMenu* menu = core.popups.Menu(kind);
        // A kind without a menu starts from an empty list, so the notify list still gets its own
        // two items even when the user has defined no popup.
        std::vector<PopupItem> items = menu ? ItemsOf(menu->entries) : std::vector<PopupItem>{};
        // The notify list adds its own: the list in the status window and its page of the Options dialog.
        if (forNotifyList) {
            // The default item is a separator and is left out when nothing stands above it.
            if (!items.empty()) items.push_back({});
            items.push_back({kNotifyPopupShow, "&Show Notify List"});
            items.push_back({kNotifyPopupEdit, "&Edit Notify List..."});
        }
        return items;
    }
    void ShowPopupMenu(WindowId window, const std::vector<PopupItem>& items, int x, int y, bool fromNickList) override {
        // The choice comes back later as a bare command number. RunMenuCommand reads this flag
        // then, to tell the popup item whether the nick list was in use.
        core.popupFromNickList = fromNickList;
        core.platform.ui.ShowPopupMenu(window, items, x, y);
    }
    const TextMetrics& FixedFontMetrics() const override { return core.platform.ui.Metrics(WindowId{}); }
    int ListRowCount(WindowId window) const override { return core.ListRowCount(window); }
    std::string ListRowText(WindowId window, int row) const override { return core.ListRowText(window, row); }
    std::vector<int> ListSelection(WindowId window) const override {
        const auto it = core.listSelections.find(window);
        return it == core.listSelections.end() ? std::vector<int>{} : it->second;
    }
    bool ChannelsListFilling() const override { return core.dispatcher.ChannelsListActive(); }

    // ChannelHost (Channel and CloseWindow are shared with ProtocolWindows).
    bool Connecting() const override { return core.connection.Connecting(); }
    bool Registering() const override { return core.connection.Registering(); }
    bool WaitingForNick() const override { return core.connection.NickPromptShown(); }
    void AdoptAlternateNick(std::string_view nick) override { core.connection.AdoptAlternateNick(nick); }
    void RequestDisconnect() override { core.connection.RequestDisconnect(); }
    void DropConnection() override { core.connection.DropConnection(); }
    void ConnectAfter(std::chrono::milliseconds delay, bool fromGroup) override {
        // The choice between the server group and a single server is made before the timer is
        // armed, so it is in place when the attempt starts.
        core.connection.UseServerGroup(fromGroup);
        core.connection.ArmConnectTimer(delay);
    }
    void ScheduleOp(int seconds, std::string_view channel, std::string_view nick) override {
        core.dispatcher.ScheduleOp(seconds, channel, nick);
    }
    bool ChannelsListActive() const override { return core.dispatcher.ChannelsListActive(); }
    void ChannelsListRequested() override { core.dispatcher.ChannelsListRequested(); }
    void ClearBanList() override { core.dispatcher.ClearBanList(); }
    void SetChannelsListMatch(std::string_view match) override {
        // The match comes from the caller, while the hide text is taken from the settings again,
        // because both are set in one call and leaving it out would clear it.
        core.dispatcher.SetChannelsListFilter(match, UnscrambleHideText(core.settings.channelsListHide));
    }
    void LookUpAddress(std::string_view nick, std::function<void(std::string_view address)> action) override {
        core.lookups.Queue(nick, std::move(action));
    }

    // UtilityHost (CloseWindow is shared with ProtocolWindows).
    void PrintPlain(WindowId window, std::string_view text, int colour) override {
        core.windows.PrintText(window ? window : core.windows.StatusWindow(), text, colour);
    }
    void StartBeeps(int count, int delayMs) override { core.StartBeepSequence(count, delayMs); }
    void RefreshFrameTitle() override { core.ShowFrameTitle(); }
    bool OpenDialog(std::string_view name) override {
        if (EqualsNoCase(name, "userinfo")) {
            // The dialog shows the model, which starts empty.
            core.OpenUserInfoDialog(UserInfo{});
            return true;
        }
        // The answer says whether the front end has such a dialog. The empty callback is there
        // because nothing needs doing when it closes.
        return static_cast<bool>(core.platform.dialogs.Open(name, [](bool) {}));
    }
    void ChooseWindowFont(WindowId window) override {
        core.fonts.ChooseWindowFont(window ? window : core.windows.StatusWindow());
    }
    bool UserInfoDialogOpen() const override { return core.userInfo.IsOpen(); }
    void CollectUserInfo(std::string_view nick) override { core.dispatcher.CollectUserInfo(nick); }
    void ShowUrlList() override { core.urls.ShowUrlList(); }
    void DropMarkedUrls() override {
        // Written at once, as every other change of the list is.
        core.urls.DropMarked();
        core.SaveUrlList();
    }
    std::optional<std::string> PlayTarget() const override { return core.play.PlayingTarget(); }
    std::string SelectedListEntry(WindowId window) const override { return core.SelectedListEntry(window); }
    std::vector<std::string> OnlineNotifyNicks() const override {
        std::vector<std::string> nicks;
        for (const NotifyEntry& entry : core.notify.Entries())
            if (entry.online) nicks.push_back(entry.nick);
        return nicks;
    }
    std::optional<std::string> SelectedNotifyEntry() const override {
        const WindowId window = core.notify.Window();
        // No window and no selected row both give nullopt, so the caller need not tell the two
        // apart.
        if (!window) return std::nullopt;
        std::string nick = core.SelectedListEntry(window);
        if (nick.empty()) return std::nullopt;
        return nick;
    }
    std::optional<std::string> DdeRequest(std::string_view service, std::string_view topic,
                                          std::string_view item) override {
        return core.dde.RequestNow(service, topic, item);
    }
    // ScriptHost: remote scripting's answers.
    std::optional<std::string> InternalAddress(std::string_view nick) const override {
        return core.remote.KnownAddress(nick);
    }
    std::optional<std::string> BuildMask(std::string_view address, int type) const override {
        // Qualified so that the call reaches the free function and not this member again.
        return zolv::BuildMask(address, type);
    }
    std::optional<std::string> UserLevel(std::string_view address) const override {
        return core.remote.LevelText(address);
    }
    const RemoteEvent* CurrentRemoteEvent() const override { return core.remote.Current(); }
    // A nick without an address stands for its known address, or any.
    std::string AddressOf(std::string_view who) const {
        if (who.find('!') != std::string_view::npos) return std::string(who);
        if (const auto known = core.remote.KnownAddress(who)) return *known;
        // An unknown "bob" becomes "bob!*@*", which still has the nick!user@host form the lists
        // are matched against.
        return std::string(who) + "!*@*";
    }
    bool OnAutoOpList(std::string_view who, std::string_view channel) const override {
        return core.people.AutoOpMatch(AddressOf(who), channel).has_value();
    }
    bool OnIgnoreList(std::string_view who, std::string_view kinds) const override {
        // The address is put in lower case before it is matched against the ignore list; the
        // lookup of the auto-op list above passes it as it stands.
        return core.people.IgnoreMatch(ToLowerAscii(AddressOf(who)), kinds).has_value();
    }
    bool OnProtectList(std::string_view nick, std::string_view channel) const override {
        return core.people.ProtectMatch(nick, channel).has_value();
    }
    bool OnNotifyList(std::string_view nick) const override {
        for (const StringItem& item : core.settings.notify) {
            const std::string_view entry = item.text;
            // An entry may carry more text after the nick: "bob a friend" is compared as "bob".
            // Without a blank, find gives npos and the whole entry is the nick.
            if (EqualsNoCase(entry.substr(0, entry.find(' ')), nick)) return true;
        }
        return false;
    }

private:
    Zolv& core;
};

// Builds every subsystem and ties them together, but loads nothing and opens no window; Start does
// that. Members are initialised in the order the class declares them, whatever this list says, so
// `startup` must be declared before `config`, which is built from it. `adapters` must precede the
// subsystems that receive it by reference, and these may only store that reference while the rest
// is still missing.
Zolv::Zolv(Platform platformParts, StartupOptions startupOptions)
    : platform(platformParts),
      startup(std::move(startupOptions)),
      config(platform.env.BaseDirectory(), SettingsPathFor(platform.env, startup), HomeOf(platform.env)),
      adapters(std::make_unique<Adapters>(*this)),
      windows(platform, settings),
      input(*adapters, windows),
      connection(platform, settings),
      socks(platform, settings, connection),
      protocolServer(connection),
      dispatcher(platform, settings, *adapters, protocolServer),
      ctcp(platform.clock, settings, *adapters, protocolServer),
      notify(platform, settings, *adapters, protocolServer),
      urls(platform, settings, windows),
      dde(platform, settings),
      identd(platform, settings,
             [this](std::string_view text, int colour, bool before, bool after) {
                 // The callback looks up the status window at each message, because none is open
                 // yet when the identd is built.
                 const WindowId status = windows.StatusWindow();
                 if (before) windows.PrintSeparator(status, kSeparatorColour);
                 windows.PrintText(status, text, colour);
                 if (after) windows.PrintSeparator(status, kSeparatorColour);
             }),
      sounds(platform.sound, settings, *adapters, *adapters),
      fingerClient(platform, settings, *adapters, protocolServer),
      fingerServer(platform, settings,
                   [this](std::string_view line) {
                       PrintAttributes wide;
                       wide.wrapColumns = 0;
                       windows.PrintLine(windows.StatusWindow(), line, 3, wide);
                   }),
      userInfo(platform.clock, settings),
      links(windows, platform.ui, settings, *adapters),
      interpreter(*adapters),
      remote(interpreter, settings),
      people(settings),
      messaging(*adapters, *adapters, settings),
      dcc(platform, settings, windows, connection),
      setup(settings),
      optionsDialog(settings),
      logging(platform, settings, config, windows),
      beeping(settings, config, windows),
      onTop(platform.ui, config, windows),
      timers(*adapters, interpreter),
      channelCommands(*adapters, *adapters, *adapters, settings),
      utilityCommands(*adapters, *adapters, *adapters, platform, settings, config, connection, logging),
      play(*adapters, interpreter, platform.timers, config),
      scriptFiles(*adapters, settings, config),
      timerDialog(settings, timers),
      fonts(platform, settings, config, windows),
      channelsListLink(*this),
      channelsListDialog(settings, channelsListLink) {
    // Set ahead of LoadSettings, since many paths here are built from the base directory.
    settings.baseDirectory = platform.env.BaseDirectory();
    settings.settingsPath = SettingsPathFor(platform.env, startup);
    // Mixes the time of the start into the fixed seed, so that two starts at different times do
    // not give scripts the same row of numbers.
    adapters->randomState ^= std::uint64_t(platform.clock.Now()) * 0x100000001B3ull;
    // The window list keeps plain pointers to the adapters here; the destructor takes the two hook
    // pointers back before the members go.
    windows.SetCloseHooks(adapters.get());
    windows.SetOutputHooks(adapters.get());
    windows.SetPlacementStore(&adapters->placements);
    interpreter.SetAliasTable(&aliases);
    RegisterAliasCommand(interpreter, aliases);
    RegisterMessagingCommands(interpreter, messaging);
    RegisterChannelCommands(interpreter, channelCommands);
    RegisterUtilityCommands(interpreter, utilityCommands);
    RegisterTimerCommands(interpreter, timers);
    RegisterPlayCommand(interpreter, play);
    // Loading popups from a script file can change the menu bar's own menu, hence the callback
    // that shows it afresh.
    SetScriptFileHandlers(scriptFiles, aliases, popups, interpreter.Vars(), [this] { RefreshUserMenu(); });
    RegisterScriptFileCommands(interpreter, scriptFiles);
    SetRemoteFileHandlers(scriptFiles, remote, settings.files.raw);
    RegisterFlushCommand(interpreter, remote, [this](std::string_view nick) {
        // The callback answers whether a nick is on any channel this client has open, going by the
        // nick lists at the moment of the question.
        for (const auto& [window, state] : channels)
            if (state->nicks.Contains(nick)) return true;
        return false;
    });
    interpreter.RegisterCommand("debug", [this](CommandCall& call) {
        dispatcher.DebugCommand(call.Word(1));
        return kRunCompleted;
    });
    interpreter.RegisterCommand("dns", [this](CommandCall& call) {
        connection.Dns().DnsCommand(call.window, call.Rest(1), call.remote);
        return kRunCompleted;
    });
    WireConnection();
    // Each subsystem names its part of the dispatcher; they are handed over once.
    ProtocolParts protocolParts;
    // WireCtcp fills in its share of the parts and WireRemote adds the rest below. SetParts must
    // come after both, or the dispatcher would be handed a half-filled set.
    WireCtcp(protocolParts);
    WireDcc();
    ProtocolHooks protocolHooks;
    protocolHooks.eventBeep = [this] { StartBeepSequence(settings.options[Opt::BeepCount]); };
    protocolHooks.dropPlayEntries = [this](std::string_view target) { play.DropTarget(target); };
    protocolHooks.enableListButton = [this] { ScheduleToolbarRefresh(); };
    protocolHooks.showLinks = [this](const std::vector<std::string>& collected) { links.Show(collected); };
    // True while the channel is the one whose window asked for channel information, which
    // OpenChannelDialog ends with InfoDone. Names are compared without regard to case.
    protocolHooks.banListWanted = [this](std::string_view channel) {
        const WindowRecord* record = windows.FindWindowRecord(channelCommands.InfoWindow());
        return record && EqualsNoCase(record->name, channel);
    };
    protocolHooks.openChannelCentral = [this](std::string_view channel, const std::vector<std::string>& bans) {
        OpenChannelDialog(channel, bans);
    };
    // This sets the whole group of hooks from scratch. The wiring functions called after it read
    // the hooks back, add their own and set them again, so this call must come before them.
    dispatcher.SetHooks(std::move(protocolHooks));
    WireRemote(protocolParts);
    WireServices();
    dispatcher.SetParts(protocolParts);
    WireUrls();
    WireDde();
}

void Zolv::WireRemote(ProtocolParts& parts) {
    RegisterRemoteCommands(interpreter, remote, lookups);
    RegisterPeopleCommands(interpreter, people, remote, lookups);
    parts.remote = &remote;
    parts.addresses = &remote.Addresses();
    parts.ignore = &people;
    parts.opLists = &people;
    Remote::Hooks hooks;
    // Without a window or a state for the channel the answer is no, and so it is for a rank of
    // voice.
    hooks.ownOp = [this](std::string_view channel) {
        const WindowRecord* record = windows.FindWindowByName(channel);
        const ChannelState* state = record ? Channel(record->id) : nullptr;
        return state && state->nicks.Query(connection.Nick()) == NickRank::Operator;
    };
    hooks.channelKey = [this](std::string_view channel) {
        const WindowRecord* record = windows.FindWindowByName(channel);
        const ChannelState* state = record ? Channel(record->id) : nullptr;
        return state ? state->key : std::string{};
    };
    hooks.switchesChanged = [this] { RefreshToolbar(false); };
    remote.SetHooks(std::move(hooks));
    // Works on a copy of the hooks set so far and hands it back at the end. Each lambda keeps the
    // earlier handler as `before`, which has to be captured before the assignment replaces it.
    ProtocolHooks protocolHooks = dispatcher.Hooks();
    // The user commands' address look-ups share the silent WHOIS with /ban's.
    protocolHooks.offerWhoisUser = [this, before = protocolHooks.offerWhoisUser](const ServerMessage& message) {
        if (before && before(message)) return true;
        return lookups.OfferWhoisUser(message.Word(3), message.Word(4), message.Word(5));
    };
    protocolHooks.holdsWhois = [this, before = protocolHooks.holdsWhois](std::string_view nick) {
        return (before && before(nick)) || lookups.Holds(nick);
    };
    protocolHooks.endWhois = [this, before = protocolHooks.endWhois](std::string_view nick) {
        // Both parties must hear that the WHOIS has ended, so the first answer is stored. A plain
        // `||` between the two calls would skip the second one whenever the first said yes.
        const bool held = before && before(nick);
        return lookups.End(nick) || held;
    };
    protocolHooks.noSuchNick = [this, before = protocolHooks.noSuchNick](std::string_view nick) {
        // Nobody can claim a missing nick for himself: the earlier handler and the look-ups are
        // both told.
        if (before) before(nick);
        lookups.End(nick);
    };
    dispatcher.SetHooks(std::move(protocolHooks));
    // /dns of a nick asks the address list first.
    connection.Dns().SetAddressFinder([this](std::string_view nick) -> std::optional<std::string> {
        const auto known = remote.KnownAddress(nick);
        if (!known) return std::nullopt;
        // Cuts the nick off: "bob!user@host" gives "user@host". Without a '!' find gives npos,
        // npos + 1 wraps to 0, and the whole address is returned.
        return known->substr(known->find('!') + 1);
    });
}

Zolv::~Zolv() {
    // The timers' callbacks hold a plain `this`, so any that still run must be stopped before the
    // object goes. Posted calls and answers from the credential store are covered by lifeToken
    // instead.
    if (tickTimer) platform.timers.Stop(tickTimer);
    if (vaultTimer) platform.timers.Stop(vaultTimer);
    if (beepTimer) platform.timers.Stop(beepTimer);
    windows.SetCloseHooks(nullptr);
    windows.SetOutputHooks(nullptr);
}

void Zolv::WireDcc() {
    dcc.RegisterCommands(interpreter);
    DccHooks hooks;
    hooks.eventBeep = [this] { StartBeepSequence(settings.options[Opt::BeepCount]); };
    hooks.beepSequenceRunning = [this] { return BeepSequenceRunning(); };
    hooks.saveNicks = [this] {
        if (auto saved = SaveListByName(config, settings, "DCCNicks"); !saved) PrintProblems({saved.error()});
    };
    hooks.saveOptions = [this] {
        // Options and directories are saved one after the other, and a failure of the first does
        // not keep the second from being tried. PrintProblems then reports the same text once.
        std::vector<Error> problems;
        if (auto saved = SaveOptions(config, settings); !saved) problems.push_back(saved.error());
        if (auto saved = SaveDirectories(config, settings); !saved) problems.push_back(saved.error());
        PrintProblems(problems);
    };
    hooks.saveFileServerWarning = [this] {
        if (auto saved = SaveFileServerWarning(config, settings); !saved) PrintProblems({saved.error()});
    };
    dcc.SetHooks(std::move(hooks));
    // CloseFrame asks through this pointer whether transfers are running, and skips the question
    // as long as it is null.
    transfers = adapters.get();
    ctcp.SetDcc(&dcc);
    dcc.SetRemoteEvents(&remote);
}

void Zolv::WireConnection() {
    // Unlike the dispatcher's hooks these are filled in place through a reference. WireCtcp and
    // WireServices add further ones to the same object later.
    ConnectionHooks& hooks = connection.Hooks();
    hooks.connectThroughSocks = [this](Endpoint server) { socks.StartSocksConnect(server); };
    socks.SetOpenFirewallPage([this] {
        // The flag must be cleared first: the Setup command would otherwise ask for the first page
        // and override the firewall page chosen on the next line.
        setupFirstPage = false;
        setup.SetPage(kSetupPageFirewall);
        RunMenuCommand(kCmdSetup);
    });
    hooks.serverLine = [this](std::string_view line) {
        dispatcher.DispatchServerLine(line);
        // Registration and channel lists change the toolbar as lines arrive.
        ScheduleToolbarRefresh();
    };
    hooks.negotiationLine = [this](std::string_view line) { dispatcher.LogRawLine(line); };
    hooks.print = [this](WindowId window, std::string_view text, int colour) {
        PrintAttributes attributes;
        // The wide flag holds for one line. It is taken and cleared together, so the line after it
        // wraps as usual without anyone resetting it.
        if (std::exchange(nextPrintWide, false)) attributes.wrapColumns = 0;
        windows.PrintLine(window ? window : windows.StatusWindow(), text, colour, attributes);
    };
    hooks.nextPrintWindowWidth = [this] { nextPrintWide = true; };
    hooks.statusWindow = [this] { return windows.StatusWindow(); };
    hooks.runCommand = [this](WindowId window, std::string_view line) {
        interpreter.RunCommandLine(window ? window : windows.StatusWindow(), line, RunMode::Script);
    };
    hooks.openSetup = [this] {
        // Marks the request before the command runs, because the Setup command takes the flag and
        // turns it into a request for the first page.
        setupFirstPage = true;
        RunMenuCommand(kCmdSetup);
    };
    hooks.connectionClosed = [this] {
        // The proxy exchange is reset along with the connection, so the next attempt does not
        // start in the middle of an old one. Everything that talks through the connection is then
        // told that it is gone.
        socks.Reset();
        ScheduleToolbarRefresh();
        play.Stop();
        notify.OnConnectionClosed();
        fingerClient.OnConnectionClosed();
    };
    hooks.resetForConnect = [this] {
        ScheduleToolbarRefresh();
        dispatcher.ResetForConnect();
        notify.OnConnectStart();
        channelCommands.Clear();
        lookups.Clear();
        // A new connection starts with no channel: there is no server to part
        // from, so the windows just close.
        std::vector<WindowId> open;
        // The ids are collected first, because closing a window removes its record from the very
        // list that would be walked.
        for (const WindowRecord& record : windows)
            if (record.kind == WindowKind::Channel) open.push_back(record.id);
        for (WindowId id : open) {
            // Both copies of the flag are set, in the record and in the channel's state, since
            // CloseWindow merges them and either one alone marks the channel as parted.
            if (WindowRecord* record = windows.FindWindowRecord(id)) record->parted = true;
            if (ChannelState* state = Channel(id)) state->parted = true;
            CloseWindow(id);
        }
    };
    hooks.established = [this] {
        ScheduleToolbarRefresh();
        dispatcher.OnEstablished();
    };
    hooks.statusCaption = [this](std::string_view caption) {
        if (const WindowId status = windows.StatusWindow()) platform.ui.SetTitle(status, caption);
    };
    hooks.eventBeep = [this] { StartBeepSequence(settings.options[Opt::BeepCount]); };
    hooks.onlineTime = [this]() -> std::optional<std::pair<int, int>> {
        // No value means the online timer is off; otherwise the pair holds hours and minutes.
        if (!settings.options[Opt::TimerRunning]) return std::nullopt;
        return std::pair{int(settings.options[Opt::TimerHours]), int(settings.options[Opt::TimerMinutes])};
    };
    hooks.onlineTimerConnected = [this] {
        // The time stamp is renewed even when the timer is off, so the next tick does not count
        // the time spent offline. The totals go back to zero unless the option to keep them is
        // set.
        onlineLastUpdate = platform.clock.Now();
        if (settings.options[Opt::TimerRunning] && settings.options[Opt::TimerKeep] == 0)
            settings.options[Opt::TimerHours] = settings.options[Opt::TimerMinutes] =
                settings.options[Opt::TimerSeconds] = 0;
    };
    // Handed out once: a reconnect later in the same run finds an empty text and does not join the
    // start-up channel through this again.
    hooks.takePendingJoins = [this] { return std::exchange(pendingJoins, std::string{}); };
    hooks.userModeText = [this] { return dispatcher.UserModeText(); };
}

void Zolv::WireCtcp(ProtocolParts& parts) {
    parts.ctcp = &ctcp;
    parts.notify = &notify;
    ctcp.SetRemote([this] { return &dispatcher.Remote(); });
    CtcpHooks hooks;
    // Idle time counts from the last input, or from the start of the program when nothing has been
    // typed yet.
    hooks.idleSeconds = [this] { return platform.clock.Now() - std::max(startTime, input.LastInputTime()); };
    hooks.querySound = [this] { dispatcher.PlayEventSound(EventSound::Query); };
    hooks.soundRequest = [this](std::string_view nick, std::string_view rest, WindowId window) {
        return sounds.HandleSoundRequest(nick, rest, window);
    };
    hooks.userInfoOpenFor = [this](std::string_view nick) { return userInfo.OpenFor(nick); };
    hooks.userInfoReply = [this](std::string_view line) {
        userInfo.SetReply(line);
        ShowUserInfoText();
    };
    ctcp.SetHooks(std::move(hooks));
    RegisterCtcpCommand(interpreter, ctcp, [this] { return connection.HasSocket() && connection.Connected(); });

    notify.SetRemote([this] { return &dispatcher.Remote(); });
    NotifyHooks notifyHooks;
    notifyHooks.connected = [this] { return connection.HasSocket() && connection.Connected(); };
    notifyHooks.channelsListActive = [this] { return dispatcher.ChannelsListActive(); };
    notifyHooks.notifyButton = [this](bool lit) {
        toolbarNotifyLit = lit;
        ScheduleToolbarRefresh();
        // A minimised notify window shows the news on its icon too.
        const WindowId window = notify.Window();
        // The record is looked up only when the light goes on and a notify window exists, so
        // switching it off leaves the icon as it is.
        WindowRecord* record = lit && window ? windows.FindWindowRecord(window) : nullptr;
        if (record && platform.ui.GetShowState(window) == ShowState::Minimised) {
            record->iconState = IconState::NewText;
            platform.ui.InvalidateIcon(window);
        }
    };
    notifyHooks.onTop = [this](WindowId window) {
        // Being the active window is not enough, since a minimised window can be the active one
        // without showing its text.
        return windows.ActiveWindow() == window && platform.ui.GetShowState(window) != ShowState::Minimised;
    };
    notify.SetHooks(std::move(notifyHooks));
    RegisterNotifyCommand(interpreter, notify);
    ConnectionHooks& steps = connection.Hooks();
    steps.firstMotdDone = [this] {
        ScheduleToolbarRefresh();
        notify.OnFirstMotd();
        // A front end without the folder dialog simply shows none: no beep on every connect.
        if (settings.options[Opt::FolderOnConnect] != 0) platform.dialogs.Open("channelfolder", [](bool) {});
    };
}

void Zolv::WireUrls() {
    UrlListHooks hooks;
    hooks.bringToTop = [this](WindowId window) { adapters->BringToTop(window); };
    hooks.closeWindow = [this](WindowId window) { CloseWindow(window); };
    hooks.onTop = [this](WindowId window) {
        return windows.ActiveWindow() == window && platform.ui.GetShowState(window) != ShowState::Minimised;
    };
    // An entry's description comes from the text it was caught in: it is said
    // as it stands, never run as a command.
    hooks.runCommandLine = [this](WindowId window, std::string_view line) {
        return interpreter.RunCommandLine(window, line, RunMode::PlainText);
    };
    hooks.openOptionsPage = [this] { OpenOptionsDialog(OptionEditor::UrlCatcher); };
    hooks.save = [this] { SaveUrlList(); };
    hooks.indicator = [this](bool) { ScheduleToolbarRefresh(); };
    urls.SetHooks(std::move(hooks));

    // The channels list catches the addresses of the topics it shows.
    ProtocolHooks protocolHooks = dispatcher.Hooks();
    // Added to a copy of the hooks set before, so the ones of the earlier wiring stay in force.
    protocolHooks.catchUrl = [this](std::string_view text) { urls.CatchUrls(text); };
    dispatcher.SetHooks(std::move(protocolHooks));
}

void Zolv::SaveUrlList() {
    if (auto saved = SaveListByName(config, settings, "WWW"); !saved) PrintProblems({saved.error()});
}

void Zolv::WireDde() {
    DdeHooks hooks;
    hooks.nickname = [this] { return connection.Nick(); };
    hooks.connection = [this] {
        // The order matters: a connection that has its socket but has not finished registering is
        // not yet of use to a DDE client, and is therefore reported as connecting by the second
        // test.
        if (connection.HasSocket() && connection.Registered()) return DdeConnection::Connected;
        if (connection.Connecting() || connection.Connected()) return DdeConnection::Connecting;
        return DdeConnection::NotConnected;
    };
    hooks.channels = [this] {
        std::vector<std::string> names;
        for (const WindowId id : adapters->ChannelWindows()) names.push_back(adapters->NameOf(id));
        return names;
    };
    hooks.activeWindowName = [this] {
        const WindowRecord* active = windows.FindWindowRecord(windows.ActiveWindow());
        return active ? active->name : std::string{};
    };
    hooks.members = [this](std::string_view channel) -> std::optional<std::vector<std::string>> {
        const WindowRecord* record = windows.FindWindowByName(channel);
        const ChannelState* state = record ? Channel(record->id) : nullptr;
        // An unknown channel gives nullopt, which differs from a channel with an empty nick list.
        if (!state) return std::nullopt;
        std::vector<std::string> members;
        for (std::size_t i = 0; i < state->nicks.Size(); ++i) members.push_back(state->nicks.MirrorText(i));
        return members;
    };
    hooks.runInActiveWindow = [this](std::string_view line) {
        const WindowRecord* active = windows.FindWindowRecord(windows.ActiveWindow());
        // A line from outside goes to the active window only when that is a channel or a query.
        // For lists, DCC windows and the rest the status window stands in, as plain text has no
        // receiver there.
        const bool talk = active && (active->kind == WindowKind::Channel || active->kind == WindowKind::Query);
        interpreter.RunCommandLine(talk ? active->id : windows.StatusWindow(), line, RunMode::Typed);
    };
    hooks.runInStatus = [this](std::string_view line) {
        interpreter.RunCommandLine(windows.StatusWindow(), line, RunMode::Typed);
    };
    // Replaces what was waiting before, including a channel from the command line that has not
    // been joined yet.
    hooks.joinAfterConnect = [this](std::string_view channel) { pendingJoins = std::string(channel); };
    hooks.sendServerLine = [this](std::string_view line) { connection.SendServerLine(line, Counted::No); };
    hooks.raiseFrame = [this] {
        platform.ui.RaiseFrame();
        if (const WindowId active = windows.ActiveWindow()) platform.ui.Activate(active);
    };
    hooks.print = [this](std::string_view text, int colour, bool wide) {
        PrintAttributes attributes;
        if (wide) attributes.wrapColumns = 0;
        windows.PrintLine(windows.StatusWindow(), text, colour, attributes);
    };
    dde.SetHooks(std::move(hooks));
    dde.Register(interpreter);
}

void Zolv::WireServices() {
    // Set here and not in WireConnection, but it lands in the same hooks object. It gets the ident
    // server ready again for each connection attempt.
    connection.Hooks().rearmIdentd = [this] { identd.OnConnectStart(); };
    RegisterSoundCommands(interpreter, sounds);

    FingerHooks finger;
    finger.connected = [this] { return connection.HasSocket() && connection.Connected(); };
    finger.findAddress = [this](std::string_view nick) { return dispatcher.Addresses().Find(nick); };
    // The menu is rebuilt even if saving fails, so it shows the history as it is in memory.
    finger.historyChanged = [this] {
        if (auto saved = SaveListByName(config, settings, "Finger"); !saved) PrintProblems({saved.error()});
        platform.ui.SetFingerMenu(fingerClient.MenuItems());
    };
    finger.runningChanged = [this](bool) {
        platform.ui.SetFingerMenu(fingerClient.MenuItems());
        RefreshToolbar(false);
    };
    finger.openDialog = [this] {
        if (!platform.dialogs.Open("finger", [](bool) {})) platform.ui.Beep();
    };
    fingerClient.SetHooks(std::move(finger));
    RegisterFingerCommand(interpreter, fingerClient);

    UserInfoModel::Host central;
    central.registered = [this] { return connection.HasSocket() && connection.Registered(); };
    central.send = [this](std::string_view line) { connection.SendServerLine(line, Counted::No); };
    central.beep = [this] { platform.ui.Beep(); };
    userInfo.SetHost(std::move(central));

    ProtocolHooks protocolHooks = dispatcher.Hooks();
    // A WHOIS that /finger waits for is the finger client's first.
    protocolHooks.offerWhoisUser = [this, before = protocolHooks.offerWhoisUser](const ServerMessage& message) {
        // WireServices runs after WireRemote, so `before` leads to the address look-ups. The short
        // circuit is wanted here: an answer the finger client takes is not offered to them as
        // well.
        return fingerClient.OfferWhoisUser(message) || (before && before(message));
    };
    protocolHooks.holdsWhois = [this, before = protocolHooks.holdsWhois](std::string_view nick) {
        return fingerClient.HoldsWhois(nick) || (before && before(nick));
    };
    protocolHooks.endWhois = [this, before = protocolHooks.endWhois](std::string_view nick) {
        // The earlier handler is called ahead of the return line, so that a yes from the finger
        // client cannot keep the look-ups from hearing that the WHOIS is over.
        const bool held = before && before(nick);
        return fingerClient.EndWhois(nick) || held;
    };
    protocolHooks.noSuchNick = [this, before = protocolHooks.noSuchNick](std::string_view nick) {
        fingerClient.NoSuchNick(nick);
        if (before) before(nick);
    };
    protocolHooks.userInfoDialogOpen = [this] { return userInfo.IsOpen(); };
    protocolHooks.openUserInfo = [this](const UserInfo& info) { OpenUserInfoDialog(info); };
    protocolHooks.userInfoStatus = [this](std::string_view text) {
        userInfo.SetReply(text);
        ShowUserInfoText();
    };
    dispatcher.SetHooks(std::move(protocolHooks));
}

void Zolv::OpenUserInfoDialog(const UserInfo& info) {
    // The model is filled before the dialog is opened, as the dialog shows what the model holds. A
    // front end that cannot open it leaves an empty handle, and the text is printed instead.
    userInfo.Open(info);
    userInfoDialog = platform.dialogs.Open("userinfo", [life = std::weak_ptr<char>(lifeToken), this](bool) {
        if (!life.expired()) UserInfoDialogClosed();
    });
    if (userInfoDialog) {
        ShowUserInfoText();
        return;
    }
    // No dialog to show it in (zolv-headless): the text goes to the status window.
    std::string_view text = userInfo.InformationText();
    // Cuts the text at each "\r\n" and prints the pieces. "a\r\nb" gives two lines; a break at the
    // very end gives no empty line after it.
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        std::string line(text.substr(0, end));
        for (char& c : line)
            if (c == '\t') c = ' ';
        PrintStatus(line, 1);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 2);
    }
    // No dialog will report its closing here, so the cleaning up that belongs to it is done
    // directly; the model would otherwise go on counting as open.
    UserInfoDialogClosed();
}

void Zolv::ShowUserInfoText() {
    // Replies may still arrive when the dialog has gone; they are dropped here and do not reach an
    // empty handle.
    if (!userInfoDialog || !userInfo.IsOpen()) return;
    std::string text = userInfo.InformationText();
    if (!userInfo.Reply().empty())
        text += (text.empty() ? "" : "\r\n") + std::string("Ctcp reply:\t") + userInfo.Reply();
    platform.dialogs.ShowText(userInfoDialog, text);
}

void Zolv::UserInfoDialogClosed() {
    // The handle is emptied first, so that a text coming in during the steps below finds no dialog
    // to go to.
    userInfoDialog = {};
    userInfo.Close();
    dispatcher.ClearUserInfo();
    if (auto saved = SaveListByName(config, settings, "UserCentral"); !saved) PrintProblems({saved.error()});
}

ChannelState* Zolv::Channel(WindowId window) {
    const auto it = channels.find(window);
    return it == channels.end() ? nullptr : it->second.get();
}

// Runs the command from the event loop, not within the caller. By then the object may be gone or
// the frame closed, so both are checked before the command runs.
void Zolv::PostMenuCommand(int command) {
    platform.poster.Post([life = std::weak_ptr<char>(lifeToken), this, command] {
        if (!life.expired() && !ended) RunMenuCommand(command);
    });
}

// Reading the request also clears it, so opening Setup by hand later does not jump to the first
// page again.
bool Zolv::TakeSetupFirstPageRequest() { return std::exchange(setupFirstPage, false); }

void Zolv::PrintStatus(std::string_view text, int colour) { windows.PrintLine(windows.StatusWindow(), text, colour); }

void Zolv::PrintProblems(const std::vector<Error>& problems) {
    // One unwritable file fails every group alike: say it once.
    std::vector<std::string_view> said;
    for (const Error& problem : problems) {
        // Compares the texts alone, so two errors of different kinds with the same words show up
        // once. The views point into `problems`, which outlives the loop.
        if (std::find(said.begin(), said.end(), problem.text) != said.end()) continue;
        said.push_back(problem.text);
        PrintStatus(problem.text, 3);
    }
}

// What has to be filled in before a connection can be tried at start-up; Start opens Setup when
// any of it is missing.
bool Zolv::IdentityComplete() const {
    const ServerEntry& server = settings.servers.current;
    return !settings.user.empty() && !settings.email.empty() && !settings.nick.empty() && !server.host.empty() &&
           server.port > 0;
}

void Zolv::Start() {
    // A second call does nothing, so timers and servers are not started twice.
    if (started) return;
    started = true;
    startTime = platform.clock.Now();

    LoadHooks load;
    load.nickFromCommandLine = !startup.nick.empty();
    if (load.nickFromCommandLine) {
        // The nick goes into the settings before they are loaded, and the flag tells LoadSettings
        // that it came from the command line. The alternate is set with it, even when none was
        // given.
        settings.nick = startup.nick;
        settings.anick = startup.alternateNick;
    }
    std::vector<Error> problems = LoadSettings(config, settings, load);
    notify.LoadNotifyList();
    // A listing the server sends unasked hides what the stored hide text says.
    dispatcher.SetChannelsListFilter({}, UnscrambleHideText(settings.channelsListHide));
    // The colour table follows the Windows colours option just read.
    windows.OnSystemColoursChanged();
    if (startup.server && startup.server->find_first_of(".:") == std::string::npos) {
        // A name without a dot or colon is a server group: the first attempt picks
        // its first server and retries walk the group.
        connection.SetCommandLineServer(*startup.server);
    } else if (startup.server) {
        // The command line's server is the current one for this run: it is
        // what start-up connects to and what is saved as the last server.
        ServerEntry entry = ParseServerEntry(*startup.server);
        // Without a usable port the entry gets 6667, the customary IRC port; IdentityComplete
        // would refuse a port of 0.
        if (entry.port <= 0) entry.port = 6667;
        settings.servers.current = entry;
    }
    pendingJoins = startup.startupChannel;
    // The table is filled from the lines just loaded and then marked as unchanged. SaveEverything
    // writes the alias file only when the mark is set, so an untouched table leaves it alone.
    aliases.Assign(settings.aliases);
    aliases.SetChanged(false);
    popups.ReadActiveFlags(settings);
    popups.Load(config, settings.files.popups);
    LoadVariables(interpreter.Vars(), config, settings.files.variables);
    remote.Load(config);
    ConvertOldRemoteDefinitions(config, remote, platform.dialogs);
    adapters->placements.Load(config);
    LoadSecrets();

    // The frame opens where it was left, before the status window takes its
    // size from the frame's.
    platform.ui.ShowFrame(FramePlacementOf(ParseWindowPlacement(settings.mainWindow)));
    windows.OpenWindow(kStatusWindowName, kOpenNormal);
    ShowFrameTitle();
    RefreshUserMenu();
    RefreshToolbar(true);
    platform.ui.SetFingerMenu(fingerClient.MenuItems());
    // Warnings and load problems had to wait until now, because they are printed to the status
    // window opened above.
    for (const std::string& warning : startup.warnings) PrintStatus("*** " + warning, 3);
    PrintProblems(problems);

    connection.SetWinsockReady(true);
    dde.Start();
    if (settings.IdentServerOn()) identd.StartIdentServer();
    if (settings.options[Opt::FingerServer]) fingerServer.Start(static_cast<std::uint16_t>(settings.fingerPort));
    // The clock behind all countdowns of the program. The handle is kept so that CloseFrame or the
    // destructor can stop it.
    tickTimer = platform.timers.Start(std::chrono::milliseconds(1000), Repeat::Every, [this] { OnSecondTick(); });
    onlineLastUpdate = platform.clock.Now();

    // The start-up connection step runs from the loop, after the frame is up.
    if (settings.options[Opt::ConnectOnStartup] || startup.connectAtStart) {
        if (IdentityComplete()) {
            ConnectAtStartup();
        } else {
            platform.ui.Beep();
            // The user has to complete the first page before connecting, and returning here keeps
            // the option below from posting Setup a second time.
            setupFirstPage = true;
            PostMenuCommand(kCmdSetup);
            return;
        }
    }
    if (settings.options[Opt::SetupOnStartup]) PostMenuCommand(kCmdSetup);
}

void Zolv::LoadSecrets() {
    // Without a store the state is not set to Waiting, so nothing later waits for an answer that
    // will not come.
    if (!platform.credentials.Available()) return;
    vaultState = VaultState::Waiting;
    platform.credentials.Load(kSecretVaultKey, [life = std::weak_ptr<char>(lifeToken), this](LoadedSecret found) {
        if (!life.expired()) SecretsLoaded(std::move(found));
    });
}

void Zolv::SecretsLoaded(LoadedSecret found) {
    // An answer counts once, while it is being waited for; in any other state it is ignored.
    if (vaultState != VaultState::Waiting) return;
    switch (found.kind) {
        case LoadedSecret::Kind::Found:
            vaultLoaded = DecodeSecrets(found.secret);
            FillSecrets(settings, vaultLoaded);
            ForgetStoredClearPasswords(vaultLoaded);
            // Remembers the text exactly as the store holds it, so that WriteSecrets can see
            // whether anything has changed since.
            vaultWritten = std::move(found.secret);
            vaultState = VaultState::Ready;
            break;
        case LoadedSecret::Kind::Missing:
            vaultState = VaultState::Ready;
            break;
        case LoadedSecret::Kind::Failed:
            vaultState = VaultState::Failed;
            PrintStatus("*** Unable to read the stored passwords: passwords are kept for this session only", 3);
            break;
    }
    // Passwords read in the clear from an old file, and those a save made
    // while the answer was on its way, go into the store now.
    if (vaultState == VaultState::Ready) WriteSecrets();
    // This follows a good, an empty and a failed answer alike, since connecting must not hang on
    // the passwords. Whichever comes first, the answer or the timer, clears the flag, so the
    // command is posted once; run twice, it would ask for a disconnect.
    if (connectAfterVault) {
        connectAfterVault = false;
        platform.timers.Stop(vaultTimer);
        vaultTimer = {};
        PostMenuCommand(kCmdConnect);
    }
}

void Zolv::WriteSecrets() {
    // Before the answer nothing is written: the answer writes what changed.
    if (vaultState == VaultState::Waiting || vaultState == VaultState::Failed) return;
    if (vaultState == VaultState::NoStore) {
        // Clear passwords of the file stay in it; only the others are lost.
        SecretMap fresh = CollectSecrets(settings);
        std::erase_if(fresh, [&](const auto& entry) { return HeldInTheClear(settings, entry.first, entry.second); });
        if (!toldNoStore && !fresh.empty()) {
            toldNoStore = true;
            PrintStatus("*** No desktop key store runs: passwords are kept for this session only", 3);
        }
        return;
    }
    SecretMap secrets = CollectSecrets(settings);
    std::string text = EncodeSecrets(secrets);
    // Saving often with unchanged passwords costs nothing this way. It also means an empty text
    // gets further only when something was stored before, and then the entry is removed.
    if (text == vaultWritten) return;
    if (text.empty()) {
        platform.credentials.Remove(kSecretVaultKey, [](bool) {});
    } else {
        platform.credentials.Store(
            kSecretVaultKey, text, [life = std::weak_ptr<char>(lifeToken), this, secrets](bool ok) {
                // The answer can come after the end of the program object. The secrets are
                // captured by value, so what is forgotten below is what was sent to the store,
                // even if the settings have changed meanwhile.
                if (life.expired()) return;
                if (!ok) {
                    PrintStatus("*** Unable to store the passwords: they are kept for this session only", 3);
                    return;
                }
                ForgetStoredClearPasswords(secrets);
            });
    }
    vaultWritten = std::move(text);
}

// The store holds these now: clear copies of them in the file go with the
// next save (a SOCKS one at once, since only Setup saves that section).
void Zolv::ForgetStoredClearPasswords(const SecretMap& stored) {
    std::erase_if(settings.clearPasswords, [&](const auto& entry) {
        auto it = stored.find(entry.first);
        // A clear copy goes only when the store holds the very same value; a password changed
        // since then keeps its copy until it is stored as well.
        return it != stored.end() && it->second == entry.second;
    });
    if (settings.clearPasswords.count(kSocksSecretKey) || config.Read("Socks", "Password").empty()) return;
    if (auto dropped = config.DeleteKey("Socks", "Password"); !dropped) PrintProblems({dropped.error()});
}

// The first server may need its password, which the store has not given yet.
void Zolv::ConnectAtStartup() {
    // Waits for the answer of the store or for the timer, whichever is first. With any other state
    // there is nothing to wait for, and the connection is asked for at once.
    if (vaultState == VaultState::Waiting) {
        connectAfterVault = true;
        vaultTimer = platform.timers.Start(std::chrono::seconds(kVaultWaitSeconds), Repeat::Once, [this] {
            vaultTimer = {};
            if (!connectAfterVault) return;
            connectAfterVault = false;
            PostMenuCommand(kCmdConnect);
        });
        return;
    }
    PostMenuCommand(kCmdConnect);
}

void Zolv::OnSecondTick() {
    // A message box opened by the previous tick runs a nested loop that can
    // deliver this tick; running the countdowns again would fire them twice.
    if (inTick) return;
    inTick = true;
    // Lets BaseDirectoryFiles look at the directory again once in this tick; later calls in the
    // same tick use the list they find.
    baseFilesCheckedInTick = false;
    ScheduleToolbarRefresh();

    connection.OnSecondTick();
    // While the Options dialog is open, entries that run out are to be held, so the lists do not
    // change beneath the copy the user is editing.
    const auto hold = optionsDialog.IsOpen() ? PeopleLists::HoldExpired::Yes : PeopleLists::HoldExpired::No;
    for (const std::string& text : people.OnSecondTick(hold)) PrintStatus(text, kColourInfo);
    identd.OnSecondTick();
    fingerServer.OnSecondTick();
    channelCommands.TickCooldown();
    dcc.OnSecondTick();
    // What follows needs a server that has accepted the client: timers, unbans, notify checks and
    // the online time stand still until then. The ident and finger servers and DCC go on without
    // it.
    if (connection.Registered()) {
        channelCommands.TickUnbans();
        dispatcher.OnSecondTick();
        timers.Tick();
        connection.TickFloodCheck();
        TickOnlineTimer();
        notify.OnSecondTick();
    }
    // Logs reach their files at least once a second.
    logging.FlushAll();
    // Cleared last, and it must be reached on every path, as a flag left standing would make each
    // later tick return at once.
    inTick = false;
}

void Zolv::TickOnlineTimer() {
    const std::int64_t now = platform.clock.Now();
    const std::int64_t elapsed = now - onlineLastUpdate;
    // The stamp moves on even when the timer is off or the clock went backwards, so neither a
    // pause nor a changed clock is added later as one large step.
    onlineLastUpdate = now;
    if (!settings.options[Opt::TimerRunning] || elapsed <= 0) return;
    auto& hours = settings.options[Opt::TimerHours];
    auto& minutes = settings.options[Opt::TimerMinutes];
    auto& seconds = settings.options[Opt::TimerSeconds];
    std::int64_t total = seconds + elapsed;
    const std::int64_t carriedMinutes = total / 60;
    // Works with the real time elapsed, so a late tick loses nothing: 58 seconds and 5 elapsed
    // make 63, which is 3 seconds and one minute to carry.
    seconds = std::int32_t(total % 60);
    if (carriedMinutes == 0) return;
    total = minutes + carriedMinutes;
    minutes = std::int32_t(total % 60);
    // Minutes past 59 are carried in the same way, 59 and 1 giving 0 and one hour more. The hours
    // stop at 32767 and do not wrap.
    hours = std::int32_t(std::min<std::int64_t>(hours + total / 60, 32767));
    // Reached only when a minute was carried, so the caption is not redrawn every second.
    connection.UpdateStatusCaption(true);
}

void Zolv::StartBeepSequence(int count) {
    // Only one sequence runs: a request while one runs is ignored.
    if (beepTimer) return;
    StartBeepSequence(count, settings.options[Opt::BeepDelay]);
}

void Zolv::StartBeepSequence(int count, int delayMs) {
    if (count <= 0) return;
    // Unlike the overload above, this one replaces a sequence that is running. The first beep
    // comes after one delay, not at once, and a negative delay counts as 0.
    if (beepTimer) platform.timers.Stop(beepTimer);
    beepTimer = {};
    beepsLeft = count;
    const int delay = std::max(0, delayMs);
    beepTimer = platform.timers.Start(std::chrono::milliseconds(delay), Repeat::Every, [this] {
        platform.ui.Beep();
        // The last beep ends the repeating timer. Emptying the handle is what BeepSequenceRunning
        // and the overload above rely on to see that the sequence is over.
        if (--beepsLeft <= 0) {
            platform.timers.Stop(beepTimer);
            beepTimer = {};
        }
    });
}

bool Zolv::CloseWindow(WindowId window) {
    if (ChannelState* state = Channel(window)) {
        // The channel's state knows whether it was left already, but the closing is decided on the
        // record, so the flag is copied over first. It is only ever set here, not cleared.
        if (WindowRecord* record = windows.FindWindowRecord(window)) record->parted = record->parted || state->parted;
    }
    // The window can refuse, and then its channel state and selection must stay. Both are dropped
    // after it has agreed, so the hooks that run while it closes can still use them.
    if (!windows.QueryCloseWindow(window)) return false;
    channels.erase(window);
    listSelections.erase(window);
    return true;
}

void Zolv::TypeLine(WindowId window, std::string_view line, bool plainText) {
    // A window that has gone in the meantime is replaced by the status window, so the line is not
    // lost.
    if (!windows.FindWindowRecord(window)) window = windows.StatusWindow();
    input.SubmitInput(window, {std::string(line)}, plainText);
}

void Zolv::SubmitInput(WindowId id, const std::vector<std::string>& lines, bool plainText) {
    input.SubmitInput(id, lines, plainText);
}

void Zolv::InputEdited(WindowId id, std::string_view text) { input.InputEdited(id, text); }

bool Zolv::KeyDown(WindowId id, Control focus, const KeyEvent& key) { return input.KeyDown(id, focus, key); }

void Zolv::PaintText(WindowId id, Canvas& canvas, Rect area) {
    // A DCC transfer window draws itself completely; for any other the call answers false and the
    // text area is painted over a fresh background.
    if (dcc.PaintTransfer(id, canvas, area)) return;
    windows.EraseBackground(canvas, area);
    windows.PaintTextArea(id, canvas);
}

void Zolv::PaintIcon(WindowId id, Canvas& canvas, Rect area) { windows.PaintActivityMark(id, canvas, area); }

void Zolv::Scroll(WindowId id, ScrollRequest request, int thumbPosition) {
    windows.ScrollText(id, request, thumbPosition);
}

void Zolv::MouseDown(WindowId id, int x, int y) { windows.MouseDown(id, x, y); }
void Zolv::MouseMove(WindowId id, int x, int y, bool leftButtonHeld) { windows.MouseMove(id, x, y, leftButtonHeld); }
void Zolv::MouseUp(WindowId id, int x, int y, bool shiftHeld) { windows.MouseUp(id, x, y, shiftHeld); }

void Zolv::DoubleClick(WindowId id) {
    // The first click of the pair may have begun a selection, which must end before the double
    // click acts.
    windows.EndSelection();
    input.DoubleClickText(id);
}

void Zolv::RefreshUserMenu() {
    const PopupMenu* menu = popups.Menu(PopupKind::MenuBar);
    // Without a menu the front end is given an empty title and no items, which takes away one
    // shown earlier.
    if (!menu) {
        platform.ui.SetUserMenu({}, {});
        return;
    }
    platform.ui.SetUserMenu(menu->title, ItemsOf(menu->entries));
}

void Zolv::ContextMenu(WindowId id, Control where, int x, int y, bool byKey) {
    windows.EndSelection();
    if (!windows.FindWindowRecord(id)) return;
    // The window becomes the active one first, because the chosen item comes back as a number and
    // RunMenuCommand runs it in the active window.
    windows.SetActiveWindow(id);
    input.ShowWindowPopup(id, where, x, y, byKey);
}

void Zolv::FilesDropped(WindowId id, Control where, int row, const std::vector<std::string>& paths, bool shiftHeld) {
    input.DropFiles(id, where, row, paths, shiftHeld);
}

void Zolv::Resized(WindowId id, Size) { windows.OnResize(id); }

void Zolv::ShowStateChanged(WindowId id, ShowState state) {
    WindowRecord* record = windows.FindWindowRecord(id);
    if (!record) return;
    // Once the window can be seen, the mark for new text on its icon has served its purpose. The
    // layout is renewed as well, since the size may differ from before.
    if (state != ShowState::Minimised) {
        record->iconState = IconState::Nothing;
        platform.ui.InvalidateIcon(id);
        windows.OnResize(id);
    }
}

void Zolv::Activated(WindowId id) {
    windows.OnActivated(id);
    // Looking at the notify window is seeing who arrived, at the URL list
    // what was caught.
    if (toolbarNotifyLit && id && id == notify.Window()) {
        toolbarNotifyLit = false;
        ScheduleToolbarRefresh();
    }
    if (id && id == urls.Window()) urls.WindowActivated();
}

bool Zolv::CloseRequested(WindowId id) { return CloseWindow(id); }

ChannelFolderHost& Zolv::FolderHost() { return *adapters; }

ChannelDialogHost& Zolv::ChannelDialogLink() { return *adapters; }

void Zolv::OpenChannelDialog(std::string_view channel, const std::vector<std::string>& bans) {
    // The request for channel information is finished here, before any of the checks, so it does
    // not stay open when the dialog cannot be shown.
    channelCommands.InfoDone();
    const WindowRecord* record = windows.FindWindowByName(channel);
    const ChannelState* state = record ? Channel(record->id) : nullptr;
    if (!state) {
        windows.PrintText(windows.StatusWindow(), kTextNoChannelRecord, LineColour::kError);
        return;
    }
    ChannelDialogData data;
    data.channel = record->name;
    data.topic = state->topic;
    data.modes = ParseChannelModeBoxes(state->modes, state->key);
    data.op = state->nicks.Query(connection.Nick()) == NickRank::Operator;
    data.bans = bans;
    // The data is left here for the dialog to collect through TakeChannelDialog, so it must be in
    // place before Open is called. If the dialog does not open it is discarded, and a later one
    // does not find old data.
    channelDialog = std::move(data);
    if (!platform.dialogs.Open("channel", [](bool) {})) {
        channelDialog.reset();
        platform.ui.Beep();
    }
}

int Zolv::FirstSelectedRow(WindowId id) const {
    const auto it = listSelections.find(id);
    // Gives -1 for an empty id, for a window without an entry and for an empty selection; the
    // condition covers all three before front() is reached.
    return !id || it == listSelections.end() || it->second.empty() ? -1 : it->second.front();
}

void Zolv::SaveChannelsListAs() {
    Form form;
    form.title = "Save channels list";
    form.fields.push_back(FormField{.name = "path",
                                    .label = "Save as",
                                    .value = settings.baseDirectory + "newlist.txt",
                                    .kind = FormField::Kind::SaveFile,
                                    .browseCaption = "Zolv Save channels list to...",
                                    .browseDirectory = settings.baseDirectory});
    form.buttons = {"Save", "Cancel"};
    const bool shown = static_cast<bool>(platform.dialogs.OpenForm(form, [this](const FormAnswer& answer) {
        const std::string path = answer.Value("path");
        // Button 0 is "Save", the first of the form's buttons; anything else or an empty path ends
        // without writing.
        if (answer.button != 0 || path.empty()) return;
        // The window is looked up now and not when the form was opened, as it may have been closed
        // in between. Without it no file is created, and the user gets the same message as for a
        // path that cannot be written.
        const WindowRecord* list = windows.FindWindowByName(kChannelsListWindow);
        std::FILE* file = list ? std::fopen(path.c_str(), "w") : nullptr;
        if (!file) {
            windows.PrintText(windows.StatusWindow(), "*** Unable to write " + path, LineColour::kError);
            return;
        }
        const auto& saved = dispatcher.ChannelsListSaved();
        bool ok = std::fprintf(file, "%s\n", saved.empty() ? "" : saved.front().c_str()) >= 0;
        for (const ChannelsListRow& row : dispatcher.ChannelsListRows()) {
            // A row " #chan\t12\ttopic" is written as "#chan 12 topic": one leading blank is cut
            // and each tab becomes a blank.
            std::string line = row.text.substr(row.text.starts_with(' ') ? 1 : 0);
            std::replace(line.begin(), line.end(), '\t', ' ');
            ok = ok && std::fprintf(file, "%s\n", line.c_str()) >= 0;
        }
        // The file is closed before `ok` is looked at, so it is closed after a failed write too.
        // Its result counts because buffered text may reach the disk only now.
        ok = std::fclose(file) == 0 && ok;
        if (!ok) windows.PrintText(windows.StatusWindow(), "*** Unable to write " + path, LineColour::kError);
    }));
    if (!shown) platform.ui.Beep();
}

void Zolv::RunChannelsListCommand(int item) {
    const WindowRecord* list = windows.FindWindowByName(kChannelsListWindow);
    const int row = list ? FirstSelectedRow(list->id) : -1;
    const std::string text = row >= 0 ? ListRowText(list->id, row) : std::string{};
    // The channel is the row up to its first tab, without the leading blank.
    std::string_view channel = std::string_view(text).substr(0, text.find('\t'));
    while (!channel.empty() && channel.front() == ' ') channel.remove_prefix(1);
    // Saving concerns the whole list and needs no selected row, so it is dealt with before the
    // check below. While the list is filling it falls through to the beep.
    if (item == 3 && !dispatcher.ChannelsListActive() && list) {
        SaveChannelsListAs();
        return;
    }
    if (dispatcher.ChannelsListActive() || channel.empty()) {
        platform.ui.Beep();
        return;
    }
    const WindowId active = windows.ActiveWindow() ? windows.ActiveWindow() : windows.StatusWindow();
    switch (item) {
        case 0:
            interpreter.RunCommandLine(active, "/join " + std::string(channel), RunMode::Script, {});
            return;
        case 1:
            interpreter.RunCommandLine(active, "/names " + std::string(channel), RunMode::Script, {});
            return;
        case 2:
            // A channel that is in the folder already is refused with a beep, so no entry is added
            // twice.
            if (settings.channels.Contains(channel)) {
                platform.ui.Beep();
                return;
            }
            settings.channels.Append(std::string(channel));
            if (auto saved = SaveListByName(config, settings, "Channels"); !saved) PrintProblems({saved.error()});
            return;
        case 4:
        case 5:
            RunChannelsListUrlCommand(text, item == 4);
            return;
        case 6:
            OpenChannelsListParameters();
            return;
        default:
            platform.ui.Beep();
            return;
    }
}

bool Zolv::ShowsChannelsList(WindowId id) const {
    const WindowRecord* record = id ? windows.FindWindowRecord(id) : nullptr;
    return record && record->kind == WindowKind::ChannelsList;
}

int Zolv::ListRowCount(WindowId id) const {
    // The empty id has to be ruled out in each of these tests, since a list that is not open has
    // an empty window id as well. What is left at the end is a channel, whose rows are its nicks.
    if (id && id == notify.Window()) return notify.RowCount();
    if (id && id == urls.Window()) return urls.RowCount();
    if (ShowsChannelsList(id)) return int(dispatcher.ChannelsListRows().size());
    if (id && id == links.Window()) return links.RowCount();
    const auto it = channels.find(id);
    return it == channels.end() ? 0 : int(it->second->nicks.Size());
}

std::string Zolv::ListRowText(WindowId id, int row) const {
    if (id && id == notify.Window()) return notify.RowText(row);
    if (id && id == urls.Window()) return urls.RowText(row);
    if (id && id == links.Window()) return links.RowText(row);
    if (ShowsChannelsList(id)) {
        const auto& rows = dispatcher.ChannelsListRows();
        // A row can be out of date, as the list may have shrunk since the front end counted it; a
        // number out of range gives an empty text.
        return row >= 0 && std::size_t(row) < rows.size() ? rows[std::size_t(row)].text : std::string{};
    }
    const auto it = channels.find(id);
    if (it == channels.end() || row < 0 || std::size_t(row) >= it->second->nicks.Size()) return {};
    return it->second->nicks.MirrorText(std::size_t(row));
}

std::string Zolv::SelectedListEntry(WindowId id) const {
    const int row = FirstSelectedRow(id);
    if (row < 0) return {};
    if (id == urls.Window()) {
        // The row is " m\tdescription\tURL:address".
        const std::string text = ListRowText(id, row);
        const std::size_t url = text.find("\tURL:");
        // The 5 is the length of "\tURL:", so the result starts at the address itself.
        return url == std::string::npos ? std::string{} : text.substr(url + 5);
    }
    std::string text = ListRowText(id, row);
    if (id == notify.Window()) return text;
    // Channels list rows hold the channel first, links rows the server,
    // after the tabs and blanks that indent them.
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    const std::size_t end = text.find_first_of(" \t", begin);
    // For "\t irc.example.net 3" the leading tab and blank are skipped and "irc.example.net" is
    // returned; a row of a single word is taken to its end.
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

void Zolv::ListSelectionChanged(WindowId id, const std::vector<int>& rows) { listSelections[id] = rows; }

void Zolv::ListActivated(WindowId id, int row) {
    windows.EndSelection();
    input.DoubleClickList(id, row);
}

void Zolv::RunMenuCommand(int command) {
    windows.EndSelection();
    // The groups of numbers are tried in turn, and each one that knows the command returns. The
    // fixed commands stand in the switch, the ranges around it, and whatever gets to the end is
    // answered with a beep.
    if (input.RunAccelerator(command)) return;
    // A dialog the front end does not have (zolv-headless has few): beep.
    auto dialog = [this](std::string_view name) {
        if (!platform.dialogs.Open(name, [](bool) {})) platform.ui.Beep();
    };
    if (command == kNotifyPopupShow) {
        // Built with the user's own command character, since the line is run as if typed and
        // another character would not mark it as a command.
        interpreter.RunCommandLine(windows.StatusWindow(), std::string(1, settings.commandChar) + "notify",
                                   RunMode::Typed);
        return;
    }
    if (command == kNotifyPopupEdit) {
        OpenOptionsDialog(OptionEditor::NotifyList);
        return;
    }
    if (command >= kLinksPopupBase && command < kLinksPopupBase + 3) {
        links.RunPopupCommand(command, FirstSelectedRow(links.Window()));
        return;
    }
    if (fingerClient.RunMenuItem(command)) return;
    if (command >= kChannelsListPopupBase && command < kChannelsListPopupBase + 7) {
        RunChannelsListCommand(command - kChannelsListPopupBase);
        return;
    }
    switch (command) {
        case kCmdConnect:
            // One command serves for both directions: with a socket, an attempt or a connection at
            // hand it asks for a disconnect, otherwise it starts connecting.
            if (connection.HasSocket() || connection.Connecting() || connection.Connected()) {
                connection.RequestDisconnect();
            } else {
                connection.StartConnect(true);
            }
            return;
        case kCmdSetup:
            if (TakeSetupFirstPageRequest()) setup.RequestFirstPage();
            // Remembers that the dialog was opened before the stored passwords arrived and shows
            // empty fields; SetupAccepted fills them in again then.
            setupBeforeVault = vaultState == VaultState::Waiting;
            dialog("setup");
            return;
        case kCmdExit:
            platform.ui.RequestFrameClose();
            return;
        case kCmdAliases:
            dialog("aliases");
            return;
        case kCmdFinger:
            fingerClient.MenuCommand();
            return;
        case kCmdDccSend:
            dcc.SendDialog();
            return;
        case kCmdDccChat:
            dcc.ChatDialog();
            return;
        case kCmdOptions:
            OpenOptionsDialog();
            return;
        case kCmdDccOptions:
            dcc.OptionsDialog();
            return;
        case kCmdNotifyList:
            if (!connection.HasSocket() || !connection.Connected()) {
                // The command opens the notify window, raises it or closes it: it closes when the
                // window is already the active one. Without a connection it does nothing but beep.
                platform.ui.Beep();
            } else if (notify.Window() && windows.ActiveWindow() == notify.Window()) {
                notify.CloseNotifyWindow();
            } else {
                notify.ShowNotifyWindow();
            }
            return;
        case kCmdPopups:
            dialog("popups");
            return;
        case kCmdRemote:
            dialog("remote");
            return;
        case kCmdTimer:
            // The model is prepared before the dialog opens, because the dialog shows what the
            // model holds.
            timerDialog.Open();
            dialog("timer");
            return;
        case kCmdChannelFolder:
            if (adapters->FolderCanSend()) {
                dialog("channelfolder");
            } else {
                platform.ui.Beep();
            }
            return;
        case kCmdHelpContents:
            platform.help.ShowContents();
            return;
        case kCmdHelpSearch:
            if (!platform.help.ShowKeyword("")) platform.ui.Beep();
            return;
        case kCmdAbout:
            dialog("about");
            return;
        case kCmdTile:
            platform.ui.Arrange(Arrangement::Tile);
            return;
        case kCmdCascade:
            platform.ui.Arrange(Arrangement::Cascade);
            return;
        case kCmdArrangeIcons:
            platform.ui.Arrange(Arrangement::ArrangeIcons);
            return;
        case kCmdUrlList:
            urls.ShowUrlList();
            return;
        case kCmdChannelsListParameters:
            OpenChannelsListParameters();
            return;
        case kCmdMdiOptions:
            OpenMdiOptions();
            return;
        default:
            break;
    }
    // The window commands reach the active window from the frame too.
    if (command >= kWindowCmdForget && command <= kWindowCmdOnTop) {
        RunWindowCommand(windows.ActiveWindow() ? windows.ActiveWindow() : windows.StatusWindow(), command);
        return;
    }
    if (command >= kUrlPopupBase && command <= kUrlPopupLast) {
        const WindowId list = urls.Window();
        const auto selected = listSelections.find(list);
        // The selected rows are copied for the call. A list without an entry in the selections is
        // passed as an empty choice.
        urls.RunCommand(command, selected == listSelections.end() ? std::vector<int>{} : selected->second);
        return;
    }
    // The user's popups share one stretch of numbers, from the base of the first kind to 600 past
    // the base of the menu bar's.
    if (command >= PopupBase(PopupKind::Main) && command < PopupBase(PopupKind::MenuBar) + 600) {
        PopupContext context;
        context.window = windows.ActiveWindow() ? windows.ActiveWindow() : windows.StatusWindow();
        context.nickListFocused = popupFromNickList;
        if (popups.RunPopupItem(interpreter, context, command) == kRunStopped) platform.ui.Beep();
        return;
    }
    if (command >= kCmdHelpFirst && command <= kCmdHelpLast) {
        // The additions are built again with the same numbering as for the menu, so a number finds
        // its item as long as the files have not changed. Separators carry 0 and cannot match.
        const auto items = HelpMenuAdditions();
        for (const MenuItem& item : items) {
            if (item.command != command) continue;
            // The item shows the name re-cased: open the file it came from.
            const std::string path = FindUserHelpFile(item.text);
            if (path.empty()) {
                platform.ui.Beep();
            } else if (item.text.ends_with(".txt")) {
                if (!platform.launcher.Start("xdg-open", {path})) platform.ui.Beep();
            } else if (!platform.help.ShowFile(path)) {
                platform.ui.Beep();
            }
            return;
        }
    }
    // A number that is no command of any menu.
    platform.ui.Beep();
}

std::vector<MenuItem> Zolv::HelpMenuAdditions() {
    std::vector<MenuItem> items;
    std::vector<std::string> files;
    // Help pages of the user's own sit in the base directory beside the
    // settings; the program's own help is not among them. The listing is
    // in LessNoCase order already.
    for (const auto& [name, path] : BaseDirectoryFiles()) {
        // Six characters are the least a name can have with something in front of ".html"; this
        // also makes sure that text[0] exists below.
        if (name.size() < 6 || !EqualsNoCase(std::string_view(name).substr(name.size() - 5), ".html")) continue;
        if (EqualsNoCase(name, "zolv.html")) continue;
        files.push_back(name);
    }
    int command = kCmdHelpFirst;
    for (const std::string& name : files) {
        // At most 20 pages get a number, so they stay within the range set aside for the help
        // menu; further pages are left out.
        if (command >= kCmdHelpFirst + 20) break;
        std::string text = ToLowerAscii(name);
        text[0] = AsciiUpper(text[0]);
        items.push_back({command++, text});
    }
    if (!items.empty()) items.push_back({0, {}});
    bool any = false;
    for (std::string_view extra : {"readme.txt", "versions.txt"}) {
        // The numbering goes on from the pages above. These names are added as they stand, in
        // lower case, which the test for ".txt" in RunMenuCommand relies on.
        if (!FindUserHelpFile(extra).empty()) {
            items.push_back({command++, std::string(extra)});
            any = true;
        }
    }
    if (any) items.push_back({0, {}});
    return items;
}

std::vector<PopupItem> Zolv::WindowMenuItems(WindowId id) {
    const WindowRecord* record = windows.FindWindowRecord(id);
    if (!record) return {};
    std::vector<PopupItem> items = PlacementMenuItems(*record);
    for (PopupItem& item : BufferMenuItems(*record)) items.push_back(std::move(item));
    // Every window has "&Font", after the buffer items and before "&Logging".
    const auto loggingItem = std::find_if(items.begin(), items.end(),
                                          [](const PopupItem& item) { return item.command == kWindowCmdLogging; });
    // If there is no logging item, find_if gives the end and the font item simply comes last. The
    // iterator is not used again, as the insertion makes it invalid.
    items.insert(loggingItem, PopupItem{kWindowCmdFont, "&Font", {}, true});
    for (PopupItem& item : beeping.MenuItems(*record)) items.push_back(std::move(item));
    for (PopupItem& item : onTop.MenuItems(*record)) items.push_back(std::move(item));
    return items;
}

bool Zolv::WindowMenuChecked(WindowId id, int command) {
    const WindowRecord* record = windows.FindWindowRecord(id);
    if (command == kWindowCmdBeeping) return record && record->beeping;
    if (command == kWindowCmdOnTop) return record && record->onTop;
    // Any other command answers false, so items that are not switches show no mark.
    return command == kWindowCmdLogging && logging.IsLogging(id);
}

void Zolv::RunWindowCommand(WindowId id, int command) {
    windows.EndSelection();
    if (command == kWindowCmdFont) {
        fonts.ChooseWindowFont(id);
        return;
    }
    // Each handler says whether the command was its own, and the first yes ends the search.
    // Logging is last and gets what nobody else took.
    if (RunPlacementCommand(windows, platform.ui, id, command) || beeping.RunCommand(id, command) ||
        onTop.RunCommand(id, command))
        return;
    logging.RunWindowCommand(id, command);
}

const std::map<std::string, std::string, LessNoCase>& Zolv::BaseDirectoryFiles() const {
    // The timers of one tick may run a thousand commands: the directory is
    // looked at once for all of them.
    if (inTick && baseFiles.read && std::exchange(baseFilesCheckedInTick, true)) return baseFiles.files;
    std::error_code ec;
    const auto stamp = std::filesystem::last_write_time(settings.baseDirectory, ec);
    if (ec) {
        // A directory that cannot be read gives an empty list and is not remembered as read, so
        // the next call tries again.
        baseFiles = {};
        return baseFiles.files;
    }
    // A directory's time changes when names in it come or go, not when a file is edited. That is
    // enough, as just the names and paths are kept here.
    if (baseFiles.read && stamp == baseFiles.stamp) return baseFiles.files;
    baseFiles = {true, stamp, {}};
    for (const auto& entry : std::filesystem::directory_iterator(settings.baseDirectory, ec)) {
        std::error_code kind;
        // Subdirectories and their contents are left out. Of two names that differ only in case
        // the map keeps the one listed first, as emplace does not replace an entry.
        if (entry.is_regular_file(kind))
            baseFiles.files.emplace(entry.path().filename().string(), entry.path().string());
    }
    return baseFiles.files;
}

std::string Zolv::FindUserHelpFile(std::string_view name) const {
    // A name with a slash, a backslash or a zero byte is refused, and so is an empty one. The
    // length 3 is given because the literal's own zero byte would otherwise end it early.
    if (name.empty() || name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return {};
    const auto& files = BaseDirectoryFiles();
    auto it = files.find(std::string(name));
    return it == files.end() ? std::string{} : it->second;
}

void Zolv::FrameActivated(bool active) {
    windows.EndSelection();
    if (active) windows.OnFrameActivated();
}

bool Zolv::FrameCloseRequested() { return CloseFrame(CloseMode::Ask); }

void Zolv::SystemColoursChanged() { windows.OnSystemColoursChanged(); }

bool Zolv::CloseFrame(CloseMode mode) {
    // A second request finds the work done and agrees, without saving or closing anything again.
    if (ended) return true;
    // The question comes before anything is touched, so a "No" leaves the program exactly as it
    // was.
    if (mode == CloseMode::Ask && transfers && transfers->TransfersInProgress()) {
        const Answer answer =
            platform.dialogs.MessageBox(kTextDccWarning, kCaptionDccWarning, Buttons::YesNo, MessageIcon::Warning);
        if (answer != Answer::Yes) return false;
    }
    // Only a registered client says goodbye to the server; this must happen while the connection
    // is still open.
    if (connection.HasSocket() && connection.Registered()) connection.SendQuit();
    // The timers stop before the windows are taken apart, so no tick or beep can run into a
    // half-closed program.
    if (beepTimer) platform.timers.Stop(beepTimer);
    beepTimer = {};
    if (tickTimer) platform.timers.Stop(tickTimer);
    tickTimer = {};
    timers.Clear();
    channelCommands.Clear();
    play.Stop();

    // The connection goes before the windows, so QUIT is the last line the
    // server gets: a channel closed after it parts nothing.
    connection.CloseServerConnection();

    // Every child but the status window; a close may open or close others.
    for (int rounds = 0; rounds < 1000; ++rounds) {
        WindowId victim;
        for (const WindowRecord& record : windows)
            if (record.id != windows.StatusWindow()) {
                victim = record.id;
                break;
            }
        if (!victim) break;
        if (!CloseWindow(victim)) {
            // A window that refuses (a list still filling) goes anyway at shut-down.
            break;
        }
    }
    // A front end without a frame has no placement: what was stored stays.
    if (const Placement frame = platform.ui.FramePlacement(); frame.hasPosition && frame.hasSize) {
        const int state = frame.state == ShowState::Minimised ? 1 : frame.state == ShowState::Maximised ? 2 : 0;
        settings.mainWindow = FormatWindowPlacement({frame.x, frame.width, frame.y, frame.height, state});
    }
    identd.ResetIdentServer(true);
    fingerClient.StopFinger({});
    fingerServer.Stop();
    // Saved after the child windows have closed, so the placements they store on the way are
    // included, and before CloseAll takes the status window.
    SaveEverything();
    windows.CloseAll();
    channels.clear();
    ended = true;
    return true;
}

void Zolv::SetupAccepted() {
    const SetupOutcome& outcome = setup.LastOutcome();
    // A dialog opened before the stored passwords came showed none: what it
    // hands back must not wipe them.
    if (std::exchange(setupBeforeVault, false)) FillSecrets(settings, vaultLoaded);
    PrintProblems(SaveSetupGroups(config, settings, outcome.save));
    if (outcome.save.text) windows.RedrawTextAreas();  // formatting shown or not
    if (outcome.save.identityAndServers || outcome.save.socks) WriteSecrets();
    if (outcome.save.ident) identd.StartIdentServer();
    if (!outcome.connect) return;
    // Connect from Setup: end what runs now, then start on the new rotation,
    // later when a connection had to be closed first.
    const bool wasConnected = connection.Connected();
    connection.RequestDisconnect();
    // A rotation of more than one server is walked as a group; a single one is just connected to.
    connection.UseServerGroup(settings.servers.rotation.size() > 1);
    connection.ArmConnectTimer(std::chrono::milliseconds(wasConnected ? 1000 : 100));
}

void Zolv::OpenOptionsDialog(std::optional<OptionEditor> page) {
    // A second request while it is open only brings it forward.
    if (page && !optionsDialog.IsOpen()) optionsDialog.RequestPage(*page);
    if (!platform.dialogs.Open("options", [](bool) {})) platform.ui.Beep();
}

void Zolv::OptionsAccepted() {
    // The old values are copied before Ok() writes the new ones into the settings; afterwards
    // there would be nothing left to compare with.
    const bool fingerWasOn = settings.options.On(Opt::FingerServer);
    const DdeSettings ddeBefore = settings.dde;
    const OptionsSaveGroups groups = optionsDialog.Ok();
    PrintProblems(SaveOptionsGroups(config, settings, groups));
    if (groups.notify) notify.LoadNotifyList();
    // The server is started or stopped only when its switch changed. A running one is not touched
    // by other changes in the dialog.
    if (settings.options.On(Opt::FingerServer) != fingerWasOn) {
        if (fingerWasOn) {
            fingerServer.Stop();
        } else {
            fingerServer.Start(static_cast<std::uint16_t>(settings.fingerPort));
        }
    }
    // DDE is restarted when its name or its status changed, so that it is registered under the new
    // values.
    if (settings.dde.serviceName != ddeBefore.serviceName || settings.dde.serverStatus != ddeBefore.serverStatus) {
        dde.Stop();
        dde.Start();
    }
    // Colours, buffer sizes, time stamps and the title may all have changed.
    windows.OnSystemColoursChanged();
    windows.RedrawTextAreas();
    RefreshToolbar(true);
    ShowFrameTitle();
}

void Zolv::ShowFrameTitle() {
    std::string title(kProgramName);
    if (!settings.aptitle.empty()) title += " " + settings.aptitle;
    platform.ui.SetFrameTitle(title);
}

void Zolv::TimerDialogAccepted() {
    timerDialog.Accept();
    if (auto saved = SaveOptions(config, settings); !saved) PrintProblems({saved.error()});
}

void Zolv::SaveEverything() {
    SaveHooks hooks;
    // Each hook takes part in SaveAll for data that the settings do not hold themselves. An
    // unchanged alias table counts as saved and its file is left alone.
    hooks.aliasesFile = [this](ConfigFile& file) -> Result<Ok> {
        if (!aliases.Changed()) return Ok{};
        return SaveAliases(file, settings.files.aliases, aliases.Lines());
    };
    hooks.ignoreList = [this](ConfigFile&) -> Result<Ok> {
        // Ignores with a time limit are dropped at this point, so they do not outlast the run.
        people.DropTimedIgnores();
        return Ok{};
    };
    hooks.remoteFiles = [this](ConfigFile& file) -> Result<Ok> {
        // Changed variables are written first, and a failure there returns at once, before the
        // remote definitions are looked at.
        if (interpreter.Vars().Changed() && !SaveVariables(interpreter.Vars(), file, settings.files.variables))
            return Error{ErrorKind::Io, "*** Unable to save the variables to " + settings.files.variables};
        if (remote.Changed()) return remote.Save(file);
        return Ok{};
    };
    hooks.urlList = [this](ConfigFile& file) {
        // The marked entries have to go before the list is written, or they would be back at the
        // next start.
        if (settings.options[Opt::UrlDropMarkedOnExit] != 0) urls.DropMarked();
        return SaveListByName(file, settings, "WWW");
    };
    // The flags are copied into the settings before SaveAll runs, because that is where it takes
    // them from.
    popups.WriteActiveFlags(settings);
    // Everything up to Commit is gathered into one write, the window placements included; a key
    // written after it would miss that write.
    config.Begin();
    std::vector<Error> problems = SaveAll(config, settings, hooks);
    adapters->placements.Save(config);
    if (auto committed = config.Commit(); !committed) problems.push_back(committed.error());
    // The commit names one file; every other that failed waits here.
    for (Error& problem : config.TakeProblems()) problems.push_back(std::move(problem));
    // The passwords go to the credential store separately from the file. Problems are printed
    // last, while the status window is still open.
    WriteSecrets();
    PrintProblems(problems);
}

}  // namespace zolv

// OptionTable.h: every position of the six [Options] lists, named once, with
// its default, its clamp and the place where the user edits it.
#pragma once

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zolv {

// How many positions each list holds, "options" first.
inline constexpr std::array<std::size_t, 6> kOptionListSizes = {26, 22, 25, 29, 20, 12};

namespace detail {
// Lists are numbered from 1, so the loop adds the sizes of the lists before `list`:
// OptionListStart(3) is 26 + 22 = 48. Arguments up to 7 stay inside the size array; 7 adds all six
// sizes and gives the end of the last list.
constexpr std::size_t OptionListStart(int list) {
    std::size_t start = 0;
    // The `i - 1` turns the 1-based list number into an index of the 0-based size array, whose
    // first entry belongs to list 1.
    for (int i = 1; i < list; ++i) start += kOptionListSizes[static_cast<std::size_t>(i - 1)];
    return start;
}
// The position is 0-based and is not compared with the list's size. OptionAt(1, 26) would give 26,
// the same value as OptionAt(2, 0), so a new position needs its list's entry in kOptionListSizes
// raised as well.
constexpr std::uint16_t OptionAt(int list, std::size_t position) {
    return static_cast<std::uint16_t>(OptionListStart(list) + position);
}
}  // namespace detail

// The start of an imagined seventh list is the total, 26 + 22 + 25 + 29 + 20 + 12 = 134. Changing
// a list size moves this count and the start of the lists after it, and the static_assert below
// then fails until kOptionTable has matching rows.
inline constexpr std::size_t kOptionCount = detail::OptionListStart(7);

// One option: its value is the position among all six lists laid end to
// end, so reading one is an array index.
enum class Opt : std::uint16_t {
    // options
    ConnectOnStartup = detail::OptionAt(1, 0),
    ShowAddresses = detail::OptionAt(1, 1),
    BeepOnChannelMessage = detail::OptionAt(1, 2),
    ShowIdentRequests = detail::OptionAt(1, 3),
    Highlight = detail::OptionAt(1, 4),
    NotifyActive = detail::OptionAt(1, 5),
    // A number without a Range: loading accepts the whole signed 16-bit span, negatives included,
    // while ClampEdited raises a negative entry to 0.
    DdeDelay = detail::OptionAt(1, 6),
    RejoinOnKick = detail::OptionAt(1, 7),
    CancelAwayOnKey = detail::OptionAt(1, 8),
    IgnoreActive = detail::OptionAt(1, 9),
    MainPopup = detail::OptionAt(1, 10),
    NickListPopup = detail::OptionAt(1, 11),
    AutoOpActive = detail::OptionAt(1, 12),
    ProtectActive = detail::OptionAt(1, 13),
    // One of three choices, 0 to 2. ClampLoaded does not enforce that top value, so code that
    // branches on a loaded choice can meet a number outside it.
    SendRequestPolicy = detail::OptionAt(1, 14),
    MinimiseAcceptedGets = detail::OptionAt(1, 15),
    BeepOnSendDone = detail::OptionAt(1, 16),
    ChatRequestPolicy = detail::OptionAt(1, 17),
    PerformOnConnect = detail::OptionAt(1, 18),
    MinimiseAcceptedChats = detail::OptionAt(1, 19),
    // Held to 512 .. 4096 both at load and when edited, with the lower bound as the default: 100
    // becomes 512 and 9000 becomes 4096 on either path.
    PacketSize = detail::OptionAt(1, 20),
    MessageWindow = detail::OptionAt(1, 21),
    PrefixOwnNick = detail::OptionAt(1, 22),
    QueryPopup = detail::OptionAt(1, 23),
    BeepOnGetDone = detail::OptionAt(1, 24),
    BeepOnChatEnd = detail::OptionAt(1, 25),
    // options2
    BeepCount = detail::OptionAt(2, 0),
    // A loaded negative delay becomes 0, since the table row sets both `low` and `belowLow`.
    // BeepCount sets a dialog minimum of 1 instead, so a loaded count of 0 stays 0.
    BeepDelay = detail::OptionAt(2, 1),
    TimerRunning = detail::OptionAt(2, 2),
    TimerKeep = detail::OptionAt(2, 3),
    TimerHours = detail::OptionAt(2, 4),
    TimerMinutes = detail::OptionAt(2, 5),
    TimerSeconds = detail::OptionAt(2, 6),
    MultiLineInput = detail::OptionAt(2, 7),
    PurpleActions = detail::OptionAt(2, 8),
    // Like the other event sounds, a choice from 0 to 2 with default 1, not a flag. On() is true
    // for both 1 and 2 and cannot tell them apart.
    DisconnectSound = detail::OptionAt(2, 9),
    TransferPercent = detail::OptionAt(2, 10),
    AlwaysLookUpHost = detail::OptionAt(2, 11),
    LogChannels = detail::OptionAt(2, 12),
    LogQueries = detail::OptionAt(2, 13),
    QuerySound = detail::OptionAt(2, 14),
    NoticeSound = detail::OptionAt(2, 15),
    ShowQuits = detail::OptionAt(2, 16),
    IconifyQueries = detail::OptionAt(2, 17),
    WhoisOnQuery = detail::OptionAt(2, 18),
    HighlightOwn = detail::OptionAt(2, 19),
    BeepWhenScrolledBack = detail::OptionAt(2, 20),
    InviteSound = detail::OptionAt(2, 21),
    // options3
    CloseChatOnEnd = detail::OptionAt(3, 0),
    SetupOnStartup = detail::OptionAt(3, 1),
    GetDialogMinimise = detail::OptionAt(3, 2),
    SendRequestSound = detail::OptionAt(3, 3),
    QuickAddress = detail::OptionAt(3, 4),
    RemoteRaw = detail::OptionAt(3, 5),
    RemoteCommands = detail::OptionAt(3, 6),
    // Bounded below by 1 on both paths, so neither a loaded 0 nor an entered 0 survives clamping.
    DefaultUserLevel = detail::OptionAt(3, 7),
    SystemColours = detail::OptionAt(3, 8),
    // Too small a loaded value falls back to the default instead of the nearest bound: 3 loads as
    // 60, while 3 entered in a dialog becomes 5. DccTransferTimeout and FileServerTimeout follow
    // the same pattern with 120.
    DccDialogTimeout = detail::OptionAt(3, 9),
    DccTransferTimeout = detail::OptionAt(3, 10),
    CloseGetOnDone = detail::OptionAt(3, 11),
    CloseSendOnDone = detail::OptionAt(3, 12),
    RemoteEvents = detail::OptionAt(3, 13),
    LinksShowList = detail::OptionAt(3, 14),
    // A placeholder that keeps later positions where they are. Without it BeepOnHighlight would
    // move from position 16 to 15 of its list, and existing option lists would be read one place
    // off from there on.
    Spare3At15 = detail::OptionAt(3, 15),
    BeepOnHighlight = detail::OptionAt(3, 16),
    Spare3At17 = detail::OptionAt(3, 17),
    AltJoinPartFormat = detail::OptionAt(3, 18),
    FileServerTimeout = detail::OptionAt(3, 19),
    // The minimum of 1 applies to dialog entries; a loaded 0 or negative number passes ClampLoaded
    // unchanged. MaxFileServers behaves the same way.
    MaxSends = detail::OptionAt(3, 20),
    MaxFileServers = detail::OptionAt(3, 21),
    Spare3At22 = detail::OptionAt(3, 22),
    Spare3At23 = detail::OptionAt(3, 23),
    Spare3At24 = detail::OptionAt(3, 24),
    // options4
    BufferLines = detail::OptionAt(4, 0),
    EscapeMinimises = detail::OptionAt(4, 1),
    UrlMarkedFirst = detail::OptionAt(4, 2),
    Spare4At3 = detail::OptionAt(4, 3),
    Reconnect = detail::OptionAt(4, 4),
    SendDialogMinimise = detail::OptionAt(4, 5),
    RandomOpDelay = detail::OptionAt(4, 6),
    ShowToolbar = detail::OptionAt(4, 7),
    ShowTooltips = detail::OptionAt(4, 8),
    SendDialogFastSend = detail::OptionAt(4, 9),
    JoinOnInvite = detail::OptionAt(4, 10),
    AlwaysLookUpAddress = detail::OptionAt(4, 11),
    Spare4At12 = detail::OptionAt(4, 12),
    UrlCatcher = detail::OptionAt(4, 13),
    UrlNewBrowserWindow = detail::OptionAt(4, 14),
    UrlActivateBrowser = detail::OptionAt(4, 15),
    UrlSendTopic = detail::OptionAt(4, 16),
    UrlDropMarkedOnExit = detail::OptionAt(4, 17),
    SoundRequests = detail::OptionAt(4, 18),
    SoundRequestBusyIgnore = detail::OptionAt(4, 19),
    SoundRequestWarnMissing = detail::OptionAt(4, 20),
    UrlDoubleClickViews = detail::OptionAt(4, 21),
    AddressList = detail::OptionAt(4, 22),
    NotifyInActive = detail::OptionAt(4, 23),
    ShowJoins = detail::OptionAt(4, 24),
    InvitesInActive = detail::OptionAt(4, 25),
    AutoResume = detail::OptionAt(4, 26),
    // The table gives this number no page limit, so a loaded value can lie outside 0 ..
    // kOptionsPageCount - 1. Code that picks a page with it has to bound it itself.
    OptionsPage = detail::OptionAt(4, 27),
    FingerServer = detail::OptionAt(4, 28),
    // options5
    TooltipDelay = detail::OptionAt(5, 0),
    BeepOnQueryMessage = detail::OptionAt(5, 1),
    // Pinned to 1: `low`, `high` and both dialog bounds are all 1, so whatever is loaded or
    // entered clamps to 1. It is a Number because Flag() has no way to set the load bounds.
    SendDialogFillSpaces = detail::OptionAt(5, 2),
    ShowModes = detail::OptionAt(5, 3),
    QueriesInActive = detail::OptionAt(5, 4),
    ListMinUsers = detail::OptionAt(5, 5),
    // An out-of-range loaded value means the widest limit: -1 and 5000 both load as 999. In a
    // dialog -1 becomes 0 instead, because `dialogLow` keeps its default.
    ListMaxUsers = detail::OptionAt(5, 6),
    ListMatchTopics = detail::OptionAt(5, 7),
    ListHideMatching = detail::OptionAt(5, 8),
    Spare5At9 = detail::OptionAt(5, 9),
    ListHideNonAlnum = detail::OptionAt(5, 10),
    TimestampEvents = detail::OptionAt(5, 11),
    MenuBarPopup = detail::OptionAt(5, 12),
    ServerToTop = detail::OptionAt(5, 13),
    RetryConnect = detail::OptionAt(5, 14),
    // The default of 0 lies below the dialog minimum of 1, so passing an untouched default through
    // ClampEdited changes it to 1.
    Retries = detail::OptionAt(5, 15),
    // Default and dialog minimum are both 10, but the load bounds are the plain 16-bit ones, so a
    // smaller loaded value is kept.
    ConnectTimeout = detail::OptionAt(5, 16),
    NotifyWindowOnConnect = detail::OptionAt(5, 17),
    ListNoSort = detail::OptionAt(5, 18),
    FolderOnConnect = detail::OptionAt(5, 19),
    // options6: positions 0 to 9 say whether a kind of window opens inside the frame
    StatusInFrame = detail::OptionAt(6, 0),
    // The ten in-frame switches must stay adjacent for stepping with OptionAfter:
    // OptionAfter(Opt::StatusInFrame, 1) is 122 + 1 = 123, this option. Inserting another kind of
    // option among them would shift what the later steps reach.
    ChannelInFrame = detail::OptionAt(6, 1),
    QueryInFrame = detail::OptionAt(6, 2),
    TransferInFrame = detail::OptionAt(6, 3),
    FingerInFrame = detail::OptionAt(6, 4),
    NotifyInFrame = detail::OptionAt(6, 5),
    UrlListInFrame = detail::OptionAt(6, 6),
    ChannelsListInFrame = detail::OptionAt(6, 7),
    LinksInFrame = detail::OptionAt(6, 8),
    FileServerInFrame = detail::OptionAt(6, 9),
    // Kept within 1 .. 100 on both paths, so 0 becomes 1 and 500 becomes 100.
    MaxDepth = detail::OptionAt(6, 10),
    // Index 133, the last of all. Its row widens the load bounds to the full 32-bit range, so a
    // loaded value passes unchanged; ClampEdited still raises negatives to 0.
    PumpLimit = detail::OptionAt(6, 11),
};

// The enumerator's value is already the flat index, so the cast needs no lookup. It does no range
// check either: an Opt made by casting or by OptionAfter must stay below kOptionCount before it is
// used as an index.
constexpr std::size_t OptionIndex(Opt option) { return static_cast<std::size_t>(option); }
// The option `steps` positions after `first` (for the runs of like options,
// such as the ten in-frame switches).
constexpr Opt OptionAfter(Opt first, std::size_t steps) { return static_cast<Opt>(OptionIndex(first) + steps); }

// Where the user edits an option. The first twelve are the pages of the
// Options dialog, in tab order (their number is what OptionsPage stores).
enum class OptionEditor : std::uint8_t {
    // Numbering starts at 0 here, and a stored OptionsPage relies on it. Inserting or reordering
    // pages makes a saved number open a different page.
    IrcSwitches,
    NotifyList,
    Control,
    DoubleClick,
    EventBeeps,
    DragDrop,
    // This name and UrlCatcher exist in Opt too. Inside the table the bare name is the editor
    // page, and the Opt:: prefix selects the option.
    SoundRequests,
    UrlCatcher,
    Perform,
    Logging,
    Servers,
    Extras,
    // The first editor that is not a page, with value 12. A new page belongs before this one,
    // together with a higher kOptionsPageCount; editors from here on may be reordered without
    // affecting IsOptionsPage.
    SetupLocalInfo,
    SetupOptions,
    SetupIdentd,
    DccOptions,
    DccSendDialog,
    DccGetDialog,
    TimerDialog,
    PopupsDialog,
    RemoteDialog,
    LinksWindow,
    ChannelsListParameters,
    ChannelsFolder,
    WindowsDialog,
    Command,        // set by a command only (/maxdepth, /pdcc)
    OptionsDialog,  // kept by the Options dialog itself (its last page)
    Nowhere,        // a position that means nothing any more
};
// Must equal the number of enumerators before SetupLocalInfo. Nothing checks that at compile time,
// and a wrong count makes IsOptionsPage misjudge the editors at the boundary.
inline constexpr std::size_t kOptionsPageCount = 12;
// Works by order alone: Extras is 11 and passes, SetupLocalInfo is 12 and does not.
constexpr bool IsOptionsPage(OptionEditor editor) { return static_cast<std::size_t>(editor) < kOptionsPageCount; }

// Neither clamp looks at the kind. The limits that go with it are set as bounds by the builder
// functions below, so changing a row's kind means changing its builder, not just this value.
enum class OptionKind : std::uint8_t {
    // The 0 or 1 limit is applied by ClampEdited. A loaded 7 stays 7 under ClampLoaded, which is
    // why OptionValues::On tests for non-zero instead of comparing with 1.
    Flag,    // 0 or 1
    Choice,  // 0 .. dialogHigh, each with its own meaning
    Number,
    Unused,  // means nothing any more; always written as 0
};

// The limits are 16-bit but are held in 32 bits, so a too large number can be compared and clamped
// before it is narrowed: with the default bounds 40000 becomes 32767 and does not wrap to a
// negative value.
inline constexpr std::int32_t kOption16Min = -32768;
inline constexpr std::int32_t kOption16Max = 32767;

// What a position holds and how its value is kept in bounds. At load a value
// below `low` becomes `belowLow` and one above `high` becomes `high`; a
// dialog keeps what the user enters within `dialogLow` .. `dialogHigh`.
struct OptionInfo {
    // Must equal the row's place in kOptionTable; OptionTableInOrder enforces this. The other
    // fields have no such compile-time check.
    Opt id;
    // Spelled like the enumerator by hand in each row, so renaming an option means changing both.
    // The view refers to a string literal and stays valid for the whole run.
    std::string_view name;
    OptionKind kind;
    std::int32_t defaultValue;
    OptionEditor editor;
    // Empty where the row passes no caption. An '&' stands before the letter used as the keyboard
    // shortcut and is part of the stored text.
    std::string_view label;  // the caption of its field in the dialog that edits it
    std::int32_t low = kOption16Min;
    std::int32_t high = kOption16Max;
    // Separate from `low` so that a bad value can fall back to something other than the nearest
    // bound, such as a default. It is returned as it is, without a further check against `high`,
    // so a row has to choose it within range.
    std::int32_t belowLow = kOption16Min;
    // By default a dialog refuses negatives although loading accepts them: with untouched bounds
    // -5 is kept at load and becomes 0 when edited.
    std::int32_t dialogLow = 0;
    std::int32_t dialogHigh = kOption16Max;

    constexpr std::size_t Index() const { return OptionIndex(id); }
    // 1 for "options" .. 6 for "options6".
    constexpr int List() const {
        // Moves on while the index is at or past the start of the next list. For Opt::Reconnect,
        // index 77, it passes the starts 26, 48 and 73 and stops before 102, giving list 4. The
        // limit of 6 keeps the start lookup within the six sizes.
        int list = 1;
        while (list < 6 && Index() >= detail::OptionListStart(list + 1)) ++list;
        return list;
    }
    // The inverse of OptionAt: for Opt::Reconnect it is 77 - 73 = 4, the second argument in its
    // enumerator.
    constexpr std::size_t Position() const { return Index() - detail::OptionListStart(List()); }
    // For DccTransferTimeout 4 gives 120, 5 stays 5 and 40000 gives 32767. The test against `low`
    // is strict, so the bound itself is accepted.
    constexpr std::int32_t ClampLoaded(std::int32_t value) const {
        if (value < low) return belowLow;
        return value > high ? high : value;
    }
    // Uses the dialog bounds alone, which may differ from those for loading. For BufferLines 100
    // gives 200 and 50000 gives 30000.
    constexpr std::int32_t ClampEdited(std::int32_t value) const {
        if (value < dialogLow) return dialogLow;
        return value > dialogHigh ? dialogHigh : value;
    }
};

namespace detail {
// The load bounds are left at the 16-bit defaults; just the dialog maximum is set, and `dialogLow`
// is already 0.
constexpr OptionInfo Flag(Opt id, std::string_view name, std::int32_t def, OptionEditor editor,
                          std::string_view label = {}) {
    // Designated initialisers must follow the order in which OptionInfo declares its members, here
    // and in the other builders. Reordering the fields there stops these from compiling.
    return {.id = id,
            .name = name,
            .kind = OptionKind::Flag,
            .defaultValue = def,
            .editor = editor,
            .label = label,
            .dialogHigh = 1};
}
// `last` is the highest valid choice, not the number of choices: three settings are written as 2.
constexpr OptionInfo Choice(Opt id, std::string_view name, std::int32_t def, std::int32_t last, OptionEditor editor,
                            std::string_view label = {}) {
    return {.id = id,
            .name = name,
            .kind = OptionKind::Choice,
            .defaultValue = def,
            .editor = editor,
            .label = label,
            .dialogHigh = last};
}
// Between fills these fields by position, so swapping two of them would change its meaning without
// a compile error. Rows that name fields, such as {.low = 5, .belowLow = 60, .dialogLow = 5}, must
// keep this order, and fields left out take the defaults here.
struct Range {
    std::int32_t low = kOption16Min;       // at load: below this ...
    std::int32_t belowLow = kOption16Min;  // ... becomes this
    std::int32_t high = kOption16Max;      // at load and in a dialog: at most this
    std::int32_t dialogLow = 0;            // a dialog stores at least this
};
// Leaving `range` out gives the 16-bit load bounds and 0 .. 32767 in a dialog. To pass a range
// without a caption, a row writes {} for the label, since the range comes last.
constexpr OptionInfo Number(Opt id, std::string_view name, std::int32_t def, OptionEditor editor,
                            std::string_view label = {}, Range range = {}) {
    // Range has one upper bound, which goes to both `high` and `dialogHigh`. The lower bounds stay
    // separate, so loading and editing can treat small values differently.
    return {.id = id,
            .name = name,
            .kind = OptionKind::Number,
            .defaultValue = def,
            .editor = editor,
            .label = label,
            .low = range.low,
            .high = range.high,
            .belowLow = range.belowLow,
            .dialogLow = range.dialogLow,
            .dialogHigh = range.high};
}
// Both dialog bounds are 0, so ClampEdited turns any value into 0. ClampLoaded does not: a loaded
// 5 stays 5 because the load bounds are the defaults.
constexpr OptionInfo Unused(Opt id, std::string_view name) {
    return {.id = id,
            .name = name,
            .kind = OptionKind::Unused,
            .defaultValue = 0,
            .editor = OptionEditor::Nowhere,
            .label = {},
            .dialogHigh = 0};
}
// Clamped to low .. high at load and in a dialog.
constexpr Range Between(std::int32_t low, std::int32_t high) { return {low, low, high, low}; }
}  // namespace detail

// Every position of the six lists, in list and position order.
// clang-format off
inline constexpr std::array<OptionInfo, kOptionCount> kOptionTable = [] {
    using enum OptionEditor;
    using detail::Between, detail::Choice, detail::Flag, detail::Number, detail::Range, detail::Unused;
    // The array size is fixed at kOptionCount, so a surplus row does not compile. A missing row
    // leaves a value-initialised one at the end with id 0, which the order check rejects. The
    // double braces are the array object and the C array inside it.
    return std::array<OptionInfo, kOptionCount>{{
        // options
        Flag(Opt::ConnectOnStartup, "ConnectOnStartup", 0, IrcSwitches, "&Connect on startup"),
        Flag(Opt::ShowAddresses, "ShowAddresses", 1, IrcSwitches, "Show user &addresses"),
        Flag(Opt::BeepOnChannelMessage, "BeepOnChannelMessage", 0, IrcSwitches, "&Beep on channel message"),
        Flag(Opt::ShowIdentRequests, "ShowIdentRequests", 0, SetupIdentd),
        Flag(Opt::Highlight, "Highlight", 0, Perform, "&Highlight lines containing these words"),
        Flag(Opt::NotifyActive, "NotifyActive", 0, NotifyList, "Notify list &active"),
        Number(Opt::DdeDelay, "DdeDelay", 200, Servers, "DDE &delay (ms):"),
        Flag(Opt::RejoinOnKick, "RejoinOnKick", 0, IrcSwitches, "&Rejoin channel when kicked"),
        Flag(Opt::CancelAwayOnKey, "CancelAwayOnKey", 0, IrcSwitches, "Cancel away on &keypress"),
        Flag(Opt::IgnoreActive, "IgnoreActive", 0, Control, "&Ignore list active"),
        Flag(Opt::MainPopup, "MainPopup", 1, PopupsDialog),
        Flag(Opt::NickListPopup, "NickListPopup", 1, PopupsDialog),
        Flag(Opt::AutoOpActive, "AutoOpActive", 0, Control, "Auto-&op list active"),
        Flag(Opt::ProtectActive, "ProtectActive", 0, Control, "&Protect list active"),
        Choice(Opt::SendRequestPolicy, "SendRequestPolicy", 0, 2, DccOptions),
        Flag(Opt::MinimiseAcceptedGets, "MinimiseAcceptedGets", 0, DccOptions),
        Flag(Opt::BeepOnSendDone, "BeepOnSendDone", 1, DccOptions),
        Choice(Opt::ChatRequestPolicy, "ChatRequestPolicy", 0, 2, DccOptions),
        Flag(Opt::PerformOnConnect, "PerformOnConnect", 0, Perform, "&On connect, perform these commands"),
        Flag(Opt::MinimiseAcceptedChats, "MinimiseAcceptedChats", 0, DccOptions),
        Number(Opt::PacketSize, "PacketSize", 512, DccSendDialog, {}, Between(512, 4096)),
        Flag(Opt::MessageWindow, "MessageWindow", 0, IrcSwitches, "&Dedicated query window"),
        Flag(Opt::PrefixOwnNick, "PrefixOwnNick", 1, IrcSwitches, "&Prefix own messages"),
        Flag(Opt::QueryPopup, "QueryPopup", 1, PopupsDialog),
        Flag(Opt::BeepOnGetDone, "BeepOnGetDone", 0, DccOptions),
        Flag(Opt::BeepOnChatEnd, "BeepOnChatEnd", 0, DccOptions),
        // options2
        Number(Opt::BeepCount, "BeepCount", 5, EventBeeps, "&Number of beeps:", {.dialogLow = 1}),
        Number(Opt::BeepDelay, "BeepDelay", 50, EventBeeps, "&Delay between beeps (ms):", {.low = 0, .belowLow = 0}),
        Flag(Opt::TimerRunning, "TimerRunning", 0, TimerDialog),
        Choice(Opt::TimerKeep, "TimerKeep", 0, 1, TimerDialog),
        Number(Opt::TimerHours, "TimerHours", 0, TimerDialog),
        Number(Opt::TimerMinutes, "TimerMinutes", 0, TimerDialog),
        Number(Opt::TimerSeconds, "TimerSeconds", 0, TimerDialog),
        Flag(Opt::MultiLineInput, "MultiLineInput", 0, Extras, "&Multi-line input box"),
        Flag(Opt::PurpleActions, "PurpleActions", 1, IrcSwitches, "Show actions in p&urple"),
        Choice(Opt::DisconnectSound, "DisconnectSound", 1, 2, EventBeeps, "Disconnect"),
        Flag(Opt::TransferPercent, "TransferPercent", 1, DccOptions),
        Flag(Opt::AlwaysLookUpHost, "AlwaysLookUpHost", 1, SetupLocalInfo),
        Flag(Opt::LogChannels, "LogChannels", 0, Logging, "&Channels"),
        Flag(Opt::LogQueries, "LogQueries", 0, Logging, "&Private Chats"),
        Choice(Opt::QuerySound, "QuerySound", 1, 2, EventBeeps, "Query"),
        Choice(Opt::NoticeSound, "NoticeSound", 1, 2, EventBeeps, "Notice"),
        Flag(Opt::ShowQuits, "ShowQuits", 1, IrcSwitches, "Show &quits"),
        Flag(Opt::IconifyQueries, "IconifyQueries", 1, IrcSwitches, "&Iconify new query windows"),
        Flag(Opt::WhoisOnQuery, "WhoisOnQuery", 0, IrcSwitches, "W&hois on query"),
        Flag(Opt::HighlightOwn, "HighlightOwn", 0, IrcSwitches, "Highlight &own messages"),
        Flag(Opt::BeepWhenScrolledBack, "BeepWhenScrolledBack", 1, IrcSwitches, "Beep when scro&lled back"),
        Choice(Opt::InviteSound, "InviteSound", 1, 2, EventBeeps, "Invite"),
        // options3
        Flag(Opt::CloseChatOnEnd, "CloseChatOnEnd", 0, DccOptions),
        Flag(Opt::SetupOnStartup, "SetupOnStartup", 1, SetupOptions),
        Flag(Opt::GetDialogMinimise, "GetDialogMinimise", 0, DccGetDialog),
        Choice(Opt::SendRequestSound, "SendRequestSound", 1, 2, EventBeeps, "DCC send request"),
        Choice(Opt::QuickAddress, "QuickAddress", 1, 1, SetupLocalInfo),
        Flag(Opt::RemoteRaw, "RemoteRaw", 0, RemoteDialog),
        Flag(Opt::RemoteCommands, "RemoteCommands", 0, RemoteDialog),
        Number(Opt::DefaultUserLevel, "DefaultUserLevel", 1, RemoteDialog, {}, {.low = 1, .belowLow = 1, .dialogLow = 1}),
        Flag(Opt::SystemColours, "SystemColours", 0, Extras, "Use &system colours"),
        Number(Opt::DccDialogTimeout, "DccDialogTimeout", 60, DccOptions, {}, {.low = 5, .belowLow = 60, .dialogLow = 5}),
        Number(Opt::DccTransferTimeout, "DccTransferTimeout", 120, DccOptions, {}, {.low = 5, .belowLow = 120, .dialogLow = 5}),
        Flag(Opt::CloseGetOnDone, "CloseGetOnDone", 0, DccOptions),
        Flag(Opt::CloseSendOnDone, "CloseSendOnDone", 0, DccOptions),
        Flag(Opt::RemoteEvents, "RemoteEvents", 0, RemoteDialog),
        Flag(Opt::LinksShowList, "LinksShowList", 1, LinksWindow),
        Unused(Opt::Spare3At15, "Spare3At15"),
        Flag(Opt::BeepOnHighlight, "BeepOnHighlight", 0, Perform, "&Beep when a highlight word is seen"),
        Unused(Opt::Spare3At17, "Spare3At17"),
        Flag(Opt::AltJoinPartFormat, "AltJoinPartFormat", 0, IrcSwitches, "Alt&ernative join/part format"),
        Number(Opt::FileServerTimeout, "FileServerTimeout", 120, DccOptions, {}, {.low = 5, .belowLow = 120, .dialogLow = 5}),
        Number(Opt::MaxSends, "MaxSends", 20, DccOptions, {}, {.dialogLow = 1}),
        Number(Opt::MaxFileServers, "MaxFileServers", 10, DccOptions, {}, {.dialogLow = 1}),
        Unused(Opt::Spare3At22, "Spare3At22"),
        Unused(Opt::Spare3At23, "Spare3At23"),
        Unused(Opt::Spare3At24, "Spare3At24"),
        // options4
        Number(Opt::BufferLines, "BufferLines", 500, Extras, "&Buffer lines per window:", Between(200, 30000)),
        Flag(Opt::EscapeMinimises, "EscapeMinimises", 0, Extras, "&Escape key minimizes the window"),
        Flag(Opt::UrlMarkedFirst, "UrlMarkedFirst", 0, UrlCatcher, "&Place ? marked URLs at top of list"),
        Unused(Opt::Spare4At3, "Spare4At3"),
        Flag(Opt::Reconnect, "Reconnect", 0, IrcSwitches, "Reco&nnect on disconnection"),
        Flag(Opt::SendDialogMinimise, "SendDialogMinimise", 0, DccSendDialog),
        Flag(Opt::RandomOpDelay, "RandomOpDelay", 1, Control, "&Random delay before auto-op"),
        Flag(Opt::ShowToolbar, "ShowToolbar", 1, Extras, "Show the &toolbar"),
        Flag(Opt::ShowTooltips, "ShowTooltips", 1, Extras, "Show tool t&ips"),
        Flag(Opt::SendDialogFastSend, "SendDialogFastSend", 0, DccSendDialog),
        Flag(Opt::JoinOnInvite, "JoinOnInvite", 0, IrcSwitches, "&Join channel on invite"),
        Flag(Opt::AlwaysLookUpAddress, "AlwaysLookUpAddress", 1, SetupLocalInfo),
        Unused(Opt::Spare4At12, "Spare4At12"),
        Flag(Opt::UrlCatcher, "UrlCatcher", 0, UrlCatcher, "&Enable URL catcher"),
        Flag(Opt::UrlNewBrowserWindow, "UrlNewBrowserWindow", 0, UrlCatcher, "Use a &new window for each URL"),
        Flag(Opt::UrlActivateBrowser, "UrlActivateBrowser", 0, UrlCatcher, "&Activate browser window"),
        Choice(Opt::UrlSendTopic, "UrlSendTopic", 0, 1, UrlCatcher, "On send"),
        Flag(Opt::UrlDropMarkedOnExit, "UrlDropMarkedOnExit", 1, UrlCatcher, "&Delete all ? marked URLs on exit"),
        Flag(Opt::SoundRequests, "SoundRequests", 0, SoundRequests, "&Accept sound requests"),
        Flag(Opt::SoundRequestBusyIgnore, "SoundRequestBusyIgnore", 1, SoundRequests, "&Ignore requests while a sound plays"),
        Flag(Opt::SoundRequestWarnMissing, "SoundRequestWarnMissing", 0, SoundRequests, "&Warn when the sound file is missing"),
        Choice(Opt::UrlDoubleClickViews, "UrlDoubleClickViews", 0, 1, UrlCatcher, "Double-click"),
        Flag(Opt::AddressList, "AddressList", 0, RemoteDialog),
        Flag(Opt::NotifyInActive, "NotifyInActive", 0, NotifyList, "Show notify messages in the active &window"),
        Flag(Opt::ShowJoins, "ShowJoins", 1, IrcSwitches, "&Show joins and parts"),
        Flag(Opt::InvitesInActive, "InvitesInActive", 1, IrcSwitches, "Show in&vites in active window"),
        Flag(Opt::AutoResume, "AutoResume", 0, DccOptions),
        Number(Opt::OptionsPage, "OptionsPage", 0, OptionsDialog),
        Flag(Opt::FingerServer, "FingerServer", 0, Servers, "&Finger server enabled"),
        // options5
        Number(Opt::TooltipDelay, "TooltipDelay", 800, Extras, "Tool tip de&lay (ms):", {.dialogLow = 1}),
        Flag(Opt::BeepOnQueryMessage, "BeepOnQueryMessage", 0, IrcSwitches, "Beep on query &message"),
        Number(Opt::SendDialogFillSpaces, "SendDialogFillSpaces", 1, DccSendDialog, {}, {.low = 1, .belowLow = 1, .high = 1, .dialogLow = 1}),
        Flag(Opt::ShowModes, "ShowModes", 1, IrcSwitches, "Show mode chan&ges"),
        Flag(Opt::QueriesInActive, "QueriesInActive", 0, IrcSwitches, "Show queries in active windo&w"),
        Number(Opt::ListMinUsers, "ListMinUsers", 0, ChannelsListParameters, {}, Between(0, 999)),
        Number(Opt::ListMaxUsers, "ListMaxUsers", 999, ChannelsListParameters, {}, {.low = 0, .belowLow = 999, .high = 999}),
        Flag(Opt::ListMatchTopics, "ListMatchTopics", 0, ChannelsListParameters),
        Flag(Opt::ListHideMatching, "ListHideMatching", 0, ChannelsListParameters),
        Unused(Opt::Spare5At9, "Spare5At9"),
        Flag(Opt::ListHideNonAlnum, "ListHideNonAlnum", 1, ChannelsListParameters),
        Flag(Opt::TimestampEvents, "TimestampEvents", 0, IrcSwitches, "&Timestamp events"),
        Flag(Opt::MenuBarPopup, "MenuBarPopup", 1, PopupsDialog),
        Flag(Opt::ServerToTop, "ServerToTop", 0, SetupOptions),
        Flag(Opt::RetryConnect, "RetryConnect", 0, SetupOptions),
        Number(Opt::Retries, "Retries", 0, SetupOptions, {}, {.dialogLow = 1}),
        Number(Opt::ConnectTimeout, "ConnectTimeout", 10, SetupOptions, {}, {.dialogLow = 10}),
        Flag(Opt::NotifyWindowOnConnect, "NotifyWindowOnConnect", 0, NotifyList, "&Pop up the notify window on connect"),
        Flag(Opt::ListNoSort, "ListNoSort", 0, ChannelsListParameters),
        Flag(Opt::FolderOnConnect, "FolderOnConnect", 1, ChannelsFolder),
        // options6
        Flag(Opt::StatusInFrame, "StatusInFrame", 1, WindowsDialog),
        Flag(Opt::ChannelInFrame, "ChannelInFrame", 1, WindowsDialog),
        Flag(Opt::QueryInFrame, "QueryInFrame", 1, WindowsDialog),
        Flag(Opt::TransferInFrame, "TransferInFrame", 1, WindowsDialog),
        Flag(Opt::FingerInFrame, "FingerInFrame", 1, WindowsDialog),
        Flag(Opt::NotifyInFrame, "NotifyInFrame", 1, WindowsDialog),
        Flag(Opt::UrlListInFrame, "UrlListInFrame", 1, WindowsDialog),
        Flag(Opt::ChannelsListInFrame, "ChannelsListInFrame", 1, WindowsDialog),
        Flag(Opt::LinksInFrame, "LinksInFrame", 1, WindowsDialog),
        Flag(Opt::FileServerInFrame, "FileServerInFrame", 1, WindowsDialog),
        Number(Opt::MaxDepth, "MaxDepth", 4, Command, {}, Between(1, 100)),
        // The one 32-bit position.
        Number(Opt::PumpLimit, "PumpLimit", 0, Command, {}, {.low = INT32_MIN, .belowLow = INT32_MIN, .high = INT32_MAX}),
    }};
}();
// clang-format on

// The table is in index order, so an option's row is found by its value.
constexpr bool OptionTableInOrder() {
    // Together with the fixed size this proves that no position is missing or repeated: row 0 must
    // have index 0, row 1 index 1, and so on up to 133. Swapping the first two rows fails at once,
    // since row 0 would then report index 1.
    for (std::size_t i = 0; i < kOptionTable.size(); ++i)
        if (kOptionTable[i].Index() != i) return false;
    return true;
}
// Describe depends on this. Without it a misplaced row would silently give an option another one's
// bounds and default.
static_assert(OptionTableInOrder(), "kOptionTable must list every position once, in order");

// A plain array access with no range check. The reference points into the constant table, so it
// can be kept for as long as needed.
constexpr const OptionInfo& Describe(Opt option) { return kOptionTable[OptionIndex(option)]; }

// The 32-bit position; every other one is 16-bit signed.
inline constexpr Opt kWideOption = Opt::PumpLimit;

// The values of all six lists, read and written by name.
class OptionValues {
public:
    // Gives direct access to the stored number without clamping. A caller that writes loaded or
    // entered input has to pass it through ClampLoaded or ClampEdited of the option's row first.
    constexpr std::int32_t& operator[](Opt option) { return values[OptionIndex(option)]; }
    constexpr std::int32_t operator[](Opt option) const { return values[OptionIndex(option)]; }
    // True for any non-zero number, negatives included, so it suits flags; for a choice it merely
    // says that the value is not 0.
    constexpr bool On(Opt option) const { return values[OptionIndex(option)] != 0; }

    // One whole list, 1 for "options" .. 6 for "options6" (for the file's text).
    std::span<std::int32_t> List(int list) {
        // A window into `values`, not a copy: writes through it change the options, and it must
        // not outlive this object. List(2) covers indexes 26 to 47, so List(2)[0] is
        // Opt::BeepCount. `list` must be 1 to 6, as it is used unchecked to index the sizes.
        return std::span(values).subspan(detail::OptionListStart(list), kOptionListSizes[std::size_t(list - 1)]);
    }
    std::span<const std::int32_t> List(int list) const {
        // The same window for a const object, where the elements are read-only.
        return std::span(values).subspan(detail::OptionListStart(list), kOptionListSizes[std::size_t(list - 1)]);
    }

    // Compares all 134 numbers, unused positions included, so two sets that differ just in a spare
    // position count as different.
    bool operator==(const OptionValues&) const = default;

private:
    // A new object holds 0 everywhere, not the table's defaults: DccDialogTimeout starts at 0, not
    // 60. Defaults apply once a caller copies `defaultValue` from the rows.
    std::array<std::int32_t, kOptionCount> values{};
};

}  // namespace zolv

// WindowList.cpp: opening, finding and closing child windows, their placements and geometry.
#include "ui/WindowList.h"

#include <algorithm>
#include <new>

#include "config/Settings.h"
#include "ui/TextLayout.h"
#include "ui/WindowFonts.h"
#include "ui/WindowOptions.h"
#include "zolv/util/Utf8.h"

namespace zolv {
namespace {

// The frame allowance around the input line's text.
constexpr int kInputFrameAllowance = 2;
// Wide and narrow letters mixed: the summed widths of these ten characters set the width of a
// channel's nick list, in OpenWindow and again in OnFontChanged.
constexpr std::string_view kNickListSample = "WIWIWIWIWW";
constexpr int kMinimisedTextWidth = 500;  // a minimised window without a stored width

// Compares with letter case. A text shorter than the prefix gives a shorter substr and so does not
// match.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The option that says whether windows of a role open inside the frame.
Opt InFrameOption(WindowRole role) {
    // OpenWindow puts the window on the desktop when this option is 0. Message windows and chats
    // follow the query option, while file servers have one of their own.
    switch (role) {
        case WindowRole::Status:
            return Opt::StatusInFrame;
        case WindowRole::Channel:
            return Opt::ChannelInFrame;
        case WindowRole::Query:
        case WindowRole::MessageWindow:
        case WindowRole::DccChat:
            return Opt::QueryInFrame;
        case WindowRole::Send:
        case WindowRole::Get:
            return Opt::TransferInFrame;
        case WindowRole::Finger:
            return Opt::FingerInFrame;
        case WindowRole::NotifyList:
            return Opt::NotifyInFrame;
        case WindowRole::UrlList:
            return Opt::UrlListInFrame;
        case WindowRole::ChannelsList:
            return Opt::ChannelsListInFrame;
        case WindowRole::Links:
            return Opt::LinksInFrame;
        case WindowRole::FileServer:
            return Opt::FileServerInFrame;
    }
    return Opt::StatusInFrame;
}

// Decides the input line at creation, the layout of the controls and whether focus goes to the
// input when a window becomes active.
bool HasInputLine(WindowKind kind) {
    return kind == WindowKind::Status || kind == WindowKind::Channel || kind == WindowKind::Query;
}

bool HasListBox(WindowKind kind) {
    return kind == WindowKind::ChannelsList || kind == WindowKind::UrlList || kind == WindowKind::NotifyList ||
           kind == WindowKind::Links;
}

// Reads the numbers StorePlacement writes: 1 for minimised, 2 for maximised. Any other number,
// such as 0 or 7, opens the window normally.
ShowState StateOf(int stored) {
    return stored == 1 ? ShowState::Minimised : stored == 2 ? ShowState::Maximised : ShowState::Normal;
}

}  // namespace

// The role comes from the name alone, and kind, class name, font key and placement key follow from
// the role. The fixed names match in any letter case, but the prefixes need their exact case and
// the blank: "Chat bob" is a chat, while "chat bob" falls through to a query. An empty name is a
// query as well.
WindowRole RoleFromName(std::string_view name) {
    if (EqualsNoCase(name, kStatusWindowName)) return WindowRole::Status;
    if (EqualsNoCase(name, kChannelsListName)) return WindowRole::ChannelsList;
    if (EqualsNoCase(name, kUrlListName)) return WindowRole::UrlList;
    if (EqualsNoCase(name, kFingerWindowName)) return WindowRole::Finger;
    if (EqualsNoCase(name, kNotifyListName)) return WindowRole::NotifyList;
    if (EqualsNoCase(name, kLinksListName)) return WindowRole::Links;
    if (StartsWith(name, "Get ")) return WindowRole::Get;
    if (StartsWith(name, "Send ")) return WindowRole::Send;
    if (StartsWith(name, "Chat ")) return WindowRole::DccChat;
    if (StartsWith(name, "Serving ")) return WindowRole::FileServer;
    if (!name.empty() && (name[0] == '#' || name[0] == '&')) return WindowRole::Channel;
    if (EqualsNoCase(name, kMessageWindowName)) return WindowRole::MessageWindow;
    return WindowRole::Query;
}

// Roles choose storage keys and closing steps; kinds choose the controls and the layout. Four
// roles share the query kind, and both transfer directions share one.
WindowKind KindOf(WindowRole role) {
    switch (role) {
        case WindowRole::Status:
            return WindowKind::Status;
        case WindowRole::Channel:
            return WindowKind::Channel;
        case WindowRole::Query:
        case WindowRole::MessageWindow:
        case WindowRole::DccChat:
        case WindowRole::FileServer:
            return WindowKind::Query;
        case WindowRole::Send:
        case WindowRole::Get:
            return WindowKind::Transfer;
        case WindowRole::ChannelsList:
            return WindowKind::ChannelsList;
        case WindowRole::Finger:
            return WindowKind::Finger;
        case WindowRole::UrlList:
            return WindowKind::UrlList;
        case WindowRole::NotifyList:
            return WindowKind::NotifyList;
        case WindowRole::Links:
            return WindowKind::Links;
    }
    return WindowKind::Query;
}

// The grouping differs from KindOf: chats and file servers have the query kind, but share their
// class name with transfers.
std::string_view ClassNameOf(WindowRole role) {
    switch (role) {
        case WindowRole::Status:
            return "status";
        case WindowRole::Channel:
            return "channel";
        case WindowRole::Query:
        case WindowRole::MessageWindow:
            return "query";
        case WindowRole::DccChat:
        case WindowRole::FileServer:
        case WindowRole::Send:
        case WindowRole::Get:
            return "ctcp";
        case WindowRole::ChannelsList:
            return "list";
        case WindowRole::Finger:
            return "finger";
        case WindowRole::UrlList:
            return "url";
        case WindowRole::NotifyList:
            return "notify";
        case WindowRole::Links:
            return "links";
    }
    return "query";
}

WindowPlacement ParseWindowPlacement(std::string_view text) {
    WindowPlacement p;
    // The stored order is x, width, y, height, state, with each position next to its extent.
    // "10,300,20,200,2" gives x 10, y 20, width 300, height 200 and state 2. FormatWindowPlacement
    // writes the same order.
    int* fields[] = {&p.x, &p.width, &p.y, &p.height, &p.state};
    std::size_t pos = 0;
    for (int* field : fields) {
        // After the last number `pos` is one past the end, so the fields a short text lacks keep
        // their defaults. A trailing comma still yields one more field, read as 0.
        if (pos > text.size()) break;
        // Each number as atoi reads it: blanks, a sign, then digits.
        std::size_t at = pos;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        const bool negative = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
        long long value = 0;
        // The cap of 2^31 in each step keeps a long run of digits from overflowing. It is one
        // above the largest int so that the lowest negative int can still be reached; the final
        // clamp brings "99999999999" to 2147483647.
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
            value = std::min<long long>(value * 10 + (text[at] - '0'), 1LL << 31);
        *field = int(std::clamp<long long>(negative ? -value : value, -(1LL << 31), (1LL << 31) - 1));
        // Searches from the start of the field, so characters after the digits are skipped:
        // "12px,40" reads as 12 and 40.
        const auto comma = text.find(',', pos);
        pos = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
    }
    return p;
}

std::string FormatWindowPlacement(const WindowPlacement& p) {
    return std::to_string(p.x) + "," + std::to_string(p.width) + "," + std::to_string(p.y) + "," +
           std::to_string(p.height) + "," + std::to_string(p.state);
}

// An unknown key gives a default placement and no error; callers tell the difference through
// Present() or by testing the size.
WindowPlacement MemoryPlacementStore::Read(std::string_view key) const {
    const auto found = placements.find(key);
    return found == placements.end() ? WindowPlacement{} : found->second;
}

void MemoryPlacementStore::Store(std::string_view key, const WindowPlacement& placement) {
    placements.insert_or_assign(std::string(key), placement);
}

void MemoryPlacementStore::Forget(std::string_view key) {
    // Forgetting a key that is not stored does nothing.
    if (const auto found = placements.find(key); found != placements.end()) placements.erase(found);
}

WindowList::WindowList(Platform& platform, const Settings& settings) : platform(platform), settings(settings) {
    // Builds the colour table before any window exists; the redraw at its end then has no records
    // to visit.
    OnSystemColoursChanged();
}

WindowList::~WindowList() = default;

// Null brings back the built-in default object, so the hook pointers are used elsewhere without a
// null check. The list does not take ownership: an object passed in has to outlive its use here or
// be replaced first. The next two setters work the same way.
void WindowList::SetCloseHooks(WindowCloseHooks* hooks) { closeHooks = hooks ? hooks : &defaultCloseHooks; }
void WindowList::SetOutputHooks(OutputHooks* hooks) { outputHooks = hooks ? hooks : &defaultOutputHooks; }
void WindowList::SetPlacementStore(PlacementStore* store) { placements = store ? store : &defaultPlacements; }

bool WindowList::FrameActive() const { return platform.ui.FrameActive(); }

WindowRecord* WindowList::FindWindowByName(std::string_view name) {
    if (name.empty()) return nullptr;
    const auto found = byName.find(name);
    // Several windows may share a name; the one opened first is returned. The list is not empty
    // here, since UnindexName drops a name along with its last window.
    return found == byName.end() ? nullptr : found->second.front();
}

void WindowList::IndexName(WindowRecord& window) {
    if (window.name.empty()) return;
    // In opening order (ids only grow), so the first is the oldest.
    auto& same = byName[window.name];
    // A renamed window may be older than those already under the name, so it is placed by id: id 5
    // joining 3 and 9 gives 3, 5, 9. Appending would break the rule that the front is the oldest.
    same.insert(std::upper_bound(same.begin(), same.end(), &window,
                                 [](const WindowRecord* a, const WindowRecord* b) { return a->id < b->id; }),
                &window);
}

void WindowList::UnindexName(WindowRecord& window) {
    // Looks the window up by its current name, so this must run before that name is changed and
    // before the record is freed.
    const auto found = byName.find(window.name);
    if (found == byName.end()) return;
    std::erase(found->second, &window);
    if (found->second.empty()) byName.erase(found);
}

void WindowList::RenameWindow(WindowId id, std::string_view name) {
    WindowRecord* window = FindWindowRecord(id);
    if (!window) return;
    // Taken out under the old name and put back under the new one; changing the name first would
    // leave a stale pointer in the index. Role and kind stay as they were at opening, whatever the
    // new name looks like.
    UnindexName(*window);
    // The same cut as a window opened under that name.
    window->name = std::string(name.substr(0, CutPoint(name, kMaxWindowName)));
    IndexName(*window);
    platform.ui.RenameChild(id, window->name);
}

const WindowRecord* WindowList::FindWindowByName(std::string_view name) const {
    // The cast only reuses the lookup: the other overload changes nothing, and the result is const
    // again.
    return const_cast<WindowList*>(this)->FindWindowByName(name);
}

WindowRecord* WindowList::FindWindowRecord(WindowId id) {
    // A null id means no window, so callers can pass an unset activeWindow or statusWindow
    // straight in.
    if (!id) return nullptr;
    const auto found = byId.find(id);
    return found == byId.end() ? nullptr : found->second;
}

const WindowRecord* WindowList::FindWindowRecord(WindowId id) const {
    return const_cast<WindowList*>(this)->FindWindowRecord(id);
}

void WindowList::SetActiveWindow(WindowId id) {
    if (!FindWindowRecord(id)) return;
    activeWindow = id;
    // Drops the old stamp first, so a window has at most one place in the order. With A at 1 and B
    // at 2, activating A again leaves B at 2 and A at 3; the last entry is the window used most
    // recently.
    ForgetActivation(id);
    activationStamps[id] = ++lastActivation;
    activationOrder.emplace(lastActivation, id);
}

void WindowList::ForgetActivation(WindowId id) {
    // activationStamps maps a window to its stamp and activationOrder maps the stamp back to the
    // window. Both entries go together, or QueryCloseWindow could pick a closed window as the next
    // one.
    const auto stamp = activationStamps.find(id);
    if (stamp == activationStamps.end()) return;
    activationOrder.erase(stamp->second);
    activationStamps.erase(stamp);
}

void WindowList::OnActivated(WindowId id) {
    // A text selection belongs to one window and ends when a different one comes up. Activating
    // the window that holds it leaves it alone.
    if (selection.window && selection.window != id) EndSelection();
    SetActiveWindow(id);
}

void WindowList::OnFrameActivated() { EndSelection(); }

bool WindowList::Minimised(const WindowRecord& window) const {
    // Asks the platform each time, so there is no copy of the state here that could fall out of
    // date.
    return platform.ui.GetShowState(window.id) == ShowState::Minimised;
}

// The record is made and indexed first, then the child window is requested from a ChildSpec, and
// the measurements that depend on the created window come last. A null id means failure, and the
// status window has been given a line about it.
WindowId WindowList::OpenWindow(std::string_view name, int openFlags) {
    std::unique_ptr<WindowRecord> owned(new (std::nothrow) WindowRecord);
    if (!owned) {
        PrintLine(statusWindow, kTextWindowNoMemory, LineColour::kError);
        return {};
    }
    WindowRecord& window = *owned;
    // The counter only goes up, so an id kept after its window closed does not come to mean a
    // later window. IndexName relies on the same growth for its order.
    window.id = WindowId{++lastId};
    window.name = std::string(name.substr(0, CutPoint(name, kMaxWindowName)));
    window.openQuiet = openFlags;
    window.role = RoleFromName(window.name);
    // The role is taken from the name after the cut, so record, index and role agree on one text.
    window.kind = KindOf(window.role);
    window.onDesktop = settings.options[InFrameOption(window.role)] == 0;
    // The list takes over the record, but the record itself does not move in memory, so `window`
    // and the pointers in both indexes stay valid as the list grows.
    records.push_back(std::move(owned));
    byId[window.id] = &window;
    IndexName(window);

    ChildSpec request;
    request.kind = window.kind;
    request.name = window.name;
    request.className = std::string(ClassNameOf(window.role));
    request.title = window.role == WindowRole::Status ? "Status" : window.name;
    request.onDesktop = window.onDesktop;
    request.hasInputLine = HasInputLine(window.kind);
    request.hasNickList = window.kind == WindowKind::Channel;
    request.hasListBox = HasListBox(window.kind);
    request.acceptsDrops =
        window.kind == WindowKind::Channel || window.kind == WindowKind::Query || window.kind == WindowKind::NotifyList;
    if (window.role == WindowRole::MessageWindow) request.inputText = "/msg ";

    bool minimised = false;
    // Called once for each opening: it uses up one-time requests such as minimiseNextTransfer and
    // may clear openQuiet.
    request.placement = InitialPlacement(window, minimised);
    // Comes after the stored placement, so a request to minimise wins over a stored normal or
    // maximised state.
    if (minimised) request.placement.state = ShowState::Minimised;

    // The stored font: a channel's own key, then its kind's.
    {
        const FontChoice font = StoredWindowFont(settings, window.role, window.name);
        request.fontFace = font.face;
        request.fontPixelHeight = font.pixelHeight;
        request.fontWeight = font.weight;
        window.fontName = font.face;
        // Height and weight as one negative number: height 12 and weight 700 give -712.
        // WindowFonts negates it to fill its dialog.
        window.fontSize = -font.pixelHeight - font.weight;
    }
    request.multiLineInput = settings.options[Opt::MultiLineInput] != 0 &&
                             (window.kind == WindowKind::Channel || window.kind == WindowKind::Query);

    // The window font: the metrics of a window not yet created are those of
    // the font it will get.
    const TextMetrics& metrics = platform.ui.Metrics(window.id);
    // At least 1 for both, because line counts are later found by dividing by the height. The
    // extra pixel is the gap between text lines.
    window.charWidth = std::max(1, metrics.AverageCharWidth());
    window.lineHeight = std::max(1, metrics.Height() + 1);
    if (window.kind == WindowKind::Channel) {
        int sample = 0;
        for (char c : kNickListSample) sample += metrics.CharWidth(char32_t(c));
        // With W 10 pixels wide, I 4 pixels and a scroll bar of 16, the sample is 6*10 + 4*4 = 76,
        // and the list gets 16 + 76 + 3 = 95 pixels.
        window.nickListWidth = platform.ui.ScrollBarWidth() + sample + 3;
    }
    request.nickListWidth = window.nickListWidth;

    // A minimised window opens without taking the focus, so the window the
    // user was working in keeps it.
    request.activate = !minimised && FrameActive();

    if (!platform.ui.CreateChild(window.id, request)) {
        // Takes the record out of both indexes and the list again. `window` refers to freed memory
        // from here on, so nothing below may use it.
        FreeRecord(window.id);
        PrintLine(statusWindow, kTextWindowNotOpened, LineColour::kError);
        return {};
    }
    const WindowId id = window.id;
    // The first status window stays the target for messages; a later one does not replace it.
    if (window.role == WindowRole::Status && !statusWindow) statusWindow = id;
    // A font other than the default changes the metrics the window was sized by.
    if (request.fontFace != "FixedSys" || request.fontPixelHeight != 12 || request.fontWeight != 0) OnFontChanged(id);
    // A window opened minimised does not become the active one. Focus moves to the input line only
    // while the frame is active.
    if (!minimised) {
        SetActiveWindow(id);
        if (FrameActive() && request.hasInputLine) platform.ui.FocusInput(id);
    }
    // A minimised window has no usable client width, so its text width is worked out from the
    // stored size: 600 less a scroll bar of 16 gives 584, and without a size it is 500. A width
    // already set, as OnFontChanged does for a window that is not minimised, is kept.
    if (window.textWidth <= 0) {
        if (minimised) {
            window.textWidth = request.placement.hasSize ? request.placement.width - platform.ui.ScrollBarWidth()
                                                         : kMinimisedTextWidth;
        } else {
            window.textWidth = GetTextArea(window).right;
        }
    }
    // Needs the text area and line height settled above; a new window starts at its newest line.
    UpdateScrollRange(window, true);
    // Called last, when record, focus, text width and scroll range are all in place, so the hook
    // may print into the window.
    outputHooks->WindowOpened(id);
    return id;
}

// Works in stages: stored values for the role, the maximised state of the active window, a cascade
// slot when only a size is known, then the limits of the area. `minimised` is set to true where
// needed but not reset, so any one reason is enough.
Placement WindowList::InitialPlacement(WindowRecord& window, bool& minimised) {
    Placement placement;
    auto full = [&](std::string_view key) {
        const WindowPlacement stored = placements->Read(key);
        if (!stored.Present()) return false;
        placement.x = stored.x;
        placement.y = stored.y;
        placement.width = stored.width;
        placement.height = stored.height;
        // Position and size count only together, and only with a positive width and height. A
        // stored entry without them can still supply its state.
        placement.hasPosition = placement.hasSize = stored.width > 0 && stored.height > 0;
        placement.state = StateOf(stored.state);
        if (stored.state == 1) minimised = true;
        return true;
    };
    // Takes over the size and leaves hasPosition false, so Cascade chooses the place. The stored
    // state is ignored as well.
    auto sizeOnly = [&](std::string_view key) {
        const WindowPlacement stored = placements->Read(key);
        if (stored.width <= 0 || stored.height <= 0) return;
        placement.width = stored.width;
        placement.height = stored.height;
        placement.hasSize = true;
    };

    if (window.role == WindowRole::FileServer || window.role == WindowRole::DccChat) {
        // The flag is used up here; left nonzero, it would minimise the chat in the test below.
        if (window.openQuiet == kOpenFromChatDialog) {
            window.openQuiet = 0;
        } else if (settings.options[Opt::ChatRequestPolicy] == 1 && settings.options[Opt::MinimiseAcceptedChats] != 0) {
            minimised = true;
        }
    }
    // Any flag still set at this point opens the window minimised, whatever its role.
    if (window.openQuiet != 0) minimised = true;

    switch (window.role) {
        case WindowRole::Status:
            // Without a stored placement the status window starts at 1,1 and takes about five
            // sixths of the frame: a width of 1200 gives 1200 - 200 = 1000. If the frame has no
            // size yet, neither position nor size is set.
            if (!full("status")) {
                const Size area = platform.ui.FrameClientSize();
                placement.x = placement.y = 1;
                placement.width = area.width - area.width / 6;
                placement.height = area.height - area.height / 6;
                placement.hasPosition = placement.hasSize = area.width > 0 && area.height > 0;
            }
            break;
        case WindowRole::Channel:
            // The channel's own entry is used whole; without one, only the size last kept for
            // channels in general is taken.
            if (!full(window.name)) sizeOnly("wchannel");
            // Applies to one opening: a matching channel clears the name, while other channels
            // opened in between leave it waiting.
            if (!autoJoinOnInvite.empty() && EqualsNoCase(autoJoinOnInvite, window.name)) {
                minimised = true;
                autoJoinOnInvite.clear();
            }
            break;
        case WindowRole::Query:
        case WindowRole::MessageWindow:
            // A message window tries its own key first and falls back to the query one; a plain
            // query reads only the latter.
            if (window.role != WindowRole::MessageWindow || !full("wmessage")) full("wquery");
            if (settings.options[Opt::IconifyQueries] != 0) minimised = true;
            break;
        case WindowRole::DccChat:
            sizeOnly("wchat");
            break;
        case WindowRole::FileServer:
            sizeOnly("wserv");
            break;
        case WindowRole::Send:
        case WindowRole::Get:
            sizeOnly(window.role == WindowRole::Send ? "wdccs" : "wdccg");
            // Covers one transfer window, sent or received, and is then cleared so that the next
            // opens as usual.
            if (minimiseNextTransfer) {
                minimised = true;
                minimiseNextTransfer = false;
            }
            break;
        case WindowRole::ChannelsList:
            full("wlist");
            break;
        case WindowRole::Finger:
            full("wfinger");
            break;
        case WindowRole::UrlList:
            full("wwwwlist");
            break;
        case WindowRole::NotifyList:
            full("wnotify");
            break;
        case WindowRole::Links:
            full("wlinks");
            break;
    }

    // A new window joins a maximised active one in that state, overriding its stored state. One
    // that is to open minimised is left out.
    if (const WindowRecord* active = FindWindowRecord(activeWindow);
        active && platform.ui.GetShowState(active->id) == ShowState::Maximised && !minimised)
        placement.state = ShowState::Maximised;

    // Roles that stored only a size get their position here, before the limits below are applied
    // to it.
    if (placement.hasSize && !placement.hasPosition) Cascade(window, placement);
    if (placement.hasSize && placement.hasPosition) {
        const Size area = window.onDesktop ? platform.ui.DesktopSize() : platform.ui.FrameClientSize();
        if (area.width > 0 && area.height > 0) {
            // Moves the window before shrinking it. In an area 1000 wide, x 700 with width 400
            // moves to x 600; a width of 1200 gives x 0 and is then cut to 1000.
            placement.x = std::max(0, placement.x);
            placement.y = std::max(0, placement.y);
            if (placement.x + placement.width > area.width) placement.x = std::max(0, area.width - placement.width);
            if (placement.y + placement.height > area.height) placement.y = std::max(0, area.height - placement.height);
            placement.width = std::min(placement.width, area.width);
            placement.height = std::min(placement.height, area.height);
        }
        // The lower limits come last, so they hold even when the area itself is smaller.
        placement.width = std::max(placement.width, 50);
        placement.height = std::max(placement.height, 100);
    }
    return placement;
}

// Tries slots along the diagonal, counter * step from the corner. The counter is shared by all
// windows and kept between calls, so each window starts one slot beyond the last. Ten tries may
// fail; the eleventh is accepted whatever it finds, so the loop ends.
void WindowList::Cascade(const WindowRecord& window, Placement& placement) {
    const Size area = window.onDesktop ? platform.ui.DesktopSize() : platform.ui.FrameClientSize();
    const int step = std::max(1, platform.ui.CascadeStep());
    int& counter = cascadeCounter;
    auto occupied = [&](int x, int y) {
        for (const auto& other : records) {
            // The new window is already in `records` and must not block itself. Desktop and frame
            // windows have separate coordinates, so only those on the same surface are compared.
            if (other.get() == &window || other->onDesktop != window.onDesktop) continue;
            if (platform.ui.GetShowState(other->id) == ShowState::Minimised) continue;
            const Placement at = platform.ui.GetPlacement(other->id);
            // Only an identical corner counts as taken; windows may overlap in any other way.
            if (at.hasPosition && at.x == x && at.y == y) return true;
        }
        return false;
    };
    int attempts = 0;
    for (;;) {
        ++counter;
        int x = counter * step;
        int y = x;
        const bool lastTry = attempts >= 10;
        // With a step of 20 and a width of 400 in an area 480 wide, slot 4 ends exactly at 480 and
        // still fits, while slot 5 would end at 500 and sends the counter back.
        if (x + placement.width > area.width || y + placement.height > area.height) {
            if (!lastTry) {
                // Zero, because the loop adds one before using it: the next try is slot 1.
                counter = 0;
                ++attempts;
                continue;
            }
            // No slot fits: push the window back to end at the edge.
            if (x + placement.width > area.width) x = area.width - placement.width;
            // A window larger than the area gets a negative coordinate here; InitialPlacement
            // raises it to 0 when it applies the limits of an area that has a size.
            if (y + placement.height > area.height) y = area.height - placement.height;
        } else if (!lastTry && occupied(x, y)) {
            // Another window sits exactly there; the next slot is tried.
            ++attempts;
            continue;
        }
        placement.x = x;
        placement.y = y;
        placement.hasPosition = true;
        return;
    }
}

void WindowList::StorePlacement(const WindowRecord& window, std::string_view key) {
    const ShowState state = platform.ui.GetShowState(window.id);
    if (state != ShowState::Normal) {
        // The normal position is not known while minimised or maximised:
        // keep what is stored and note the state only.
        WindowPlacement stored = placements->Read(key);
        // The numbers StateOf reads back at the next opening.
        stored.state = state == ShowState::Minimised ? 1 : 2;
        placements->Store(key, stored);
        return;
    }
    const Placement now = platform.ui.GetPlacement(window.id);
    // The members follow the stored order, with width before y; 0 is the normal state.
    placements->Store(key, WindowPlacement{now.x, now.width, now.y, now.height, 0});
}

// True means the window is gone, including one already closed before the call; false means it
// refused and stays open. Each role first stores its placement and ends what runs behind it, and
// these steps need the window still in existence, so they come before it is destroyed.
bool WindowList::QueryCloseWindow(WindowId id) {
    WindowRecord* window = FindWindowRecord(id);
    if (!window) return true;
    switch (window->role) {
        case WindowRole::Status:
            platform.ui.Beep();
            return false;
        case WindowRole::ChannelsList:
            // The list cannot be closed while it is still being filled; the refusal leaves its
            // placement unstored.
            if (closeHooks->ChannelsListFilling()) {
                platform.ui.Beep();
                return false;
            }
            StorePlacement(*window, "wlist");
            break;
        case WindowRole::NotifyList:
            StorePlacement(*window, "wnotify");
            break;
        case WindowRole::Links:
            StorePlacement(*window, "wlinks");
            break;
        case WindowRole::UrlList:
            StorePlacement(*window, "wwwwlist");
            closeHooks->SaveUrlList();
            break;
        case WindowRole::Channel:
            // A channel with a placement of its own leaves the shared size alone; any other
            // updates the size new channels start from.
            if (!placements->Read(window->name).Present()) StorePlacement(*window, "wchannel");
            // The server is told only when there is a connection and the channel has not been left
            // already.
            if (closeHooks->ServerConnected() && !window->parted)
                closeHooks->SendServerLine("PART " + window->name + "\n");
            break;
        case WindowRole::MessageWindow:
            StorePlacement(*window, "wmessage");
            break;
        case WindowRole::DccChat:
            StorePlacement(*window, "wchat");
            // The placement is stored first, since ending the session may take the window with it.
            closeHooks->EndSession(*window);
            break;
        case WindowRole::FileServer:
            StorePlacement(*window, "wserv");
            closeHooks->EndSession(*window);
            break;
        case WindowRole::Query:
            StorePlacement(*window, "wquery");
            break;
        case WindowRole::Send:
            StorePlacement(*window, "wdccs");
            closeHooks->EndSession(*window);
            break;
        case WindowRole::Get:
            StorePlacement(*window, "wdccg");
            closeHooks->EndSession(*window);
            break;
        case WindowRole::Finger:
            StorePlacement(*window, "wfinger");
            closeHooks->StopFinger();
            break;
    }
    // A session's end may have closed the window already.
    if (!FindWindowRecord(id)) return true;
    // Has to be read before FreeRecord, which clears activeWindow for the window it frees.
    const bool wasActive = activeWindow == id;
    // The record goes before the child window, so anything that looks the id up during the
    // destruction finds nothing.
    FreeRecord(id);
    platform.ui.DestroyChild(id);
    if (wasActive) {
        // The closed window has left the order, so the last entry is the one used most recently
        // among the rest. It becomes active here even when the frame is not, but is then not
        // brought up and gets no focus.
        activeWindow = activationOrder.empty() ? WindowId{} : activationOrder.rbegin()->second;
        if (WindowRecord* next = FindWindowRecord(activeWindow); next && FrameActive()) {
            platform.ui.Activate(next->id);
            if (HasInputLine(next->kind)) platform.ui.FocusInput(next->id);
        }
    }
    return true;
}

// Removes every reference to the window before the record itself, so no index or id held here
// points at freed memory. It does not touch the platform window or the hooks. The id is passed by
// value because callers hand over the record's own `id`, which dies with it.
void WindowList::FreeRecord(WindowId id) {
    if (selection.window == id) selection = Selection{};
    ForgetActivation(id);
    // Needs the record's name and its entry in byId, so it comes before both are gone.
    if (WindowRecord* window = FindWindowRecord(id)) UnindexName(*window);
    byId.erase(id);
    if (statusWindow == id) statusWindow = {};
    if (activeWindow == id) activeWindow = {};
    // Destroying the record closes its log and frees its lines and lists.
    std::erase_if(records, [&](const std::unique_ptr<WindowRecord>& r) { return r->id == id; });
}

void WindowList::CloseAll() {
    // The ids are copied first because closing a window removes it from `records` and would upset
    // a loop over it.
    std::vector<WindowId> ids;
    for (const auto& record : records)
        if (record->id != statusWindow) ids.push_back(record->id);
    // The first round closes windows the usual way, storing placements and ending sessions. The
    // status window is left out because it would refuse.
    for (WindowId id : ids) QueryCloseWindow(id);
    std::vector<WindowId> left;
    for (const auto& record : records) left.push_back(record->id);
    // The second round removes what is left, the status window and any that refused, without
    // asking and without calling the close hooks.
    for (WindowId id : left) {
        FreeRecord(id);
        platform.ui.DestroyChild(id);
    }
}

int WindowList::InputLineHeight(const WindowRecord& window) const {
    // With a line height of 17 a single line takes 17 + 2 = 19 pixels and a doubled one 36. The
    // status window keeps a single line whatever the option says.
    const bool doubled = settings.options[Opt::MultiLineInput] != 0 && window.kind != WindowKind::Status;
    return window.lineHeight * (doubled ? 2 : 1) + kInputFrameAllowance;
}

Rect WindowList::GetTextArea(const WindowRecord& window) const {
    Size client = platform.ui.ClientSize(window.id);
    // A window behind a maximised one will be maximised too when it comes
    // up. The maximised window itself knows its own client size, which is
    // not the frame's: the front end keeps room for its input line in it.
    if (const WindowRecord* active = FindWindowRecord(activeWindow);
        active && active != &window && !window.onDesktop &&
        platform.ui.GetShowState(active->id) == ShowState::Maximised)
        client = platform.ui.FrameClientSize();
    Rect area;
    area.bottom = client.height;
    // These kinds give up the height of an input line at the bottom; finger, links and transfer
    // windows keep the full height.
    if (window.kind == WindowKind::Status || window.kind == WindowKind::Channel || window.kind == WindowKind::Query ||
        window.kind == WindowKind::ChannelsList || window.kind == WindowKind::UrlList ||
        window.kind == WindowKind::NotifyList)
        area.bottom -= InputLineHeight(window);
    area.right = client.width - platform.ui.ScrollBarWidth();
    if (window.kind == WindowKind::Channel) area.right -= window.nickListWidth;
    // A minimised window's client size says nothing about its text, so the width from before is
    // kept and lines go on being wrapped as they will be shown.
    if (Minimised(window)) area.right = window.textWidth;
    // A window smaller than its controls has an empty text area, not a negative one, which the
    // scroll range below depends on.
    area.bottom = std::max(area.bottom, 0);
    area.right = std::max(area.right, 0);
    return area;
}

void WindowList::UpdateScrollRange(WindowRecord& window, bool toBottom) {
    const int visible = GetTextArea(window).bottom / std::max(1, window.lineHeight);
    // With 100 lines, a text area 340 high and lines of 17, 20 lines are visible and the range
    // ends at 80. When all the lines fit, it is 0.
    window.scrollMax = std::max(0, window.lineCount - visible);
    // Without `toBottom` the reader's place is kept, and moved only if the range has become
    // shorter than it.
    window.scrollPos = toBottom ? window.scrollMax : std::min(window.scrollPos, window.scrollMax);
    window.scrollPos = std::max(window.scrollPos, 0);
    platform.ui.SetScrollBar(window.id, window.scrollMax, window.scrollPos);
}

// Only computes rectangles, left, top, right, bottom, and moves nothing; a control the kind does
// not have keeps its default one. Many edges lie a pixel outside the client area, and neighbouring
// controls share a pixel, so their borders overlap.
ChildLayout WindowList::LayoutChildControls(const WindowRecord& window, Size client) const {
    ChildLayout layout;
    const int w = client.width;
    const int t = client.height;
    const int s = platform.ui.ScrollBarWidth();
    // Links windows are the exception among the list kinds: they also get a scroll bar and are
    // handled next.
    if (HasListBox(window.kind) && window.kind != WindowKind::Links) {
        layout.listBox = Rect{0, 0, w, t};
        return layout;
    }
    if (window.kind == WindowKind::Links) {
        layout.scrollBar = Rect{w - s + 1, -1, w + 1, t + 1};
        layout.listBox = Rect{0, 0, w, t};
        return layout;
    }
    if (window.kind == WindowKind::Transfer) return layout;
    // What remains here without an input line is text alone, so the scroll bar runs the full
    // height.
    if (!HasInputLine(window.kind)) {
        layout.scrollBar = Rect{w - s + 1, -1, w + 1, t + 1};
        return layout;
    }
    const int h = InputLineHeight(window);
    layout.inputLine = Rect{-1, t - h, w + 1, t + 1};
    int barLeft = w - s + 1;
    if (window.kind == WindowKind::Channel) {
        // For a client of 600 by 400, a scroll bar of 16, a nick list of 95 and an input line of
        // 19, the bar spans 490 to 506 and the list starts at 505. Both end at 382, one pixel into
        // the input line that starts at 381.
        barLeft -= window.nickListWidth;
        layout.listBox = Rect{w - window.nickListWidth, -1, w + 1, t - h + 1};
    }
    layout.scrollBar = Rect{barLeft, -1, barLeft + s, t - h + 1};
    return layout;
}

// Channels need more width because the nick list takes its share. The height of 100 is also the
// least InitialPlacement gives.
Size WindowList::MinimumTrackSize(WindowKind kind) { return Size{kind == WindowKind::Channel ? 250 : 62, 100}; }

void WindowList::OnResize(WindowId id) {
    WindowRecord* window = FindWindowRecord(id);
    // Minimising leaves textWidth and the scroll place as they were, so the text need not be
    // wrapped for the size of an icon.
    if (!window || Minimised(*window)) return;
    // Asked before anything changes: a window that showed its newest line stays at the bottom, and
    // one scrolled back keeps its place.
    const bool newest = window->ShowsNewest();
    window->textWidth = GetTextArea(*window).right;
    // Reached only when the window is not minimised, so a mark left on its icon no longer applies.
    window->iconState = IconState::Nothing;
    UpdateScrollRange(*window, newest);
    platform.ui.InvalidateText(id);
}

void WindowList::OnFontChanged(WindowId id) {
    WindowRecord* window = FindWindowRecord(id);
    if (!window) return;
    const bool newest = window->ShowsNewest();
    const TextMetrics& metrics = platform.ui.Metrics(id);
    // The same measurements as in OpenWindow; the two places have to agree, or a window would
    // change its layout when its font is set again.
    window->charWidth = std::max(1, metrics.AverageCharWidth());
    window->lineHeight = std::max(1, metrics.Height() + 1);
    if (window->kind == WindowKind::Channel) {
        int sample = 0;
        for (char c : kNickListSample) sample += metrics.CharWidth(char32_t(c));
        // Updated before the text width below, since GetTextArea takes the nick list off a
        // channel's width.
        window->nickListWidth = platform.ui.ScrollBarWidth() + sample + 3;
    }
    // A minimised window keeps its old width until it is restored and OnResize measures it.
    if (!Minimised(*window)) window->textWidth = GetTextArea(*window).right;
    UpdateScrollRange(*window, newest);
    platform.ui.InvalidateText(id);
}

void WindowList::OnSystemColoursChanged() {
    SystemColours system;
    system.windowText = platform.ui.SystemColour(SystemColourRole::WindowText);
    system.window = platform.ui.SystemColour(SystemColourRole::Window);
    system.appWorkspace = platform.ui.SystemColour(SystemColourRole::AppWorkspace);
    // The whole table is built anew from the option and the three colours just read. The redraw
    // must follow, or windows would go on showing text drawn with the old table.
    colours = ColourTable::Build(settings.options[Opt::SystemColours] != 0, system);
    RedrawTextAreas();
}

void WindowList::RedrawTextAreas() {
    // Only marks the text as out of date; sizes and scroll places stay as they are.
    for (const auto& record : records) platform.ui.InvalidateText(record->id);
}

void WindowList::HistoryPrevious(WindowId id) {
    WindowRecord* window = FindWindowRecord(id);
    // An unknown window and a history with nothing further back both end in a beep, and the input
    // line keeps its text.
    const auto text = window ? window->inputHistory.Previous() : std::nullopt;
    if (!text) {
        platform.ui.Beep();
        return;
    }
    platform.ui.SetInputText(id, *text);
}

void WindowList::HistoryNext(WindowId id) {
    WindowRecord* window = FindWindowRecord(id);
    // Moves the same history position the other way; when there is nothing newer, the input line
    // is likewise left as it is.
    const auto text = window ? window->inputHistory.Next() : std::nullopt;
    if (!text) {
        platform.ui.Beep();
        return;
    }
    platform.ui.SetInputText(id, *text);
}

}  // namespace zolv

// WindowList.h: the child windows' records, the one list that holds them, and the output path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/Colours.h"
#include "ui/Formatting.h"
#include "ui/InputHistory.h"
#include "ui/TextBuffer.h"
#include "ui/TextLayout.h"
#include "zolv/FrontEnd.h"  // ScrollRequest
#include "zolv/platform/Platform.h"
#include "zolv/util/Ascii.h"

namespace zolv {

class NickList;  // a channel's members: protocol/NickList.h
struct Settings;

// The fixed window names; the kind of every other window follows from its
// name's first word or character.
inline constexpr std::string_view kStatusWindowName = "Status Window";
inline constexpr std::size_t kMaxWindowName = 255;  // bytes; longer names are cut
inline constexpr std::string_view kChannelsListName = "Channels List";
inline constexpr std::string_view kUrlListName = "URL List";
inline constexpr std::string_view kFingerWindowName = "Finger Window";
inline constexpr std::string_view kNotifyListName = "Notify List";
inline constexpr std::string_view kLinksListName = "Links List";
inline constexpr std::string_view kMessageWindowName = "Message Window";

inline constexpr std::string_view kTextWindowNoMemory = "*** Error allocating memory for window!";
inline constexpr std::string_view kTextWindowNotOpened = "*** Error opening new window!";
inline constexpr std::string_view kTextMemoryAllocationError = "Memory Allocation Error!";

// The open flags of OpenWindow.
inline constexpr int kOpenNormal = 0;
inline constexpr int kOpenQuiet = 1;           // minimised, and no beeps from printing
inline constexpr int kOpenFromChatDialog = 5;  // a DCC chat the user accepted: a normal window

// Finer than WindowKind: which of the windows that share a kind this is.
enum class WindowRole : std::uint8_t {
    Status,
    Channel,
    Query,
    MessageWindow,
    DccChat,     // "Chat <nick>"
    FileServer,  // "Serving <nick>"
    Send,        // "Send <nick> <file>"
    Get,         // "Get <nick> <file>"
    ChannelsList,
    Finger,
    UrlList,
    NotifyList,
    Links,
};

WindowRole RoleFromName(std::string_view name);
WindowKind KindOf(WindowRole role);
inline WindowKind KindFromName(std::string_view name) { return KindOf(RoleFromName(name)); }
std::string_view ClassNameOf(WindowRole role);  // "status", "channel", "query", "ctcp", ...

enum class IconState : std::uint8_t {
    Nothing = 0,    // nothing new
    NewText = 1,    // text arrived while minimised
    Highlight = 2,  // highlighted text arrived while minimised
};

// Attributes of one print; each call states its own, so nothing carries
// over to the next line.
struct PrintAttributes {
    int wrapColumns = 85;  // characters per display line; 0: the window's pixel width
    int indent = 0;        // blanks before every continuation line, at most 25
    bool beepRequest = false;
    bool highlightable = false;
};

// A window's log file. Logging itself lives elsewhere; the output path only
// hands it each display line.
class WindowLog {
public:
    virtual ~WindowLog() = default;  // closing writes the session-close line
    // Writes `line` and a newline; false when the write came up short.
    virtual bool WriteLine(std::string_view line) = 0;
};

struct WindowRecord {
    WindowId id;
    std::string name;   // see the fixed names above; empty until opened
    std::string topic;  // shown after ": " in a channel's title
    std::string modes;  // shown after the name in a channel's title
    WindowKind kind = WindowKind::Unset;
    WindowRole role = WindowRole::Query;
    std::shared_ptr<NickList> nickList;  // channel windows; freed with the record
    InputHistory inputHistory;
    TextBuffer textBuffer;
    int lineCount = 0;               // display lines in textBuffer
    int scrollMax = 0;               // the larger of 0 and lineCount less the visible lines
    int scrollPos = 0;               // equal to scrollMax: the newest line is in view
    int textWidth = 0;               // last known text-area width in pixels, kept while minimised
    std::unique_ptr<WindowLog> log;  // none: not logging
    IconState iconState = IconState::Nothing;
    bool beeping = false;
    int openQuiet = 0;       // the flags OpenWindow was given (5 is cleared at creation)
    bool parted = false;     // channel already left: closing sends nothing
    bool rejoining = false;  // kicked, rejoining: the input line is disabled
    int nickListWidth = 0;
    bool onTop = false;
    bool onDesktop = false;  // a top-level window instead of a frame child
    std::string fontName = "FixedSys";
    int fontSize = -12;
    int charWidth = 0;   // average character width of the window's font
    int lineHeight = 0;  // character height + external leading + 1

    bool ShowsNewest() const { return scrollPos == scrollMax; }
};

// A stored window position: five numbers of a [Windows] key.
struct WindowPlacement {
    int x = 0;
    int width = 0;
    int y = 0;
    int height = 0;
    int state = 0;  // 0 normal, 1 minimised, 2 maximised
    bool Present() const { return x != 0 || width != 0 || y != 0 || height != 0; }
    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// The text of a [Windows] key, "x,width,y,height,state"; a missing or
// unreadable number reads as 0, as a missing key reads as all zero.
WindowPlacement ParseWindowPlacement(std::string_view text);
std::string FormatWindowPlacement(const WindowPlacement& placement);

// Where placements are kept between runs ([Windows] of the settings file).
class PlacementStore {
public:
    virtual ~PlacementStore() = default;
    // All zero when the key is missing.
    virtual WindowPlacement Read(std::string_view key) const = 0;
    virtual void Store(std::string_view key, const WindowPlacement& placement) = 0;
    // Deletes the key: the window opens where new windows of its kind do.
    virtual void Forget(std::string_view key) = 0;
};

// Placements kept in memory only, keys compared ignoring case.
class MemoryPlacementStore final : public PlacementStore {
public:
    WindowPlacement Read(std::string_view key) const override;
    void Store(std::string_view key, const WindowPlacement& placement) override;
    void Forget(std::string_view key) override;

private:
    std::map<std::string, WindowPlacement, LessNoCase> placements;
};

// What closing a window ends elsewhere: the owner of the connection, DCC and
// the lists implements it. Every default does nothing.
class WindowCloseHooks {
public:
    virtual ~WindowCloseHooks() = default;
    virtual bool ChannelsListFilling() const { return false; }
    virtual bool ServerConnected() const { return false; }
    // A complete line with its line end ("PART #chan\n"), not counted by the
    // flood check.
    virtual void SendServerLine(std::string_view line) { (void)line; }
    virtual void SaveUrlList() {}
    // The DCC chat, file-server, send or get session of the window (its
    // role tells which) ends; the record is freed right after.
    virtual void EndSession(const WindowRecord& window) { (void)window; }
    virtual void StopFinger() {}
};

// What printing and scrolling reach elsewhere. Every default does nothing.
class OutputHooks {
public:
    virtual ~OutputHooks() = default;
    // A copy of every printed line, while the URL catcher is on.
    virtual void CatchUrls(const WindowRecord& window, std::string_view text) {
        (void)window;
        (void)text;
    }
    // A window was just created and can be printed into (its log may start).
    virtual void WindowOpened(WindowId window) { (void)window; }
    // A repeated-beep sequence is playing: prints do not beep meanwhile.
    virtual bool BeepSequenceRunning() const { return false; }
    // Scroll requests on a list window move its list box selection by
    // `change` rows instead (clamped by the list's owner).
    virtual void MoveListSelection(const WindowRecord& window, int change) {
        (void)window;
        (void)change;
    }
};

// Where the child controls of a window go for a client size.
struct ChildLayout {
    Rect inputLine;  // empty when the window has none
    Rect scrollBar;  // empty when the window has none
    Rect listBox;    // nick list, or the list of a list window
};

// A place in the text as the selection sees it: display lines counted
// upward from the bottom line in view, characters from 0.
struct TextPosition {
    int line = 0;
    int character = 0;
    friend bool operator==(TextPosition, TextPosition) = default;
};

class WindowList {
public:
    WindowList(Platform& platform, const Settings& settings);
    ~WindowList();
    WindowList(const WindowList&) = delete;
    WindowList& operator=(const WindowList&) = delete;

    // Hooks of other parts; null restores the ones that do nothing.
    void SetCloseHooks(WindowCloseHooks* hooks);
    void SetOutputHooks(OutputHooks* hooks);
    void SetPlacementStore(PlacementStore* store);
    PlacementStore& Placements() { return *placements; }

    // Always creates a new window (callers look for an open one first);
    // the kind follows from the name. An empty id when it failed (the reason
    // is printed into the status window).
    WindowId OpenWindow(std::string_view name, int openFlags = kOpenNormal);
    // The first record whose name equals `name` ignoring ASCII case.
    WindowRecord* FindWindowByName(std::string_view name);
    const WindowRecord* FindWindowByName(std::string_view name) const;
    WindowRecord* FindWindowRecord(WindowId id);
    const WindowRecord* FindWindowRecord(WindowId id) const;
    // A window's name changes (a query follows its nick); cut as OpenWindow cuts.
    void RenameWindow(WindowId id, std::string_view name);
    // Whether the window may close; when it may, what belongs to it is ended,
    // its placement stored, the record freed and the child destroyed.
    bool QueryCloseWindow(WindowId id);
    // Shut-down: every window but the status window is asked to close, then
    // every record is freed.
    void CloseAll();

    WindowId StatusWindow() const { return statusWindow; }
    WindowId ActiveWindow() const { return activeWindow; }
    void SetActiveWindow(WindowId id);
    bool FrameActive() const;

    // Iteration over every record in creation order.
    class Iterator {
    public:
        using Inner = std::vector<std::unique_ptr<WindowRecord>>::const_iterator;
        explicit Iterator(Inner at) : at(at) {}
        WindowRecord& operator*() const { return **at; }
        WindowRecord* operator->() const { return at->get(); }
        Iterator& operator++() {
            ++at;
            return *this;
        }
        friend bool operator==(const Iterator&, const Iterator&) = default;

    private:
        Inner at;
    };
    Iterator begin() const { return Iterator(records.begin()); }
    Iterator end() const { return Iterator(records.end()); }
    std::size_t size() const { return records.size(); }

    // The output path. PrintLine frames status-window text with separator
    // lines, never two in a row; elsewhere it is PrintText.
    void PrintLine(WindowId id, std::string_view text, int colour, const PrintAttributes& attributes = {});
    void PrintText(WindowId id, std::string_view text, int colour, const PrintAttributes& attributes = {});
    void PrintSeparator(WindowId id, int colour);
    // Frees every display line of the window and repaints it empty.
    void ClearText(WindowId id);
    bool SeparatorShown() const { return separatorShown; }
    // "[h:mm] text" while events are timestamped, else the text itself.
    std::string TimestampText(std::string_view text) const;
    // Appends one display line (trimming the oldest while the newest line is
    // in view); false when memory ran out (the user was told).
    bool AppendBufferLine(WindowRecord& window, std::string_view text, const LineFormat& format);
    // The LineGroup counter shared by all windows: 1..500, then 1 again.
    int NextLineGroup();
    int BufferLinesSetting() const;  // the scroll-back size, 200..30000

    // Geometry.
    Rect GetTextArea(const WindowRecord& window) const;
    int InputLineHeight(const WindowRecord& window) const;
    void UpdateScrollRange(WindowRecord& window, bool toBottom);
    ChildLayout LayoutChildControls(const WindowRecord& window, Size client) const;
    static Size MinimumTrackSize(WindowKind kind);

    // Re-cuts the logical line that display line `index` belongs to for
    // `width`; returns the index of the line before that group, or -1.
    int RewrapGroup(WindowRecord& window, int index, int width);

    // What the front end reports.
    void OnResize(WindowId id);       // a size change while not minimised
    void OnActivated(WindowId id);    // a child got the focus or came to the top
    void OnFrameActivated();          // the frame became the active window
    void OnFontChanged(WindowId id);  // the window's font (and metrics) changed
    void OnSystemColoursChanged();
    void RedrawTextAreas();  // every window's text is drawn anew

    // Painting.
    const ColourTable& Colours() const { return colours; }
    void EraseBackground(Canvas& canvas, Rect area) const;
    void PaintTextArea(WindowId id, Canvas& canvas);
    // The mark of news on a minimised window: nested frames inside `client`
    // (a minimised window's title bar).
    void PaintActivityMark(WindowId id, Canvas& canvas, Rect client) const;
    // The same on a 50 x 50 icon, background included.
    void PaintIcon(WindowId id, Canvas& canvas) const;

    // Scrolling, from the scroll bar and the keys.
    void ScrollText(WindowId id, ScrollRequest request, int thumbPosition = 0);

    // Mouse selection and copying. Positions are client coordinates.
    void MouseDown(WindowId id, int x, int y);
    void MouseMove(WindowId id, int x, int y, bool leftButtonDown);
    void MouseUp(WindowId id, int x, int y, bool shiftHeld);
    void EndSelection();  // without copying
    WindowId SelectionWindow() const { return selection.window; }
    std::optional<TextPosition> SelectionAnchor() const { return selection.anchor; }
    std::optional<TextPosition> SelectionEnd() const { return selection.end; }
    // The text between anchor and end as the clipboard gets it (LF between
    // lines); empty when nothing is selected.
    std::string SelectedText(bool shiftHeld) const;
    // The display line and character under a point of the text area.
    TextPosition PositionAt(const WindowRecord& window, int x, int y) const;

    // The input history of a window: the text goes to its input line; a
    // refused step beeps.
    void HistoryPrevious(WindowId id);
    void HistoryNext(WindowId id);

    // One-shot requests of other parts, used and cleared by the next window
    // of their kind.
    std::string autoJoinOnInvite;       // this channel opens minimised
    bool minimiseNextTransfer = false;  // the next transfer window opens minimised

private:
    void IndexName(WindowRecord& window);
    void ForgetActivation(WindowId id);
    void UnindexName(WindowRecord& window);

    struct Selection {
        WindowId window;
        std::optional<TextPosition> anchor;
        std::optional<TextPosition> end;
        int downX = 0;
        int downY = 0;
        int moves = 0;
        int threshold = 2;
    };

    Placement InitialPlacement(WindowRecord& window, bool& minimised);
    void Cascade(const WindowRecord& window, Placement& placement);
    void StorePlacement(const WindowRecord& window, std::string_view key);
    void FreeRecord(WindowId id);
    int BottomIndex(const WindowRecord& window) const;  // 0-based index of the bottom line in view, or -1
    bool Minimised(const WindowRecord& window) const;
    void BringLinesUpToDate(WindowRecord& window);
    // A display line holding formatting codes, in its styles, at row `y`.
    void PaintStyledLine(const WindowRecord& window, std::size_t index, TextStyle style, int y, Rect clip,
                         Canvas& canvas) const;
    void Redraw(const WindowRecord& window);
    void OutOfMemory();

    Platform& platform;
    const Settings& settings;
    WindowCloseHooks defaultCloseHooks;
    OutputHooks defaultOutputHooks;
    MemoryPlacementStore defaultPlacements;
    WindowCloseHooks* closeHooks = &defaultCloseHooks;
    OutputHooks* outputHooks = &defaultOutputHooks;
    PlacementStore* placements = &defaultPlacements;

    std::vector<std::unique_ptr<WindowRecord>> records;
    std::unordered_map<WindowId, WindowRecord*> byId;
    // Every open record under its name ignoring case, oldest first: many
    // senders mean many query windows, and each line looks one up.
    std::unordered_map<std::string, std::vector<WindowRecord*>, HashNoCase, EqualNoCase> byName;
    // Most recently active last, by a stamp of each activation: many windows
    // open, and each opening activates one.
    std::map<std::uint64_t, WindowId> activationOrder;
    std::unordered_map<WindowId, std::uint64_t> activationStamps;
    std::uint64_t lastActivation = 0;
    std::uint64_t lastId = 0;
    WindowId statusWindow;
    WindowId activeWindow;
    bool separatorShown = false;
    int lineGroup = 0;
    int cascadeCounter = 0;
    ColourTable colours;
    Selection selection;
    std::vector<CutPiece> cutScratch;  // kept between prints to spare an allocation per line
};

}  // namespace zolv

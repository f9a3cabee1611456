// RecordingUi.cpp: the recording front end.
#include "zolv/sim/RecordingUi.h"

#include <algorithm>

#include "zolv/util/Ascii.h"

namespace zolv::sim {

namespace {

// Stands in for the front end by keeping a SimWindow record for each child window and a text log
// of many of the calls. Methods that change a window fetch it through Live, which counts and logs
// a call on a missing or destroyed window; the getters use LiveConst and quietly fall back to a
// default. Destroying a window only marks its record, so its last state can still be read through
// Window, while Find and OpenWindows pass over it.
const char* StateName(ShowState state) {
    switch (state) {
        case ShowState::Normal:
            return "normal";
        case ShowState::Minimised:
            return "minimised";
        case ShowState::Maximised:
            return "maximised";
    }
    return "?";
}

const char* ConnectionName(ConnectionState state) {
    switch (state) {
        case ConnectionState::Disconnected:
            return "disconnected";
        case ConnectionState::Connecting:
            return "connecting";
        case ConnectionState::Connected:
            return "connected";
    }
    return "?";
}

}  // namespace

RecordingUi::RecordingUi() = default;

// Returns null after noting the stray call, with the caller's name for the log line. Callers must
// test the result before they touch the window.
SimWindow* RecordingUi::Live(WindowId id, std::string_view call) {
    auto it = windows.find(id.value);
    if (it == windows.end() || it->second.destroyed) {
        ++strayCalls;
        log.push_back(std::string(call) + " on a window that does not exist");
        return nullptr;
    }
    return &it->second;
}

// Const, so it leaves strayCalls and the log alone; asking about a closed window is not counted as
// a stray call.
const SimWindow* RecordingUi::LiveConst(WindowId id) const {
    auto it = windows.find(id.value);
    return it == windows.end() || it->second.destroyed ? nullptr : &it->second;
}

bool RecordingUi::CreateChild(WindowId id, const ChildSpec& childSpec) {
    // The flag serves one call. It is tested before the id, so a scripted failure stores nothing
    // and the same id can be tried again.
    if (failNextCreate) {
        failNextCreate = false;
        log.push_back("CreateChild " + childSpec.name + ": failed as scripted");
        return false;
    }
    // Destroyed windows are still in the map, so their ids are refused here too.
    if (!id || windows.count(id.value)) {
        ++strayCalls;
        log.push_back("CreateChild " + childSpec.name + ": the id is empty or already used");
        return false;
    }
    SimWindow window;
    window.id = id;
    window.childSpec = childSpec;
    window.name = childSpec.name;
    window.title = childSpec.title;
    window.placement = childSpec.placement;
    window.showState = childSpec.placement.state;
    window.inputText = childSpec.inputText;
    // The platform picks what the core leaves open, cascading new windows.
    if (!window.placement.hasPosition) {
        // Steps diagonally and wraps after ten: a cascade of 3 gives 60, 60 and a cascade of 10
        // gives 0, 0 again. Windows that bring their own position do not advance it.
        window.placement.x = window.placement.y = 20 * (cascade++ % 10);
        window.placement.hasPosition = true;
    }
    // Checked apart from the position, so a spec may fix either one and leave the other open.
    if (!window.placement.hasSize) {
        window.placement.width = 400;
        window.placement.height = 300;
        window.placement.hasSize = true;
    }
    // The record is moved away here, so the lines below read childSpec, not window.
    windows.emplace(id.value, std::move(window));
    // Find and OpenWindows look these values up with at, which throws on a missing key, so an id
    // listed here must keep its record in windows.
    order.push_back(id.value);
    // A frame child that is not minimised becomes the active child whether
    // or not it takes the focus; a desktop window only when it takes it.
    if (childSpec.placement.state != ShowState::Minimised && (childSpec.activate || !childSpec.onDesktop)) active = id;
    log.push_back("CreateChild " + childSpec.name + " (" + childSpec.className + "): " + childSpec.title);
    return true;
}

void RecordingUi::DestroyChild(WindowId id) {
    SimWindow* window = Live(id, "DestroyChild");
    if (!window) return;
    // The record stays, so Window can still show it. If it was active or focused that slot is
    // emptied, and no other window is chosen in its place.
    window->destroyed = true;
    if (active == id) active = {};
    if (focused == id) focused = {};
    log.push_back("DestroyChild " + window->name);
}

void RecordingUi::SetTitle(WindowId id, std::string_view title) {
    SimWindow* window = Live(id, "SetTitle");
    if (!window) return;
    window->title = title;
    log.push_back("SetTitle " + window->name + ": " + std::string(title));
}

void RecordingUi::RenameChild(WindowId id, std::string_view name) {
    SimWindow* window = Live(id, "RenameChild");
    if (!window) return;
    // Logged before the change, so the line shows the old name and then the new one. The name
    // inside childSpec stays as created.
    log.push_back("RenameChild " + window->name + ": " + std::string(name));
    window->name = name;
}

void RecordingUi::SetShowState(WindowId id, ShowState state) {
    SimWindow* window = Live(id, "SetShowState");
    if (!window) return;
    window->showState = state;
    // The state is held twice; SetPlacement updates both as well, otherwise GetShowState and
    // GetPlacement would disagree.
    window->placement.state = state;
    log.push_back("SetShowState " + window->name + ": " + StateName(state));
}

void RecordingUi::Activate(WindowId id) {
    SimWindow* window = Live(id, "Activate");
    if (!window) return;
    // Leaves the focus and the show state alone, so a minimised window stays minimised.
    active = id;
    log.push_back("Activate " + window->name);
}

ShowState RecordingUi::GetShowState(WindowId id) const {
    const SimWindow* window = LiveConst(id);
    return window ? window->showState : ShowState::Normal;
}

Placement RecordingUi::GetPlacement(WindowId id) const {
    const SimWindow* window = LiveConst(id);
    return window ? window->placement : Placement{};
}

Size RecordingUi::ClientSize(WindowId id) const {
    const SimWindow* window = LiveConst(id);
    if (!window) return {};
    // A size from SetClientSize wins; without one the default is read at each call, so changing
    // the default reaches these windows at once.
    return window->clientSize.value_or(defaultClientSize);
}

void RecordingUi::SetClientSize(WindowId id, Size size) {
    if (SimWindow* window = Live(id, "SetClientSize")) window->clientSize = size;
}

void RecordingUi::SetPlacement(WindowId id, const Placement& placement) {
    if (SimWindow* window = Live(id, "SetPlacement")) {
        window->placement = placement;
        window->showState = placement.state;
    }
}

void RecordingUi::InvalidateText(WindowId id) {
    if (SimWindow* window = Live(id, "InvalidateText")) ++window->textInvalidations;
}

void RecordingUi::TextPrinted(WindowId id, std::string_view text, int colour) {
    SimWindow* window = Live(id, "TextPrinted");
    // Live has already run, so a stray call is counted even with recordText off. With it off, the
    // text is neither kept nor logged.
    if (!window || !recordText) return;
    window->printed.push_back({std::string(text), colour});
    log.push_back("TextPrinted " + window->name + " [" + std::to_string(colour) + "]: " + std::string(text));
}

void RecordingUi::InvalidateIcon(WindowId id) {
    if (SimWindow* window = Live(id, "InvalidateIcon")) ++window->iconInvalidations;
}

void RecordingUi::SetScrollBar(WindowId id, int maximum, int position) {
    SimWindow* window = Live(id, "SetScrollBar");
    if (!window) return;
    window->scrollMaximum = maximum;
    window->scrollPosition = position;
}

// The id is ignored, so the metrics are the same even for a destroyed window.
const TextMetrics& RecordingUi::Metrics(WindowId) const { return fixedMetrics; }

void RecordingUi::SetInputText(WindowId id, std::string_view text) {
    SimWindow* window = Live(id, "SetInputText");
    if (!window) return;
    window->inputText = text;
    // An unset cursor means the end of the text; a kept one would point into the text just
    // replaced.
    window->inputCursor.reset();
    log.push_back("SetInputText " + window->name + ": " + std::string(text));
}

// Makes the same change as SetInputText but adds no log line for it.
void RecordingUi::TypeInto(WindowId id, std::string_view text) {
    if (SimWindow* window = Live(id, "TypeInto")) {
        window->inputText = text;
        window->inputCursor.reset();
    }
}

void RecordingUi::MoveInputCursor(WindowId id, std::size_t cursor) {
    // Stored unclamped; InputCursor limits it to the text when read.
    if (SimWindow* window = Live(id, "MoveInputCursor")) window->inputCursor = cursor;
}

std::string RecordingUi::InputText(WindowId id) const {
    const SimWindow* window = LiveConst(id);
    return window ? window->inputText : std::string();
}

std::size_t RecordingUi::InputCursor(WindowId id) const {
    const SimWindow* window = LiveConst(id);
    if (!window) return 0;
    // For a text of 5 bytes, a stored cursor of 9 reads as 5, one of 2 as 2, and an unset one as
    // 5.
    return std::min(window->inputCursor.value_or(window->inputText.size()), window->inputText.size());
}

void RecordingUi::SetInputEnabled(WindowId id, bool enabled) {
    SimWindow* window = Live(id, "SetInputEnabled");
    if (!window) return;
    window->inputEnabled = enabled;
    log.push_back("SetInputEnabled " + window->name + ": " + (enabled ? "on" : "off"));
}

void RecordingUi::FocusInput(WindowId id) {
    SimWindow* window = Live(id, "FocusInput");
    if (!window) return;
    // Counts repeated calls too, even when the window already has the focus.
    ++window->focusCount;
    focused = id;
}

void RecordingUi::ShowListView(WindowId id, bool list) {
    if (SimWindow* window = Live(id, "ShowListView")) window->listViewShown = list;
}

void RecordingUi::ListChanged(WindowId id, ListChange change) {
    if (SimWindow* window = Live(id, "ListChanged")) window->listChanges.push_back(change);
}

void RecordingUi::SetFrameTitle(std::string_view title) {
    frameTitle = title;
    log.push_back("SetFrameTitle " + std::string(title));
}

void RecordingUi::ShowFrame(const Placement& stored) {
    // Keeps every placement passed in, while framePlacement holds the latest alone.
    frameShows.push_back(stored);
    framePlacement = stored;
    log.push_back("ShowFrame");
}

void RecordingUi::SetOnTop(WindowId id, bool onTop) {
    if (SimWindow* window = Live(id, "SetOnTop")) window->onTop = onTop;
    log.push_back(std::string("SetOnTop ") + (onTop ? "on" : "off"));
}

void RecordingUi::RaiseFrame() {
    ++raises;
    log.push_back("RaiseFrame");
}

void RecordingUi::ConnectionStateChanged(ConnectionState state) {
    connection = state;
    // Repeats are kept: two equal states in a row make two entries.
    connectionHistory.push_back(state);
    log.push_back(std::string("ConnectionStateChanged ") + ConnectionName(state));
}

void RecordingUi::Beep() {
    ++beeps;
    log.push_back("Beep");
}

void RecordingUi::RequestFrameClose() {
    ++frameCloseRequests;
    log.push_back("RequestFrameClose");
}

void RecordingUi::ShowPopupMenu(WindowId id, const std::vector<PopupItem>& items, int, int) {
    // Replaces the previous popup, so just the latest can be inspected. The id is stored without a
    // check through Live.
    lastPopup = items;
    lastPopupWindow = id;
    log.push_back("ShowPopupMenu " + std::to_string(items.size()));
}

void RecordingUi::Arrange(Arrangement arrangement) {
    arrangements.push_back(arrangement);
    log.push_back("Arrange " + std::to_string(int(arrangement)));
}

// Unlike Find, this also returns destroyed windows; null means the id was never created.
const SimWindow* RecordingUi::Window(WindowId id) const {
    auto it = windows.find(id.value);
    return it == windows.end() ? nullptr : &it->second;
}

const SimWindow* RecordingUi::Find(std::string_view name) const {
    // Walks in creation order, so of two live windows with the same name the older is found. The
    // name compared is the current one, after any RenameChild.
    for (std::uint64_t value : order) {
        const SimWindow& window = windows.at(value);
        if (!window.destroyed && EqualsNoCase(window.name, name)) return &window;
    }
    return nullptr;
}

// The pointers lead to the records themselves, not copies, so later changes show through them.
std::vector<const SimWindow*> RecordingUi::OpenWindows() const {
    std::vector<const SimWindow*> out;
    for (std::uint64_t value : order)
        if (const SimWindow& window = windows.at(value); !window.destroyed) out.push_back(&window);
    return out;
}

std::string RecordingUi::Dump() const {
    std::string out;
    for (const std::string& line : log) out += line + "\n";
    return out;
}

}  // namespace zolv::sim

// HeadlessUi.cpp: windows as named streams on standard output.
#include "HeadlessUi.h"

#include <algorithm>
#include <cstdio>

#include "zolv/util/Ascii.h"

namespace zolv {

// Keeps one record per window in `windows` and the same ids in `order`, sorted by activation
// stamp, so opening and closing a window must change both. Printed text leaves through the writer
// as one prefixed line. A typed line comes back through Route, which looks for a window by that
// same prefix and otherwise takes the active one. Calls for an unknown id change nothing, and the
// getters then return a default value.
HeadlessUi::Writer HeadlessUi::StandardOutput() {
    return [](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    };
}

HeadlessUi::HeadlessUi(Writer out) : out(std::move(out)) {}

bool HeadlessUi::CreateChild(WindowId id, const ChildSpec& childSpec) {
    if (!id || windows.count(id)) return false;
    windows.emplace(id, Window{.name = childSpec.name,
                               .title = childSpec.title,
                               .input = childSpec.inputText,
                               .placement = childSpec.placement,
                               .hasInputLine = childSpec.hasInputLine,
                               .nickListWidth = childSpec.nickListWidth});
    Window& window = windows.at(id);
    // Stamps above zero are activations, those below are quiet openings. If the first window is
    // activated (1) and two more open quietly (-1, -2), the first stays active. A minimised window
    // counts as quiet even when activation was asked for.
    if (childSpec.activate && childSpec.placement.state != ShowState::Minimised) {
        Order(window, id, ++newest);
    } else {
        Order(window, id, --oldest);  // opened quietly: the active window stays
    }
    return true;
}

// Stamp 0 means "not in `order` yet"; the counters step away from 0 before use, so it is never
// handed out. The old key has to go first, or the window would be listed twice.
void HeadlessUi::Order(Window& window, WindowId id, std::int64_t stamp) {
    if (window.activated != 0) order.erase(window.activated);
    window.activated = stamp;
    order.emplace(stamp, id);
}

void HeadlessUi::DestroyChild(WindowId id) {
    if (auto it = windows.find(id); it != windows.end()) {
        // The record holds the key, so this comes before the record is erased. A leftover entry
        // would let ActiveWindow return a closed window.
        order.erase(it->second.activated);
        windows.erase(it);
    }
}

void HeadlessUi::SetTitle(WindowId id, std::string_view title) {
    if (auto it = windows.find(id); it != windows.end()) it->second.title = title;
}

// The prefix of the window's lines and the name typed lines find it by.
void HeadlessUi::RenameChild(WindowId id, std::string_view name) {
    if (auto it = windows.find(id); it != windows.end()) it->second.name = name;
}

// The place in `order` is untouched, so a window minimised here can still be the active one.
void HeadlessUi::SetShowState(WindowId id, ShowState state) {
    if (auto it = windows.find(id); it != windows.end()) it->second.placement.state = state;
}

void HeadlessUi::Activate(WindowId id) {
    if (auto it = windows.find(id); it != windows.end()) Order(it->second, id, ++newest);
}

ShowState HeadlessUi::GetShowState(WindowId id) const {
    auto it = windows.find(id);
    return it == windows.end() ? ShowState::Normal : it->second.placement.state;
}

Placement HeadlessUi::GetPlacement(WindowId id) const {
    auto it = windows.find(id);
    return it == windows.end() ? Placement{} : it->second.placement;
}

Size HeadlessUi::ClientSize(WindowId id) const {
    auto it = windows.find(id);
    if (it == windows.end()) return Size{};
    // The 2-pixel margin and 80 characters, then the text must stop short of the edge.
    const int text = 2 + kColumns * FixedMetrics::kCharWidth + 1;
    const int lineHeight = FixedMetrics::kHeight + 1;
    const int input = it->second.hasInputLine ? lineHeight + 2 : 0;
    // With no nick list the width is 563 + 16 = 579. The height is 24 * 14 = 336, or 352 with an
    // input line.
    return Size{text + kScrollBarWidth + it->second.nickListWidth, kRows * lineHeight + input};
}

Size HeadlessUi::FrameClientSize() const { return Size{800, 600}; }

void HeadlessUi::TextPrinted(WindowId id, std::string_view text, int) {
    auto it = windows.find(id);
    if (it == windows.end()) return;
    std::string line;
    line.reserve(it->second.name.size() + text.size() + 4);
    line += '[';
    line += it->second.name;
    line += "] ";
    line += text;
    line += '\n';
    out(line);
}

void HeadlessUi::SetInputText(WindowId id, std::string_view text) {
    if (auto it = windows.find(id); it != windows.end()) it->second.input = text;
}

std::string HeadlessUi::InputText(WindowId id) const {
    auto it = windows.find(id);
    return it == windows.end() ? std::string() : it->second.input;
}

// The map has no order, so if several windows share a name, which one is found is unspecified.
WindowId HeadlessUi::FindByName(std::string_view name) const {
    if (name.empty()) return WindowId{};
    for (const auto& [id, window] : windows)
        if (EqualsNoCase(window.name, name)) return id;
    return WindowId{};
}

WindowId HeadlessUi::ActiveWindow() const { return order.empty() ? WindowId{} : order.rbegin()->second; }

std::optional<HeadlessUi::Typed> HeadlessUi::Route(std::string_view line) const {
    if (line.size() > 1 && line.front() == '[') {
        // The name ends at the first "] ": nicknames may hold brackets themselves.
        if (const auto end = line.find("] ", 1); end != std::string_view::npos) {
            // "[#a] hi" has its end at 3, giving the name "#a" and the text "hi". If no window has
            // the name, the line goes to the active window with its brackets kept.
            if (const WindowId id = FindByName(line.substr(1, end - 1)))
                return Typed{id, std::string(line.substr(end + 2))};
        }
    }
    const WindowId active = ActiveWindow();
    if (!active) return std::nullopt;
    return Typed{active, std::string(line)};
}

}  // namespace zolv

// Output.cpp: the output path: printing, separators, highlights, beeps and the scroll-back trim.
#include "ui/WindowList.h"

#include <algorithm>
#include <cstdio>

#include "config/Settings.h"
#include "ui/Formatting.h"
#include "ui/TextLayout.h"
#include "ui/WindowOptions.h"

namespace zolv {
namespace {

constexpr std::string_view kProgramName = "Zolv";
constexpr int kLastLineGroup = 500;

}  // namespace

int WindowList::NextLineGroup() {
    lineGroup = lineGroup % kLastLineGroup + 1;
    return lineGroup;
}

int WindowList::BufferLinesSetting() const {
    return std::clamp(int(settings.options[Opt::BufferLines]), kMinBufferLines, kMaxBufferLines);
}

std::string WindowList::TimestampText(std::string_view text) const {
    if (settings.options[Opt::TimestampEvents] == 0) return std::string(text);
    const LocalTime now = platform.clock.ToLocal(platform.clock.Now());
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%d:%02d] ", now.hour, now.minute);
    return stamp + std::string(text);
}

void WindowList::OutOfMemory() {
    platform.dialogs.MessageBox(kTextMemoryAllocationError, kProgramName, Buttons::Ok, MessageIcon::Error);
}

bool WindowList::AppendBufferLine(WindowRecord& window, std::string_view text, const LineFormat& format) {
    if (!window.textBuffer.Append(text, format)) {
        OutOfMemory();
        return false;
    }
    ++window.lineCount;
    // A window scrolled back keeps every line until the user returns to the
    // newest, so what is being read does not vanish underneath.
    if (window.ShowsNewest()) {
        const int limit = BufferLinesSetting();
        while (window.lineCount > limit) {
            window.textBuffer.PopOldest();
            --window.lineCount;
        }
    }
    return true;
}

void WindowList::PrintLine(WindowId id, std::string_view text, int colour, const PrintAttributes& attributes) {
    if (!id || id != statusWindow) {
        PrintText(id, text, colour, attributes);
        return;
    }
    PrintSeparator(id, colour);
    PrintText(id, text, colour, attributes);
    PrintSeparator(id, colour);
}

void WindowList::PrintSeparator(WindowId id, int colour) {
    if (settings.lineSeparator.empty()) return;
    const bool status = id && id == statusWindow;
    if (status && separatorShown) return;
    WindowRecord* window = FindWindowRecord(id);
    if (!window) return;
    const bool newest = window->ShowsNewest();
    const Rect area = GetTextArea(*window);
    LineFormat format{NextLineGroup(), 0, 0, area.right, window->charWidth, colour, false};
    if (!AppendBufferLine(*window, settings.lineSeparator, format)) return;
    // The log holds the status window's separators as the window shows them.
    if (window->log && !window->log->WriteLine(settings.lineSeparator)) window->log.reset();
    if (status) separatorShown = true;
    if (newest) platform.ui.InvalidateText(id);
    UpdateScrollRange(*window, newest);
}

void WindowList::ClearText(WindowId id) {
    WindowRecord* window = FindWindowRecord(id);
    if (!window) return;
    if (selection.window == id) EndSelection();
    window->textBuffer.Clear();
    window->lineCount = 0;
    UpdateScrollRange(*window, true);
    platform.ui.InvalidateText(id);
}

void WindowList::PrintText(WindowId id, std::string_view text, int colour, const PrintAttributes& attributes) {
    if (text.empty()) return;
    WindowRecord* window = FindWindowRecord(id);
    if (!window) return;
    const bool minimised = Minimised(*window);

    // Highlight words and caught URLs are looked for in what the line shows:
    // a bold nick or a coloured address is matched without its codes.
    const bool coded = HasFormatCodes(text);
    const std::string stripped = coded ? StripFormatCodes(text) : std::string();
    const std::string_view visible = coded ? std::string_view(stripped) : text;

    bool beepRequest = attributes.beepRequest;
    bool highlighted = false;
    if (settings.options[Opt::Highlight] != 0 && attributes.highlightable && !settings.highlightWords.empty()) {
        const std::string lower = ToLowerAscii(visible);
        for (const std::string& word : settings.highlightWords) {
            if (word.empty() || lower.find(word) == std::string::npos) continue;
            if (settings.options[Opt::BeepOnHighlight] != 0) {
                platform.ui.Beep();
                beepRequest = false;
            }
            highlighted = true;
            colour = LineColour::kHighlight;
            break;
        }
    }
    if (id == statusWindow) separatorShown = false;
    platform.ui.TextPrinted(id, text, colour);
    if (settings.options[Opt::UrlCatcher] != 0) {
        outputHooks->CatchUrls(*window, visible);
        window = FindWindowRecord(id);  // the catcher may have closed it
        if (!window) return;
    }

    // Front ends that show the stream got the line as it came; the text area
    // keeps the codes to paint them, unless they are not to be shown.
    if (!settings.showFormatCodes && coded) {
        text = visible;
        if (text.empty()) return;
    }

    const bool newest = window->ShowsNewest();
    const int group = NextLineGroup();
    const Rect area = GetTextArea(*window);
    const int indent = std::clamp(attributes.indent, 0, kMaxIndent);
    const int wrapColumns = std::max(0, attributes.wrapColumns);
    const CutRule rule{wrapColumns, indent, area.right};
    // A nested print (from a message box's loop) finds the scratch empty
    // and makes its own.
    std::vector<CutPiece> pieces;
    pieces.swap(cutScratch);
    CutLinePieces(text, rule, wrapColumns > 0 ? nullptr : &platform.ui.Metrics(id), pieces);
    std::string line;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string_view piece = text.substr(pieces[i].begin, pieces[i].end - pieces[i].begin);
        line.assign(i == 0 ? 0 : std::size_t(indent), ' ');
        line.append(piece);
        const LineFormat format{group, wrapColumns, indent, area.right, window->charWidth, colour, i > 0};
        if (!AppendBufferLine(*window, line, format)) {
            // The box ran a nested loop; the rest of the line is dropped
            // with the line that did not fit.
            window = FindWindowRecord(id);
            if (!window) return;
            break;
        }
        if (window->log && !window->log->WriteLine(piece)) window->log.reset();
    }
    pieces.swap(cutScratch);
    if (newest) platform.ui.InvalidateText(id);

    UpdateScrollRange(*window, newest);
    enum class Beep { None, Requested, ScrolledBack } request = beepRequest ? Beep::Requested : Beep::None;
    if (!newest) request = Beep::ScrolledBack;

    if (minimised && window->kind != WindowKind::Transfer && window->iconState != IconState::Highlight &&
        (window->iconState == IconState::Nothing || highlighted)) {
        window->iconState = highlighted ? IconState::Highlight : IconState::NewText;
        platform.ui.InvalidateIcon(id);
    }

    if (request != Beep::None && !outputHooks->BeepSequenceRunning() && window->openQuiet == 0) {
        const bool scrolledBack =
            request == Beep::ScrolledBack && settings.options[Opt::BeepWhenScrolledBack] != 0 && !minimised;
        const bool unseen = window->beeping && (id != activeWindow || !FrameActive());
        if (scrolledBack || unseen) platform.ui.Beep();
    }
}

}  // namespace zolv

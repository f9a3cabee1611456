// WindowFonts.cpp: reading, choosing, applying and keeping window fonts.
#include "ui/WindowFonts.h"

#include <algorithm>

#include "config/ConfigFile.h"
#include "config/Settings.h"
#include "zolv/platform/Platform.h"

namespace zolv {
namespace {

constexpr std::string_view kFontsSection = "Fonts";
// Goes through ParseFontValue like any stored value, so it has to keep the "face,size" form. Its
// 12 gives height 12 and weight 0.
constexpr std::string_view kDefaultWindowFont = "FixedSys,12";

// The roles whose fonts StoreWindowFont can keep as a default. ChooseWindowFont gives the others
// no default text, and DialogClosed then ignores setAsDefault.
bool HasDefaultBox(WindowRole role) {
    return role == WindowRole::Channel || role == WindowRole::Query || role == WindowRole::DccChat ||
           role == WindowRole::FileServer;
}

}  // namespace

std::string_view FontKindKey(WindowRole role) {
    switch (role) {
        case WindowRole::Status:
            return "fstatus";
        case WindowRole::Channel:
            return "fchannel";
        case WindowRole::MessageWindow:
            return "fmessage";
        case WindowRole::Send:
            return "fdccs";
        case WindowRole::Get:
            return "fdccg";
        case WindowRole::ChannelsList:
            return "flist";
        case WindowRole::Finger:
            return "ffinger";
        case WindowRole::UrlList:
            return "fwwwlist";
        case WindowRole::NotifyList:
            return "fnotify";
        case WindowRole::Links:
            return "flinks";
        case WindowRole::Query:
        // Chats and file servers share the query key, so a default set from one of them holds for
        // all three.
        case WindowRole::DccChat:
        case WindowRole::FileServer:
            break;
    }
    return "fquery";
}

FontChoice ParseFontValue(std::string_view text, FontChoice font) {
    // The last comma splits the value, so a face may itself contain commas. An empty face counts
    // as no value and leaves `font` untouched.
    const auto comma = text.rfind(',');
    if (comma == std::string_view::npos || comma == 0) return font;
    int size = 0;
    bool digits = false;
    std::size_t pos = comma + 1;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    // A negative size counts as its magnitude.
    if (pos < text.size() && text[pos] == '-') ++pos;
    // The bound on `size` ends the loop before a long run of digits can overflow the int; such a
    // value ends up at the top weight below.
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && size < 100000; ++pos) {
        size = size * 10 + (text[pos] - '0');
        digits = true;
    }
    // A weight without any height says nothing usable.
    if (digits && size != 0 && size % 100 == 0) return font;
    font.face = std::string(text.substr(0, comma));
    if (!digits || size == 0) {
        font.pixelHeight = 12;
        font.weight = 0;
        return font;
    }
    // "Arial,712" gives height 12 and weight 700; "Arial,3" is raised to height 5 with weight 0.
    font.pixelHeight = std::clamp(size % 100, 5, 99);
    font.weight = std::min(size / 100 * 100, 900);
    return font;
}

std::string FormatFontValue(const FontChoice& font) {
    // Inverse of ParseFontValue: height 12 and weight 700 give "712". The height must stay below
    // 100, or it would spill into the weight's hundreds; DialogClosed limits it before storing.
    return font.face + "," + std::to_string(font.weight / 100 * 100 + font.pixelHeight);
}

FontChoice StoredWindowFont(const Settings& settings, WindowRole role, std::string_view name) {
    // Only channels have keys of their own: "f" + a nick could name another
    // kind's key.
    std::string_view stored = kDefaultWindowFont;
    // For a channel "#help" the key tried first is "f#help". Other roles start from end() and go
    // straight to the key of their kind.
    if (auto own = role == WindowRole::Channel ? settings.fonts.find("f" + std::string(name)) : settings.fonts.end();
        own != settings.fonts.end()) {
        stored = own->second;
    } else if (auto kind = settings.fonts.find(FontKindKey(role)); kind != settings.fonts.end()) {
        stored = kind->second;
    }
    return ParseFontValue(stored);
}

WindowFonts::WindowFonts(Platform& platformParts, Settings& currentSettings, ConfigFile& configFile,
                         WindowList& windowList)
    : platform(platformParts), settings(currentSettings), config(configFile), windows(windowList) {}

void WindowFonts::ChooseWindowFont(WindowId window) {
    const WindowRecord* record = windows.FindWindowRecord(window);
    // A set `dialog` means one is still open, and `model` belongs to it, so a second request must
    // not overwrite it.
    if (!record || dialog) {
        platform.ui.Beep();
        return;
    }
    model = {};
    model.window = window;
    // The record keeps height and weight as one negative sum. A fontSize of -712 becomes
    // "face,712" and is split again into height 12 and weight 700.
    model.font = ParseFontValue(record->fontName + "," + std::to_string(-record->fontSize));
    model.font.pixelHeight = std::clamp(model.font.pixelHeight, kMinFontHeight, kMaxFontHeight);
    if (HasDefaultBox(record->role))
        model.defaultText = record->role == WindowRole::Channel ? "channel font" : "query/chat font";
    // The model is filled before this call so that the dialog can read it through Dialog(). The
    // callback captures `this`, so this object has to outlive the dialog.
    dialog = platform.dialogs.Open("font", [this](bool accepted) { DialogClosed(accepted); });
    if (!dialog) platform.ui.Beep();
}

void WindowFonts::DialogClosed(bool accepted) {
    // Cleared before any early return, so a cancelled or rejected choice also lets the next
    // request open a dialog.
    dialog = {};
    if (!accepted) return;
    FontChoice font = model.font;
    if (font.face.empty()) return;
    font.pixelHeight = std::clamp(font.pixelHeight, kMinFontHeight, kMaxFontHeight);
    // Rounds the weight down to full hundreds, since a stored value has no room for more: 450
    // becomes 400.
    font.weight = std::clamp(font.weight / 100 * 100, 0, 900);
    // The window may have closed while the dialog was open.
    const WindowRecord* record = windows.FindWindowRecord(model.window);
    if (!record) return;
    const bool asDefault = !model.defaultText.empty() && model.setAsDefault;
    if (!ApplyWindowFont(model.window, font)) return;
    StoreWindowFont(*record, font, asDefault);
}

bool WindowFonts::ApplyWindowFont(WindowId window, const FontChoice& font) {
    WindowRecord* record = windows.FindWindowRecord(window);
    if (!record) return false;
    record->fontName = font.face;
    // The same encoding as in OpenWindow: height 12 with weight 700 is kept as -712.
    record->fontSize = -font.pixelHeight - font.weight;
    platform.ui.SetWindowFont(window, font.face, font.pixelHeight, font.weight);
    // Has to follow SetWindowFont, because it measures the window with the new font. It also
    // recomputes nickListWidth, which the next line passes on to the channel's nick list.
    windows.OnFontChanged(window);
    if (record->kind == WindowKind::Channel) platform.ui.SetNickListWidth(window, record->nickListWidth);
    return true;
}

void WindowFonts::StoreWindowFont(const WindowRecord& window, const FontChoice& font, bool asDefault) {
    std::string key;
    switch (window.role) {
        case WindowRole::Channel:
            if (asDefault) {
                // The channel follows the default from now on.
                const std::string own = "f" + window.name;
                (void)config.DeleteKey(kFontsSection, own);
                // StoredWindowFont looks at the channel's own key first, so leaving it in the
                // settings would hide the new default from this channel.
                settings.fonts.erase(own);
                key = "fchannel";
            } else {
                key = "f" + window.name;
            }
            break;
        case WindowRole::Query:
        case WindowRole::DccChat:
        case WindowRole::FileServer:
            // Query windows have no key of their own: only a new default is kept.
            if (!asDefault) return;
            key = "fquery";
            break;
        default:
            // These kinds have a single key for all their windows, so `asDefault` makes no
            // difference here.
            key = std::string(FontKindKey(window.role));
            break;
    }
    const std::string value = FormatFontValue(font);
    (void)config.Write(kFontsSection, key, value);
    // The settings in memory change along with the file, so windows opened later in this run find
    // the new font too.
    settings.fonts[key] = value;
}

}  // namespace zolv

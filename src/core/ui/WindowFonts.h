// WindowFonts.h: each window's font: read from [Fonts] when it opens, chosen
// from its own menu or /font, applied at once and kept for the next run.
#pragma once

#include <string>
#include <string_view>

#include "ui/WindowList.h"
#include "zolv/platform/Ids.h"

namespace zolv {

class ConfigFile;
struct Platform;
struct Settings;

inline constexpr int kWindowCmdReset = 204;
inline constexpr int kWindowCmdFont = 206;

// A window font: a face ("FixedSys" is the system's fixed-width font), the
// character height in pixels and a weight (100..900, 0 for the face's own).
struct FontChoice {
    std::string face = "FixedSys";
    int pixelHeight = 12;
    int weight = 0;
    friend bool operator==(const FontChoice&, const FontChoice&) = default;
};

// The sizes the font dialog offers.
inline constexpr int kMinFontHeight = 5;
inline constexpr int kMaxFontHeight = 30;

// The [Fonts] key of a window's kind ("fstatus", "fchannel", "fquery", ...).
std::string_view FontKindKey(WindowRole role);
// A [Fonts] value, "face,size": the size's full hundreds are the weight, the
// rest the character height; no size (or one of 0 or less) means 12. A
// value without a comma leaves `font` as it is (FixedSys at 12).
FontChoice ParseFontValue(std::string_view text, FontChoice font = {});
// The value written for a font: "face,size" with size = weight + height.
std::string FormatFontValue(const FontChoice& font);
// The font a window opens with: a channel's own key first, then its kind's.
FontChoice StoredWindowFont(const Settings& settings, WindowRole role, std::string_view name);

// What the font dialog shows and hands back: the window's font, and the
// "Set as default" box where the window has one.
struct FontDialogModel {
    WindowId window;
    FontChoice font;
    std::string defaultText;  // "channel font", "query/chat font"; empty: no box
    bool setAsDefault = false;
};

class WindowFonts {
public:
    WindowFonts(Platform& platform, Settings& settings, ConfigFile& config, WindowList& windows);

    // The Font item, /font and the frame's request for the active window:
    // opens the dialog on the window's font. One font dialog at a time; a
    // second request, or one for no window, beeps.
    void ChooseWindowFont(WindowId window);
    bool DialogOpen() const { return static_cast<bool>(dialog); }
    FontDialogModel& Dialog() { return model; }

    // Gives an open window a new font: its metrics, nick list and the cut of
    // its text follow at once. False for a window that is gone.
    bool ApplyWindowFont(WindowId window, const FontChoice& font);
    // Keeps a window's font for the next run under the key its kind uses;
    // `asDefault` makes it the default of new channel or query windows.
    void StoreWindowFont(const WindowRecord& window, const FontChoice& font, bool asDefault);

private:
    void DialogClosed(bool accepted);

    Platform& platform;
    Settings& settings;
    ConfigFile& config;
    WindowList& windows;
    FontDialogModel model;
    DialogId dialog;
};

}  // namespace zolv

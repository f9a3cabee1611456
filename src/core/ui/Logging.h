// Logging.h: window logs (names, header and trailer, the remembered switch, auto-logging) and buffer saves.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/WindowList.h"

namespace zolv {

class ConfigFile;
struct Settings;

// The log file name of a window, ".log" included. Every character that is
// not an ASCII letter or digit becomes "_" (a leading "#" or "&" stays), so
// the name never holds a path separator; it is cut at 64 characters so that
// channels with a long common beginning still log into files of their own.
std::string LogName(const WindowRecord& window);
// The [Logging] key of a window: its log name without ".log".
std::string LoggingKey(const WindowRecord& window);

// Whether a window kind can be logged (status, channel and query-kind windows).
bool CanBeLogged(const WindowRecord& window);

// Window-menu commands of the buffer and the log.
inline constexpr int kWindowCmdClear = 201;
inline constexpr int kWindowCmdSave = 202;
inline constexpr int kWindowCmdLogging = 203;

// The buffer and logging items of a window's own menu: "&Buffer" with
// "&Clear" and "&Save" for talk and finger windows, "Save &Buffer" for the
// links window, "&Logging" for windows that can be logged.
std::vector<PopupItem> BufferMenuItems(const WindowRecord& window);

// Logging and buffer saves for the windows of one window list.
class Logging {
public:
    Logging(Platform& platform, const Settings& settings, ConfigFile& config, WindowList& windows);
    ~Logging();
    Logging(const Logging&) = delete;
    Logging& operator=(const Logging&) = delete;

    // Switches logging of a window; `announce` prints the logging message,
    // `remember` keeps the switch in [Logging]. True when it is logging afterwards.
    bool ToggleLogging(WindowId window, bool announce, bool remember);
    bool IsLogging(WindowId window) const;
    bool IsLoggingRemembered(const WindowRecord& window);
    // A window was just created: starts its log when auto-logging or the
    // remembered switch says so.
    void WindowOpened(WindowId window);

    // Appends the window's buffer to its log file; a beep for an empty buffer.
    void SaveBuffer(WindowId window);
    // Empties the buffer; unless `withoutAsking`, after the user said yes.
    void ClearBuffer(WindowId window, bool withoutAsking);

    // Writes what every log holds so far (the one-second tick). A log whose
    // write failed is closed.
    void FlushAll();

    // A buffer or logging item of the window's menu.
    void RunWindowCommand(WindowId window, int command);

private:
    class Reporter;
    std::string Directory() const;
    std::string DateText() const;

    Platform& platform;
    const Settings& settings;
    ConfigFile& config;
    WindowList& windows;
    std::shared_ptr<Reporter> reporter;
};

}  // namespace zolv

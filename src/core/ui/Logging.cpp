// Logging.cpp: window logs written through a buffer, the [Logging] switch, auto-logging and buffer saves.
#include "ui/Logging.h"

#include <functional>

#include "config/ConfigFile.h"
#include "config/Settings.h"
#include "protocol/Formats.h"
#include "zolv/util/Ascii.h"

namespace zolv {

namespace {

// Appends window text to log files, either continuously while a log is switched on or as a
// one-time save of the buffer. ToggleLogging opens the file and hangs a FileLog on the window
// record; its lines gather in memory until FlushAll, a full buffer or the closing of the log
// writes them. A failed write marks the log as broken, is reported through a Reporter shared by
// the logs, and makes the next FlushAll remove the log. The config section remembers which windows
// were switched on by hand, and WindowOpened uses it to start their logs again.
constexpr std::string_view kLoggingSection = "Logging";
constexpr std::size_t kLogNameLength = 64;
// A log writes at the latest when this much waits, or at the next tick.
constexpr std::size_t kLogBufferSize = 64 * 1024;
constexpr int kColourLogMessage = 2;
constexpr int kColourInfo = 1;

// Options of the logging page.

bool IsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

// Tells the user once that logs cannot be written, until a write succeeds
// again: a full disk fails every log alike. Outlives the Logging object when
// a log closes later (its message is then dropped).
class Logging::Reporter {
public:
    // Empty once the Logging object is gone, hence the test before each call.
    std::function<void(std::string_view text)> print;
    bool shown = false;

    void Failed(std::string_view name) {
        if (shown) return;
        shown = true;
        if (print) print("*** Unable to write to log file: [" + std::string(name) + "]");
    }
};

namespace {

// One open log: lines gather in memory and go to the file at least once a
// second and when it closes, so a flood costs one write per tick instead of
// one per line. Closing writes the session-close line.
class FileLog final : public WindowLog {
public:
    using Reporter = std::function<void(std::string_view name)>;
    // Takes over the open file, which the destructor closes. The buffering mode has to be set
    // before anything is written to the stream.
    FileLog(std::FILE* file, std::string name, std::function<std::string()> date, Reporter failed)
        : file(file), name(std::move(name)), date(std::move(date)), failed(std::move(failed)) {
        // Our own buffer does the gathering: stdio's would hide a full disk
        // until some later write.
        std::setvbuf(file, nullptr, _IONBF, 0);
    }
    // A broken log gets no closing line, but its file is still closed. The date text brings its
    // own line end.
    ~FileLog() override {
        if (!broken) {
            buffer += "Session Close: ";
            buffer += date();
            Flush();
        }
        std::fclose(file);
    }

    bool WriteLine(std::string_view line) override {
        if (broken) return false;
        buffer.append(line);
        buffer += '\n';
        // The size is tested after appending, so the buffer can pass the limit by part of a line,
        // and a very long line is still written whole.
        if (buffer.size() >= kLogBufferSize) return Flush();
        return true;
    }

    bool Flush() {
        if (broken) return false;
        if (buffer.empty()) return true;
        const std::size_t written = std::fwrite(buffer.data(), 1, buffer.size(), file);
        const bool ok = written == buffer.size() && std::fflush(file) == 0;
        // Emptied on failure too: the text is lost, and because the log is now broken it is not
        // tried again, which could write the part that did get through twice.
        buffer.clear();
        if (!ok) {
            // Set before the report goes out, so that a line reaching this same log during the
            // report is refused at once instead of starting another write.
            broken = true;
            failed(name);
        }
        return ok;
    }
    bool Broken() const { return broken; }

private:
    std::FILE* file;
    std::string name;
    std::function<std::string()> date;
    Reporter failed;
    std::string buffer;
    bool broken = false;
};

}  // namespace

// SaveBuffer names its file through this as well, which is why finger and links windows have a key
// although they cannot be logged.
std::string LoggingKey(const WindowRecord& window) {
    std::string_view base;
    switch (window.role) {
        case WindowRole::Status:
            base = "status";
            break;
        case WindowRole::Finger:
            base = "finger";
            break;
        case WindowRole::Links:
            base = "links";
            break;
        case WindowRole::MessageWindow:
            base = "messages";
            break;
        case WindowRole::Channel:
            base = window.name;
            break;
        default: {
            base = window.name;
            // Drops the first word and the blanks after it, so "abc  de" becomes "de". A name
            // without a blank is kept whole.
            if (const std::size_t blank = base.find(' '); blank != std::string_view::npos) {
                base.remove_prefix(blank + 1);
                while (!base.empty() && base.front() == ' ') base.remove_prefix(1);
            }
            break;
        }
    }
    std::string key(base.substr(0, kLogNameLength));
    // A name made only of blanks still needs a file of its own.
    if (key.empty()) key = "_";
    // Works byte by byte, so "#a.b" becomes "#a_b", and a letter stored as two UTF-8 bytes becomes
    // two underscores.
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (IsAlnum(key[i])) continue;
        if (i == 0 && (key[i] == '#' || key[i] == '&')) continue;
        key[i] = '_';
    }
    return key;
}

std::string LogName(const WindowRecord& window) { return LoggingKey(window) + ".log"; }

bool CanBeLogged(const WindowRecord& window) {
    return window.kind == WindowKind::Status || window.kind == WindowKind::Channel || window.kind == WindowKind::Query;
}

std::vector<PopupItem> BufferMenuItems(const WindowRecord& window) {
    std::vector<PopupItem> items;
    const WindowKind kind = window.kind;
    if (kind == WindowKind::Status || kind == WindowKind::Channel || kind == WindowKind::Query ||
        kind == WindowKind::Finger) {
        PopupItem buffer;
        buffer.text = "&Buffer";
        buffer.submenu = {{kWindowCmdClear, "&Clear", {}, true}, {kWindowCmdSave, "&Save", {}, true}};
        items.push_back(std::move(buffer));
    } else if (kind == WindowKind::Links) {
        items.push_back({kWindowCmdSave, "Save &Buffer", {}, true});
    }
    // Tested apart from the branches above, because finger windows have the buffer items but no
    // log.
    if (CanBeLogged(window)) items.push_back({kWindowCmdLogging, "&Logging", {}, true});
    return items;
}

void Logging::RunWindowCommand(WindowId window, int command) {
    switch (command) {
        case kWindowCmdClear:
            ClearBuffer(window, false);
            break;
        case kWindowCmdSave:
            SaveBuffer(window);
            break;
        case kWindowCmdLogging:
            // The window is looked up and tested again, since the command carries only an id. A
            // switch made here is both announced and remembered.
            if (const WindowRecord* record = windows.FindWindowRecord(window); record && CanBeLogged(*record))
                ToggleLogging(window, true, true);
            break;
        default:
            break;
    }
}

Logging::Logging(Platform& platformParts, const Settings& currentSettings, ConfigFile& configFile,
                 WindowList& windowList)
    : platform(platformParts),
      settings(currentSettings),
      config(configFile),
      windows(windowList),
      reporter(std::make_shared<Reporter>()) {
    // Captures this, while the open logs share the reporter and can live longer than this object.
    // The destructor must therefore clear the function.
    reporter->print = [this](std::string_view text) {
        if (const WindowId status = windows.StatusWindow()) windows.PrintLine(status, text, kColourLogMessage);
    };
}

Logging::~Logging() { reporter->print = nullptr; }

std::string Logging::Directory() const {
    std::string dir = settings.dirs.logDir.empty() ? settings.baseDirectory : settings.dirs.logDir;
    // An empty directory stays empty, which keeps the path relative; adding a slash would point it
    // at the root.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

std::string Logging::DateText() const { return FullTimeText(platform.clock.ToLocal(platform.clock.Now())) + "\n"; }

bool Logging::IsLogging(WindowId window) const {
    const WindowRecord* record = windows.FindWindowRecord(window);
    return record && record->log;
}

bool Logging::IsLoggingRemembered(const WindowRecord& window) {
    // Any value that is not empty counts as switched on, not just the "on" that ToggleLogging
    // writes.
    return !config.Read(kLoggingSection, LoggingKey(window)).empty();
}

bool Logging::ToggleLogging(WindowId window, bool announce, bool remember) {
    WindowRecord* record = windows.FindWindowRecord(window);
    if (!record) return false;
    const std::string key = LoggingKey(*record);
    const std::string name = key + ".log";
    // Switching off forgets the stored key whatever `remember` says. Resetting the log writes its
    // closing line and closes the file before the message is printed.
    if (record->log) {
        (void)config.DeleteKey(kLoggingSection, key);
        record->log.reset();
        windows.PrintLine(window, "* Logging for " + record->name + " halted", kColourInfo);
        return false;
    }
    const std::string path = Directory() + name;
    // Append mode keeps the earlier sessions in the file.
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) {
        // The message goes to the status window, and the key is deleted, so a remembered log that
        // cannot be opened is not tried again for the next window of that name.
        windows.PrintLine(windows.StatusWindow(), "*** Unable to open log file: [" + name + "]", kColourLogMessage);
        (void)config.DeleteKey(kLoggingSection, key);
        return false;
    }
    // A newly opened log makes the reporter speak again, even if an earlier failure was already
    // shown.
    reporter->shown = false;
    // The callbacks hold the clock by reference and a share of the reporter, but not this object,
    // so the log can still write its closing line after Logging is gone. The platform's clock must
    // outlive the log.
    record->log = std::make_unique<FileLog>(
        file, name, [&clock = platform.clock] { return FullTimeText(clock.ToLocal(clock.Now())) + "\n"; },
        [reporter = reporter](std::string_view failedName) { reporter->Failed(failedName); });
    // The header waits in the buffer like every line: a full disk shows at the next write.
    record->log->WriteLine("Session Start: " + FullTimeText(platform.clock.ToLocal(platform.clock.Now())));
    if (announce) windows.PrintLine(window, "* Logging " + record->name + " to: [" + name + "]", kColourInfo);
    if (remember) (void)config.Write(kLoggingSection, key, "on");
    return true;
}

void Logging::WindowOpened(WindowId window) {
    const WindowRecord* record = windows.FindWindowRecord(window);
    // A window that already has a log must be left alone here, because ToggleLogging would switch
    // it off.
    if (!record || record->log || !CanBeLogged(*record)) return;
    const bool automatic = (record->kind == WindowKind::Channel && settings.options[Opt::LogChannels]) ||
                           (record->kind == WindowKind::Query && settings.options[Opt::LogQueries]);
    // Passing false for `remember` keeps automatic logging out of the config, so it ends with the
    // option. Status windows start only through the remembered switch.
    if (automatic || IsLoggingRemembered(*record)) ToggleLogging(window, false, false);
}

void Logging::FlushAll() {
    for (WindowRecord& record : windows) {
        // Gives null for a window without a log, and for a log of another class.
        auto* log = dynamic_cast<FileLog*>(record.log.get());
        if (!log) continue;
        // Also catches a log that broke in WriteLine since the last tick. The config key stays, so
        // a remembered window tries again when it is next opened.
        if (!log->Flush()) record.log.reset();
    }
}

void Logging::SaveBuffer(WindowId window) {
    const WindowRecord* record = windows.FindWindowRecord(window);
    if (!record) return;
    if (record->textBuffer.empty()) {
        platform.ui.Beep();
        return;
    }
    const std::string name = LogName(*record);
    const std::string path = Directory() + name;
    // The leading line end sets the block apart from what the file already holds.
    std::string text = "\n" + record->name + " buffer saved on " + DateText();
    for (std::size_t i = 0; i < record->textBuffer.size(); ++i) {
        text += record->textBuffer[i].Text();
        text += '\n';
    }
    text += "End of " + record->name + " buffer   " + DateText();
    bool ok = false;
    if (std::FILE* file = std::fopen(path.c_str(), "ab")) {
        ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        // fclose comes first in the expression so that it runs even after a failed write. It also
        // writes out what stdio still holds, so a full disk may show only here.
        ok = std::fclose(file) == 0 && ok;
    }
    if (ok) {
        windows.PrintLine(windows.StatusWindow(), "*** " + record->name + " buffer saved to file [" + name + "]",
                          kColourLogMessage);
        return;
    }
    windows.PrintLine(windows.StatusWindow(), "*** Error opening/writing to file [" + name + "]", kColourLogMessage);
    platform.ui.Beep();
}

void Logging::ClearBuffer(WindowId window, bool withoutAsking) {
    const WindowRecord* record = windows.FindWindowRecord(window);
    if (!record) return;
    if (!withoutAsking) {
        const Answer answer = platform.dialogs.MessageBox("Clear the buffer of " + record->name + "?", "Zolv",
                                                          Buttons::YesNo, MessageIcon::Question);
        // Every answer but Yes keeps the buffer.
        if (answer != Answer::Yes) return;
    }
    windows.ClearText(window);
}

}  // namespace zolv

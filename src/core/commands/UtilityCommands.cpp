// UtilityCommands.cpp: commands that print, switch options, start programs and write text and INI files.
#include "commands/UtilityCommands.h"

#include "commands/CommandWords.h"
#include "commands/HelpTopics.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "config/ConfigFile.h"
#include "config/Settings.h"
#include "net/ServerConnection.h"
#include "ui/Logging.h"
#include "ui/WindowList.h"
#include "zolv/platform/Platform.h"
#include "zolv/util/Ascii.h"
#include "zolv/util/Utf8.h"

namespace zolv {

namespace {

// Carries out the utility slash commands. RegisterUtilityCommands binds each command word to a
// member function, which the interpreter then calls with the words of the call: the command word
// is word 0 and the parameters start at word 1. A handler reads its switches, passes the work to
// one of the objects given to the constructor, and returns kRunCompleted or kRunStopped. The
// commands keep no state of their own between calls; what lasts is in the shared settings, the
// server connection, the logging object and the files on disk.
constexpr std::string_view kTextNotConnected = "*** Not connected to server";
constexpr int kHelpContextCommands = 19;
constexpr int kColourEventText = 2;
// A longer /write search text is cut at this limit, while a quoted name longer than kQuotedLimit
// is refused.
constexpr std::size_t kSearchLimit = 89;
constexpr std::size_t kQuotedLimit = 255;

// Option positions.

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The error_code overload keeps a failed lookup from throwing. Such a path, like a directory,
// counts as no file, so /write then tries to create it.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool AppendText(const std::string& path, std::string_view text, bool truncate) {
    // Binary mode keeps each '\n' as written on platforms that would otherwise translate line
    // ends.
    std::FILE* file = std::fopen(path.c_str(), truncate ? "wb" : "ab");
    if (!file) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Buffered data may fail to reach the disk only at the close, so its result counts too. fclose
    // stands first so that the file is closed even after a short write.
    return std::fclose(file) == 0 && ok;
}

// The lines of a text file without their line ends (a CR before LF goes too).
std::optional<std::vector<std::string>> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::string> lines;
    std::string line;
    // A last line without a line end is still returned, and an empty file gives an empty list.
    // Reading "a\r\nb" gives "a" and "b".
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    // Reaching the end also sets the fail state, so only bad() tells a real read error from a
    // normal finish.
    if (in.bad()) return std::nullopt;
    return lines;
}

// A line that begins with the search text (any case) followed by a blank or its end.
bool LineMatches(std::string_view line, std::string_view search) {
    if (line.size() < search.size() || !StartsWithNoCase(line, search)) return false;
    // The size check above makes this index valid once the lengths differ. Searching for "foo"
    // finds "foo" and "Foo bar" but not "foobar".
    return line.size() == search.size() || line[search.size()] == ' ';
}

}  // namespace

// Words of a quoted name are joined again with one blank each. For the words "my and file.txt" and
// rest, read at 1, the name is my file.txt and next is 3. An unquoted word is taken as it stands,
// even when empty, so callers must test for an empty name themselves.
std::optional<QuotedName> ReadQuotedName(const CommandCall& call, std::size_t at) {
    const std::string_view first = call.Word(at);
    if (first.empty() || first.front() != '"') return QuotedName{std::string(first), at + 1};
    std::string name;
    for (std::size_t i = at; i < call.Count(); ++i) {
        std::string_view word = call.Word(i);
        // The opening quote goes before the test for a closing one; otherwise a lone quote would
        // both open and close the name.
        if (i == at) word.remove_prefix(1);
        const bool last = !word.empty() && word.back() == '"';
        if (last) word.remove_suffix(1);
        if (i > at) name += ' ';
        name += word;
        if (last) {
            // An empty pair of quotes is refused here just like a name that is too long.
            if (name.empty() || name.size() > kQuotedLimit) return std::nullopt;
            return QuotedName{std::move(name), i + 1};
        }
    }
    return std::nullopt;
}

// Only references are stored, so every object passed in must outlive this one.
UtilityCommands::UtilityCommands(ScriptHost& scriptHost, MessagingHost& messagingHost, UtilityHost& utilityHost,
                                 Platform& platformParts, Settings& currentSettings, ConfigFile& configFile,
                                 ServerConnection& serverConnection, Logging& windowLogging)
    : host(scriptHost),
      messaging(messagingHost),
      utility(utilityHost),
      platform(platformParts),
      settings(currentSettings),
      config(configFile),
      connection(serverConnection),
      logging(windowLogging) {}

// Returns the stop result along with printing, so a handler can refuse a call in a single return
// statement.
int UtilityCommands::Complain(const CommandCall& call, std::string_view text) {
    host.Print(call.window, text, kColourInfo);
    return kRunStopped;
}

// The first "-s" or "-q" decides, whatever follows it. With neither, only a typed command
// confirms.
bool UtilityCommands::Confirms(const CommandCall& call) const {
    for (std::size_t i = 1; i < call.Count(); ++i) {
        if (EqualsNoCase(call.Word(i), "-s")) return true;
        if (EqualsNoCase(call.Word(i), "-q")) return false;
    }
    return call.mode == RunMode::Typed;
}

int UtilityCommands::EchoCommand(const CommandCall& call) {
    std::size_t at = 1;
    int colour = kColourInfo;
    if (const std::string_view first = call.Word(1); !first.empty() && IsDigit(first.front())) {
        const long long n = WordNumber(first);
        if (n > 0) {
            // Colours are given from 1 and stored from 0: "1" gives 0, "6" gives 5, and "7" or
            // more falls back to 0. A "0" is not taken as a colour and stays part of the text.
            colour = n - 1 > 5 ? 0 : static_cast<int>(n - 1);
            at = 2;
        }
    }
    // Tested after the colour has been consumed, so "/echo 3" alone is refused for having no text.
    if (at >= call.Count()) return Complain(call, "* /echo: insufficient parameters");
    WindowId window = call.window;
    const std::string_view examined = call.Word(at);
    // "-s" keeps the calling window and skips the window lookup, so a following word that happens
    // to name a window is printed as text.
    if (EqualsNoCase(examined, "-s")) {
        ++at;
    } else if (const WindowId named = host.FindWindow(examined)) {
        window = named;
        ++at;
    }
    const std::string text = call.Joined(at);
    // With nothing left after the switch or window name, nothing is printed, yet the command
    // counts as completed.
    if (!text.empty()) utility.PrintPlain(window, text, colour);
    return kRunCompleted;
}

int UtilityCommands::BeepCommand(const CommandCall& call) {
    if (call.Count() < 2) {
        utility.StartBeeps(settings.options[Opt::BeepCount], settings.options[Opt::BeepDelay]);
        return kRunCompleted;
    }
    long long count = WordNumber(call.Word(1));
    if (count < 0) count = 1;
    long long delay = call.Count() > 2 ? WordNumber(call.Word(2)) : settings.options[Opt::BeepDelay];
    if (delay <= 0) delay = 1;
    // Both limits are applied while the values are still long long, so the casts cannot overflow:
    // "/beep 500 90000" gives 100 beeps with a delay of 60000 ms. A count of zero is passed on as
    // zero.
    utility.StartBeeps(static_cast<int>(std::min<long long>(count, 100)),
                       static_cast<int>(std::min<long long>(delay, 60000)));
    return kRunCompleted;
}

int UtilityCommands::ClearCommand(const CommandCall& call) {
    logging.ClearBuffer(call.window, true);
    return kRunCompleted;
}

// The targets are gathered before the first is cleared, so the walk by index does not depend on
// what clearing does to the window list. Windows of other kinds are left alone.
int UtilityCommands::ClearAllCommand(const CommandCall&) {
    std::vector<WindowId> targets;
    for (std::size_t i = 0; i < host.WindowCount(); ++i) {
        const WindowId window = host.WindowAt(i);
        const WindowKind kind = host.KindOf(window);
        if (kind == WindowKind::Status || kind == WindowKind::Channel || kind == WindowKind::Query)
            targets.push_back(window);
    }
    for (WindowId window : targets) logging.ClearBuffer(window, true);
    return kRunCompleted;
}

// Reports and complaints go to the status window, not to the window of the call. Without
// parameters the current state is shown.
int UtilityCommands::FloodCommand(const CommandCall& call) {
    const WindowId status = host.StatusWindow();
    if (!host.ServerConnected()) {
        host.Print(status, kTextNotConnected, kColourInfo);
        return kRunStopped;
    }
    if (call.Count() < 2) {
        const FloodState& flood = connection.Flood();
        host.Print(status,
                   flood.enabled
                       ? "* Flood of " + NumberText(flood.lineLimit) + " lines in " + NumberText(flood.periodSeconds) +
                             " secs pauses for " + NumberText(flood.pauseSeconds) + " secs"
                       : "* Flood checking is NOT active",
                   kColourInfo);
        return kRunCompleted;
    }
    const long long lines = WordNumber(call.Word(1));
    // Zero is handled before the other two numbers are checked, because switching off needs
    // neither of them.
    if (lines == 0) {
        connection.FloodOff();
        host.Print(status, "* Flood checking has been turned OFF", kColourInfo);
        return kRunCompleted;
    }
    const long long seconds = WordNumber(call.Word(2)), pause = WordNumber(call.Word(3));
    if (lines < 0 || seconds <= 0 || pause <= 0) {
        host.Print(status, "* /flood: insufficient parameters", kColourInfo);
        return kRunStopped;
    }
    // Values are capped before narrowing to int, and the message below repeats the capped ones:
    // "/flood 40000 10 5" sets and reports 32767 lines.
    auto clamp = [](long long v) { return static_cast<int>(std::min<long long>(v, 32767)); };
    connection.SetFlood(clamp(lines), clamp(seconds), clamp(pause));
    host.Print(status,
               "* Flood checking for " + NumberText(clamp(lines)) + " lines in " + NumberText(clamp(seconds)) +
                   " secs pauses for " + NumberText(clamp(pause)) + " secs",
               kColourInfo);
    return kRunCompleted;
}

int UtilityCommands::FlushIniCommand(const CommandCall& call) {
    if (call.Count() < 2) return Complain(call, "* /flushini: insufficient parameters");
    // Every cached file goes: the next read of any of them comes from disk.
    (void)config.Flush();
    return kRunCompleted;
}

int UtilityCommands::FontCommand(const CommandCall& call) {
    // A remote call counts as completed but opens no dialog.
    if (call.remote) return kRunCompleted;
    utility.ChooseWindowFont(call.window);
    return kRunCompleted;
}

int UtilityCommands::HelpCommand(const CommandCall& call) {
    // All words after the command form one topic, matched by prefix. Without any, the general
    // commands page is asked for, and a beep tells that neither could be shown.
    const bool shown = call.Count() > 1
                           ? ShowHelpTopic(call.Joined(1), call.interpreter, platform.help, TopicMatch::Prefix)
                           : platform.help.ShowContext(kHelpContextCommands);
    if (!shown) host.Beep();
    return kRunCompleted;
}

int UtilityCommands::LogCommand(const CommandCall& call) {
    const std::string name = host.WindowName(call.window);
    const WindowKind kind = host.KindOf(call.window);
    if (kind != WindowKind::Status && kind != WindowKind::Channel && kind != WindowKind::Query)
        return Complain(call, "* This window cannot be logged");
    const bool logged = logging.IsLogging(call.window);
    const std::string_view word = call.Word(1);
    // ToggleLogging flips the state, so it is called only when the wanted state differs from the
    // present one. "on" for a window already logged, or any other word, falls through to the
    // report below.
    if ((EqualsNoCase(word, "on") && !logged) || (EqualsNoCase(word, "off") && logged)) {
        logging.ToggleLogging(call.window, true, true);
        return kRunCompleted;
    }
    host.Print(call.window, "* " + name + (logged ? " is being logged" : " is not being logged"), kColourInfo);
    return kRunCompleted;
}

int UtilityCommands::RemoveCommand(const CommandCall& call) {
    const auto file = ReadQuotedName(call, 1);
    if (!file || file->name.empty()) return Complain(call, "* /remove: No filename specified");
    const std::string path = config.Expand(file->name);
    std::error_code ec;
    // remove also returns false, without setting an error, when the file does not exist, so a
    // missing file gets the same message as a failed deletion.
    if (!std::filesystem::remove(path, ec)) return Complain(call, "* /remove: Unable to remove " + path);
    if (!call.remote) host.Print(call.window, "*** Removed " + path, kColourInfo);
    return kRunCompleted;
}

int UtilityCommands::RunCommand(const CommandCall& call) {
    const auto program = ReadQuotedName(call, 1);
    if (!program || program->name.empty()) return Complain(call, "* /run: No filename specified");
    // Each word is one argument of its own: nothing here is read by a shell.
    std::vector<std::string> arguments;
    // Arguments start after the whole program name: for /run "my app" a b, next is 3 and the
    // arguments are a and b.
    for (std::size_t i = program->next; i < call.Count(); ++i) arguments.emplace_back(call.Word(i));
    if (!platform.launcher.Start(program->name, arguments)) {
        host.Print(host.StatusWindow(), "* /run: Unable to run \"" + program->name + "\"", kColourInfo);
        return kRunStopped;
    }
    return kRunCompleted;
}

int UtilityCommands::TimestampCommand(const CommandCall& call) {
    // A reference into the settings, so the assignments below take effect at once. A word other
    // than "on" or "off" leaves the value as it was.
    auto& option = settings.options[Opt::TimestampEvents];
    const std::string_view word = call.Word(1);
    if (EqualsNoCase(word, "on")) option = 1;
    if (EqualsNoCase(word, "off")) option = 0;
    // Without parameters the call is a question and is answered even in a script; a change made by
    // a script is reported only with "-s".
    if (Confirms(call) || call.Count() < 2)
        host.Print(call.window, option ? "*** Time-stamp is ON" : "*** Time-stamp is OFF", kColourInfo);
    return kRunCompleted;
}

int UtilityCommands::TitlebarCommand(const CommandCall& call) {
    settings.aptitle = call.Joined(1);
    // The cut falls where CutPoint allows, at 255 or before, and precedes the refresh so that the
    // frame never sees the longer text. No words at all leave an empty title.
    settings.aptitle.resize(CutPoint(settings.aptitle, 255));
    utility.RefreshFrameTitle();
    return kRunCompleted;
}

int UtilityCommands::UrlCommand(const CommandCall& call) {
    const std::string_view word = call.Word(1);
    if (EqualsNoCase(word, "on") || EqualsNoCase(word, "off")) {
        const bool on = EqualsNoCase(word, "on");
        settings.options[Opt::UrlCatcher] = on ? 1 : 0;
        if (Confirms(call))
            host.Print(call.window, on ? "*** URL Catcher is ON" : "*** URL Catcher is OFF", kColourInfo);
        return kRunCompleted;
    }
    if (EqualsNoCase(word, "hide")) {
        if (const WindowId list = host.FindWindow(kUrlListName)) utility.CloseWindow(list);
        return kRunCompleted;
    }
    // Marked URLs are dropped only while the list is closed, and before it is opened. With the
    // list already open, "-d" just brings it to the top.
    if (!host.FindWindow(kUrlListName) && EqualsNoCase(word, "-d")) utility.DropMarkedUrls();
    utility.ShowUrlList();
    return kRunCompleted;
}

int UtilityCommands::UwhoCommand(const CommandCall& call) {
    // While the dialog is open the command does nothing, even when a nick is given.
    if (utility.UserInfoDialogOpen()) return kRunCompleted;
    const std::string_view nick = call.Word(1);
    if (nick.empty()) {
        if (!utility.OpenDialog("userinfo")) host.Beep();
        return kRunCompleted;
    }
    if (!host.ServerConnected()) {
        host.Print(host.StatusWindow(), kTextNotConnected, kColourInfo);
        return kRunStopped;
    }
    // Collecting is set up before the WHOIS goes out, so it is in place when the reply arrives.
    utility.CollectUserInfo(nick);
    host.SendServerLine("WHOIS " + std::string(nick) + "\n", false);
    host.Print(host.StatusWindow(), "* Retrieving " + std::string(nick) + " user info...", kColourEventText);
    return kRunCompleted;
}

// The number of words picks the action. "file section" deletes the section, "file section key"
// deletes the key, and further words are joined into the value to write, so a value may contain
// blanks.
int UtilityCommands::WriteIniCommand(const CommandCall& call) {
    if (call.Count() < 3) return Complain(call, "* /writeini: insufficient parameters");
    const std::string path = config.Expand(call.Word(1));
    const std::string_view section = call.Word(2), key = call.Word(3);
    Result<Ok> done = Ok{};
    if (key.empty()) {
        done = config.DeleteSection(section, path);
    } else if (call.Count() < 5) {
        done = config.DeleteKey(section, key, path);
    } else {
        done = config.Write(section, key, call.Joined(4), path);
    }
    if (!done) return Complain(call, "* /writeini: Unable to write " + path);
    return kRunCompleted;
}

// Works in three stages: reading the switches, then the short cases that only create or append,
// then an edit of one line that rewrites the whole file. When several ways of choosing the line
// are given, a line number goes before a search text, and "d" alone means the last line.
int UtilityCommands::WriteCommand(const CommandCall& call) {
    std::size_t at = 1;
    bool clear = false, insert = false, remove = false;
    int lineNumber = 0;
    std::string search;
    if (const std::string_view switches = call.Word(1); !switches.empty() && switches.front() == '-') {
        at = 2;
        // Switch letters share one word in either case, and unknown ones are ignored.
        for (std::size_t i = 1; i < switches.size(); ++i) {
            const char c = AsciiLower(switches[i]);
            if (c == 'c') clear = true;
            if (c == 'i') insert = true;
            if (c == 'd') remove = true;
            if (c == 'l') {
                std::size_t end = i + 1;
                while (end < switches.size() && IsDigit(switches[end])) ++end;
                // The minimum of 1 lets a lineNumber of 0 mean that no "l" was given.
                lineNumber = static_cast<int>(std::max<long long>(WordNumber(switches.substr(i + 1, end - i - 1)), 1));
                // Steps back one because the loop adds it again. In "-il12" the "l" is at 2, the
                // digits end at 5, and i becomes 4, so the scan stops after the number.
                i = end - 1;
            }
            if (c == 's') {
                // The search text takes the rest of the word, so "s" must be the last switch: in
                // "-sdone" the "d" belongs to the text and deletes nothing.
                const std::string_view text = switches.substr(i + 1);
                search = std::string(text.substr(0, CutPoint(text, kSearchLimit)));
                break;
            }
        }
    }
    const std::string_view fileWord = call.Word(at);
    if (fileWord.empty()) return Complain(call, "* /write: insufficient parameters");
    const std::string path = config.Expand(fileWord);
    std::string text = call.Joined(at + 1);
    const bool empty = text.empty();
    if (!empty) text += '\n';
    // Without text, "i" writes a blank line; otherwise nothing is written, though the file may
    // still be created or emptied.
    const std::string appended = empty ? (insert ? "\n" : "") : text;
    auto access = [&] { return Complain(call, "* /write: Unable to access " + std::string(fileWord)); };

    // With "c" or a new file there are no lines to choose from, so the line, search and delete
    // switches have no effect here.
    if (clear || !FileExists(path)) return AppendText(path, appended, true) ? kRunCompleted : access();
    if (lineNumber == 0 && search.empty() && !remove)
        return AppendText(path, appended, false) ? kRunCompleted : access();

    const auto lines = ReadLines(path);
    if (!lines) return access();
    const std::string line = empty ? std::string{} : text.substr(0, text.size() - 1);
    std::vector<std::string> out = *lines;
    std::optional<std::size_t> target;
    if (lineNumber > 0) {
        // A number past the end leaves target unset, so the text is added at the end, or nothing
        // is deleted.
        if (std::size_t(lineNumber) <= out.size()) target = std::size_t(lineNumber) - 1;
    } else if (!search.empty()) {
        for (std::size_t i = 0; i < out.size() && !target; ++i)
            if (LineMatches(out[i], search)) target = i;
    } else if (!out.empty()) {
        target = out.size() - 1;  // "d" alone: the last line
    }
    if (target) {
        // Deleting wins over inserting. For the lines a, b, c, "-dl2" leaves a, c; "-il2" with x
        // gives a, x, b, c; and "-l2" with x gives a, x, c.
        if (remove) {
            out.erase(out.begin() + std::ptrdiff_t(*target));
        } else if (insert) {
            out.insert(out.begin() + std::ptrdiff_t(*target), line);
        } else {
            out[*target] = line;
        }
    } else if (!remove) {
        // A line that was not found is added at the end instead, so a search can update an entry
        // or create it.
        out.push_back(line);
    }

    // The file is replaced only once the whole new text is safely written.
    std::string whole;
    // Each line gets a plain '\n', so an edit also turns CR LF ends into LF and ends a last line
    // that had no line end.
    for (const std::string& l : out) {
        whole += l;
        whole += '\n';
    }
    // The temporary file lies beside the target, so the rename does not have to cross file
    // systems.
    const std::string temporary = path + ".zolvtmp";
    if (!AppendText(temporary, whole, true)) {
        std::error_code ec;
        // A partly written temporary file is deleted; the target has not been touched yet.
        std::filesystem::remove(temporary, ec);
        return Complain(call, "* /write: Error opening file");
    }
    std::error_code ec;
    // The rename puts the new file in place of the old one; if it fails, the temporary file is
    // deleted and the failure reported.
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return access();
    }
    return kRunCompleted;
}

void RegisterUtilityCommands(CommandInterpreter& interpreter, UtilityCommands& commands) {
    struct Entry {
        std::string_view name;
        int (UtilityCommands::*handler)(const CommandCall&);
    };
    static constexpr Entry kCommands[] = {
        {"echo", &UtilityCommands::EchoCommand},         {"beep", &UtilityCommands::BeepCommand},
        {"clear", &UtilityCommands::ClearCommand},       {"clearall", &UtilityCommands::ClearAllCommand},
        {"flood", &UtilityCommands::FloodCommand},       {"flushini", &UtilityCommands::FlushIniCommand},
        {"font", &UtilityCommands::FontCommand},         {"help", &UtilityCommands::HelpCommand},
        {"log", &UtilityCommands::LogCommand},           {"remove", &UtilityCommands::RemoveCommand},
        {"run", &UtilityCommands::RunCommand},           {"timestamp", &UtilityCommands::TimestampCommand},
        {"titlebar", &UtilityCommands::TitlebarCommand}, {"url", &UtilityCommands::UrlCommand},
        {"uwho", &UtilityCommands::UwhoCommand},         {"writeini", &UtilityCommands::WriteIniCommand},
        {"write", &UtilityCommands::WriteCommand},
    };
    for (const Entry& entry : kCommands) {
        // The handler pointer is copied into the lambda, but commands is held by reference, so it
        // must live as long as the interpreter can call these commands.
        interpreter.RegisterCommand(
            entry.name, [&commands, handler = entry.handler](CommandCall& call) { return (commands.*handler)(call); });
    }
}

}  // namespace zolv

// RemoteFiles.cpp: users, commands and events sections read from and written to a named file; /flush.
#include "commands/RemoteFiles.h"

#include <string>
#include <vector>

#include "config/ConfigFile.h"
#include "remote/Remote.h"
#include "remote/Users.h"
#include "zolv/util/Ascii.h"

namespace zolv {

namespace {

// Connects the users, commands and events lists of Remote to sections of a file, and removes idle
// nicks from the users list. The handlers built here are stored in ScriptFiles under the letters
// u, c and e: loading reads a section and assigns it to the list, and saving rewrites the section
// between Begin and Commit. Events also carry the raw section and the setting that names its file.
// The flush command works on the list in memory alone, going through it once and assigning what is
// kept.
std::vector<std::string> ReadSection(ConfigFile& config, std::string_view section, const std::string& path) {
    std::vector<std::string> lines;
    for (std::string& text : ReadListSection(config, "[" + std::string(section) + "]", {}, path).Texts()) {
        // An overlong line is cut, not dropped, so the other lines keep their order and count.
        if (text.size() > kMaxSourceLine) text.resize(kMaxSourceLine);
        lines.push_back(std::move(text));
    }
    return lines;
}

// Rewrites one section of the file; inside the caller's Begin/Commit.
Result<Ok> WriteSection(ConfigFile& config, const std::vector<std::string>& source, const std::string& section,
                        const std::string& prefix, const std::string& path) {
    StringList lines;
    // Lines that are empty or hold nothing but spaces are not written.
    for (const std::string& line : source)
        if (line.find_first_not_of(' ') != std::string::npos) lines.Append(line);
    // The old section goes first, so that a shorter list leaves none of its old lines behind. An
    // empty list ends here with its section removed.
    Result<Ok> done = RemoveSections(config, path, "[" + section + "]\n");
    if (done && !lines.empty()) done = AppendListSection(config, section, prefix, lines, path);
    return done;
}

ScriptFileHandlers SectionHandlers(Remote& remote, RemoteList list, std::string_view section, std::string_view prefix) {
    // Copied into strings because the handlers are kept and called long after the string views
    // passed in may have ended.
    const std::string name(section);
    const std::string keys(prefix);
    ScriptFileHandlers handlers;
    handlers.load = [&remote, list, name](ConfigFile& config, const std::string& path) {
        // The list is replaced, not merged: a file without this section leaves the list empty.
        remote.Assign(list, ReadSection(config, name, path), false);
        return true;
    };
    handlers.save = [&remote, list, name, keys](ConfigFile& config, const std::string& path) -> Result<Ok> {
        config.Begin();
        Result<Ok> done = WriteSection(config, remote.Lines(list), name, keys, path);
        // Commit runs even when the write failed, so that each Begin is matched. The write error
        // is returned ahead of any error from Commit.
        Result<Ok> committed = config.Commit();
        if (!done) return done;
        return committed;
    };
    return handlers;
}

// Events come with the raw handlers: a file of events may carry a [Raw]
// section, and one saved with -e holds both. A file without raw lines
// leaves the raw handlers (and their file) as they were.
ScriptFileHandlers EventHandlers(Remote& remote, std::string& rawFile) {
    ScriptFileHandlers handlers;
    handlers.load = [&remote, &rawFile](ConfigFile& config, const std::string& path) {
        remote.Assign(RemoteList::Events, ReadSection(config, "Events", path), false);
        std::vector<std::string> raw = ReadSection(config, "Raw", path);
        // rawFile changes together with the list, so the setting names the file the raw lines came
        // from.
        if (!raw.empty()) {
            remote.Assign(RemoteList::Raw, std::move(raw), false);
            rawFile = path;
        }
        return true;
    };
    handlers.save = [&remote, &rawFile](ConfigFile& config, const std::string& path) -> Result<Ok> {
        config.Begin();
        Result<Ok> done = WriteSection(config, remote.Lines(RemoteList::Events), "Events", "e", path);
        // Both sections are written within the same Begin and Commit, and the raw one only if the
        // events went well.
        if (done) done = WriteSection(config, remote.Lines(RemoteList::Raw), "Raw", "r", path);
        Result<Ok> committed = config.Commit();
        if (!done) return done;
        // The setting moves to the new file only after both the write and the commit succeeded.
        if (committed) rawFile = path;
        return committed;
    };
    return handlers;
}

// Whether an entry's level list holds one of the levels asked for (as
// text, a leading "=" on either side ignored).
bool HasLevel(std::string_view levels, std::span<const std::string_view> wanted) {
    for (const LevelItem& item : SplitLevels(levels)) {
        std::string_view text = item.text;
        while (!text.empty() && (text.front() == ' ' || text.front() == '=')) text.remove_prefix(1);
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        for (std::string_view w : wanted) {
            if (!w.empty() && w.front() == '=') w.remove_prefix(1);
            // Levels are compared as text, not as numbers: "=10" matches "10", but "010" does not.
            if (EqualsNoCase(text, w)) return true;
        }
    }
    return false;
}

}  // namespace

// The handlers hold references to remote and rawFile, so both must live as long as files can call
// them.
void SetRemoteFileHandlers(ScriptFiles& files, Remote& remote, std::string& rawFile) {
    files.SetHandlers('u', SectionHandlers(remote, RemoteList::Users, "Users", "u"));
    files.SetHandlers('c', SectionHandlers(remote, RemoteList::Commands, "Commands", "c"));
    files.SetHandlers('e', EventHandlers(remote, rawFile));
}

void RegisterFlushCommand(CommandInterpreter& interpreter, Remote& remote,
                          std::function<bool(std::string_view nick)> onAnyChannel) {
    interpreter.RegisterCommand("flush", [&remote, onAnyChannel](CommandCall& call) {
        // Skips the command word. With no levels given the span is empty, and every plain nick
        // becomes a candidate.
        const std::span<const std::string_view> levels = call.words.subspan(std::min<std::size_t>(1, call.Count()));
        std::vector<std::string> kept;
        int flushed = 0;
        for (const std::string& line : remote.Lines(RemoteList::Users)) {
            const UserEntry entry = UserEntry::Parse(line);
            std::string_view address = entry.address;
            if (!address.empty() && address.front() == '=') address.remove_prefix(1);
            // Comments, entries that did not parse and addresses with a "!" are kept; a mask
            // cannot be looked up as a nick.
            const bool plainNick = !entry.comment && entry.valid && address.find('!') == std::string_view::npos;
            // The channel lookup comes last, so it runs just for entries that could be removed.
            if (plainNick && (levels.empty() || HasLevel(entry.levels, levels)) && !onAnyChannel(address)) {
                ++flushed;
                continue;
            }
            kept.push_back(line);
        }
        ScriptHost& host = call.interpreter.Host();
        // With nothing to remove, the list is not assigned at all.
        if (flushed == 0) {
            host.Print(call.window, "*** No nicks needed to be flushed", kColourInfo);
            return kRunCompleted;
        }
        remote.Assign(RemoteList::Users, std::move(kept), true);
        host.Print(call.window, "*** Flushed " + std::to_string(flushed) + " nicks", kColourInfo);
        return kRunCompleted;
    });
}

}  // namespace zolv

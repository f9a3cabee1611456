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

ScriptFileHandlers SectionHandlers(Remote& remote, RemoteList list, std::string_view section, std::string_view prefix) {
    const std::string name(section);
    const std::string keys(prefix);
    ScriptFileHandlers handlers;
    handlers.load = [&remote, list, name](ConfigFile& config, const std::string& path) {
        std::vector<std::string> lines;
        for (std::string& text : ReadListSection(config, "[" + name + "]", {}, path).Texts()) {
            if (text.size() > kMaxSourceLine) text.resize(kMaxSourceLine);
            lines.push_back(std::move(text));
        }
        remote.Assign(list, std::move(lines), false);
        return true;
    };
    handlers.save = [&remote, list, name, keys](ConfigFile& config, const std::string& path) -> Result<Ok> {
        StringList lines;
        for (const std::string& line : remote.Lines(list))
            if (line.find_first_not_of(' ') != std::string::npos) lines.Append(line);
        config.Begin();
        Result<Ok> done = RemoveSections(config, path, "[" + name + "]\n");
        if (done && !lines.empty()) done = AppendListSection(config, name, keys, lines, path);
        Result<Ok> committed = config.Commit();
        if (!done) return done;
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
            if (EqualsNoCase(text, w)) return true;
        }
    }
    return false;
}

}  // namespace

void SetRemoteFileHandlers(ScriptFiles& files, Remote& remote) {
    files.SetHandlers('u', SectionHandlers(remote, RemoteList::Users, "Users", "u"));
    files.SetHandlers('c', SectionHandlers(remote, RemoteList::Commands, "Commands", "c"));
    files.SetHandlers('e', SectionHandlers(remote, RemoteList::Events, "Events", "e"));
}

void RegisterFlushCommand(CommandInterpreter& interpreter, Remote& remote,
                          std::function<bool(std::string_view nick)> onAnyChannel) {
    interpreter.RegisterCommand("flush", [&remote, onAnyChannel](CommandCall& call) {
        const std::span<const std::string_view> levels = call.words.subspan(std::min<std::size_t>(1, call.Count()));
        std::vector<std::string> kept;
        int flushed = 0;
        for (const std::string& line : remote.Lines(RemoteList::Users)) {
            const UserEntry entry = UserEntry::Parse(line);
            std::string_view address = entry.address;
            if (!address.empty() && address.front() == '=') address.remove_prefix(1);
            const bool plainNick = !entry.comment && entry.valid && address.find('!') == std::string_view::npos;
            if (plainNick && (levels.empty() || HasLevel(entry.levels, levels)) && !onAnyChannel(address)) {
                ++flushed;
                continue;
            }
            kept.push_back(line);
        }
        ScriptHost& host = call.interpreter.Host();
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

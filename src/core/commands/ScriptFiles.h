// ScriptFiles.h: /load and /save: reading the script sections from a file of the user's choice, and
// writing them to one.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "script/CommandInterpreter.h"
#include "zolv/util/Result.h"

namespace zolv {

class AliasList;
class ConfigFile;
class Popups;
struct Settings;

// Reads or writes one kind of list from or to a file (a full path).
struct ScriptFileHandlers {
    std::function<bool(ConfigFile& config, const std::string& path)> load;
    std::function<Result<Ok>(ConfigFile& config, const std::string& path)> save;
};

class ScriptFiles {
public:
    ScriptFiles(ScriptHost& host, Settings& settings, ConfigFile& config);

    // Handlers of a switch letter (a, p, u, v, c, e); a letter without any
    // is refused as a bad switch.
    void SetHandlers(char letter, ScriptFileHandlers handlers);

    int LoadCommand(const CommandCall& call);
    int SaveCommand(const CommandCall& call);

private:
    struct Entry {
        char letter;
        std::string_view noun;
        std::string* file;
        ScriptFileHandlers handlers;
    };
    Entry* FindSwitch(std::string_view word);

    ScriptHost& host;
    Settings& settings;
    ConfigFile& config;
    std::array<Entry, 6> entries;
};

// The handlers of aliases, popups and variables; `popupsLoaded` runs after
// popups were read (the menu bar shows the new ones).
void SetScriptFileHandlers(ScriptFiles& files, AliasList& aliases, Popups& popups, Variables& variables,
                           std::function<void()> popupsLoaded);

void RegisterScriptFileCommands(CommandInterpreter& interpreter, ScriptFiles& files);

}  // namespace zolv

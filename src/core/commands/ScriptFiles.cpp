// ScriptFiles.cpp: /load and /save of aliases, popups, users, variables, commands and events.
#include "commands/ScriptFiles.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "commands/UtilityCommands.h"
#include "config/ConfigFile.h"
#include "config/Settings.h"
#include "script/Aliases.h"
#include "script/Popups.h"
#include "script/Variables.h"
#include "zolv/util/Ascii.h"

namespace zolv {

// Carries out loading and saving of the script lists through a table of six entries, each joining
// a switch letter to its noun, its file setting and its handlers. The handlers start out empty and
// must be set before a letter is accepted. Both commands find the entry, resolve the file name,
// point the file setting at that path, run the handler and then save the settings. The entries
// hold pointers into the settings object, so it must outlive this one and stay where it is.
ScriptFiles::ScriptFiles(ScriptHost& scriptHost, Settings& currentSettings, ConfigFile& configFile)
    : host(scriptHost),
      settings(currentSettings),
      config(configFile),
      entries{{{'a', "aliases", &settings.files.aliases, {}},
               {'p', "popups", &settings.files.popups, {}},
               {'u', "users", &settings.files.users, {}},
               {'v', "variables", &settings.files.variables, {}},
               {'c', "commands", &settings.files.commands, {}},
               {'e', "events", &settings.files.events, {}}}} {}

// A second call for the same letter replaces the earlier handlers. A letter that is not in the
// table is ignored.
void ScriptFiles::SetHandlers(char letter, ScriptFileHandlers handlers) {
    for (Entry& entry : entries)
        if (entry.letter == letter) entry.handlers = std::move(handlers);
}

// Accepts exactly a dash and one letter, in either case: "-A" finds the aliases, "-ap" finds
// nothing. The pointer leads into the fixed array, so it stays valid.
ScriptFiles::Entry* ScriptFiles::FindSwitch(std::string_view word) {
    if (word.size() != 2 || word[0] != '-') return nullptr;
    for (Entry& entry : entries)
        if (entry.letter == AsciiLower(word[1])) return &entry;
    return nullptr;
}

int ScriptFiles::LoadCommand(const CommandCall& call) {
    // Prints the message and returns kRunStopped, so that each refusal below is a single return.
    auto say = [&](std::string_view text) {
        host.Print(call.window, text, kColourInfo);
        return kRunStopped;
    };
    Entry* entry = FindSwitch(call.Word(1));
    // Three words are needed: the command, the switch and a file name.
    if (!entry || !entry->handlers.load || call.Count() < 3) return say("* /load: invalid parameters");
    const auto name = ReadQuotedName(call, 2);
    if (!name || name->name.empty()) return say("* /load: invalid filename specified");
    const std::string path = config.Expand(name->name);
    std::error_code ec;
    // Tested before the file setting is changed, so a mistyped name leaves the old file in use.
    if (!std::filesystem::is_regular_file(path, ec)) return say("* /load Unable to open \"" + path + "\"");
    *entry->file = path;
    if (!entry->handlers.load(config, path)) return say("* /load Unable to open \"" + path + "\"");
    // The list is already loaded at this point, so a failure to store the settings is reported in
    // the status window and the command still completes.
    if (auto saved = SaveTextAndFiles(config, settings); !saved) host.Print(host.StatusWindow(), saved.error().text, 3);
    host.Print(call.window, "*** Loaded " + std::string(entry->noun) + " from " + path, kColourInfo);
    return kRunCompleted;
}

int ScriptFiles::SaveCommand(const CommandCall& call) {
    auto say = [&](std::string_view text) {
        host.Print(call.window, text, kColourInfo);
        return kRunStopped;
    };
    Entry* entry = FindSwitch(call.Word(1));
    // A null entry must be tested first, since the handler is reached through it.
    if (!entry || !entry->handlers.save || call.Count() < 3) return say("* /save: insufficient parameters");
    const auto name = ReadQuotedName(call, 2);
    if (!name || name->name.empty()) return say("* /save: Invalid filename specified");
    const std::string path = config.Expand(name->name);
    // Opened for appending first: a file that cannot be created is reported
    // before anything changes.
    std::FILE* probe = std::fopen(path.c_str(), "ab");
    if (!probe) return say("* /save: Unable to open " + path);
    // Closed before the handler writes to the same path. Append mode created the file if it was
    // missing and left existing content untouched.
    std::fclose(probe);
    *entry->file = path;
    // The handler rewrites its own part of the file. If it fails, the settings are not stored and
    // no success message appears.
    if (auto saved = entry->handlers.save(config, path); !saved) return say("* /save: Unable to open " + path);
    if (auto saved = SaveTextAndFiles(config, settings); !saved) host.Print(host.StatusWindow(), saved.error().text, 3);
    host.Print(call.window, "*** Saved " + std::string(entry->noun) + " to " + path, kColourInfo);
    return kRunCompleted;
}

// The lists are captured by reference and must outlive files; popupsLoaded is copied into the
// handler.
void SetScriptFileHandlers(ScriptFiles& files, AliasList& aliases, Popups& popups, Variables& variables,
                           std::function<void()> popupsLoaded) {
    files.SetHandlers('a', {[&aliases](ConfigFile& config, const std::string& path) {
                                aliases.Assign(LoadAliases(config, path));
                                return true;
                            },
                            [&aliases](ConfigFile& config, const std::string& path) {
                                return SaveAliases(config, path, aliases.Lines());
                            }});
    files.SetHandlers('p',
                      {[&popups, popupsLoaded](ConfigFile& config, const std::string& path) {
                           popups.Load(config, path);
                           // The callback is optional, and calling an empty std::function would
                           // throw. It runs after the load so that it sees the new popups.
                           if (popupsLoaded) popupsLoaded();
                           return true;
                       },
                       [&popups](ConfigFile& config, const std::string& path) { return popups.Save(config, path); }});
    files.SetHandlers('v', {[&variables](ConfigFile& config, const std::string& path) {
                                LoadVariables(variables, config, path);
                                return true;
                            },
                            [&variables](ConfigFile& config, const std::string& path) -> Result<Ok> {
                                // Turns the plain bool of SaveVariables into the Result type the
                                // save handlers share.
                                if (SaveVariables(variables, config, path)) return Ok{};
                                return Error{ErrorKind::Io, "*** Unable to save the variables to " + path};
                            }});
}

// Both commands keep a reference to files, which must live as long as the interpreter can run
// them.
void RegisterScriptFileCommands(CommandInterpreter& interpreter, ScriptFiles& files) {
    interpreter.RegisterCommand("load", [&files](CommandCall& call) { return files.LoadCommand(call); });
    interpreter.RegisterCommand("save", [&files](CommandCall& call) { return files.SaveCommand(call); });
}

}  // namespace zolv

// CommandLine.h: the program's switches and where its settings file is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolv {

class Env;

// What the command line asks of this start.
struct StartupOptions {
    std::string nick;  // -n nick[,alternate]
    std::string alternateNick;
    std::optional<std::string> server;  // -s server, as a server entry text
    std::string startupChannel;         // #chan / &chan / -j chan, then " key" from -p
    bool connectAtStart = false;
    std::string settingsFile;           // -i file or a bare word; empty for the default
    std::vector<std::string> warnings;  // words that had no effect, for stderr
};

// The program a command line belongs to, for --help and --version.
struct ProgramInfo {
    std::string_view name;     // "zolv" or "zolv-headless"
    std::string_view version;  // the build's version, "0.1.0"
    bool headless = false;
};

// The text that --help or --version asks for, to be printed on standard
// output before the program ends; nullopt when the command line asks for
// neither and the program starts. The first of them on the line wins.
std::optional<std::string> InfoRequested(const std::vector<std::string>& arguments, const ProgramInfo& program);

// Reads the switches left to right. Each argument is one word; a switch
// given without its value in the same word ("-n nick") takes the next word,
// so both the attached and the separated forms work. A word that begins
// with a double quote runs to the next double quote, across words.
StartupOptions ParseCommandLine(const std::vector<std::string>& arguments);

// The settings file's full path: the default zolv.ini in the base directory
// when none is named, a bare name placed in the base directory, a path with
// a directory taken as given ("~/" meaning the home directory). Case is kept.
std::string CompleteSettingsPath(std::string_view settingsFile, std::string_view baseDirectory,
                                 std::string_view homeDirectory);
// The same for this start's options, in the environment's base and home directories.
std::string SettingsPathFor(const Env& env, const StartupOptions& startup);

}  // namespace zolv

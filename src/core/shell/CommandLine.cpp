// CommandLine.cpp: switch parsing and settings-path completion.
#include "shell/CommandLine.h"

#include "zolv/platform/Env.h"
#include "zolv/util/Ascii.h"

namespace zolv {
namespace {

// Turns the words of the command line into StartupOptions and completes the path of the settings
// file. InfoRequested answers --help and --version with a text to print, while ParseCommandLine
// passes over those two words. ParseCommandLine walks the words once from left to right with an
// index that the helpers move on when a value or a quoted name takes further words. It prints
// nothing itself: words it has doubts about are collected as warnings for the caller.
constexpr std::string_view kDefaultSettingsFile = "zolv.ini";
constexpr std::string_view kHelpSwitch = "--help";
constexpr std::string_view kVersionSwitch = "--version";

constexpr std::string_view kSwitchHelp =
    "  #channel, &channel   join the channel once connected (connects at start)\n"
    "  -n nick[,alternate]  the nickname, and the one to use when it is taken\n"
    "  -s server[:port]     connect to this server at start; +port for TLS\n"
    "                       (irc.example.net:+6697), IPv6 in brackets\n"
    "                       ([2001:db8::1]:6667), or the name of a server group\n"
    "  -j channel           join the channel once connected (connects at start)\n"
    "  -p key               the key of the channel named before it\n"
    "  -i file              another settings file; a bare name is looked for in\n"
    "                       the base directory, ~/ means the home directory\n"
    "  -d                   accepted and ignored\n"
    "  --help               show this help and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "A switch takes its value in the same word (-nbob) or in the next one\n"
    "(-n bob). Any other word names the settings file; a name in double quotes\n"
    "may hold blanks.\n";

constexpr std::string_view kHeadlessHelp =
    "\n"
    "Every window is a text stream on standard output, one line each as\n"
    "\"[<window>] <text>\". Each line read from standard input is typed into a\n"
    "window: \"[<window>] text\", or the active window without a name. The end\n"
    "of input closes the program as Exit does.\n";

std::string HelpText(const ProgramInfo& program) {
    std::string text = "Usage: " + std::string(program.name) + " [switches] [#channel] [settings file]\n\n";
    text += program.headless ? "The Zolv IRC client without windows.\n\n" : "The Zolv IRC client.\n\n";
    text += "Switches:\n";
    text += kSwitchHelp;
    if (program.headless) text += kHeadlessHelp;
    return text;
}

// The switches that carry a value; -d carries none and is ignored.
bool IsValueSwitch(char letter) {
    switch (AsciiLower(letter)) {
        case 'n':
        case 's':
        case 'j':
        case 'p':
        case 'i':
            return true;
        default:
            return false;
    }
}

// A lone "-" is too short to be a switch and is therefore read as a settings file name.
bool IsSwitchWord(std::string_view word) { return word.size() >= 2 && word[0] == '-'; }

// Another switch is never taken as the missing value of the switch before
// it; a channel is ("-j '#chan'", a key "-p #k").
bool CanBeValue(std::string_view word) { return !word.empty() && !IsSwitchWord(word); }

// Joins words from `index` on when the first starts a quoted file name;
// returns the name without quotes and moves `index` to its last word.
std::string TakeQuoted(const std::vector<std::string>& words, std::size_t& index, std::string_view first) {
    // With the words "my and file.ini" (quotes at both outer ends) the first round finds no
    // closing quote, adds a blank and the next word, and the second round returns "my file.ini".
    // Runs of blanks between words come back as a single one.
    std::string text(first.substr(1));
    for (;;) {
        if (auto end = text.find('"'); end != std::string::npos) {
            // Parsing continues behind the quote: anything glued to it is dropped
            // with it, as the word ends there.
            text.resize(end);
            return text;
        }
        if (index + 1 >= words.size()) return text;  // unterminated: up to the end
        text += ' ';
        text += words[++index];
    }
}

}  // namespace

std::optional<std::string> InfoRequested(const std::vector<std::string>& words, const ProgramInfo& program) {
    for (const std::string& word : words) {
        // The words are compared whole and with their case, and a match counts anywhere on the
        // line, even straight after a switch that wants a value.
        if (word == kHelpSwitch) return HelpText(program);
        if (word == kVersionSwitch) return std::string(program.name) + " " + std::string(program.version) + "\n";
    }
    return std::nullopt;
}

StartupOptions ParseCommandLine(const std::vector<std::string>& words) {
    StartupOptions out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (word.empty()) continue;
        // Answered before start-up; never a settings file name.
        if (word == kHelpSwitch || word == kVersionSwitch) continue;
        if (word[0] == '#' || word[0] == '&') {
            out.startupChannel = std::string(word);
            out.connectAtStart = true;
            continue;
        }
        if (!IsSwitchWord(word)) {
            out.settingsFile = word[0] == '"' ? TakeQuoted(words, i, word) : std::string(word);
            continue;
        }
        // The letter is lowered once here, so "-N bob" and "-n bob" are the same switch.
        const char letter = AsciiLower(word[1]);
        if (letter == 'd') continue;
        if (!IsValueSwitch(letter)) {
            // Any other word names the settings file, as an unknown switch would
            // on the original command line; say so, since it is rarely meant.
            out.warnings.push_back("unknown switch " + std::string(word) + " taken as the settings file name");
            out.settingsFile = std::string(word);
            continue;
        }
        std::string value(word.substr(2));
        // An attached value wins; the next word is taken only when nothing is attached. In "-n -s
        // host" the nick has no value and "-s" is still read as a switch.
        if (value.empty() && i + 1 < words.size() && CanBeValue(words[i + 1])) value = words[++i];
        // This covers both -i"my file" and -i "my file", as the quote may be in the switch word or
        // in the one just taken.
        if (!value.empty() && value[0] == '"') {
            const std::string quoted = value;
            value = TakeQuoted(words, i, quoted);
        }
        if (value.empty()) {
            out.warnings.push_back("switch " + std::string(word.substr(0, 2)) + " has no value and was ignored");
            continue;
        }
        switch (letter) {
            case 'n': {
                const auto comma = value.find(',');
                // "bob,bobby" gives both names. "bob," sets the nick and leaves the alternate as
                // it was; without a comma the whole value is the nick.
                out.nick = value.substr(0, comma);
                if (comma != std::string::npos && comma + 1 < value.size()) out.alternateNick = value.substr(comma + 1);
                break;
            }
            case 's':
                out.server = value;
                out.connectAtStart = true;
                break;
            case 'j':
                out.startupChannel = value;
                out.connectAtStart = true;
                break;
            case 'p':
                if (out.startupChannel.empty()) {
                    out.warnings.push_back("switch -p comes before any channel and was ignored");
                    break;
                }
                // The key is appended to the channel text: "-j #chan -p key" gives "#chan key". A
                // later channel replaces the whole text, key included, which is why a key must
                // follow its channel.
                out.startupChannel += ' ';
                out.startupChannel += value;
                out.connectAtStart = true;
                break;
            case 'i':
                out.settingsFile = value;
                break;
        }
    }
    return out;
}

// With the base "/home/bob/zolv" an empty name gives "/home/bob/zolv/zolv.ini" and "my.ini" gives
// "/home/bob/zolv/my.ini". An empty base leaves a bare name relative to the current directory.
std::string CompleteSettingsPath(std::string_view file, std::string_view base, std::string_view home) {
    std::string dir(base);
    if (!dir.empty() && dir.back() != '/') dir += '/';
    if (file.empty()) return dir + std::string(kDefaultSettingsFile);
    if (file.starts_with("~/")) {
        std::string h(home);
        // The slash is dropped because the rest of the name still starts with one; a home of "/"
        // thus gives "/my.ini" and not "//my.ini".
        if (!h.empty() && h.back() == '/') h.pop_back();
        return h + std::string(file.substr(1));
    }
    if (file.find('/') == std::string_view::npos) return dir + std::string(file);
    return std::string(file);
}

// Zolv calls this both for its ConfigFile and for settings.settingsPath, so the two name the same
// file.
std::string SettingsPathFor(const Env& env, const StartupOptions& startup) {
    return CompleteSettingsPath(startup.settingsFile, env.BaseDirectory(),
                                env.Variable("HOME").value_or(std::string{}));
}

}  // namespace zolv

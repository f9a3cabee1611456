// Sounds.h: /wavplay, /sound and the SOUND requests other users send.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/Messaging.h"
#include "config/Settings.h"
#include "protocol/CtcpRequests.h"
#include "script/CommandInterpreter.h"
#include "script/ScriptHost.h"
#include "zolv/platform/Sound.h"

namespace zolv {

class Sounds {
public:
    Sounds(Sound& sound, const Settings& settings, ScriptHost& host, MessagingHost& messaging);

    // A SOUND request: `rest` is the text after "SOUND " (its closing \001
    // may still be there). Plays the named file from the wave directory
    // when requests are accepted, warns into `window` when asked to, and
    // returns the line to show there; none when nothing is shown.
    std::optional<SoundRequestLine> HandleSoundRequest(std::string_view nick, std::string_view rest, WindowId window);

    // The path /wavplay and /sound use: a name with a directory as given, a
    // bare one in the wave directory (or the base directory).
    std::string WavePath(std::string_view name, bool addExtension) const;

    int WavplayCommand(const CommandCall& call);
    int SoundCommand(const CommandCall& call);

private:
    Sound& sound;
    const Settings& settings;
    ScriptHost& host;
    MessagingHost& messaging;
};

// Registers "wavplay" and "sound".
void RegisterSoundCommands(CommandInterpreter& interpreter, Sounds& sounds);

}  // namespace zolv

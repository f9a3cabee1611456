// RemoteFiles.h: the remote sections for /load and /save, and /flush of the users list.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "commands/ScriptFiles.h"
#include "script/CommandInterpreter.h"

namespace zolv {

class Remote;

// /load and /save of users (-u), commands (-c) and events (-e); events
// carry the raw handlers along, whose file setting is `rawFile`.
void SetRemoteFileHandlers(ScriptFiles& files, Remote& remote, std::string& rawFile);

// /flush [levels]: nick-only users that are on none of the user's channels
// leave the users list. `onAnyChannel` tells whether a nick is in one of
// the open channels' nick lists.
void RegisterFlushCommand(CommandInterpreter& interpreter, Remote& remote,
                          std::function<bool(std::string_view nick)> onAnyChannel);

}  // namespace zolv

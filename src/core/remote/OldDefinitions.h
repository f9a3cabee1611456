// OldDefinitions.h: definitions kept in zolv.ini in the older form, converted once at start-up.
#pragma once

namespace zolv {

class ConfigFile;
class Dialogs;
class Remote;

// Looks for [Commands] cm0... and [Events] ev0... in the settings file; when
// there are any, offers a backup copy of the file (its name with ".old"),
// adds the rewritten definitions to their sections, writes the sections
// with their current keys and removes the old ones. Returns whether
// definitions were converted.
bool ConvertOldRemoteDefinitions(ConfigFile& config, Remote& remote, Dialogs& dialogs);

}  // namespace zolv

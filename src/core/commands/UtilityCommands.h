// UtilityCommands.h: utility commands: echo, beep, clear, clearall, flood, flushini, font, help, log,
// remove, run, timestamp, titlebar, url, uwho, writeini and write.
#pragma once

#include <string>
#include <string_view>

#include "commands/Messaging.h"
#include "script/CommandInterpreter.h"
#include "script/ScriptHost.h"

namespace zolv {

class ConfigFile;
class Logging;
class ServerConnection;
struct Platform;
struct Settings;

// What these commands ask of the rest of the program.
class UtilityHost {
public:
    virtual ~UtilityHost() = default;
    // PrintText: no separators, no indentation.
    virtual void PrintPlain(WindowId window, std::string_view text, int colour) = 0;
    virtual void StartBeeps(int count, int delayMs) = 0;
    virtual void RefreshFrameTitle() = 0;
    // Opens a dialog of the front end; false when it has none of that name.
    virtual bool OpenDialog(std::string_view name) = 0;
    // The font dialog of a window (it beeps itself when it cannot open).
    virtual void ChooseWindowFont(WindowId window) = 0;
    virtual bool UserInfoDialogOpen() const = 0;
    // A silent WHOIS fills the user information dialog.
    virtual void CollectUserInfo(std::string_view nick) = 0;
    // Opens the URL list window, or brings an open one to the top.
    virtual void ShowUrlList() = 0;
    // Every URL still marked "?" leaves the list.
    virtual void DropMarkedUrls() = 0;
    virtual void CloseWindow(WindowId window) = 0;
};

class UtilityCommands {
public:
    UtilityCommands(ScriptHost& host, MessagingHost& messaging, UtilityHost& utility, Platform& platform,
                    Settings& settings, ConfigFile& config, ServerConnection& connection, Logging& logging);

    int EchoCommand(const CommandCall& call);
    int BeepCommand(const CommandCall& call);
    int ClearCommand(const CommandCall& call);
    int ClearAllCommand(const CommandCall& call);
    int FloodCommand(const CommandCall& call);
    int FlushIniCommand(const CommandCall& call);
    int FontCommand(const CommandCall& call);
    int HelpCommand(const CommandCall& call);
    int LogCommand(const CommandCall& call);
    int RemoveCommand(const CommandCall& call);
    int RunCommand(const CommandCall& call);
    int TimestampCommand(const CommandCall& call);
    int TitlebarCommand(const CommandCall& call);
    int UrlCommand(const CommandCall& call);
    int UwhoCommand(const CommandCall& call);
    int WriteIniCommand(const CommandCall& call);
    int WriteCommand(const CommandCall& call);

private:
    int Complain(const CommandCall& call, std::string_view text);
    // A typed command confirms a changed setting; a script only with "-s".
    bool Confirms(const CommandCall& call) const;

    ScriptHost& host;
    MessagingHost& messaging;
    UtilityHost& utility;
    Platform& platform;
    Settings& settings;
    ConfigFile& config;
    ServerConnection& connection;
    Logging& logging;
};

// Splits a first word that may be quoted ("my file.txt" rest): the name
// and the index of the word after it. No value for an open quote.
struct QuotedName {
    std::string name;
    std::size_t next = 0;
};
std::optional<QuotedName> ReadQuotedName(const CommandCall& call, std::size_t at);

void RegisterUtilityCommands(CommandInterpreter& interpreter, UtilityCommands& commands);

}  // namespace zolv

// Zolv.h: the program's core: owns every subsystem, wires them together and
// answers the front end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands/ChannelCommands.h"
#include "commands/Messaging.h"
#include "commands/Play.h"
#include "commands/ScriptFiles.h"
#include "commands/Timers.h"
#include "commands/UtilityCommands.h"
#include "config/ConfigFile.h"
#include "config/SecretVault.h"
#include "config/Settings.h"
#include "dcc/Dcc.h"
#include "dialogs/ChannelsListDialogModel.h"
#include "dialogs/MdiOptionsModel.h"
#include "dialogs/OptionsDialogModel.h"
#include "dialogs/SetupDialogModel.h"
#include "dialogs/TimerDialogModel.h"
#include "dialogs/UserInfoModel.h"
#include "net/ServerConnection.h"
#include "net/SocksFirewall.h"
#include "protocol/CtcpRequests.h"
#include "protocol/Dispatcher.h"
#include "protocol/NotifyWatch.h"
#include "protocol/ProtocolWindows.h"
#include "remote/PendingLookups.h"
#include "remote/PeopleLists.h"
#include "remote/Remote.h"
#include "script/Aliases.h"
#include "script/CommandInterpreter.h"
#include "script/Popups.h"
#include "services/DdeService.h"
#include "services/FingerClient.h"
#include "services/FingerServer.h"
#include "services/IdentServer.h"
#include "services/Sounds.h"
#include "shell/ChannelsListLink.h"
#include "shell/CommandLine.h"
#include "ui/ChannelDialog.h"
#include "ui/ChannelFolder.h"
#include "ui/InputController.h"
#include "ui/Links.h"
#include "ui/Logging.h"
#include "ui/Toolbar.h"
#include "ui/UrlList.h"
#include "ui/WindowFonts.h"
#include "ui/WindowList.h"
#include "ui/WindowMenu.h"
#include "zolv/FrontEnd.h"
#include "zolv/platform/Platform.h"

namespace zolv {

inline constexpr int kTimerSecondTick = 120;
inline constexpr int kTimerBeep = 121;
inline constexpr std::string_view kProgramName = "Zolv";

// Menu command numbers the core acts on.
enum MenuCommand : int {
    kCmdConnect = 101,
    kCmdSetup = 102,
    kCmdOptions = 103,
    kCmdExit = 104,
    kCmdChannelFolder = 105,
    kCmdChannelsListParameters = 106,
    kCmdAliases = 107,
    kCmdPopups = 108,
    kCmdRemote = 109,
    kCmdFinger = 111,
    kCmdTimer = 112,
    kCmdDccSend = 113,
    kCmdDccChat = 114,
    kCmdDccOptions = 115,
    kCmdUrlList = 116,
    kCmdNotifyList = 117,
    kCmdTile = 118,
    kCmdCascade = 119,
    kCmdArrangeIcons = 120,
    kCmdMdiOptions = 121,
    kCmdHelpContents = 122,
    kCmdAbout = 123,
    kCmdHelpFirst = 210,
    kCmdHelpLast = 230,
    kCmdHelpSearch = 240,
};

// How the frame's close runs: with its questions (the user closed it) or
// without them (a signal, the session ending, the end of headless input).
enum class CloseMode { Ask, NoQuestions };

// The transfers that closing asks about (the DCC sessions); without one
// set, nothing is ever in progress.
class TransferSessions {
public:
    virtual ~TransferSessions() = default;
    virtual bool TransfersInProgress() const = 0;
};

class Zolv final : public CoreLink {
public:
    // The platform is a bundle of references: the core keeps its own copy.
    Zolv(Platform platform, StartupOptions startup);
    ~Zolv() override;
    Zolv(const Zolv&) = delete;
    Zolv& operator=(const Zolv&) = delete;

    // Start-up once the frame exists: the settings, the status window, the
    // frame title, the tick and the start-up connection step.
    void Start();
    // The frame's close: its questions (unless NoQuestions), exactly one QUIT
    // when registered, every child closed, every setting and list saved.
    // False when the user said no and everything runs on.
    bool CloseFrame(CloseMode mode);
    bool Ended() const { return ended; }

    // A line entered into a window's input line (the headless front end
    // types here too).
    void TypeLine(WindowId window, std::string_view line, bool plainText);

    Settings& GetSettings() { return settings; }
    ConfigFile& Config() { return config; }
    WindowList& Windows() { return windows; }
    ServerConnection& Connection() { return connection; }
    Dispatcher& GetDispatcher() { return dispatcher; }
    // The CTCP handler; DCC hands it its entry with SetDcc.
    CtcpRequests& Ctcp() { return ctcp; }
    NotifyWatch& Notify() { return notify; }
    UrlList& Urls() { return urls; }
    DdeService& Dde() { return dde; }
    IdentServer& Identd() { return identd; }
    FingerClient& Finger() { return fingerClient; }
    FingerServer& FingerService() { return fingerServer; }
    UserInfoModel& UserCentral() { return userInfo; }
    // The user information dialog: opened with what a WHOIS told, closed
    // with its address book written back.
    void OpenUserInfoDialog(const UserInfo& info);
    void UserInfoDialogClosed();
    // The dialog's text for front ends that show it as text.
    void ShowUserInfoText();
    CommandInterpreter& Interpreter() { return interpreter; }
    AliasList& Aliases() { return aliases; }
    Popups& PopupMenus() { return popups; }
    Dcc& DccSessions() { return dcc; }
    Logging& Logs() { return logging; }
    CommandTimers& TimerList() { return timers; }
    PlayQueue& PlayList() { return play; }
    Remote& RemoteScripts() { return remote; }
    PeopleLists& People() { return people; }
    const StartupOptions& Startup() const { return startup; }
    // The channel state of a channel window, null for any other.
    ChannelState* Channel(WindowId window);
    void SetTransferSessions(TransferSessions* sessions) { transfers = sessions; }
    // The Setup dialog opens on its first page when asked to by start-up or
    // the connection; the front end reads and clears it.
    bool TakeSetupFirstPageRequest();

    // The Setup dialog's model, and what its OK and Connect ask of the program.
    SetupDialogModel& Setup() { return setup; }
    void SetupAccepted();
    OptionsDialogModel& Options() { return optionsDialog; }
    void OptionsAccepted();
    // Opens the Options dialog, on `page` when one is given.
    void OpenOptionsDialog(std::optional<OptionEditor> page = std::nullopt);
    // The program's name and the user's title bar text.
    void ShowFrameTitle();
    // The Timer dialog's model, and its OK.
    TimerDialogModel& TimerDialog() { return timerDialog; }
    void TimerDialogAccepted();
    // The font dialog's model: the window, its font and "Set as default".
    FontDialogModel& FontDialog() { return fonts.Dialog(); }
    WindowFonts& Fonts() { return fonts; }
    // The channels list's parameters dialog (menu 106) and the Windows
    // dialog (menu 121): their models, read as they open.
    ChannelsListDialogModel& ChannelsListDialog() { return channelsListDialog; }
    MdiOptionsModel& MdiOptions() { return mdiOptions; }
    // What the channel folder dialog sends through.
    ChannelFolderHost& FolderHost();
    // What the channel dialog opens with and sends through.
    ChannelDialogHost& ChannelDialogLink();

    // The one-second tick (timer 120).
    void OnSecondTick();
    // The event beep: `count` beeps spaced by the beep delay (timer 121).
    // Only one sequence runs: a request while one runs is ignored.
    void StartBeepSequence(int count);
    // /beep: the running sequence, if any, gives way to this one.
    void StartBeepSequence(int count, int delayMs);
    bool BeepSequenceRunning() const { return static_cast<bool>(beepTimer); }

    // CoreLink.
    void SubmitInput(WindowId id, const std::vector<std::string>& lines, bool plainText) override;
    void InputEdited(WindowId id, std::string_view text) override;
    bool KeyDown(WindowId id, Control focus, const KeyEvent& key) override;
    void PaintText(WindowId id, Canvas& canvas, Rect area) override;
    void PaintIcon(WindowId id, Canvas& canvas, Rect area) override;
    void Scroll(WindowId id, ScrollRequest request, int thumbPosition) override;
    void MouseDown(WindowId id, int x, int y) override;
    void MouseMove(WindowId id, int x, int y, bool leftButtonHeld) override;
    void MouseUp(WindowId id, int x, int y, bool shiftHeld) override;
    void DoubleClick(WindowId id) override;
    void ContextMenu(WindowId id, Control where, int x, int y, bool byKey) override;
    void FilesDropped(WindowId id, Control where, int row, const std::vector<std::string>& paths,
                      bool shiftHeld) override;
    void Resized(WindowId id, Size clientSize) override;
    void ShowStateChanged(WindowId id, ShowState state) override;
    void Activated(WindowId id) override;
    bool CloseRequested(WindowId id) override;
    int ListRowCount(WindowId id) const override;
    bool ShowsChannelsList(WindowId id) const;
    int FirstSelectedRow(WindowId id) const;
    // The name in the first selected row of a list window ($nick there):
    // the nick of the notify list, the address of a URL, the channel of the
    // channels list, the server of the links list; empty when none is selected.
    std::string SelectedListEntry(WindowId id) const;
    // An item of the channels list's popup, counted from its first.
    void RunChannelsListCommand(int item);
    // "Save to &file": the header, then each row with blanks for its tabs.
    void SaveChannelsListAs();
    void OpenChannelDialog(std::string_view channel, const std::vector<std::string>& bans);
    std::string ListRowText(WindowId id, int row) const override;
    void ListSelectionChanged(WindowId id, const std::vector<int>& rows) override;
    void ListActivated(WindowId id, int row) override;
    void RunMenuCommand(int command) override;
    std::vector<MenuItem> HelpMenuAdditions() override;
    std::vector<PopupItem> WindowMenuItems(WindowId id) override;
    bool WindowMenuChecked(WindowId id, int command) override;
    void RunWindowCommand(WindowId id, int command) override;
    void ToolbarCommand(int command) override;
    std::string ToolbarJoke() override;
    void FrameActivated(bool active) override;
    void SystemColoursChanged() override;
    bool FrameCloseRequested() override;

private:
    class Adapters;
    friend class Adapters;
    friend class ChannelsListLink;

    void OpenChannelsListParameters();
    void OpenMdiOptions();
    // The channels list popup's "&View" (open the row's first address) and
    // "&Extract" (catch its addresses into the URL list).
    void RunChannelsListUrlCommand(std::string_view row, bool view);

    void WireConnection();
    void WireDcc();
    void WireUrls();
    void WireDde();
    void WireCtcp(ProtocolParts& parts);
    void WireRemote(ProtocolParts& parts);
    void WireServices();
    // Runs a menu command from the loop, as a posted frame command does.
    void PostMenuCommand(int command);
    bool CloseWindow(WindowId window);
    void PrintStatus(std::string_view text, int colour);
    void PrintProblems(const std::vector<Error>& problems);

public:
    // Shows the menu-bar popup in the frame, or removes it (after loading and
    // after the popups editor's OK).
    void RefreshUserMenu();

private:
    void TickOnlineTimer();
    void SaveEverything();
    void SaveUrlList();
    // The secret vault: read once at start, written after each save that
    // changed a password. Never written before its answer came, nor after
    // the store failed to answer, so no stored password is ever lost.
    void LoadSecrets();
    void SecretsLoaded(LoadedSecret found);
    void WriteSecrets();
    void ForgetStoredClearPasswords(const SecretMap& stored);
    void ConnectAtStartup();
    bool IdentityComplete() const;
    // A file of the base directory by its name in any case; empty when none
    // is there (a name with a path separator never matches).
    std::string FindUserHelpFile(std::string_view name) const;
    // The names of the base directory's files, read again only when the
    // directory changed: every command asks for its help page.
    const std::map<std::string, std::string, LessNoCase>& BaseDirectoryFiles() const;

    Platform platform;
    StartupOptions startup;
    Settings settings;
    ConfigFile config;
    std::unique_ptr<Adapters> adapters;
    WindowList windows;
    InputController input;
    ServerConnection connection;
    SocksFirewall socks;
    ConnectionServer protocolServer;
    Dispatcher dispatcher;
    CtcpRequests ctcp;
    NotifyWatch notify;
    UrlList urls;
    DdeService dde;
    IdentServer identd;
    Sounds sounds;
    FingerClient fingerClient;
    FingerServer fingerServer;
    UserInfoModel userInfo;
    LinksWindow links;
    std::optional<ChannelDialogData> channelDialog;  // waiting for the dialog to take it
    CommandInterpreter interpreter;
    Remote remote;
    PendingLookups lookups;
    PeopleLists people;
    AliasList aliases;
    Popups popups;
    Messaging messaging;
    Dcc dcc;
    SetupDialogModel setup;
    OptionsDialogModel optionsDialog;
    Logging logging;
    WindowBeeping beeping;
    WindowOnTop onTop;
    CommandTimers timers;
    ChannelCommands channelCommands;
    UtilityCommands utilityCommands;
    PlayQueue play;
    ScriptFiles scriptFiles;
    TimerDialogModel timerDialog;
    WindowFonts fonts;
    ChannelsListLink channelsListLink;
    ChannelsListDialogModel channelsListDialog;
    DialogId channelsListDialogOpen;
    MdiOptionsModel mdiOptions;

    // Channel windows' members, topic and mode-query state, freed with the window.
    std::unordered_map<WindowId, std::unique_ptr<ChannelState>> channels;
    std::unordered_map<WindowId, std::vector<int>> listSelections;
    TransferSessions* transfers = nullptr;
    std::string pendingJoins;
    bool nextPrintWide = false;  // the connection's next print wraps at the window width

    enum class VaultState { NoStore, Waiting, Ready, Failed };
    VaultState vaultState = VaultState::NoStore;
    std::string vaultWritten;       // the text the store holds, as far as we know
    SecretMap vaultLoaded;          // what it held at start
    bool setupBeforeVault = false;  // the Setup dialog opened while it was still unread
    bool toldNoStore = false;
    bool connectAfterVault = false;  // start-up waits for the answer, a few seconds at most
    TimerId vaultTimer;

    struct DirectoryListing {
        bool read = false;
        std::filesystem::file_time_type stamp;
        std::map<std::string, std::string, LessNoCase> files;  // name -> full path
    };
    mutable DirectoryListing baseFiles;
    mutable bool baseFilesCheckedInTick = false;

    TimerId tickTimer;
    bool inTick = false;
    TimerId beepTimer;
    int beepsLeft = 0;
    std::int64_t onlineLastUpdate = 0;
    std::int64_t startTime = 0;  // the idle time counts from here until a line is entered
    bool setupFirstPage = false;
    bool popupFromNickList = false;  // the open popup belongs to a nick list

    // The toolbar follows the connection and the indicators; changes are
    // gathered and sent once per turn of the loop.
    void ScheduleToolbarRefresh();
    void RefreshToolbar(bool everySlot);
    Toolbar toolbar;
    bool toolbarNotifyLit = false;
    DialogId userInfoDialog;  // the user information dialog while open
    bool toolbarRefreshPosted = false;
    ToolbarOptions toolbarOptions;
    bool started = false;
    bool ended = false;
    // Posted calls hold a weak reference and do nothing once this is gone.
    std::shared_ptr<char> lifeToken = std::make_shared<char>();
};

}  // namespace zolv

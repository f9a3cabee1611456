// Dcc.h: direct client connections: chats, file sends and gets with resume,
// their offers, commands, windows, dialogs and time-outs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/Messaging.h"
#include "dcc/DccRequests.h"
#include "dialogs/DccSendModel.h"
#include "remote/RemoteEvents.h"
#include "zolv/platform/Platform.h"

namespace zolv {

struct Settings;
class ServerConnection;
class WindowList;
class CommandInterpreter;

// What DCC asks of the rest of the program beyond the window list and the
// server connection.
struct DccHooks {
    // The event beep sequence; the caller checks that none runs.
    std::function<void()> eventBeep;
    std::function<bool()> beepSequenceRunning;
    // The [DCCNicks] history changed: save it now.
    std::function<void()> saveNicks;
    // The DCC settings of the options dialog changed: save them.
    std::function<void()> saveOptions;
    // The file server warning's "always show" box changed: save it.
    std::function<void()> saveFileServerWarning;
};

// The session kinds' states. Sends and gets share theirs.
enum class ChatState { Closed = 0, Offered = 1, Connecting = 2, Connected = 3, Crossed = 4, Asking = 5 };
enum class TransferState { Closed = 0, Offered = 1, Running = 2, Resuming = 3, TimedOut = 5 };

class Dcc final : public DccRequests, public DccChatLink {
public:
    Dcc(Platform& platform, Settings& settings, WindowList& windows, ServerConnection& connection);
    ~Dcc() override;
    Dcc(const Dcc&) = delete;
    Dcc& operator=(const Dcc&) = delete;

    void SetHooks(DccHooks hooks) { this->hooks = std::move(hooks); }
    // The remote definitions; null: none.
    void SetRemoteEvents(RemoteEvents* events) { remote = events; }
    // /dcc, /creq, /sreq, /fsend, /pdcc, /closechats, /closedccs, /closefserves, /fserve.
    void RegisterCommands(CommandInterpreter& interpreter);

    // DccRequests.
    void HandleDccRequest(const DccRequest& request) override;
    // DccChatLink.
    std::optional<ChatSession> SessionOfWindow(WindowId window) const override;
    std::optional<ChatSession> FindByNick(std::string_view nick, bool connectedOnly) const override;
    std::optional<ChatSession> FiringSession() const override;
    void Send(std::uint64_t session, std::string_view line) override;

    // A send or get that is offered or running.
    bool TransfersInProgress() const;
    // The window of a session closes: its session ends and is freed.
    void WindowClosed(WindowId window);
    // The one-second tick: dialog countdowns, transfer time-outs, the pump.
    void OnSecondTick();
    // The DCC menu.
    void SendDialog();
    // The full send dialog's fields, for the front end that draws it.
    DccSendModel& SendModel() { return sendModel; }
    void ChatDialog();
    void OptionsDialog();

    // The two status lines of a transfer window, and its display fields
    // ("To:", "Size:", ...), for the front ends; empty for other windows.
    std::vector<std::pair<std::string, std::string>> TransferFields(WindowId window) const;
    // Paints a transfer window's fields and progress bar; false for any
    // other window.
    bool PaintTransfer(WindowId window, Canvas& canvas, Rect area) const;

    // Starting sessions, as the commands do.
    void StartChat(std::string_view nick, bool remoteStarted);
    // `noFollow`: the file is opened only when its last part is no link.
    void StartSend(std::string_view nick, std::string_view path, bool remoteStarted, std::string_view directory = {},
                   bool noFollow = false);

private:
    struct Chat;
    struct SendSession;
    struct Get;
    struct ServedChat;
    struct FileServerOffer {
        std::string nick;
        std::string home;
        std::string welcome;
        int maxGets = 1;
        bool remoteStarted = false;
    };

    // Shared.
    std::int64_t Now() const { return platform.clock.Now(); }
    void PrintStatus(std::string_view text, int colour);
    void PrintIn(WindowId window, std::string_view text, int colour, int indent = 0);
    void Separator(WindowId window);
    bool Listening() const;
    bool Fire(std::string_view event, std::string_view nick, std::string_view text, WindowId window);
    void EndBeep(bool option, bool remoteStarted);
    void SendUncounted(const std::string& line);
    void RememberNick(std::string_view nick);
    // The send dialogs' Send: the nick to the history, the settings saved, one send per file.
    void StartDialogSends(std::string_view nick, const std::vector<std::string>& paths);
    int DccCommand(const struct CommandCall& call);
    void PostNotification();
    void RunNotifications();

    // Chats; `offer` makes the chat a file server.
    Chat* OpenChat(std::string_view nick, bool remoteStarted, const FileServerOffer* offer);
    Chat* FindChat(std::uint64_t id) const;
    Chat* ChatOfWindow(WindowId window) const;
    void ChatOffer(const DccRequest& request, const std::vector<std::string_view>& tokens);
    void AcceptChat(Chat& chat, bool minimised);
    void ConnectChat(Chat& chat);
    void ChatEvent(std::uint64_t id, NetEvent event, int error);
    void ChatConnected(Chat& chat);
    void ChatReceive(Chat& chat);
    void ChatLine(Chat& chat, std::string line);
    void ChatPartnerClosed(Chat& chat);
    void ChatError(Chat& chat, std::string_view text);
    void CloseChatSocket(Chat& chat);
    void AskChat(Chat& chat);

    // File servers.
    int FserveCommand(const struct CommandCall& call);
    // Opens the session window and offers the chat the file server runs on.
    void OfferFileServer(FileServerOffer offer);
    void FileServerTick();
    int OpenFileServers() const;

    // Sends.
    SendSession* FindSend(std::uint64_t id) const;
    void SendEvent(std::uint64_t id, NetEvent event, int error);
    void SendAccepted(SendSession& send);
    void SendPump(SendSession& send);
    void SendAck(SendSession& send);
    void SendMessage(SendSession& send, std::string_view text);
    void SendEnd(SendSession& send);
    void SendError(SendSession& send, std::string_view text);
    void SendDisplay(SendSession& send);
    void CloseSendIo(SendSession& send);
    void HandleResume(const DccRequest& request, const std::vector<std::string_view>& tokens);

    // Gets.
    Get* FindGet(std::uint64_t id) const;
    void GetOffer(const DccRequest& request, const std::vector<std::string_view>& tokens);
    void HandleAccept(const DccRequest& request, const std::vector<std::string_view>& tokens);
    void AskGet(Get& get);
    void GetChosen(std::uint64_t id, std::string path, bool minimised);
    void AcceptGet(Get& get, std::uint64_t resumeAt, bool minimised);
    void ConnectGet(Get& get);
    void GetEvent(std::uint64_t id, NetEvent event, int error);
    void GetConnected(Get& get);
    void GetReceive(Get& get);
    bool GetFlushAck(Get& get);
    void GetMessage(Get& get, std::string_view text);
    void GetEnd(Get& get);
    void GetError(Get& get, std::string_view text);
    void GetDisplay(Get& get);
    void CloseGetIo(Get& get);
    std::string CompleteGetPath(std::string_view path) const;

    // The dialog of the chat or get offer that waits for an answer (one at a
    // time), closed as unanswered when the dialog time-out runs out. False
    // when the front end cannot show it.
    bool OpenOfferDialog(const Form& form, std::function<void(const FormAnswer& answer)> answered);
    void CloseOfferDialog();
    // Listens on a port the system picks, events to `handler` with the
    // session's id; the port, or 0 with the error text's kind in `failed`.
    enum class ListenFailure { None, Bind, NoPort };
    SocketId ListenFor(std::uint64_t id, void (Dcc::*handler)(std::uint64_t, NetEvent, int), std::uint16_t& port,
                       ListenFailure& failed);
    // The nick box of the send and chat dialogs, with the [DCCNicks] history.
    FormField NickField() const;

    Platform& platform;
    Settings& settings;
    WindowList& windows;
    ServerConnection& connection;
    DccHooks hooks;
    RemoteEvents* remote = nullptr;

    std::vector<std::unique_ptr<Chat>> chats;
    std::vector<std::unique_ptr<SendSession>> sends;
    std::vector<std::unique_ptr<Get>> gets;
    std::uint64_t nextId = 0;
    std::uint64_t firingChat = 0;
    // The line a blocked chat send left; sent on that chat's next write event.
    std::string pendingLine;
    std::uint64_t pendingLineChat = 0;

    // The offer dialog: which session it asks about and its countdown.
    DialogId offerDialog;
    std::uint64_t offerSession = 0;
    int offerCountdown = 0;
    bool notificationPosted = false;
    bool inNotifications = false;
    bool notifyAgain = false;
    DialogId sendDialog;
    DccSendModel sendModel;
    DialogId chatDialog;
    DialogId optionsDialog;
    DialogId fileServerWarning;
    std::vector<char> getBuffer;  // one receive buffer shared by every get
    std::shared_ptr<char> lifeToken = std::make_shared<char>();
};

}  // namespace zolv

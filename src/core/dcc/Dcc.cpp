// Dcc.cpp: the DCC requests as they arrive, the commands, the menu's dialogs
// and the tick; the sessions themselves are in DccChat, DccSend and DccGet.
#include "dcc/Dcc.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "config/Settings.h"
#include "dcc/DccParse.h"
#include "dcc/DccSessions.h"
#include "net/Address.h"
#include "net/ServerConnection.h"
#include "script/CommandInterpreter.h"
#include "ui/WindowList.h"
#include "zolv/util/Ascii.h"

namespace zolv {
namespace {

// Routes incoming DCC offers, typed and scripted commands, dialogs and the one-second tick to the
// chat, send and get sessions, which are held in three lists. Loops that may end sessions first
// copy their ids and look each one up again, because WindowClosed erases the session of a closed
// window. Offers awaiting a decision are handled in RunNotifications, normally reached through a
// posted call, and share a single offer dialog. Posted calls and dialog answers check a weak
// lifeToken before touching the object. The last part turns a transfer's counters into labelled
// text rows and paints them.
constexpr std::string_view kTextNotConnected = "*** Not connected to server";
constexpr std::string_view kTextDccFormat = "* Format: /dcc <send | chat | packetsize> <parameters>";
constexpr std::string_view kTextDccInvalid = "* /dcc: invalid command";
constexpr std::string_view kTextBadFileName = "* /dcc send: invalid filename specified";
constexpr std::size_t kMaxQuotedSendName = 255;

// Completes the sentence the creq and sreq commands begin, as in "*** DCC Chat requests are
// ignored". A value that is neither auto nor ignore reads as the dialog.
std::string PolicyText(int policy) {
    switch (policy) {
        case kPolicyAuto:
            return "are auto-accepted";
        case kPolicyIgnore:
            return "are ignored";
        default:
            return "popup a dialog";
    }
}

// An empty result means the word is no policy. Both callers then leave the stored setting as it is
// instead of falling back to a default.
std::optional<int> PolicyWord(std::string_view word) {
    if (EqualsNoCase(word, "ask")) return kPolicyAsk;
    if (EqualsNoCase(word, "auto")) return kPolicyAuto;
    if (EqualsNoCase(word, "ignore")) return kPolicyIgnore;
    return std::nullopt;
}

}  // namespace

// Hours are neither wrapped nor cut: 3725 seconds give 01:02:05 and 360000 give 100:00:00. The
// 48-byte buffer holds even the largest 64-bit count.
std::string FormatDuration(std::uint64_t seconds) {
    char text[48];
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60), static_cast<unsigned long long>(seconds % 60));
    return text;
}

Dcc::Dcc(Platform& platform, Settings& settings, WindowList& windows, ServerConnection& connection)
    : platform(platform), settings(settings), windows(windows), connection(connection), sendModel(settings) {
    // The constructor's parameters have the same names as the members, so the lambdas write
    // this->platform: a bare platform would mean the parameter, which is not captured and whose
    // name ends with the constructor.
    sendModel.SetHost(DccSendModel::Host{
        .beep = [this] { this->platform.ui.Beep(); },
        .warn =
            [this](std::string_view text, std::string_view caption) {
                this->platform.dialogs.MessageBox(text, caption, Buttons::Ok, MessageIcon::Warning);
            },
        .start = [this](const DccSendModel::Request& request) { StartDialogSends(request.nick, request.paths); },
    });
}

// Each handle is emptied before its dialog is closed, so code run by the close finds no dialog
// recorded as open. The sockets and files of the sessions are then released while the lists still
// exist.
Dcc::~Dcc() {
    if (offerDialog) platform.dialogs.Close(std::exchange(offerDialog, {}));
    if (fileServerWarning) platform.dialogs.Close(std::exchange(fileServerWarning, {}));
    for (auto& chat : chats) CloseChatSocket(*chat);
    for (auto& send : sends) CloseSendIo(*send);
    for (auto& get : gets) CloseGetIo(*get);
}

void Dcc::PrintStatus(std::string_view text, int colour) { windows.PrintLine(windows.StatusWindow(), text, colour); }

// An empty window id sends the line to the status window, so callers need not check whether a
// session or command has a window of its own.
void Dcc::PrintIn(WindowId window, std::string_view text, int colour, int indent) {
    PrintAttributes attributes;
    attributes.indent = indent;
    windows.PrintLine(window ? window : windows.StatusWindow(), text, colour, attributes);
}

void Dcc::Separator(WindowId window) { windows.PrintSeparator(window, kColourInfoText); }

bool Dcc::Listening() const { return remote && settings.options[Opt::RemoteEvents] != 0; }

// With nobody listening the answer is true; otherwise it is whatever FireRemoteEvent returns. The
// remote pointer is only used after Listening has found it set.
bool Dcc::Fire(std::string_view event, std::string_view nick, std::string_view text, WindowId window) {
    if (!Listening()) return true;
    RemoteEventInput input;
    input.nick = nick;
    input.text = text;
    input.window = window;
    return remote->FireRemoteEvent(event, RemoteSection::Events, input);
}

// Beeps only if the option is on, the transfer was not started by a script, and no beep sequence
// is running already. Either hook may be unset: without the first, no sequence is assumed, and
// without the second there is no sound.
void Dcc::EndBeep(bool option, bool remoteStarted) {
    if (!option || remoteStarted) return;
    if (hooks.beepSequenceRunning && hooks.beepSequenceRunning()) return;
    if (hooks.eventBeep) hooks.eventBeep();
}

void Dcc::SendUncounted(const std::string& line) { connection.SendServerLine(line, Counted::No); }

void Dcc::RememberNick(std::string_view nick) {
    // Newest first, without an older duplicate.
    StringList& history = settings.dccNicks;
    // The 21 is the limit that Settings gives for this list. NickField relies on the newest nick
    // being in front, since it offers the first entry as the preset value.
    history.PushFront(std::string(nick), 0, 21);
    if (hooks.saveNicks) hooks.saveNicks();
}

// ---------------------------------------------------------------- requests

void Dcc::HandleDccRequest(const DccRequest& request) {
    // The kind is the second token, so a request with fewer than two is dropped. The comparison
    // ignores case, and a kind other than these four is passed over without a message.
    const std::vector<std::string_view> tokens = SplitDccTokens(request.text);
    if (tokens.size() < 2) return;
    const std::string_view kind = tokens[1];
    if (EqualsNoCase(kind, "CHAT")) {
        ChatOffer(request, tokens);
    } else if (EqualsNoCase(kind, "SEND")) {
        GetOffer(request, tokens);
    } else if (EqualsNoCase(kind, "RESUME")) {
        HandleResume(request, tokens);
    } else if (EqualsNoCase(kind, "ACCEPT")) {
        HandleAccept(request, tokens);
    }
}

// Merges bursts of requests into one run. While a run is going on, the request only sets
// notifyAgain so that the loop makes another pass; while a call is already posted, that call will
// serve this request too; otherwise one is posted. Posting also means that offers are decided
// after the caller has returned, not in the middle of its work.
void Dcc::PostNotification() {
    if (inNotifications) {
        notifyAgain = true;
        return;
    }
    if (notificationPosted) return;
    notificationPosted = true;
    platform.poster.Post([life = std::weak_ptr<char>(lifeToken), this] {
        if (life.expired()) return;
        // Cleared before the run, so that a request arriving after it can post a new call. One
        // arriving during the run is caught by inNotifications instead.
        notificationPosted = false;
        RunNotifications();
    });
}

// Accepting, connecting or asking may call back into here. The inNotifications flag turns such a
// nested call into another pass of the outer loop, so two passes never walk the sessions at once.
void Dcc::RunNotifications() {
    if (inNotifications) {
        notifyAgain = true;
        return;
    }
    inNotifications = true;
    do {
        // Reset at the start of the pass, not at its end: a request made while the pass is working
        // must survive until the loop condition reads it.
        notifyAgain = false;
        // Crossed offers connect at once; waiting ones are decided one by
        // one, the dialog asking about the first of them.
        std::vector<std::uint64_t> ids;
        for (const auto& chat : chats) ids.push_back(chat->id);
        // The ids are a snapshot. Handling one chat may add or remove others, which would
        // invalidate an iterator over the list, so each id is looked up again and skipped if its
        // chat has gone.
        for (std::uint64_t id : ids) {
            Chat* chat = FindChat(id);
            if (!chat) continue;
            if (chat->state == ChatState::Crossed) {
                // The state changes before the connection is tried, so a nested or later pass no
                // longer sees the chat as crossed and does not connect it twice.
                chat->state = ChatState::Connecting;
                ConnectChat(*chat);
            } else if (chat->state == ChatState::Asking && !chat->window) {
                if (settings.options[Opt::ChatRequestPolicy] == kPolicyAuto) {
                    // The policy is read anew for each chat, so a change made while the pass runs
                    // applies to the ones still waiting. A policy other than auto leads to the
                    // dialog here; if one is already open, the chat stays in Asking for a later
                    // pass.
                    AcceptChat(*chat, settings.options[Opt::MinimiseAcceptedChats] != 0);
                } else if (!offerDialog) {
                    AskChat(*chat);
                }
            }
        }
        ids.clear();
        for (const auto& get : gets)
            if (get->state == TransferState::Offered && !get->window) ids.push_back(get->id);
        for (std::uint64_t id : ids) {
            Get* get = FindGet(id);
            if (!get) continue;
            // Chats were handled first, so a chat that has just opened the offer dialog makes the
            // gets wait: they stay Offered until a later run finds offerDialog empty. A policy
            // that is neither auto nor ask removes the offer from the list without any message.
            const int policy = settings.options[Opt::SendRequestPolicy];
            if (policy == kPolicyAuto) {
                GetChosen(id, get->path, settings.options[Opt::MinimiseAcceptedGets] != 0);
            } else if (policy == kPolicyAsk) {
                if (!offerDialog) AskGet(*get);
            } else {
                std::erase_if(gets, [id](const auto& g) { return g->id == id; });
            }
        }
    } while (notifyAgain);
    inNotifications = false;
}

// Opens the one dialog shared by chat and get offers and starts its countdown, which OnSecondTick
// runs down. Returns false if no dialog could be opened, with offerSession reset so that no
// session is marked as being asked about.
bool Dcc::OpenOfferDialog(const Form& form, std::function<void(const FormAnswer&)> answered) {
    // At least 1, because the tick only counts down from a value above zero: a time-out of 0 would
    // leave the dialog open without limit.
    offerCountdown = std::max<int>(1, settings.options[Opt::DccDialogTimeout]);
    offerDialog = platform.dialogs.OpenForm(
        form, [this, life = std::weak_ptr<char>(lifeToken), answered = std::move(answered)](const FormAnswer& answer) {
            if (life.expired()) return;
            // Both fields are cleared before the answer is handled, so that the handler can open
            // the dialog for the next offer. A handler that needs the session must therefore carry
            // its id itself.
            offerDialog = {};
            offerSession = 0;
            answered(answer);
        });
    if (!offerDialog) offerSession = 0;
    return static_cast<bool>(offerDialog);
}

// Listens on a port chosen by the system (port 0 in the endpoint) and reads the real number back,
// for the offer has to name it. The handler is given the session's id and not a pointer. On
// failure the socket id is empty, `port` is left unchanged and `failed` tells whether listening or
// finding the port went wrong.
SocketId Dcc::ListenFor(std::uint64_t id, void (Dcc::*handler)(std::uint64_t, NetEvent, int), std::uint16_t& port,
                        ListenFailure& failed) {
    int error = 0;
    const SocketId socket = platform.net.Listen(
        Endpoint{0, 0}, 5, [this, id, handler](NetEvent event, int e) { (this->*handler)(id, event, e); }, error);
    // Set before the check so that the early return already carries the right reason; the later
    // steps overwrite it.
    failed = ListenFailure::Bind;
    if (!socket) return {};
    const auto local = platform.net.LocalEndpoint(socket);
    if (!local || local->port == 0) {
        // A listener whose port is unknown cannot be offered to anyone, so it is closed here
        // rather than left open without an owner.
        platform.net.Close(socket);
        failed = ListenFailure::NoPort;
        return {};
    }
    port = local->port;
    failed = ListenFailure::None;
    return socket;
}

FormField Dcc::NickField() const {
    FormField nick{.name = "nick", .label = "Nick", .kind = FormField::Kind::Choice};
    for (const auto& entry : settings.dccNicks) nick.choices.push_back(entry.text);
    if (!nick.choices.empty()) nick.value = nick.choices.front();
    return nick;
}

void Dcc::CloseOfferDialog() {
    if (offerDialog) platform.dialogs.Close(std::exchange(offerDialog, {}));
    offerSession = 0;
}

// ---------------------------------------------------------------- commands

void Dcc::RegisterCommands(CommandInterpreter& interpreter) {
    interpreter.RegisterCommand("dcc", [this](CommandCall& call) { return DccCommand(call); });
    interpreter.RegisterCommand("fserve", [this](CommandCall& call) { return FserveCommand(call); });
    // Shared by creq and sreq. Without a valid word the command only reports the current policy.
    // The two handlers hold copies of this lambda, as the local one is gone once registration
    // returns.
    auto policy = [this](CommandCall& call, Opt position, std::string_view head) {
        if (auto chosen = PolicyWord(call.Word(1))) settings.options[position] = *chosen;
        PrintIn(call.window, std::string(head) + PolicyText(settings.options[position]), kColourInfoText);
        if (hooks.saveOptions) hooks.saveOptions();
        return kRunCompleted;
    };
    interpreter.RegisterCommand(
        "creq", [policy](CommandCall& call) { return policy(call, Opt::ChatRequestPolicy, "*** DCC Chat requests "); });
    interpreter.RegisterCommand(
        "sreq", [policy](CommandCall& call) { return policy(call, Opt::SendRequestPolicy, "*** DCC Send requests "); });
    interpreter.RegisterCommand("fsend", [this](CommandCall& call) {
        // A word other than on or off leaves the switch alone and just shows its state. This is
        // the same option that the send dialog and the options dialog set.
        auto& fast = settings.options[Opt::SendDialogFastSend];
        if (EqualsNoCase(call.Word(1), "on")) fast = 1;
        if (EqualsNoCase(call.Word(1), "off")) fast = 0;
        PrintStatus(fast ? "*** Fast Send is ON" : "*** Fast Send is OFF", kColourInfoText);
        return kRunCompleted;
    });
    interpreter.RegisterCommand("pdcc", [this](CommandCall& call) {
        auto& limit = settings.options[Opt::PumpLimit];
        // Text that is not a number gives 0 through atoi, and negative values are raised to 0;
        // both turn pumping off. Without a parameter the present limit is shown. OnSecondTick
        // compares the limit with the bytes sent but not yet acknowledged.
        if (!call.Word(1).empty()) limit = std::max(0, std::atoi(std::string(call.Word(1)).c_str()));
        PrintIn(call.window, limit ? "* Pump DCC up to " + std::to_string(limit) + " bytes" : "* Pump DCC is OFF",
                kColourInfoText);
        return kRunCompleted;
    });
    // Only ended sessions lose their windows; the close frees them.
    auto closer = [this](auto pick) {
        // The windows are gathered before the first one is closed, since a close can erase
        // sessions from the very list that the picker walks.
        std::vector<WindowId> victims = pick();
        for (WindowId window : victims) windows.QueryCloseWindow(window);
        return kRunCompleted;
    };
    interpreter.RegisterCommand("closechats", [this, closer](CommandCall&) {
        return closer([this] {
            std::vector<WindowId> out;
            for (const auto& chat : chats)
                if (chat->state == ChatState::Closed && !chat->isFileServer && chat->window)
                    out.push_back(chat->window);
            return out;
        });
    });
    interpreter.RegisterCommand("closefserves", [this, closer](CommandCall&) {
        return closer([this] {
            std::vector<WindowId> out;
            for (const auto& chat : chats)
                if (chat->state == ChatState::Closed && chat->isFileServer && chat->window) out.push_back(chat->window);
            return out;
        });
    });
    interpreter.RegisterCommand("closedccs", [this, closer](CommandCall&) {
        return closer([this] {
            std::vector<WindowId> out;
            for (const auto& send : sends)
                if (send->state == TransferState::Closed && send->window) out.push_back(send->window);
            for (const auto& get : gets)
                if (get->state == TransferState::Closed && get->window) out.push_back(get->window);
            return out;
        });
    });
}

// Handles the three subcommands. Being registered with the server comes first, even for
// packetsize. Commands coming from remote scripts never open a dialog: where a parameter is
// missing they end quietly.
int Dcc::DccCommand(const CommandCall& call) {
    if (!connection.Registered()) {
        PrintStatus(kTextNotConnected, kColourInfoText);
        return kRunStopped;
    }
    const std::string_view sub = call.Word(1);
    if (sub.empty()) {
        PrintIn(call.window, kTextDccFormat, kColourInfoText);
        return kRunCompleted;
    }
    if (EqualsNoCase(sub, "packetsize")) {
        auto& size = settings.options[Opt::PacketSize];
        if (!call.Word(2).empty())
            size = std::clamp(std::atoi(std::string(call.Word(2)).c_str()), int(kMinPacket), int(kMaxPacket));
        PrintStatus("* DCC Packet Size is " + std::to_string(size), kColourErrorText);
        return kRunCompleted;
    }
    if (EqualsNoCase(sub, "chat")) {
        // The local address is checked before the dialog opens as well, so the user is not asked
        // for a nick when the chat could not be offered.
        if (!connection.NeedLocalAddress(LocalPurpose::DccChat)) return kRunCompleted;
        if (call.Word(2).empty()) {
            if (!call.remote) ChatDialog();
            return kRunCompleted;
        }
        StartChat(call.Word(2), call.remote);
        return kRunCompleted;
    }
    if (EqualsNoCase(sub, "send")) {
        const std::string_view nick = call.Word(2);
        if (call.remote) {
            if (nick.empty() || call.Word(3).empty()) return kRunCompleted;
            // Only sends started by scripts count towards the limit, and only while offered or
            // running; the user's own sends do not use it up. With MaxSends at 3 and three such
            // sends active, the next request is refused, and a limit of 0 refuses every one.
            int busy = 0;
            for (const auto& send : sends)
                busy += send->remoteStarted &&
                        (send->state == TransferState::Offered || send->state == TransferState::Running);
            if (busy >= settings.options[Opt::MaxSends]) {
                PrintStatus("*** File request by " + std::string(nick) + " rejected due to busy state",
                            kColourInfoText);
                // The requester gets the refusal as a notice, sent as an uncounted line. The
                // newline is part of the text passed on.
                SendUncounted("NOTICE " + std::string(nick) + " :System is currently busy, try again later.\n");
                return kRunCompleted;
            }
        }
        if (!connection.NeedLocalAddress(LocalPurpose::DccSend)) return kRunCompleted;
        if (nick.empty() || call.Word(3).empty()) {
            if (!call.remote) SendDialog();
            return kRunCompleted;
        }
        std::vector<std::string> files;
        // Gathers all names before any send starts, so one bad quoted name stops the whole
        // command. For the words "my, file.txt" and b.txt the first opens a quote, the second is
        // added after a space and closes it, and the result is the two names my file.txt and
        // b.txt.
        for (std::size_t i = 3; i < call.Count(); ++i) {
            std::string_view word = call.Word(i);
            if (word.front() != '"') {
                files.emplace_back(word);
                continue;
            }
            std::string name(word.substr(1));
            bool closed = false;
            for (;;) {
                if (!name.empty() && name.back() == '"' && !(name.size() == 0)) {
                    name.pop_back();
                    closed = true;
                    break;
                }
                // Moves the outer loop's index, so the words used up by a quoted name are not read
                // again as names of their own. Running out of words leaves closed false, which
                // rejects the name.
                if (++i >= call.Count()) break;
                name += ' ';
                name += call.Word(i);
            }
            if (!closed || name.size() > kMaxQuotedSendName) {
                PrintIn(call.window, kTextBadFileName, kColourInfoText);
                return kRunStopped;
            }
            files.push_back(std::move(name));
        }
        for (const std::string& file : files) StartSend(nick, file, call.remote);
        return kRunCompleted;
    }
    PrintIn(call.window, kTextDccInvalid, kColourInfoText);
    return kRunCompleted;
}

// ---------------------------------------------------------------- dialogs

void Dcc::ChatDialog() {
    // One chat dialog at a time; asking for it again while it is open does nothing.
    if (chatDialog) return;
    Form form;
    form.title = "DCC Chat";
    form.text = "Send chat request to:";
    form.fields.push_back(NickField());
    form.buttons = {"OK", "Clear", "Cancel"};
    chatDialog = platform.dialogs.OpenForm(form, [this, life = std::weak_ptr<char>(lifeToken)](const FormAnswer& a) {
        if (life.expired()) return;
        chatDialog = {};
        // The number is the position in form.buttons: 0 is OK, 1 is Clear, 2 is Cancel. Clear
        // empties the nick history, saves it and sends no request.
        if (a.button == 1) {
            settings.dccNicks.Clear();
            if (hooks.saveNicks) hooks.saveNicks();
            return;
        }
        const std::string nick = a.Value("nick");
        if (a.button != 0 || nick.empty()) return;
        // The nick is remembered before the connection is checked, so it is offered again next
        // time even if this request cannot go out.
        RememberNick(nick);
        if (!connection.Registered()) {
            PrintStatus(kTextNotConnected, kColourInfoText);
            return;
        }
        if (!connection.NeedLocalAddress(LocalPurpose::DccChat)) return;
        StartChat(nick, false);
    });
    if (!chatDialog) platform.ui.Beep();
}

void Dcc::SendDialog() {
    if (sendDialog) return;
    // The model is opened before the form, because a front end that draws the full dialog from it
    // needs its contents ready when OpenForm is called.
    sendModel.Open();
    // The GUI draws its dialog from the model; another front end asks in this
    // form (nick, files, packet size, switches).
    Form form;
    form.title = "Zolv DCC Send";
    form.fullDialog = "dccsend";
    form.text = "Send files to:";
    form.fields.push_back(NickField());
    form.fields.push_back(FormField{.name = "files",
                                    .label = "Files",
                                    .kind = FormField::Kind::OpenFiles,
                                    .browseCaption = "Zolv DCC Send",
                                    .browseDirectory = settings.dirs.sendDir});
    form.fields.push_back(FormField{
        .name = "packetsize", .label = "Packet size", .value = std::to_string(settings.options[Opt::PacketSize])});
    auto check = [](std::string name, std::string label, bool on) {
        return FormField{.name = std::move(name),
                         .label = std::move(label),
                         .value = on ? "1" : "0",
                         .kind = FormField::Kind::Check};
    };
    form.fields.push_back(check("minimize", "Minimize", settings.options[Opt::SendDialogMinimise] != 0));
    form.fields.push_back(check("fastsend", "Fast Send", settings.options[Opt::SendDialogFastSend] != 0));
    form.buttons = {"Send", "Cancel"};
    sendDialog = platform.dialogs.OpenForm(form, [this, life = std::weak_ptr<char>(lifeToken)](const FormAnswer& a) {
        if (life.expired()) return;
        sendDialog = {};
        if (a.button != 0) return;
        const std::string nick = a.Value("nick");
        std::vector<std::string> files;
        const std::string joined = a.Value("files");
        // The limit applies to the joined text with its tabs, not to the number of files. Beyond
        // it nothing is sent and no setting changes.
        if (joined.size() > kMaxSelectedNames) {
            platform.dialogs.MessageBox("Too many files selected!", "Zolv DCC Send Warning", Buttons::Ok,
                                        MessageIcon::Warning);
            return;
        }
        // Splits at tabs and skips empty pieces. For "a<tab>b" the first tab is at 1 and gives a;
        // the search from 2 finds none, so min turns npos into the size 3 and gives b; at becomes
        // 4 and the loop ends.
        for (std::size_t at = 0; at <= joined.size();) {
            const std::size_t tab = std::min(joined.find('\t', at), joined.size());
            if (tab > at) files.push_back(joined.substr(at, tab - at));
            at = tab + 1;
        }
        if (nick.empty() || files.empty()) {
            platform.ui.Beep();
            return;
        }
        settings.options[Opt::PacketSize] =
            std::clamp(std::atoi(a.Value("packetsize").c_str()), int(kMinPacket), int(kMaxPacket));
        settings.options[Opt::SendDialogMinimise] = a.Value("minimize") == "1";
        settings.options[Opt::SendDialogFastSend] = a.Value("fastsend") == "1";
        // Remembers the folder of the first file for the next dialog, keeping the final slash:
        // "/home/u/a.txt" gives "/home/u/". A bare name leaves the folder as it was.
        if (const std::size_t slash = files.front().rfind('/'); slash != std::string::npos)
            settings.dirs.sendDir = files.front().substr(0, slash + 1);
        StartDialogSends(nick, files);
    });
    if (!sendDialog) platform.ui.Beep();
}

// Common end of both send dialogs, the model's start callback and the generic form. Nick and
// options are stored before the connection is checked, so the user's choices are kept even when
// nothing can be sent.
void Dcc::StartDialogSends(std::string_view nick, const std::vector<std::string>& paths) {
    RememberNick(nick);
    if (hooks.saveOptions) hooks.saveOptions();
    if (!connection.Registered()) {
        PrintStatus(kTextNotConnected, kColourInfoText);
        return;
    }
    if (!connection.NeedLocalAddress(LocalPurpose::DccSend)) return;
    for (const std::string& path : paths) StartSend(nick, path, false);
}

void Dcc::OptionsDialog() {
    if (optionsDialog) return;
    Form form;
    form.title = "DCC Options";
    auto choice = [](std::string name, std::string label, int value) {
        // The stored policy is the index, so the order of the words must match the values of
        // kPolicyAsk, kPolicyAuto and kPolicyIgnore. The clamp keeps a value out of range from
        // reading past the array.
        const char* words[] = {"ask", "auto", "ignore"};
        return FormField{.name = std::move(name),
                         .label = std::move(label),
                         .value = words[std::clamp(value, 0, 2)],
                         .kind = FormField::Kind::Choice,
                         .choices = {"ask", "auto", "ignore"}};
    };
    auto check = [](std::string name, std::string label, bool on) {
        return FormField{.name = std::move(name),
                         .label = std::move(label),
                         .value = on ? "1" : "0",
                         .kind = FormField::Kind::Check};
    };
    auto number = [](std::string name, std::string label, int value) {
        return FormField{.name = std::move(name), .label = std::move(label), .value = std::to_string(value)};
    };
    // The names are the keys by which the answer handler below reads the values back, so a field
    // renamed here must be renamed there too.
    form.fields = {
        choice("chat", "Chat requests", settings.options[Opt::ChatRequestPolicy]),
        choice("send", "Send requests", settings.options[Opt::SendRequestPolicy]),
        FormField{.name = "getdir", .label = "Get directory", .value = settings.dirs.getDir},
        number("packetsize", "Packet size", settings.options[Opt::PacketSize]),
        check("fastsend", "Fast Send", settings.options[Opt::SendDialogFastSend] != 0),
        check("autoresume", "Resume existing files automatically", settings.options[Opt::AutoResume] != 0),
        number("dialogtimeout", "Dialog time-out (seconds)", settings.options[Opt::DccDialogTimeout]),
        number("transfertimeout", "Transfer time-out (seconds)", settings.options[Opt::DccTransferTimeout]),
        number("maxsends", "Maximum sends for scripts", settings.options[Opt::MaxSends]),
        number("servetimeout", "File server time-out (seconds)", settings.options[Opt::FileServerTimeout]),
        number("maxservers", "Maximum file servers", settings.options[Opt::MaxFileServers]),
        check("closechat", "Close chat windows when they end", settings.options[Opt::CloseChatOnEnd] != 0),
        check("closesend", "Close send windows when they end", settings.options[Opt::CloseSendOnDone] != 0),
        check("closeget", "Close get windows when they end", settings.options[Opt::CloseGetOnDone] != 0),
        check("minimizeget", "Minimize automatic gets", settings.options[Opt::MinimiseAcceptedGets] != 0),
        check("minimizechat", "Minimize automatic chats", settings.options[Opt::MinimiseAcceptedChats] != 0),
    };
    form.buttons = {"OK", "Cancel"};
    optionsDialog = platform.dialogs.OpenForm(form, [this, life = std::weak_ptr<char>(lifeToken)](const FormAnswer& a) {
        if (life.expired()) return;
        optionsDialog = {};
        if (a.button != 0) return;
        auto policy = [&](std::string_view name, Opt position) {
            if (auto p = PolicyWord(a.Value(std::string(name)))) settings.options[position] = *p;
        };
        // An empty field keeps the old value. Other text goes through atoi and is clamped, so a
        // word without digits ends at the lower limit: "abc" for the file server time-out gives 5.
        auto number = [&](std::string_view name, auto& slot, int low, int high) {
            const std::string text = a.Value(std::string(name));
            if (!text.empty()) slot = std::clamp(std::atoi(text.c_str()), low, high);
        };
        auto check = [&](std::string_view name, auto& slot) { slot = a.Value(std::string(name)) == "1"; };
        policy("chat", Opt::ChatRequestPolicy);
        policy("send", Opt::SendRequestPolicy);
        settings.dirs.getDir = a.Value("getdir");
        // A directory gets its final slash here, while an empty one stays empty instead of
        // becoming the root directory.
        if (!settings.dirs.getDir.empty() && settings.dirs.getDir.back() != '/') settings.dirs.getDir += '/';
        number("packetsize", settings.options[Opt::PacketSize], int(kMinPacket), int(kMaxPacket));
        check("fastsend", settings.options[Opt::SendDialogFastSend]);
        check("autoresume", settings.options[Opt::AutoResume]);
        number("dialogtimeout", settings.options[Opt::DccDialogTimeout], 1, 32767);
        number("transfertimeout", settings.options[Opt::DccTransferTimeout], 1, 32767);
        number("maxsends", settings.options[Opt::MaxSends], 0, 32767);
        number("servetimeout", settings.options[Opt::FileServerTimeout], 5, 32767);
        number("maxservers", settings.options[Opt::MaxFileServers], 1, 32767);
        check("closechat", settings.options[Opt::CloseChatOnEnd]);
        check("closesend", settings.options[Opt::CloseSendOnDone]);
        check("closeget", settings.options[Opt::CloseGetOnDone]);
        check("minimizeget", settings.options[Opt::MinimiseAcceptedGets]);
        check("minimizechat", settings.options[Opt::MinimiseAcceptedChats]);
        if (hooks.saveOptions) hooks.saveOptions();
    });
    if (!optionsDialog) platform.ui.Beep();
}

// ---------------------------------------------------------------- tick

void Dcc::OnSecondTick() {
    if (offerDialog && offerCountdown > 0 && --offerCountdown == 0) {
        // Unanswered: declined, as the user's No or Cancel would.
        const DialogId dialog = std::exchange(offerDialog, {});
        platform.dialogs.Close(dialog);
    }
    FileServerTick();
    const std::int64_t now = Now();
    const std::int64_t limit = settings.options[Opt::DccTransferTimeout];
    std::vector<std::uint64_t> ids;
    for (const auto& send : sends) ids.push_back(send->id);
    for (std::uint64_t id : ids) {
        SendSession* send = FindSend(id);
        if (!send) continue;
        // The comparison is strict, so with a limit of 60 a send ends once 61 seconds have passed
        // without activity. An offer that nobody takes up times out in the same way.
        if ((send->state == TransferState::Offered || send->state == TransferState::Running) &&
            now - send->lastActivity > limit) {
            send->state = TransferState::TimedOut;
            if (send->remoteStarted || settings.options[Opt::CloseSendOnDone]) {
                EndBeep(settings.options[Opt::BeepOnSendDone] != 0, send->remoteStarted);
                // The line is printed before the window is closed, because the close can free the
                // session whose names it uses. The continue below matters for the same reason:
                // send must not be used after this branch.
                PrintStatus("DCC Send of " + send->fileName + " to " + send->nick + " timed out...", kColourErrorText);
                windows.QueryCloseWindow(send->window);
            } else {
                SendError(*send, "DCC Send timed out...");
            }
            continue;
        }
        if (send->state == TransferState::Running) {
            // While a send runs, its end time follows the clock, so TransferFields can work out
            // elapsed time and rate from the same two fields during and after the transfer.
            send->endTime = now;
            platform.ui.InvalidateText(send->window);
            // Helps along a send that has been quiet for a second, if bytes remain and fewer than
            // the limit are unacknowledged. With a limit of 8192, 10000 sent and 4000
            // acknowledged, 6000 are outstanding and it pumps; with only 1000 acknowledged, 9000
            // are outstanding and it waits.
            if (settings.options[Opt::PumpLimit] > 0 && now - send->lastActivity >= 1 && send->sent < send->size &&
                send->sent - send->acknowledged < std::uint64_t(settings.options[Opt::PumpLimit])) {
                const bool fast = send->fastSend;
                send->fastSend = true;
                SendPump(*send);
                // Fast send was on for this one pump only. The session is looked up again before
                // the old value is restored, as pumping may have ended it.
                if (SendSession* still = FindSend(id)) still->fastSend = fast;
            }
        }
    }
    ids.clear();
    for (const auto& get : gets) ids.push_back(get->id);
    for (std::uint64_t id : ids) {
        Get* get = FindGet(id);
        if (!get) continue;
        // A get that is still only offered is not timed here; its waiting time is bounded by the
        // countdown of the offer dialog once that asks about it.
        if ((get->state == TransferState::Running || get->state == TransferState::Resuming) &&
            now - get->lastActivity > limit) {
            get->state = TransferState::TimedOut;
            if (settings.options[Opt::CloseGetOnDone]) {
                EndBeep(settings.options[Opt::BeepOnGetDone] != 0, false);
                PrintStatus("DCC Get of " + get->path + " from " + get->nick + " timed out...", kColourErrorText);
                windows.QueryCloseWindow(get->window);
            } else {
                GetError(*get, "DCC Get timed out...");
            }
            continue;
        }
        if (get->state == TransferState::Running) {
            get->endTime = now;
            platform.ui.InvalidateText(get->window);
        }
    }
}

// Counts offered sends as in progress, since the other side may still connect, but not offered
// gets, which nobody has accepted yet. Chats are not considered.
bool Dcc::TransfersInProgress() const {
    for (const auto& send : sends)
        if (send->state == TransferState::Offered || send->state == TransferState::Running) return true;
    for (const auto& get : gets)
        if (get->state == TransferState::Running || get->state == TransferState::Resuming) return true;
    return false;
}

void Dcc::WindowClosed(WindowId window) {
    // Sessions without a window hold an empty id too, so an empty argument would otherwise match
    // and end the first of them.
    if (!window) return;
    for (auto it = chats.begin(); it != chats.end(); ++it) {
        if ((*it)->window != window) continue;
        CloseChatSocket(**it);
        // An unfinished line belongs to the chat it came from and is dropped along with it. This
        // has to happen before the erase, which frees the chat whose id is compared.
        if (pendingLineChat == (*it)->id) pendingLine.clear();
        chats.erase(it);
        // Erasing invalidates the iterator, so the search ends here; a window belongs to one
        // session at most.
        return;
    }
    for (auto it = sends.begin(); it != sends.end(); ++it) {
        if ((*it)->window != window) continue;
        CloseSendIo(**it);
        sends.erase(it);
        return;
    }
    for (auto it = gets.begin(); it != gets.end(); ++it) {
        if ((*it)->window != window) continue;
        CloseGetIo(**it);
        gets.erase(it);
        return;
    }
}

}  // namespace zolv

namespace zolv {
namespace {

// Until a connection exists the start time means nothing, hence "n/a". A clock set back during the
// transfer gives 0 rather than a huge unsigned number.
std::string Elapsed(bool connected, std::int64_t start, std::int64_t end) {
    if (!connected) return "n/a";
    return FormatDuration(std::uint64_t(std::max<std::int64_t>(0, end - start)));
}

}  // namespace

// Builds the rows for the transfer shown in the window, or an empty list if there is none. Rows
// with an empty label are plain text, and the "%" row comes last, because PaintTransfer draws the
// bar for it and then stops.
std::vector<std::pair<std::string, std::string>> Dcc::TransferFields(WindowId window) const {
    std::vector<std::pair<std::string, std::string>> out;
    if (!window) return out;
    for (const auto& s : sends) {
        if (s->window != window) continue;
        const std::int64_t elapsed = s->connected ? std::max<std::int64_t>(0, s->endTime - s->startTime) : 0;
        // Bytes that the receiver already had must not raise the rate, so the resume position is
        // subtracted. It is capped at one packet before the end: with size 10000, packets of 1000
        // and a resume at 9800 the base is 9000. A file no larger than one packet has base 0.
        std::uint64_t base =
            std::min<std::uint64_t>(s->resumePosition, s->size > s->packetSize ? s->size - s->packetSize : 0);
        const std::uint64_t moved = std::min(s->sent, s->size) - std::min(base, std::min(s->sent, s->size));
        // With a resume at 4000, 7000 sent and 3 seconds gone, 3000 bytes were moved and the rate
        // is 1000. If 6000 of 10000 are acknowledged, the time left is 4000 / 1000, shown as
        // 00:00:04. A rate of 0 shows "n/a" and avoids dividing by zero.
        const std::uint64_t rate = elapsed > 0 ? moved / std::uint64_t(elapsed) : 0;
        out = {{"", "DCC Send session"},
               {"To:", s->nick},
               {"File:", s->fileName},
               {"Size:", std::to_string(s->size) + " bytes"},
               {"Time:", Elapsed(s->connected, s->startTime, s->endTime)},
               {"Left:", rate ? FormatDuration((s->size - std::min(s->acknowledged, s->size)) / rate) : "n/a"},
               {"Cps:", elapsed > 0 ? std::to_string(rate) : "n/a"},
               {"Sent:", std::to_string(s->sent)},
               {"Ack:", std::to_string(s->acknowledged)},
               {"", s->messageLine1},
               {"", s->messageLine2},
               {"%", std::to_string(s->size ? s->acknowledged * 100 / s->size : 0) + "%"}};
        return out;
    }
    for (const auto& g : gets) {
        if (g->window != window) continue;
        const std::int64_t elapsed = g->connected ? std::max<std::int64_t>(0, g->endTime - g->startTime) : 0;
        // The subtracted part is limited to what has been received, so the unsigned difference
        // cannot go below zero while the count is still under the resume position.
        const std::uint64_t moved = g->received - std::min(g->received, g->resumePosition);
        const std::uint64_t rate = elapsed > 0 ? moved / std::uint64_t(elapsed) : 0;
        out = {
            {"", "DCC Get session"},
            {"From:", g->nick},
            {"File:", g->connected ? g->path : g->offeredName},
            {"Size:", g->sizeKnown ? std::to_string(g->size) + " bytes" : "n/a"},
            {"Time:", Elapsed(g->connected, g->startTime, g->endTime)},
            {"Left:", g->sizeKnown && rate ? FormatDuration((g->size - std::min(g->received, g->size)) / rate) : "n/a"},
            {"Cps:", elapsed > 0 ? std::to_string(rate) : "n/a"},
            {"Rcvd:", std::to_string(g->received)},
            {"", g->messageLine1},
            {"", g->messageLine2},
            {"%", std::to_string(g->sizeKnown && g->size ? g->received * 100 / g->size : 0) + "%"}};
        return out;
    }
    return out;
}

// Returns false without drawing if the window shows no transfer, so the caller can tell that the
// area was not painted.
bool Dcc::PaintTransfer(WindowId window, Canvas& canvas, Rect area) const {
    const auto fields = TransferFields(window);
    if (fields.empty()) return false;
    constexpr Rgb kInk{0, 0, 0};
    constexpr Rgb kPaper{0xFF, 0xFF, 0xFF};
    constexpr Rgb kBar{0x00, 0x00, 0x80};
    const TextMetrics& metrics = platform.ui.Metrics(window);
    const int line = metrics.Height() + 2;
    const int labelWidth = 8 * metrics.AverageCharWidth();
    canvas.FillRect(area, kPaper);
    int y = 4;
    for (const auto& [label, value] : fields) {
        if (label == "%") {
            // The bar: its frame, the part done, and the percentage after it.
            const int percent = std::clamp(std::atoi(value.c_str()), 0, 100);
            // Room for six average characters is left free on the right for the percentage; in a
            // narrow window the right edge stays at 40 or more.
            const Rect frame{8, y + 4, std::max(40, area.right - 8 - 6 * metrics.AverageCharWidth()), y + 4 + line};
            canvas.FrameRect(frame, kInk);
            // The fill lies one pixel inside the frame on each side: a frame 202 wide at 60% has
            // 200 to fill and fills 120.
            canvas.FillRect(Rect{frame.left + 1, frame.top + 1, frame.left + 1 + (frame.Width() - 2) * percent / 100,
                                 frame.bottom - 1},
                            kBar);
            canvas.DrawTextOpaque(frame.right + 6, frame.top,
                                  Rect{frame.right + 1, frame.top, area.right, frame.bottom}, value, kInk, kPaper);
            break;
        }
        const Rect row{area.left, y, area.right, y + line};
        if (label.empty()) {
            canvas.DrawTextOpaque(8, y, row, value, kInk, kPaper);
        } else {
            // The label goes first because its rectangle spans the whole row; drawn second, it
            // could paint over the value. Values start eight average characters further in, so
            // they line up in a column.
            canvas.DrawTextOpaque(8, y, row, label, kInk, kPaper);
            canvas.DrawTextOpaque(8 + labelWidth, y, Rect{8 + labelWidth, y, area.right, y + line}, value, kInk,
                                  kPaper);
        }
        y += line;
    }
    return true;
}

}  // namespace zolv

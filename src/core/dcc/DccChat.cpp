// DccChat.cpp: chat offers both ways, the accept dialog, the line protocol
// and the ends of a chat.
#include <algorithm>

#include "config/Settings.h"
#include "dcc/Dcc.h"
#include "dcc/DccParse.h"
#include "dcc/DccSessions.h"
#include "net/Address.h"
#include "net/ServerConnection.h"
#include "ui/WindowList.h"
#include "zolv/util/Ascii.h"

namespace zolv {
namespace {

// Upper bound of one receive in ChatReceive; longer input is picked up by later read events.
constexpr std::size_t kChatReceive = 700;
// A line that reaches this many bytes is handed on without its newline. With 700 bytes and no
// newline among them, the first 651 become one line and the other 49 wait in lineBuffer for more
// input.
constexpr std::size_t kChatLineLimit = 651;
constexpr int kMaxChatsPerNick = 4;
constexpr int kChatIndent = 3;

std::string ChatTitle(const std::string& nick, bool fileServer) {
    return (fileServer ? "Serving " : "Chat with ") + nick;
}

}  // namespace

// Ids come from ++nextId, so they start at 1 and 0 finds no chat. Callbacks keep the id and look
// the chat up again here, because a chat can be freed while they wait.
Dcc::Chat* Dcc::FindChat(std::uint64_t id) const {
    for (const auto& chat : chats)
        if (chat->id == id) return chat.get();
    return nullptr;
}

Dcc::Chat* Dcc::ChatOfWindow(WindowId window) const {
    // An offer that is still unanswered has no window yet, so a null window would otherwise match
    // it.
    if (!window) return nullptr;
    for (const auto& chat : chats)
        if (chat->window == window) return chat.get();
    return nullptr;
}

std::optional<ChatSession> Dcc::SessionOfWindow(WindowId window) const {
    const Chat* chat = ChatOfWindow(window);
    if (!chat) return std::nullopt;
    return ChatSession{chat->id, chat->nick, chat->state == ChatState::Connected, chat->window};
}

std::optional<ChatSession> Dcc::FindByNick(std::string_view nick, bool connectedOnly) const {
    for (const auto& chat : chats) {
        // The first match in list order wins. Chats without a window, such as offers not yet
        // accepted, are passed over.
        if (!EqualsNoCase(chat->nick, nick) || !chat->window) continue;
        if (connectedOnly && chat->state != ChatState::Connected) continue;
        return ChatSession{chat->id, chat->nick, chat->state == ChatState::Connected, chat->window};
    }
    return std::nullopt;
}

// Answers while a chat event runs: the methods that fire one set firingChat before Fire and put it
// back to 0 after. At 0 the lookup fails and the result is empty.
std::optional<ChatSession> Dcc::FiringSession() const {
    const Chat* chat = FindChat(firingChat);
    if (!chat) return std::nullopt;
    return ChatSession{chat->id, chat->nick, chat->state == ChatState::Connected, chat->window};
}

// Sends the line exactly as given, so the caller supplies the newline. An unknown or unconnected
// session is ignored without a message.
void Dcc::Send(std::uint64_t session, std::string_view line) {
    Chat* chat = FindChat(session);
    if (!chat || chat->state != ChatState::Connected) return;
    chat->lastActivity = Now();
    const IoResult result = platform.net.Send(chat->socket, line);
    if (result.status == IoStatus::Done && result.bytes == line.size()) return;
    // A file server's chat never uses pendingLine; its write events go to server->Writable() in
    // ChatEvent.
    if (chat->isFileServer) return;
    // Done with too few bytes is a partial send: if 25 bytes of a 40-byte line went out, the last
    // 15 are kept. WouldBlock took nothing, so the whole line is kept.
    if (result.status == IoStatus::WouldBlock || result.status == IoStatus::Done) {
        // One line waits for the socket; a later blocked line takes its place.
        pendingLine = std::string(line.substr(result.status == IoStatus::Done ? result.bytes : 0));
        pendingLineChat = chat->id;
        return;
    }
    platform.ui.SetInputEnabled(chat->window, false);
    ChatError(*chat, "Error sending chat message...");
}

void Dcc::StartChat(std::string_view nick, bool remoteStarted) { OpenChat(nick, remoteStarted, nullptr); }

// Returns null when no session was made. A failed listen still returns the chat, in state Closed
// and with its window open to show the error, so a caller that needs a live offer must look at the
// state.
Dcc::Chat* Dcc::OpenChat(std::string_view nick, bool remoteStarted, const FileServerOffer* offer) {
    if (EqualsNoCase(nick, connection.Nick())) {
        PrintStatus("*** Talking to yourself again?", kColourInfoText);
        platform.ui.Beep();
        return nullptr;
    }
    const auto address = connection.LocalAddressForDcc();
    if (!address) return nullptr;
    auto chat = std::make_unique<Chat>();
    chat->id = ++nextId;
    chat->nick = std::string(nick.substr(0, 100));
    chat->remoteStarted = remoteStarted;
    chat->isFileServer = offer != nullptr;
    const std::string title = ChatTitle(chat->nick, chat->isFileServer);
    // A file server opens minimised and quiet; a chat the user asked for opens normally.
    chat->window = windows.OpenWindow(title, offer ? kOpenQuiet : kOpenFromChatDialog);
    if (!chat->window) {
        PrintStatus("*** Unable to open DCC Chat window!", kColourErrorText);
        platform.ui.Beep();
        return nullptr;
    }
    // The list takes over the pointer on the next line and leaves `chat` empty. The object itself
    // does not move, so this reference stays good.
    Chat& c = *chat;
    chats.push_back(std::move(chat));
    PrintIn(c.window, title, kColourEventText);
    // Nothing can be typed until ChatConnected enables the input again.
    platform.ui.SetInputEnabled(c.window, false);
    if (!offer) {
        platform.ui.Activate(c.window);
        windows.SetActiveWindow(c.window);
    }

    ListenFailure failed;
    // Listening comes before the offer goes out, because the offer has to name the port that the
    // system picked.
    c.socket = ListenFor(c.id, &Dcc::ChatEvent, c.port, failed);
    if (!c.socket) {
        ChatError(c, failed == ListenFailure::Bind ? "Unable to bind socket" : "Unable to getsockname");
        return &c;
    }
    c.lastActivity = Now();
    c.state = ChatState::Offered;
    SendUncounted("NOTICE " + c.nick + " :DCC Chat (" + FormatDotted(*address) + ")\n");
    SendUncounted("PRIVMSG " + c.nick + " :\001DCC CHAT chat " + std::to_string(*address) + " " +
                  std::to_string(c.port) + "\001\n");
    PrintIn(c.window, "Waiting for acknowledgement...", kColourErrorText);
    return &c;
}

void Dcc::ChatOffer(const DccRequest& request, const std::vector<std::string_view>& tokens) {
    const std::string nick(request.nick.substr(0, 55));
    if (settings.options[Opt::ChatRequestPolicy] == kPolicyIgnore) {
        PrintStatus("*** Ignored DCC Chat request from " + nick, kColourErrorText);
        return;
    }
    // The first offer of ours to this nick that still waits is reused and not counted. Every other
    // session with the nick counts, whatever its state: three leave room for this one, the fourth
    // makes the request fail.
    Chat* reused = nullptr;
    int others = 0;
    for (const auto& chat : chats) {
        if (!EqualsNoCase(chat->nick, nick)) continue;
        if (!reused && chat->state == ChatState::Offered) {
            reused = chat.get();
            continue;
        }
        if (++others >= kMaxChatsPerNick) {
            PrintStatus("DCC Chat from " + nick + " rejected (max. chat sessions open)", kColourErrorText);
            return;
        }
    }
    // Parsed before any session is touched, so a malformed request leaves our own waiting offer
    // listening.
    const auto offer = ParseChatOffer(tokens);
    if (!offer) {
        PrintStatus("DCC Chat from " + nick + " rejected (invalid parameters)", kColourErrorText);
        return;
    }
    Chat* chat = reused;
    if (!chat) {
        chats.push_back(std::make_unique<Chat>());
        chat = chats.back().get();
        chat->id = ++nextId;
    } else {
        // Our own offer is dropped for theirs: we connect to them.
        platform.net.Close(std::exchange(chat->socket, {}));
    }
    chat->port = offer->port;
    chat->addressNumber = offer->address;
    chat->address = FormatDotted(offer->address);
    chat->nick = nick;
    // No dialog is opened and no connection made here; the state records which kind of offer this
    // is, and it must be set before PostNotification.
    chat->state = reused ? ChatState::Crossed : ChatState::Asking;
    PostNotification();
}

// The offer may be freed before this returns, so the caller must not use `chat` afterwards.
void Dcc::AskChat(Chat& chat) {
    Form form;
    form.title = "DCC Chat";
    form.text = "Accept DCC Chat from:\n" + chat.nick;
    form.buttons = {"Yes", "No"};
    // The answer arrives later, when the chat may be gone. The callback therefore holds the id,
    // looks the chat up and acts only if it is still in state Asking.
    const std::uint64_t id = chat.id;
    offerSession = id;
    const bool shown = OpenOfferDialog(form, [this, id](const FormAnswer& answer) {
        Chat* chat = FindChat(id);
        if (chat && chat->state == ChatState::Asking) {
            if (answer.button == 0) {
                AcceptChat(*chat, false);
            } else {
                // Declined: the partner is not told.
                std::erase_if(chats, [id](const auto& c) { return c->id == id; });
            }
        }
        // Offer dialogs are shown one at a time, so the end of this one is the moment to look at
        // what else waits.
        PostNotification();
    });
    if (!shown) std::erase_if(chats, [id](const auto& c) { return c->id == id; });
}

// If the window cannot be opened the chat is erased, and the caller's reference is dead.
void Dcc::AcceptChat(Chat& chat, bool minimised) {
    const std::string title = ChatTitle(chat.nick, chat.isFileServer);
    chat.window = windows.OpenWindow(title, minimised ? kOpenQuiet : kOpenNormal);
    if (!chat.window) {
        PrintStatus("*** Unable to open DCC Chat window!", kColourErrorText);
        // The id is copied because the erase destroys the chat while the comparison is still
        // running over the list.
        const std::uint64_t id = chat.id;
        std::erase_if(chats, [id](const auto& c) { return c->id == id; });
        return;
    }
    platform.ui.SetInputEnabled(chat.window, false);
    PrintIn(chat.window, "DCC Chat session", kColourEventText);
    Separator(chat.window);
    PrintIn(chat.window, "Client: " + chat.nick + " (" + chat.address + ")", kColourNormalText);
    Separator(chat.window);
    PrintIn(chat.window, "Acknowledging chat request...", kColourErrorText);
    chat.lastActivity = Now();
    chat.state = ChatState::Connecting;
    ConnectChat(chat);
}

// Both failures end in ChatError, which leaves the chat in the list as Closed. Success means only
// that the attempt has begun; the result comes as a Connect event.
void Dcc::ConnectChat(Chat& chat) {
    const auto address = ParseDotted(chat.address);
    if (!address) {
        ChatError(chat, "Unable to inet_addr: (" + chat.address + ")");
        return;
    }
    const std::uint64_t id = chat.id;
    chat.state = ChatState::Connecting;
    chat.socket = platform.net.Connect(Endpoint{*address, chat.port},
                                       [this, id](NetEvent event, int e) { ChatEvent(id, event, e); });
    if (!chat.socket) ChatError(chat, "Unable to connect to Client");
}

void Dcc::ChatEvent(std::uint64_t id, NetEvent event, int error) {
    Chat* chat = FindChat(id);
    if (!chat) return;
    switch (event) {
        case NetEvent::Connect:
            if (error != 0) {
                // A failed connect leaves the session connecting, without a word.
                platform.net.Close(std::exchange(chat->socket, {}));
                return;
            }
            ChatConnected(*chat);
            return;
        case NetEvent::Accept: {
            // A late or repeated Accept event does nothing once the offer has been taken up or
            // closed.
            if (chat->state != ChatState::Offered || error != 0) return;
            int acceptError = 0;
            const SocketId accepted = platform.net.Accept(
                chat->socket, [this, id](NetEvent e, int err) { ChatEvent(id, e, err); }, acceptError);
            // One partner per offer: the listening socket is done once Accept has used it, and its
            // slot is free for the accepted socket, whose events carry the same id.
            platform.net.Close(std::exchange(chat->socket, {}));
            chat->lastActivity = Now();
            chat->state = ChatState::Connected;
            if (!accepted) {
                ChatError(*chat, "Unable to allocate socket");
                return;
            }
            chat->socket = accepted;
            if (const auto peer = platform.net.PeerEndpoint(accepted)) {
                chat->addressNumber = peer->address;
                chat->address = FormatDotted(peer->address);
            }
            chat->state = ChatState::Offered;  // ChatConnected moves it on
            ChatConnected(*chat);
            return;
        }
        case NetEvent::Read:
            ChatReceive(*chat);
            return;
        case NetEvent::Write:
            if (chat->server && chat->state == ChatState::Connected) {
                chat->server->Writable();
                return;
            }
            if (pendingLineChat == id && !pendingLine.empty()) {
                // The slot is emptied before Send, because Send fills it again if the socket
                // blocks once more.
                const std::string line = std::exchange(pendingLine, {});
                pendingLineChat = 0;
                Send(id, line);
            }
            return;
        case NetEvent::Close:
            ChatPartnerClosed(*chat);
            return;
        case NetEvent::Secured:  // DCC runs in the clear
            return;
    }
}

// Both directions meet here: the partner accepted our offer, or our connect to theirs succeeded.
void Dcc::ChatConnected(Chat& chat) {
    chat.lastActivity = Now();
    chat.state = ChatState::Connected;
    PrintIn(chat.window, "DCC Chat connection established", kColourErrorText);
    Separator(chat.window);
    platform.ui.SetInputEnabled(chat.window, true);
    if (windows.ActiveWindow() == chat.window)
        platform.ui.FocusInput(chat.window);
    else if (!chat.remoteStarted)
        platform.ui.Beep();
    const std::uint64_t id = chat.id;
    // The handler run by Fire may close the window and so free the chat. That is why the id is
    // kept and the chat looked up again before its file server starts.
    firingChat = id;
    Fire(chat.isFileServer ? "ON SERVOPEN" : "ON CHATOPEN", chat.nick, {}, chat.window);
    firingChat = 0;
    Chat* still = FindChat(id);
    if (still && still->server && still->state == ChatState::Connected) still->server->Start();
}

void Dcc::ChatReceive(Chat& chat) {
    if (chat.state != ChatState::Connected) return;
    chat.lastActivity = Now();
    char buffer[kChatReceive];
    const IoResult result = platform.net.Receive(chat.socket, buffer);
    if (result.status == IoStatus::WouldBlock) return;
    if (result.status == IoStatus::Closed) {
        ChatPartnerClosed(chat);
        return;
    }
    if (result.status == IoStatus::Failed) {
        ChatError(chat, "Error receiving data...");
        return;
    }
    const std::uint64_t id = chat.id;
    // ChatLine runs event handlers that can close or free the chat, so it is looked up again for
    // every byte and the rest of the buffer is dropped if it ended.
    for (std::size_t i = 0; i < result.bytes; ++i) {
        Chat* still = FindChat(id);
        if (!still || still->state != ChatState::Connected) return;
        const char c = buffer[i];
        // Tabs and carriage returns are removed and do not count towards the limit, so "hi\r\n"
        // arrives as "hi".
        if (c == '\t' || c == '\r') continue;
        if (c == '\n') {
            ChatLine(*still, std::exchange(still->lineBuffer, {}));
            continue;
        }
        still->lineBuffer += c;
        if (still->lineBuffer.size() >= kChatLineLimit) ChatLine(*still, std::exchange(still->lineBuffer, {}));
    }
}

void Dcc::ChatLine(Chat& chat, std::string line) {
    PrintAttributes attributes;
    attributes.indent = kChatIndent;
    std::string shown;
    int colour = kColourNormalText;
    if (line.starts_with("\001ACTION ")) {
        // The prefix is 8 bytes: the \001, "ACTION" and a space. "\001ACTION waves\001" is shown
        // as "* nick waves"; a missing closing \001 is accepted.
        std::string action = line.substr(8);
        if (!action.empty() && action.back() == '\001') action.pop_back();
        shown = "* " + chat.nick + " " + action;
        colour = settings.options.On(Opt::PurpleActions) ? kColourActionText : kColourNormalText;
    } else {
        shown = "<" + chat.nick + "> " + line;
    }
    windows.PrintLine(chat.window, windows.TimestampText(shown), colour, attributes);
    const std::uint64_t id = chat.id;
    firingChat = id;
    // The event gets the line as received, with any \001 marks, not the text shown in the window.
    const bool carryOn = Fire(chat.isFileServer ? "ON SERV" : "ON CHAT", chat.nick, line, chat.window);
    firingChat = 0;
    // A handler may take the line itself; otherwise it is a file server's command.
    Chat* still = FindChat(id);
    if (carryOn && still && still->server && still->state == ChatState::Connected) still->server->Received(line);
}

// The close event fires first, with the state unchanged and the window still there for the handler
// to use.
void Dcc::ChatPartnerClosed(Chat& chat) {
    const std::uint64_t id = chat.id;
    firingChat = id;
    Fire(chat.isFileServer ? "ON SERVCLOSE" : "ON CHATCLOSE", chat.nick, {}, chat.window);
    firingChat = 0;
    Chat* still = FindChat(id);
    if (!still) return;
    const bool beepOption = settings.options[Opt::BeepOnChatEnd] != 0;
    if (settings.options[Opt::CloseChatOnEnd] || still->remoteStarted) {
        EndBeep(beepOption, still->remoteStarted);
        Separator(windows.StatusWindow());
        PrintStatus((still->isFileServer ? "DCC Fileserver to " : "DCC Chat with ") + still->nick + " closed",
                    kColourErrorText);
        Separator(windows.StatusWindow());
        // This comes last, since the closing of the window ends and frees the session; `still`
        // must not be used after it. The messages above go to the status window because the chat's
        // own is about to go.
        windows.QueryCloseWindow(still->window);
        return;
    }
    Separator(still->window);
    PrintIn(still->window, "DCC session closed", kColourErrorText);
    platform.ui.SetInputEnabled(still->window, false);
    EndBeep(beepOption, still->remoteStarted);
    CloseChatSocket(*still);
}

// Ends the connection but keeps the chat and its window, so the text can be read and the caller's
// reference stays valid. No close event is fired.
void Dcc::ChatError(Chat& chat, std::string_view text) {
    EndBeep(settings.options[Opt::BeepOnChatEnd] != 0, chat.remoteStarted);
    PrintIn(chat.window, text, kColourInfoText);
    CloseChatSocket(chat);
}

void Dcc::CloseChatSocket(Chat& chat) {
    // The exchange empties the field, so a second call closes nothing. State Closed then makes
    // Send and ChatReceive return at once.
    if (chat.socket) platform.net.Close(std::exchange(chat.socket, {}));
    chat.state = ChatState::Closed;
}

}  // namespace zolv

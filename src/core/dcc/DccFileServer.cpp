// DccFileServer.cpp: /fserve, its warning, the idle time-out, and what a
// file server's command machine runs on: the chat's socket and window and
// DCC Send.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "config/Settings.h"
#include "dcc/Dcc.h"
#include "dcc/DccSessions.h"
#include "net/ServerConnection.h"
#include "script/CommandInterpreter.h"
#include "ui/WindowList.h"
#include "zolv/util/Ascii.h"

namespace zolv {
namespace {

// Both the home directory and the welcome file argument are cut to this length before they are
// resolved against the base directory.
constexpr std::size_t kMaxServedPath = 255;
constexpr int kMaxGetsLimit = 20;
constexpr int kWarningLead = 30;  // seconds of warning before an idle session ends

// A stat failure of any kind counts as "not a directory". Since stat follows links, a link to a
// directory passes.
bool IsDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

// The chat a file server session answers over.
struct Dcc::ServedChat final : FileServerHost {
    ServedChat(Dcc& dcc, std::uint64_t id) : dcc(dcc), id(id) {}

    // The chat is looked up by id on every call, because it can be gone while the session still
    // holds this host. A missing or unconnected chat yields Failed with no bytes sent, so the
    // session sees an ordinary send error.
    IoResult SendText(std::string_view text) override {
        Chat* chat = dcc.FindChat(id);
        if (!chat || chat->state != ChatState::Connected) return IoResult{IoStatus::Failed, 0, 0};
        return dcc.platform.net.Send(chat->socket, text);
    }
    void Print(std::string_view text, int colour) override {
        if (Chat* chat = dcc.FindChat(id)) dcc.PrintIn(chat->window, text, colour);
    }
    // Counts every offered or running send to this nick, whoever began it, so a file sent by hand
    // during the session counts too. Nicks are compared without regard to case.
    int SendsInProgress() const override {
        const Chat* chat = dcc.FindChat(id);
        if (!chat) return 0;
        int n = 0;
        for (const auto& send : dcc.sends)
            n += EqualsNoCase(send->nick, chat->nick) &&
                 (send->state == TransferState::Offered || send->state == TransferState::Running);
        return n;
    }
    void StartSend(const std::string& path) override {
        const Chat* chat = dcc.FindChat(id);
        if (!chat) return;
        // Both values are copied out of the chat first, so the call below does not depend on the
        // chat object staying in place.
        const std::string nick = chat->nick;
        const bool remote = chat->remoteStarted;
        dcc.StartSend(nick, path, remote, {}, true);
    }
    // Only asks the window to close. The chat is not torn down here, under the feet of the session
    // that is making the call.
    void CloseSession() override {
        if (Chat* chat = dcc.FindChat(id)) dcc.windows.QueryCloseWindow(chat->window);
    }

    Dcc& dcc;
    // An id instead of a pointer: FindChat returns null for a chat that has gone, where a kept
    // pointer would dangle.
    std::uint64_t id;
};

int Dcc::OpenFileServers() const {
    int n = 0;
    for (const auto& chat : chats) n += chat->isFileServer && chat->state != ChatState::Closed;
    return n;
}

int Dcc::FserveCommand(const CommandCall& call) {
    if (!connection.Registered()) {
        PrintStatus("*** Not connected to server", kColourInfoText);
        return kRunCompleted;
    }
    // The handle is set while the warning dialog is open and cleared by its callback, so a second
    // /fserve in between is dropped without a message.
    if (fileServerWarning) return kRunCompleted;  // one question at a time
    if (!connection.NeedLocalAddress(LocalPurpose::FileServer)) return kRunCompleted;
    const std::string nick(call.Word(1));
    if (nick.empty()) {
        PrintStatus("* /fserve: No nickname specified", kColourInfoText);
        return kRunCompleted;
    }
    // The per-nick and total limits bind remote requests only; a command typed locally may go past
    // both. The refused nick gets a notice and the reason is printed in the status window.
    if (call.remote) {
        const auto busy = [&](std::string_view why) {
            PrintStatus("*** FileServer request by " + nick + " rejected due to " + std::string(why), kColourInfoText);
            SendUncounted("NOTICE " + nick + " :Fileserver is currently busy, try again later.\n");
            return kRunCompleted;
        };
        for (const auto& chat : chats)
            if (chat->isFileServer && chat->state != ChatState::Closed && EqualsNoCase(chat->nick, nick))
                return busy("existing session");
        if (OpenFileServers() >= settings.options[Opt::MaxFileServers]) return busy("busy state");
    }
    // Text that is not a number becomes 0 and a negative one is raised to 0, so both are refused
    // below. A large value is accepted but lowered later: 50 is offered as 20.
    const int maxGets = std::max(0, std::atoi(std::string(call.Word(2)).c_str()));
    if (maxGets == 0) {
        PrintStatus("* /fserve: Max. DCC Gets not specified", kColourInfoText);
        return kRunCompleted;
    }
    // A longer path is shortened, not refused, so the directory test below sees the shortened
    // name.
    std::string home(call.Word(3).substr(0, kMaxServedPath));
    if (home.empty()) {
        PrintStatus("* /fserve: No directory specified", kColourInfoText);
        return kRunCompleted;
    }
    // Relative names are taken from the base directory, as DCC Send takes them.
    auto fromBase = [this](std::string path) {
        // An absolute path is kept as it is. With base "/srv", "pub" becomes "/srv/pub"; a base
        // that already ends in a slash gets no second one.
        if (path.starts_with('/')) return path;
        return settings.baseDirectory + (settings.baseDirectory.ends_with('/') ? "" : "/") + path;
    };
    // A one-character home, such as "/" alone, is refused. A longer one that fails the test gets a
    // second try without its trailing slashes, but the offer keeps the home as it was typed.
    if (home.size() < 2 || !IsDirectory(fromBase(home))) {
        std::string trimmed = home;
        while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
        if (home.size() < 2 || trimmed.size() < 2 || !IsDirectory(fromBase(trimmed))) {
            PrintStatus("* /fserve: invalid directory", kColourInfoText);
            return kRunCompleted;
        }
    }
    FileServerOffer offer;
    offer.nick = nick;
    offer.home = fromBase(home);
    offer.maxGets = std::clamp(maxGets, 1, kMaxGetsLimit);
    offer.remoteStarted = call.remote;
    // The words are nick, gets, home and then an optional welcome file as word 4. A welcome file
    // that is named but does not exist cancels the whole command.
    if (call.Count() > 4) {
        offer.welcome = fromBase(std::string(call.Word(4).substr(0, kMaxServedPath)));
        if (!Exists(offer.welcome)) {
            PrintStatus("* /fserve: invalid welcome file", kColourInfoText);
            return kRunCompleted;
        }
    }
    if (!settings.fileServerWarning) {
        OfferFileServer(std::move(offer));
        return kRunCompleted;
    }
    Form form;
    form.title = "Zolv FileServer Warning!";
    form.text = "WARNING!\nYou are about to initiate a FileServer session which will allow\n" + nick +
                "\nto access information on your computer and hard disk!\n" + offer.home +
                "\nAre you 100% sure you want to do this?\nFor more information, press the F1 key";
    form.fields.push_back(FormField{
        .name = "always", .label = "Always show me this warning", .value = "1", .kind = FormField::Kind::Check});
    // The refusal is the default.
    form.buttons = {"No! Don't let this person access my computer!", "Yes, I know and trust this person"};
    // The offer moves into the callback, as this function returns long before the answer comes.
    // The weak pointer to lifeToken tells the callback whether this object still exists.
    fileServerWarning = platform.dialogs.OpenForm(form, [this, life = std::weak_ptr<char>(lifeToken),
                                                         offer = std::move(offer)](const FormAnswer& answer) mutable {
        // This test must stay first, since every later line uses members of this object.
        if (life.expired()) return;
        // Cleared before anything else is done, so that a new /fserve can ask again whatever the
        // answer was.
        fileServerWarning = {};
        // The check box is saved for either button, even a refusal. A dialog closed without a
        // button leaves the setting alone.
        if (answer.button >= 0) {
            settings.fileServerWarning = answer.Value("always") != "0";
            if (hooks.saveFileServerWarning) hooks.saveFileServerWarning();
        }
        // Only button 1, the second in the list, agrees. The refusal is 0 and a closed dialog is
        // negative, so both cancel.
        if (answer.button != 1) {
            PrintStatus("*** Fileserver session cancelled", kColourEventText);
            return;
        }
        // The connection may have gone while the question was open.
        if (!connection.Registered()) {
            PrintStatus("*** Not connected to server", kColourInfoText);
            return;
        }
        if (!connection.NeedLocalAddress(LocalPurpose::FileServer)) return;
        OfferFileServer(std::move(offer));
    });
    // No handle means the question could not be shown, and without an answer nothing is offered.
    if (!fileServerWarning) platform.ui.Beep();
    return kRunCompleted;
}

// The tree is opened before the chat, so a home that cannot be served leaves no chat behind. Both
// the direct path and the warning's callback end here.
void Dcc::OfferFileServer(FileServerOffer offer) {
    auto tree = ServedTree::Open(offer.home);
    if (!tree) {
        PrintStatus("* /fserve: invalid directory", kColourInfoText);
        return;
    }
    Chat* chat = OpenChat(offer.nick, offer.remoteStarted, &offer);
    if (!chat) return;
    // The host is created first because the session is built on a reference to it; the chat owns
    // both.
    chat->serverHost = std::make_unique<ServedChat>(*this, chat->id);
    chat->server = std::make_unique<FileServerSession>(*chat->serverHost, std::move(*tree), std::move(offer.welcome),
                                                       offer.maxGets);
}

void Dcc::FileServerTick() {
    const std::int64_t limit = settings.options[Opt::FileServerTimeout];
    const std::int64_t now = Now();
    // Ids are gathered first and looked up again one by one, so a chat that disappears during the
    // pass cannot upset the loop.
    std::vector<std::uint64_t> ids;
    for (const auto& chat : chats)
        if (chat->isFileServer && chat->state != ChatState::Closed) ids.push_back(chat->id);
    for (std::uint64_t id : ids) {
        Chat* chat = FindChat(id);
        if (!chat) continue;
        const std::int64_t idle = now - chat->lastActivity;
        // With a limit of 300 seconds the warning goes out at 270 idle seconds and the session
        // ends at 301. A limit of 30 or less gives no warning. Sessions that are not connected, or
        // whose server is not idle, are not warned but can still time out.
        if (limit > kWarningLead && idle == limit - kWarningLead && chat->state == ChatState::Connected &&
            chat->server && chat->server->Idle()) {
            chat->server->WarnIdle();
        } else if (idle > limit) {
            CloseChatSocket(*chat);
            PrintStatus("Fileserver to " + chat->nick + " timed out...", kColourErrorText);
            windows.QueryCloseWindow(chat->window);
        }
    }
}

}  // namespace zolv

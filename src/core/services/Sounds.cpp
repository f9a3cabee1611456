// Sounds.cpp: playing wave files on request, locally and for others.
#include "services/Sounds.h"

#include <filesystem>
#include <system_error>

#include "ui/WindowList.h"
#include "zolv/util/Ascii.h"

namespace zolv {
namespace {

// Plays wave files for /wavplay and /sound, tells a channel, a nick or a DCC chat about the latter
// with a CTCP SOUND message, and answers the SOUND requests that come in from others. Both
// commands build their path with WavePath, while a request is first cut down to a bare file name
// and looked up in the wave directory. Sounds holds references to its collaborators and owns none
// of them, so they must outlive it. The registered commands hold a reference to the Sounds object
// in turn, so it must live as long as they can run.
constexpr int kColourCtcp = 3;
constexpr int kColourOwn = 4;

// The error_code overload is used so that a missing or unreachable path answers false instead of
// throwing; directories answer false too.
bool IsFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

// The file name of a request without any directory; empty when nothing
// that names a file in the wave directory is left.
std::string RequestedName(std::string_view word) {
    // Both kinds of slash count, because the sender may use another system: "C:\waves\ding.wav"
    // and "../ding.wav" both leave "ding.wav".
    const std::size_t slash = word.find_last_of("/\\");
    if (slash != std::string_view::npos) word.remove_prefix(slash + 1);
    if (word.empty() || word == "." || word == ".." || word.find('\0') != std::string_view::npos) return {};
    return std::string(word);
}

}  // namespace

Sounds::Sounds(Sound& sound, const Settings& settings, ScriptHost& host, MessagingHost& messaging)
    : sound(sound), settings(settings), host(host), messaging(messaging) {}

std::string Sounds::WavePath(std::string_view name, bool addExtension) const {
    std::string path(name);
    if (path.find('/') == std::string::npos) {
        // The directory is put in front of the name without a separator, so both settings are
        // expected to end in '/'.
        const std::string& dir = settings.dirs.wavesDir.empty() ? settings.baseDirectory : settings.dirs.wavesDir;
        path = dir + path;
    }
    const std::size_t slash = path.rfind('/');
    const std::string_view file = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    // Only the last part of the path is searched for a dot: "my.dir/ding" becomes
    // "my.dir/ding.wav", while "ding.old" stays as it is.
    if (addExtension && file.find('.') == std::string_view::npos) path += ".wav";
    return path;
}

std::optional<SoundRequestLine> Sounds::HandleSoundRequest(std::string_view nick, std::string_view rest,
                                                           WindowId window) {
    const std::size_t space = rest.find(' ');
    std::string_view fileWord = rest.substr(0, space);
    std::string_view message = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
    // A request without a file, or with nothing but the closing mark, shows no line at all.
    if (fileWord.empty() || fileWord == "\001") return std::nullopt;
    if (settings.options[Opt::SoundRequests]) {
        // Without a message the closing mark is glued to the file word, as in "ding.wav\001", and
        // would otherwise end up in the file name.
        if (!fileWord.empty() && fileWord.back() == '\001') fileWord.remove_suffix(1);
        const std::string name = RequestedName(fileWord);
        if (!name.empty()) {
            // Only ever a file of the wave directory, whatever the request named.
            const std::string& dir = settings.dirs.wavesDir.empty() ? settings.baseDirectory : settings.dirs.wavesDir;
            const std::string path = dir + name;
            const bool exists = IsFile(path);
            bool played = false;
            if (exists)
                played = sound.Play(
                    path, settings.options[Opt::SoundRequestBusyIgnore] ? SoundMode::NoStop : SoundMode::Interrupt);
            // A file that exists but could not be played is not reported as missing.
            if (!played && !exists && settings.options[Opt::SoundRequestWarnMissing])
                host.Print(window, "*** Requested sound [" + name + "] doesn't exist", kColourInfo);
        }
    }
    if (const std::size_t close = message.find('\001'); close != std::string_view::npos)
        message = message.substr(0, close);
    // The line is built whether or not requests are accepted: "ding.wav hello\001" from bob gives
    // "* bob hello", and without text he gets "[bob SOUND]".
    if (!message.empty())
        return SoundRequestLine{"* " + std::string(nick) + " " + std::string(message),
                                settings.options[Opt::PurpleActions] ? kColourAction : 0};
    return SoundRequestLine{"[" + std::string(nick) + " SOUND]", kColourCtcp};
}

int Sounds::WavplayCommand(const CommandCall& call) {
    const WindowId here = call.window;
    if (call.Count() < 2) {
        host.Print(here, "* /wavplay: No wave file specified", kColourInfo);
        return kRunCompleted;
    }
    const std::string path = WavePath(call.Word(1), true);
    if (!IsFile(path) || !sound.Play(path, SoundMode::NoStop))
        host.Print(here, "* /wavplay: Unable to play " + path, kColourInfo);
    return kRunCompleted;
}

int Sounds::SoundCommand(const CommandCall& call) {
    WindowId here = call.window;
    const WindowId status = host.FindWindow(kStatusWindowName);
    // Every failure ends in kRunCompleted. The lambda captures `here` by reference, so once a DCC
    // chat is found below, later messages go to the chat's window.
    auto fail = [&](std::string_view text, WindowId where = {}, int colour = kColourInfo) {
        host.Print(where ? where : here, text, colour);
        return kRunCompleted;
    };
    if (call.Count() < 2) return fail("* /sound: Insufficient parameters");

    std::string target;
    std::optional<ChatSession> chat;
    std::size_t fileIndex = 2;
    const std::string_view first = call.Word(1);
    DccChatLink* chats = messaging.Chats();
    // Three forms are told apart by the first word: "=nick" names a DCC chat, a word with a dot is
    // the file itself and goes to the current window, anything else is the nick or channel to send
    // to.
    if (first[0] == '=') {
        target = std::string(first.substr(1));
        if (target.empty()) return fail("*** No nick specified");
        chat = chats ? chats->FindByNick(target, false) : std::nullopt;
        if (!chat) return fail("*** No such nick in DCC Chat");
        if (!chat->connected) return fail("*** DCC Chat is not active");
        here = chat->window;
    } else if (first.find('.') != std::string_view::npos) {
        fileIndex = 1;
        const std::string name = host.WindowName(here);
        if (!here || here == status || name.empty()) return fail("*** You are not on a channel", status);
        if (EqualsNoCase(name, kMessageWindowName))
            return fail("*** You must use /msg in this window", {}, kColourEvent);
        if (name.starts_with("Chat ") || name.starts_with("Serving ")) {
            chat = chats ? chats->SessionOfWindow(here) : std::nullopt;
            if (!chat) return fail("*** DCC Chat is not active");
        }
    } else {
        target = std::string(first);
    }
    const std::string_view fileWord = call.Word(fileIndex);
    if (fileWord.empty()) return fail("* /sound: Insufficient parameters");
    if (fileWord.find('.') == std::string_view::npos) return fail("* /sound: Invalid filename specified");
    const std::string path = WavePath(fileWord, false);
    // The file is played here before anything is sent, so a sound that cannot be played locally is
    // not announced to others.
    if (!IsFile(path) || !sound.Play(path, SoundMode::Interrupt))
        return fail("* /sound: Unable to play " + std::string(fileWord));

    std::string text;
    for (std::size_t i = fileIndex + 1; i < call.Count(); ++i) text += " " + std::string(call.Word(i));
    // Each word brings its own leading blank, so a size of 1 means a single empty word, which
    // counts as no text.
    if (text.size() <= 1) text.clear();
    const std::string body = "\001SOUND " + std::string(fileWord) + text + "\001\n";
    if (chat) {
        chats->Send(chat->id, body);
    } else {
        if (!host.ServerConnected()) return fail("*** Not connected to server", status);
        // An empty target means the form without a nick, where the window's own name is the
        // receiver.
        const std::string to = target.empty() ? host.WindowName(here) : target;
        host.SendServerLine("PRIVMSG " + to + " :" + body, call.remote);
    }
    if (text.empty()) {
        messaging.Echo(here, target.empty() ? "[SOUND]" : "-> [" + target + "] SOUND", kColourCtcp, 2);
    } else {
        const int colour = settings.options[Opt::HighlightOwn]    ? kColourOwn
                           : settings.options[Opt::PurpleActions] ? kColourAction
                                                                  : 0;
        messaging.Echo(here, target.empty() ? "* " + host.OwnNick() + text : "-> *" + target + "*" + text, colour, 2);
    }
    return kRunCompleted;
}

void RegisterSoundCommands(CommandInterpreter& interpreter, Sounds& sounds) {
    interpreter.RegisterCommand("wavplay", [&sounds](CommandCall& call) { return sounds.WavplayCommand(call); });
    interpreter.RegisterCommand("sound", [&sounds](CommandCall& call) { return sounds.SoundCommand(call); });
}

}  // namespace zolv

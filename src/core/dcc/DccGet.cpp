// DccGet.cpp: file offers we receive, the get and existing-file dialogs,
// resume, receiving with its acknowledgements, and the end of a get.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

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

// The receiver may read larger blocks than the sender's packets; each read
// is acknowledged.
constexpr std::size_t kGetRead = 256 * 1024;
// Reads per read event before the loop gets its turn again.
constexpr int kReadsPerEvent = 8;
// Shortest gap between title updates when the title shows a byte count instead of a percentage.
constexpr std::int64_t kTitleIntervalMs = 250;

std::string AckOf(std::uint64_t received) {
    // The count goes out modulo 2^32, as every client reads it.
    const auto v = std::uint32_t(received & 0xFFFFFFFFu);
    // Highest byte first, the network order: 258 bytes received goes out as 0, 0, 1, 2. After
    // 4294967297 bytes the count has wrapped and goes out as 0, 0, 0, 1.
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// "dir/a.txt" gives "a.txt"; a path without a slash comes back whole, and one that ends in a slash
// gives an empty name.
std::string NameOfPath(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Compares the files themselves, not their spelling, so links and ".." cannot hide a match. An
// error, such as neither path existing, counts as different.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

// The pointer holds only until the get is erased. Code that runs a script event or a dialog in
// between must keep the id and look it up again.
Dcc::Get* Dcc::FindGet(std::uint64_t id) const {
    for (const auto& get : gets)
        if (get->id == id) return get.get();
    return nullptr;
}

// A bare name goes to the get directory, or to the base directory when none is set; a relative
// path with a slash goes to the base directory. An empty path gives the get directory itself with
// a closing slash, which other methods here rely on.
std::string Dcc::CompleteGetPath(std::string_view path) const {
    if (path.find('/') != std::string_view::npos) {
        if (path.front() == '/') return std::string(path);
        return settings.baseDirectory + (settings.baseDirectory.ends_with("/") ? "" : "/") + std::string(path);
    }
    std::string directory = settings.dirs.getDir.empty() ? settings.baseDirectory : settings.dirs.getDir;
    if (!directory.empty() && directory.back() != '/') directory += '/';
    return directory + std::string(path);
}

void Dcc::GetOffer(const DccRequest& request, const std::vector<std::string_view>& tokens) {
    const std::string nick(request.nick.substr(0, 55));
    if (settings.options[Opt::SendRequestPolicy] == kPolicyIgnore) {
        PrintStatus("*** Ignored DCC Send request from " + nick, kColourErrorText);
        return;
    }
    const auto offer = ParseFileOffer(tokens);
    // The name is reduced to a safe form before it becomes part of a path. An empty result is
    // treated like an offer that could not be parsed.
    const std::string name = offer ? SafeOfferedName(offer->name) : std::string{};
    if (!offer || name.empty()) {
        PrintStatus("DCC Send from " + nick + " rejected (invalid parameters)", kColourErrorText);
        return;
    }
    auto get = std::make_unique<Get>();
    get->id = ++nextId;
    get->nick = nick;
    get->offeredName = name;
    get->path = CompleteGetPath(name);
    get->port = offer->port;
    get->addressNumber = offer->address;
    get->address = FormatDotted(offer->address);
    get->size = offer->size;
    get->sizeKnown = offer->sizeKnown;
    get->state = TransferState::Offered;
    // The offer only joins the list here, in the Offered state; this method neither asks the user
    // nor connects.
    gets.push_back(std::move(get));
    PostNotification();
}

// Asks where to save one offer. Get with a path leads on to GetChosen; Cancel, an empty path or a
// closed dialog drops the offer.
void Dcc::AskGet(Get& get) {
    Form form;
    form.title = "DCC Get";
    form.text = get.nick + " wants to send you:\nFile: " + get.offeredName +
                "\nSize: " + (get.sizeKnown ? std::to_string(get.size) + " bytes" : std::string("[unknown]"));
    form.fields.push_back(FormField{.name = "path",
                                    .label = "Save as",
                                    .value = get.path,
                                    .kind = FormField::Kind::SaveFile,
                                    .browseCaption = "Zolv Save file to...",
                                    .browseDirectory = CompleteGetPath("")});
    form.fields.push_back(FormField{.name = "minimize",
                                    .label = "Minimize",
                                    .value = settings.options[Opt::GetDialogMinimise] ? "1" : "0",
                                    .kind = FormField::Kind::Check});
    form.buttons = {"Get", "Cancel"};
    // The callback captures the id, not the reference, because the get may be erased while the
    // dialog is open.
    const std::uint64_t id = get.id;
    offerSession = id;
    const bool shown = OpenOfferDialog(form, [this, id](const FormAnswer& answer) {
        Get* get = FindGet(id);
        // The offer went away or was settled elsewhere. The notification is still posted, so other
        // waiting offers are not held up by this answer.
        if (!get || get->state != TransferState::Offered) {
            PostNotification();
            return;
        }
        const std::string path = answer.Value("path");
        if (answer.button == 0 && !path.empty()) {
            settings.options[Opt::GetDialogMinimise] = answer.Value("minimize") == "1";
            // A path the user has changed is the user's own choice, so the get directory check in
            // GetChosen is lifted. An untouched one keeps the flag it had.
            if (path != get->path) get->offeredPath = false;
            GetChosen(id, path, answer.Value("minimize") == "1");
        } else {
            std::erase_if(gets, [id](const auto& g) { return g->id == id; });
        }
        PostNotification();
    });
    // With no dialog nobody could ever answer, so the offer is dropped. The reference passed in is
    // dead after this.
    if (!shown) std::erase_if(gets, [id](const auto& g) { return g->id == id; });
}

// Settles the target path, then starts at zero, resumes, or asks what to do with an existing file.
// It takes an id because the get may be gone by the time of the call, and that case is ignored.
void Dcc::GetChosen(std::uint64_t id, std::string path, bool minimised) {
    Get* get = FindGet(id);
    if (!get) return;
    get->path = CompleteGetPath(path);
    namespace fs = std::filesystem;
    const fs::path target(get->path);
    std::error_code ec;
    if (get->offeredPath) {
        // The name came from the sender: it must land in the get directory
        // itself, whatever links lie on the way, and never on the settings.
        const fs::path directory(CompleteGetPath(""));
        // The directory must exist before the comparison, since SameFile reports false for a
        // missing one. The call to weakly_canonical sets ec afresh, so only its own error counts
        // in the test of inside.
        fs::create_directories(directory, ec);
        const fs::path real = fs::weakly_canonical(target.parent_path(), ec);
        const bool inside = !ec && SameFile(real, directory);
        // Settings and script files are matched by identity, so another name for the same file is
        // caught as well.
        bool ownFile = SameFile(target, settings.settingsPath);
        const FileSettings& files = settings.files;
        for (const std::string* script : {&files.aliases, &files.popups, &files.users, &files.variables,
                                          &files.commands, &files.events, &files.raw, &files.finger})
            ownFile = ownFile || (!script->empty() && SameFile(target, *script));
        // A link as the last part of the path is refused even if it points inside the get
        // directory.
        if (!inside || ownFile || fs::is_symlink(target, ec)) {
            PrintStatus("DCC Send from " + get->nick + " rejected (invalid parameters)", kColourErrorText);
            std::erase_if(gets, [id](const auto& g) { return g->id == id; });
            return;
        }
    }
    struct stat info {};
    // When stat fails the target is taken as new, and any real trouble with the path shows up when
    // GetConnected opens it.
    if (::stat(get->path.c_str(), &info) != 0) {
        AcceptGet(*get, 0, minimised);
        return;
    }
    const std::string existing = S_ISREG(info.st_mode) ? std::to_string(info.st_size) : "Unable to access";
    // The size on disk becomes the resume position: with 1000 bytes here the sender is asked to go
    // on from 1000. An empty file gives 0, which is a plain get from the start.
    if (settings.options[Opt::AutoResume] && S_ISREG(info.st_mode)) {
        AcceptGet(*get, std::uint64_t(info.st_size), minimised);
        return;
    }
    Form form;
    form.title = "DCC Get: Warning!";
    form.text = "The file you are about to DCC Get already exists.\nFile: " + get->path + "\nSize: " + existing;
    form.buttons = {"Overwrite", "Resume", "Rename"};
    // Something that is not a regular file has no usable size, so Resume on it asks for the start.
    const std::uint64_t resumeAt = S_ISREG(info.st_mode) ? std::uint64_t(info.st_size) : 0;
    offerSession = id;
    const bool shown = OpenOfferDialog(form, [this, id, resumeAt, minimised](const FormAnswer& answer) {
        Get* get = FindGet(id);
        if (!get || get->state != TransferState::Offered) return;
        switch (answer.button) {
            // Position 0 makes GetConnected truncate the file, which is what overwrites it.
            case 0:
                AcceptGet(*get, 0, minimised);
                break;
            case 1:
                AcceptGet(*get, resumeAt, minimised);
                break;
            case 2:
                // Another name: the get dialog asks again, whatever the policy.
                AskGet(*get);
                break;
            default:
                // Unanswered: the offer is dropped, as a Cancel would.
                std::erase_if(gets, [id](const auto& g) { return g->id == id; });
                break;
        }
        PostNotification();
    });
    if (!shown) std::erase_if(gets, [id](const auto& g) { return g->id == id; });
}

// Opens the window, then either connects at once or, for a resume, sends the request and waits for
// HandleAccept to connect. The get may have been erased on return.
void Dcc::AcceptGet(Get& get, std::uint64_t resumeAt, bool minimised) {
    get.lastActivity = Now();
    get.state = TransferState::Running;
    const std::string name = NameOfPath(get.path);
    // The flag is raised for this one OpenWindow call and lowered straight after, so that a later
    // window does not inherit it.
    windows.minimiseNextTransfer = minimised;
    get.window = windows.OpenWindow("Get " + get.nick + " " + name, kOpenNormal);
    windows.minimiseNextTransfer = false;
    if (!get.window) {
        PrintStatus("*** Unable to open DCC Get window!", kColourErrorText);
        // The id is copied because erasing destroys the object that get refers to.
        const std::uint64_t id = get.id;
        std::erase_if(gets, [id](const auto& g) { return g->id == id; });
        return;
    }
    const std::uint64_t id = get.id;
    if (resumeAt > 0) {
        get.resumePosition = resumeAt;
        get.state = TransferState::Resuming;
        // The file name in the request is a fixed word. The answer is matched by nick, port and
        // position, so the name plays no part on this side.
        SendUncounted("PRIVMSG " + get.nick + " :\001DCC RESUME file.ext " + std::to_string(get.port) + " " +
                      std::to_string(resumeAt) + "\001\n");
        GetMessage(get, "Requesting resume at " + std::to_string(resumeAt) + " bytes...");
    } else {
        GetMessage(get, "Acknowledging send request...");
        ConnectGet(get);
    }
    // Looked up again, as the steps above may have ended the get. For a resume the event fires
    // before the sender has agreed.
    if (Get* still = FindGet(id)) Fire("ON GETOPEN", still->nick, name, still->window);
}

// Finds the get that waits for this answer and connects it. An answer that matches none is ignored
// without a message.
void Dcc::HandleAccept(const DccRequest& request, const std::vector<std::string_view>& tokens) {
    const std::string nick(request.nick);
    const auto accept = ParseResume(tokens);
    if (!accept) {
        PrintStatus("DCC Accept from " + nick + " rejected (invalid parameters)", kColourErrorText);
        return;
    }
    for (const auto& get : gets) {
        // All of these must agree: after a request for port 5000 at 1000, an answer that names 900
        // is passed over, since appending from there would damage the file.
        if (get->state != TransferState::Resuming || !EqualsNoCase(get->nick, nick) ||
            get->resumePosition != accept->position || get->port != accept->port)
            continue;
        get->state = TransferState::Running;
        get->lastActivity = Now();
        ConnectGet(*get);
        // Leaves the loop at once, because connecting may change the list that is being walked.
        return;
    }
}

// The callback carries only the id, so an event that arrives after the get is gone finds nothing
// in GetEvent and does no harm.
void Dcc::ConnectGet(Get& get) {
    const std::uint64_t id = get.id;
    get.socket = platform.net.Connect(Endpoint{get.addressNumber, get.port},
                                      [this, id](NetEvent event, int e) { GetEvent(id, event, e); });
    if (!get.socket) GetError(get, "Unable to connect to client!");
}

void Dcc::GetEvent(std::uint64_t id, NetEvent event, int error) {
    Get* get = FindGet(id);
    if (!get) return;
    switch (event) {
        case NetEvent::Connect:
            if (error == 0) {
                GetConnected(*get);
            } else {
                GetError(*get, "Unable to connect to client!");
            }
            return;
        case NetEvent::Read:
            GetReceive(*get);
            return;
        case NetEvent::Write:
            // A false result means GetFlushAck has already ended the get, so the rest of the
            // condition must not read it. Otherwise this is where a get ends whose last count had
            // to wait for the socket.
            if (GetFlushAck(*get) && get->sizeKnown && get->received >= get->size) GetEnd(*get);
            return;
        case NetEvent::Close:
            // A get that has already ended is Closed, and must not be ended a second time.
            if (get->state == TransferState::Running) GetEnd(*get);
            return;
        case NetEvent::Accept:
        case NetEvent::Secured:  // DCC runs in the clear
            return;
    }
}

// Opens the target once the connection stands, so a failed connection neither creates nor
// truncates a file. On return the get may already have ended.
void Dcc::GetConnected(Get& get) {
    get.received = 0;
    get.shownPercent = -1;
    get.startTime = get.endTime = Now();
    get.lastActivity = Now();
    get.connected = true;
    const std::string full = get.path;
    const std::size_t slash = full.rfind('/');
    // From here path holds the bare name and directory the rest. The full path was copied first
    // because the open below needs it.
    get.directory = full.substr(0, slash + 1);
    get.path = full.substr(slash + 1);
    // Never through a link, and only into a plain file.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    // A resume adds to the bytes already on disk, while a new get empties the file first.
    flags |= get.resumePosition > 0 ? O_APPEND : O_TRUNC;
    get.file = ::open(full.c_str(), flags, 0644);
    struct stat info {};
    // The open descriptor is checked, not the path, so the file tested is the file written.
    // Setting it to -1 lets the test below report both kinds of failure.
    if (get.file >= 0 && (::fstat(get.file, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(std::exchange(get.file, -1));
    }
    if (get.file < 0) {
        GetError(get, "Unable to open file!");
        return;
    }
    // The count runs from the start of the file, not of the connection, and the acknowledgements
    // and percentage follow it: resuming at 1000 of 5000 starts at 20%.
    if (get.resumePosition > 0) get.received = get.resumePosition;
    GetMessage(get, "Connection established");
    GetMessage(get, "Receiving file...");
    GetDisplay(get);
    // Nothing to come (an empty file, or all of it here already): a sender
    // waits for us to close.
    if (get.sizeKnown && get.received >= get.size) GetEnd(get);
}

// Each block is cut to the announced size, written and then acknowledged. GetEnd, GetError and a
// false GetFlushAck finish the get, so each of them is followed by a return.
void Dcc::GetReceive(Get& get) {
    if (get.state != TransferState::Running || !get.connected) return;
    get.lastActivity = Now();
    // One buffer serves all gets. Its contents matter only until the block is written, and it
    // grows once to full size.
    std::vector<char>& buffer = getBuffer;
    if (buffer.size() < kGetRead) buffer.resize(kGetRead);
    for (int reads = 0; reads < kReadsPerEvent; ++reads) {
        const IoResult result = platform.net.Receive(get.socket, std::span<char>(buffer.data(), kGetRead));
        if (result.status == IoStatus::WouldBlock) break;
        if (result.status == IoStatus::Closed) {
            GetEnd(get);
            return;
        }
        if (result.status == IoStatus::Failed) {
            // A failure after the last byte is only the way the sender hung up. With an unknown
            // size there is no way to tell, so it is an error.
            if (get.sizeKnown && get.received == get.size)
                GetEnd(get);
            else
                GetError(get, "Error receiving data!");
            return;
        }
        std::size_t take = result.bytes;
        bool over = false;
        if (get.sizeKnown && get.received + take > get.size) {
            // Bytes past the announced size are not part of the file.
            take = std::size_t(get.size - get.received);
            over = true;
        }
        std::size_t written = 0;
        // A write may store only part of the block or be interrupted by a signal, so it is
        // repeated until all is out. A full disk leaves written short, which is reported below.
        while (written < take) {
            const ssize_t n = ::write(get.file, buffer.data() + written, take - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            written += std::size_t(n);
        }
        if (written < take) {
            GetError(get, "Error writing to file!");
            return;
        }
        get.received += take;
        if (over) {
            GetDisplay(get);
            GetEnd(get);
            return;
        }
        // Once part of a four-byte count is out, the rest must follow or the sender would read
        // every later count out of step, so the newer count only marks it stale. A count not yet
        // begun is simply replaced, since the newest one covers it.
        if (get.ackPartial) {
            get.ackStale = true;
        } else {
            get.ackPending = AckOf(get.received);
        }
        if (!GetFlushAck(get)) return;
        // With the last count still waiting, the get stays open and the Write event ends it.
        if (get.sizeKnown && get.received >= get.size && get.ackPending.empty()) {
            GetDisplay(get);
            GetEnd(get);
            return;
        }
    }
    GetDisplay(get);
}

// Returns false only if the get was ended here. Round one sends the waiting bytes, round two a
// newer count: if half of the count for 1000 was out when 500 more bytes came, the other half goes
// first and then 1500.
bool Dcc::GetFlushAck(Get& get) {
    for (int round = 0; round < 2; ++round) {
        if (get.ackPending.empty()) {
            if (!get.ackStale) return true;
            get.ackStale = false;
            get.ackPending = AckOf(get.received);
        }
        const IoResult result = platform.net.Send(get.socket, get.ackPending);
        if (result.status == IoStatus::WouldBlock) return true;  // a Write event follows
        if (result.status != IoStatus::Done) {
            // A sender that closed after its last byte no longer reads the
            // count: with the whole file here that is the normal end.
            if (!get.sizeKnown || get.received >= get.size) {
                GetEnd(get);
                return false;
            }
            GetError(get, "Error sending ack!");
            return false;
        }
        get.ackPending.erase(0, result.bytes);
        get.ackPartial = !get.ackPending.empty();
        // The remaining bytes stay in ackPending for a later call.
        if (get.ackPartial) return true;
    }
    return true;
}

void Dcc::GetMessage(Get& get, std::string_view text) {
    if (get.messageLine1.empty()) {
        get.messageLine1 = text;
    } else {
        get.messageLine1 = std::exchange(get.messageLine2, std::string(text));
    }
    PrintIn(get.window, text, kColourErrorText);
}

void Dcc::GetDisplay(Get& get) {
    if (!get.window) return;
    // Whole percent, rounded down: 1500 of 4000 shows 37. An unknown or zero size gives 0 and
    // avoids a division by zero.
    const int percent = get.sizeKnown && get.size ? int(get.received * 100 / get.size) : 0;
    const bool showPercent = settings.options[Opt::TransferPercent] != 0 && get.sizeKnown;
    const std::int64_t nowMs = platform.clock.MonotonicMs();
    // The title changes only when the percentage does, or else at most once per interval, so a
    // fast transfer does not flood the window with updates.
    if (showPercent) {
        if (percent == get.shownPercent) return;
    } else if (nowMs - get.lastTitleMs < kTitleIntervalMs) {
        return;
    }
    get.shownPercent = percent;
    get.lastTitleMs = nowMs;
    // Before the connection path still holds the directory, so the name has to be cut out of it.
    const std::string name = get.connected ? get.path : NameOfPath(get.path);
    platform.ui.SetTitle(get.window, "Get " + get.nick + " " + name + " " +
                                         (showPercent ? std::to_string(percent) + "%" : std::to_string(get.received)));
    platform.ui.InvalidateText(get.window);
}

void Dcc::GetEnd(Get& get) {
    const std::uint64_t id = get.id;
    // An announced size must be met exactly; with none announced, whatever arrived counts as
    // whole.
    const bool whole = !get.sizeKnown || get.received == get.size;
    // Closed before the event, so that a script handling it finds the file finished.
    if (get.file >= 0) ::close(std::exchange(get.file, -1));
    if (whole) Fire("ON FILERCVD", get.nick, get.path, get.window);
    // The script may have closed the window and with it the get, so the old reference is not used
    // again.
    Get* still = FindGet(id);
    if (!still) return;
    const bool beep = settings.options[Opt::BeepOnGetDone] != 0;
    EndBeep(beep, false);
    if (!settings.options[Opt::CloseGetOnDone]) {
        still->endTime = std::max(still->endTime, Now());
        // Keeps the elapsed time at one second or more, even for a get that began and ended within
        // the same second.
        if (still->endTime == still->startTime) ++still->endTime;
        // Both limits in GetDisplay are reset, so the final title is drawn whichever of them
        // applies.
        still->shownPercent = -1;
        still->lastTitleMs = -kTitleIntervalMs;
        GetDisplay(*still);
        GetMessage(*still, whole ? "DCC Get completed" : "DCC Get incomplete!");
        CloseGetIo(*still);
        return;
    }
    // The get's own window is about to close, so the result goes to the status window instead.
    Separator(windows.StatusWindow());
    PrintStatus("DCC Get of " + still->path + " from " + still->nick + (whole ? " completed" : " incomplete!"),
                kColourErrorText);
    Separator(windows.StatusWindow());
    windows.QueryCloseWindow(still->window);
}

// Ends a get that failed, without the received event. The window stays open with the message, and
// the partial file is closed but not deleted, so it can be resumed from a new offer.
void Dcc::GetError(Get& get, std::string_view text) {
    EndBeep(settings.options[Opt::BeepOnGetDone] != 0, false);
    get.endTime = Now();
    GetMessage(get, text);
    CloseGetIo(get);
}

// Handles are cleared as they are closed, so a second call does nothing more. An offer not yet
// accepted keeps its state and can still be answered.
void Dcc::CloseGetIo(Get& get) {
    if (get.socket) platform.net.Close(std::exchange(get.socket, {}));
    if (get.file >= 0) ::close(std::exchange(get.file, -1));
    if (get.state != TransferState::Offered) get.state = TransferState::Closed;
}

}  // namespace zolv

// DccSend.cpp: offering a file, streaming it in packets, counting the
// receiver's acknowledgements, resume requests and the end of a send.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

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

// Fast send hands the socket this many packets per call: the receiver sees
// the same byte stream, and the calls cost far less.
constexpr std::size_t kFastPackets = 16;
// Fast send returns to the loop after this many calls even when the socket
// still takes more, so the rest of the program keeps running.
constexpr int kFastCallsPerTurn = 64;
// One read can carry up to 1024 acknowledgements of four bytes each.
constexpr std::size_t kAckRead = 4096;
// A title that shows bytes changes with every packet: at most this often.
constexpr std::int64_t kTitleIntervalMs = 250;

// The receiver's count is 32 bits wide; the full position is the one
// nearest below what we have sent that agrees with it in its low 32 bits.
std::uint64_t WidenAck(std::uint32_t ack, std::uint64_t sent) {
    std::uint64_t value = (sent & ~std::uint64_t{0xFFFFFFFF}) | ack;
    if (value > sent && value >= (std::uint64_t{1} << 32)) value -= std::uint64_t{1} << 32;
    return value;
}

std::string NoFileText(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return "*** Error: No such file";
        case EMFILE:
        case ENFILE:
            return "*** Error: Too many files open";
        case EACCES:
        case EPERM:
            return "*** Error: Permission denied";
        default:
            return "*** Error: Unable to access file";
    }
}

}  // namespace

// Events, posted calls and code that runs after a script hold the id and look the session up
// again, because the record may be gone by then. Null means just that.
Dcc::SendSession* Dcc::FindSend(std::uint64_t id) const {
    for (const auto& send : sends)
        if (send->id == id) return send.get();
    return nullptr;
}

// The record joins the list only after the file has been checked and the window opened, so the
// early returns before that simply free it. From then on a failure goes through SendError, which
// leaves a closed session in the list.
void Dcc::StartSend(std::string_view nick, std::string_view path, bool remoteStarted, std::string_view directory,
                    bool noFollow) {
    const auto address = connection.LocalAddressForDcc();
    if (!address) return;
    auto send = std::make_unique<SendSession>();
    send->id = ++nextId;
    send->state = TransferState::Offered;
    send->fastSend = settings.options[Opt::SendDialogFastSend] != 0;
    send->nick = std::string(nick.substr(0, 99));
    std::string full(path);
    // The given directory applies only to a bare name; a path with a slash in it is taken as
    // absolute or from the base directory.
    if (!directory.empty() && full.find('/') == std::string::npos) {
        full = std::string(directory) + (directory.back() == '/' ? "" : "/") + full;
    } else if (!full.starts_with("/")) {
        // A relative name is taken from the base directory, never from
        // wherever the program happened to start.
        full = settings.baseDirectory + (settings.baseDirectory.ends_with("/") ? "" : "/") + full;
    }
    // Each way through the branches above leaves a slash in full, so rfind finds one. The
    // directory keeps its trailing slash, and SendAccepted joins the two parts without adding
    // another.
    const std::size_t slash = full.rfind('/');
    send->directory = full.substr(0, slash + 1);
    send->fileName = full.substr(slash + 1);
    send->remoteStarted = remoteStarted;
    send->noFollow = noFollow;

    struct stat info {};
    // This open only checks the file and takes its size; SendAccepted opens it again once the
    // receiver connects. O_NOFOLLOW refuses a link only as the last part of the path.
    const int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
    // Saved at once, before a later call can change errno.
    const int openError = errno;
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // A path that opens but is not a regular file has no useful errno. EISDIR stands in for
        // it, and NoFileText turns that into its general text.
        const int error = fd < 0 ? openError : EISDIR;
        if (fd >= 0) ::close(fd);
        PrintStatus(NoFileText(error) + " [" + send->fileName + "]", kColourErrorText);
        platform.ui.Beep();
        return;
    }
    ::close(fd);
    send->size = std::uint64_t(info.st_size);

    // The flag is raised just for this OpenWindow call and cleared right after, so windows opened
    // later are not affected.
    windows.minimiseNextTransfer = settings.options[Opt::SendDialogMinimise] != 0;
    send->window = windows.OpenWindow("Send " + send->nick + " " + send->fileName, kOpenNormal);
    windows.minimiseNextTransfer = false;
    if (!send->window) {
        PrintStatus("*** Unable to open window for DCC Send", kColourErrorText);
        platform.ui.Beep();
        return;
    }
    // Moving the unique_ptr into the list does not move the session itself, so this reference
    // stays good.
    SendSession& s = *send;
    sends.push_back(std::move(send));
    SendMessage(s, "Initiating DCC Send...");

    ListenFailure failed;
    // Listening comes before the request goes out, because the request carries the port the
    // receiver must connect to.
    s.socket = ListenFor(s.id, &Dcc::SendEvent, s.port, failed);
    if (!s.socket) {
        SendError(s, failed == ListenFailure::Bind ? "Unable to bind socket!" : "Unable to getsockname!");
        return;
    }
    SendMessage(s, "Transmitting request...");
    // The notice is for the person and shows the real file name. The CTCP request after it is for
    // the receiver's program, and there the name has its blanks replaced and the address is a
    // plain decimal number.
    SendUncounted("NOTICE " + s.nick + " :DCC Send " + s.fileName + " (" + FormatDotted(*address) + ")\n");
    SendUncounted("PRIVMSG " + s.nick + " :\001DCC SEND " + OfferName(s.fileName) + " " + std::to_string(*address) +
                  " " + std::to_string(s.port) + " " + std::to_string(s.size) + "\001\n");
    s.lastActivity = Now();
    SendMessage(s, "Waiting for acknowledgement...");
    SendDisplay(s);
}

// The position is only stored here. SendAccepted applies it when the receiver connects, and also
// deals with a position at or past the end of the file.
void Dcc::HandleResume(const DccRequest& request, const std::vector<std::string_view>& tokens) {
    const std::string nick(request.nick);
    const auto resume = ParseResume(tokens);
    if (!resume) {
        PrintStatus("DCC Resume from " + nick + " rejected (invalid parameters)", kColourErrorText);
        return;
    }
    for (const auto& send : sends) {
        // The port together with the nick identifies the offer; the file name in the request is
        // not compared. Only a send still waiting for its connection matches, so a running
        // transfer cannot be moved to another position.
        if (send->state != TransferState::Offered || send->port != resume->port || !EqualsNoCase(send->nick, nick))
            continue;
        send->resumePosition = resume->position;
        SendUncounted("PRIVMSG " + nick + " :\001DCC ACCEPT file.ext " + std::to_string(resume->port) + " " +
                      std::to_string(resume->position) + "\001\n");
        return;
    }
    PrintStatus("DCC RESUME from " + nick + " rejected (invalid request)", kColourErrorText);
}

// Works from the id, so an event that arrives after the session was removed finds nothing and is
// dropped.
void Dcc::SendEvent(std::uint64_t id, NetEvent event, int error) {
    SendSession* send = FindSend(id);
    if (!send) return;
    switch (event) {
        case NetEvent::Accept:
            // The state test lets an offer take one connection only, as SendAccepted changes the
            // state first.
            if (send->state == TransferState::Offered && error == 0) SendAccepted(*send);
            return;
        case NetEvent::Read:
            SendAck(*send);
            return;
        case NetEvent::Write:
            SendPump(*send);
            return;
        case NetEvent::Close:
        case NetEvent::Connect:
            // A close that arrives after SendError or CloseSendIo finds the state Closed and does
            // not end the send twice.
            if (send->state == TransferState::Running) SendEnd(*send);
            return;
        case NetEvent::Secured:  // DCC runs in the clear
            return;
    }
}

void Dcc::SendAccepted(SendSession& send) {
    send.lastActivity = Now();
    send.state = TransferState::Running;
    const std::uint64_t id = send.id;
    int error = 0;
    const SocketId accepted = platform.net.Accept(
        send.socket, [this, id](NetEvent e, int err) { SendEvent(id, e, err); }, error);
    // The listening socket goes whether or not the accept worked, since an offer serves a single
    // receiver. The exchange empties the field, so a failure below does not close the same socket
    // again.
    platform.net.Close(std::exchange(send.socket, {}));
    if (!accepted) {
        SendError(send, "Unable to allocate socket!");
        return;
    }
    send.socket = accepted;
    if (const auto peer = platform.net.PeerEndpoint(accepted)) send.address = FormatDotted(peer->address);
    send.sent = 0;
    send.shownPercent = -1;
    send.startTime = send.endTime = Now();
    send.connected = true;
    // A negative setting becomes 0 and then the minimum: 100 gives 512 and 9000 gives 4096.
    send.packetSize = std::clamp<std::size_t>(std::size_t(std::max(0, int(settings.options[Opt::PacketSize]))),
                                              kMinPacket, kMaxPacket);
    SendMessage(send, "Connection established");
    const std::string full = send.directory + send.fileName;
    send.file = ::open(full.c_str(), O_RDONLY | O_CLOEXEC | (send.noFollow ? O_NOFOLLOW : 0));
    if (send.file < 0) {
        SendError(send, "Unable to open file!");
        return;
    }
    if (send.resumePosition > 0) {
        if (send.resumePosition >= send.size) {
            // The receiver already has every byte. Setting both counters to the size makes SendEnd
            // report a completed send, without any data sent or ON SENDOPEN fired.
            send.sent = send.acknowledged = send.size;
            SendEnd(send);
            return;
        }
        if (::lseek(send.file, off_t(send.resumePosition), SEEK_SET) < 0) {
            SendError(send, "Error reading file!");
            return;
        }
        send.sent = send.resumePosition;
        SendMessage(send, "Resuming at " + std::to_string(send.resumePosition) + " bytes");
    } else {
        SendMessage(send, "Sending file...");
    }
    // Resumed bytes count as acknowledged. Otherwise SendPump without fast send would see
    // acknowledged below sent and wait for an answer to data that was never sent.
    send.acknowledged = send.sent;
    Fire("ON SENDOPEN", send.nick, send.fileName, send.window);
    // The script run by Fire may have closed or removed this session, so the reference is not used
    // again before the lookup.
    SendSession* still = FindSend(id);
    if (!still || still->state != TransferState::Running) return;
    // An empty file sends nothing, so no acknowledgement would come to end it. It ends here, and
    // with 0 of 0 bytes it counts as complete.
    if (still->size == 0) {
        SendEnd(*still);
        return;
    }
    SendPump(*still);
}

// Runs after the connection, on write events, on acknowledgements and from its own posted call.
// Calling it once too often does no harm: the tests at the top and the pending bytes decide
// whether there is anything to do.
void Dcc::SendPump(SendSession& send) {
    if (send.state != TransferState::Running) return;
    // Without fast send nothing leaves until all bytes sent so far are acknowledged. That holds
    // for the rest of a partly taken packet too.
    if (!send.fastSend && send.acknowledged < send.sent) return;
    send.lastActivity = Now();
    // With packets of 4096 bytes, fast send reads and sends blocks of 65536.
    const std::size_t block = send.fastSend ? send.packetSize * kFastPackets : send.packetSize;
    if (send.buffer.size() < block) send.buffer.resize(block);
    for (int calls = 0;; ++calls) {
        // The file is read only when the last block is wholly sent, so no unsent bytes are
        // overwritten and the file position stays at sent plus pendingCount.
        if (send.pendingCount == 0) {
            if (send.sent >= send.size) break;
            // The minimum is taken in 64 bits and narrowed afterwards, so a large remainder is not
            // cut off where size_t is smaller.
            const std::size_t want = std::size_t(std::min<std::uint64_t>(block, send.size - send.sent));
            ssize_t n;
            do n = ::read(send.file, send.buffer.data(), want);
            while (n < 0 && errno == EINTR);
            if (n < 0) {
                SendError(send, "Error reading file!");
                return;
            }
            // A file that shrank under us ends where it ends.
            if (n == 0) {
                send.size = send.sent;
                break;
            }
            send.pendingOffset = 0;
            send.pendingCount = std::size_t(n);
        }
        const IoResult result = platform.net.Send(
            send.socket, std::string_view(send.buffer.data() + send.pendingOffset, send.pendingCount));
        // The block stays in the buffer, and the next call goes on from pendingOffset.
        if (result.status == IoStatus::WouldBlock) break;
        if (result.status != IoStatus::Done) {
            SendError(send, "Error sending data!");
            return;
        }
        // Counts what the socket took, not what was read from the file, so acknowledgements are
        // compared with bytes that really went out.
        send.sent += result.bytes;
        send.pendingOffset += result.bytes;
        send.pendingCount -= result.bytes;
        if (send.pendingCount > 0) break;  // the socket is full: a Write event follows
        if (!send.fastSend) break;
        // At the largest packet size one turn hands over at most 64 blocks of 64 KiB, which is 4
        // MiB.
        if (calls + 1 >= kFastCallsPerTurn) {
            // Still taking data: go on after the rest of the loop had its turn.
            if (!send.pumpPosted) {
                send.pumpPosted = true;
                const std::uint64_t id = send.id;
                // The posted call may run after the session or the whole Dcc object is gone. It
                // therefore carries the id and a weak token, and tests the token before it touches
                // this.
                platform.poster.Post([this, id, life = std::weak_ptr<char>(lifeToken)] {
                    if (life.expired()) return;
                    if (SendSession* s = FindSend(id)) {
                        s->pumpPosted = false;
                        SendPump(*s);
                    }
                });
            }
            break;
        }
    }
    SendDisplay(send);
}

void Dcc::SendAck(SendSession& send) {
    if (send.state != TransferState::Running) return;
    send.lastActivity = Now();
    char buffer[kAckRead];
    const IoResult result = platform.net.Receive(send.socket, buffer);
    if (result.status == IoStatus::WouldBlock) return;
    if (result.status == IoStatus::Closed) {
        SendEnd(send);
        return;
    }
    if (result.status == IoStatus::Failed) {
        SendError(send, "Error receiving ack!");
        return;
    }
    // An acknowledgement may be split over two reads, so ackBytes and ackHave keep an unfinished
    // one for the next call. Each is a running total in network byte order (00 00 10 00 is 4096),
    // so when several arrive together the last complete one replaces the earlier ones.
    bool complete = false;
    for (std::size_t i = 0; i < result.bytes; ++i) {
        send.ackBytes[send.ackHave++] = buffer[i];
        if (send.ackHave < 4) continue;
        send.ackHave = 0;
        const auto* b = reinterpret_cast<const unsigned char*>(send.ackBytes);
        const std::uint32_t value =
            (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
        send.acknowledged = WidenAck(value, send.sent);
        complete = true;
    }
    // With only part of an acknowledgement in hand nothing new is known, so neither the pump nor
    // the title needs a turn.
    if (!complete) return;
    if (send.acknowledged >= send.size) {
        SendDisplay(send);
        SendEnd(send);
        return;
    }
    if (send.fastSend) {
        // Fast send does not wait for full agreement: it goes on when bytes are pending or the
        // receiver is at most one packet behind.
        if (send.pendingCount > 0 || (send.acknowledged + send.packetSize >= send.sent && send.sent < send.size))
            SendPump(send);
        else
            SendDisplay(send);
    } else if (send.acknowledged >= send.sent && send.sent < send.size) {
        SendPump(send);
    } else {
        SendDisplay(send);
    }
}

void Dcc::SendMessage(SendSession& send, std::string_view text) {
    if (send.messageLine1.empty()) {
        send.messageLine1 = text;
    } else {
        send.messageLine1 = std::exchange(send.messageLine2, std::string(text));
    }
    // The window's text shows every message in turn, so a stream of the
    // window (zolv-headless) follows the transfer.
    PrintIn(send.window, text, kColourErrorText);
}

// The percentage follows the acknowledged bytes (512 of 2048 is 25), while the byte title shows
// what was sent.
void Dcc::SendDisplay(SendSession& send) {
    if (!send.window) return;
    const int percent = send.size ? int(send.acknowledged * 100 / send.size) : 0;
    const bool showPercent = settings.options[Opt::TransferPercent] != 0;
    const std::int64_t nowMs = platform.clock.MonotonicMs();
    // The percentage title is redrawn only when the number changes; a shownPercent of -1 matches
    // no percentage and so forces a redraw. The byte title is limited by time instead, except once
    // the last byte is sent or the transfer is no longer running.
    if (showPercent) {
        if (percent == send.shownPercent) return;
    } else if (nowMs - send.lastTitleMs < kTitleIntervalMs && send.state == TransferState::Running &&
               send.sent < send.size) {
        return;
    }
    send.shownPercent = percent;
    send.lastTitleMs = nowMs;
    const std::string title = "Send " + send.nick + " " + send.fileName + " " +
                              (showPercent ? std::to_string(percent) + "%" : std::to_string(send.sent));
    platform.ui.SetTitle(send.window, title);
    platform.ui.InvalidateText(send.window);
}

void Dcc::SendEnd(SendSession& send) {
    const std::uint64_t id = send.id;
    // Complete only when the receiver said it has every byte: bytes handed
    // to the socket may still be lost when it closes early.
    const bool whole = send.sent == send.size && send.acknowledged >= send.size;
    if (whole) {
        // Closed before the script runs, so our handle is no longer on the file when ON FILESENT
        // handles it. The -1 keeps CloseSendIo from closing the number again.
        if (send.file >= 0) ::close(std::exchange(send.file, -1));
        Fire("ON FILESENT", send.nick, send.fileName, send.window);
    }
    // The script may have removed the session. Only id and whole, both taken before it ran, are
    // used until the lookup succeeds.
    SendSession* still = FindSend(id);
    if (!still) return;
    const bool beep = settings.options[Opt::BeepOnSendDone] != 0;
    // The window stays open with the result only when the user started the send and closing on
    // completion is off. Otherwise the result goes to the status window, as the send's own window
    // is about to close.
    if (!settings.options[Opt::CloseSendOnDone] && !still->remoteStarted) {
        EndBeep(beep, still->remoteStarted);
        // The end is never before the start, even if the clock went back, and equal times are
        // moved one apart, so the duration is never zero.
        still->endTime = std::max(still->endTime, Now());
        if (still->endTime == still->startTime) ++still->endTime;
        still->shownPercent = -1;
        SendDisplay(*still);
        SendMessage(*still, whole ? "DCC Send completed" : "DCC Send incomplete!");
        CloseSendIo(*still);
        return;
    }
    EndBeep(beep, still->remoteStarted);
    Separator(windows.StatusWindow());
    PrintStatus("DCC Send of " + still->fileName + " to " + still->nick + (whole ? " completed" : " incomplete!"),
                kColourErrorText);
    Separator(windows.StatusWindow());
    // Comes last, and the record is not touched after it, since closing the window may take the
    // session with it.
    windows.QueryCloseWindow(still->window);
}

// The window and the record stay so that the text can be read. The session is Closed afterwards,
// so callers must return without using its socket or file.
void Dcc::SendError(SendSession& send, std::string_view text) {
    EndBeep(settings.options[Opt::BeepOnSendDone] != 0, send.remoteStarted);
    send.endTime = Now();
    SendMessage(send, text);
    CloseSendIo(send);
}

// Can be called again without effect on the handles: a closed socket is empty and a closed file is
// -1.
void Dcc::CloseSendIo(SendSession& send) {
    if (send.socket) platform.net.Close(std::exchange(send.socket, {}));
    if (send.file >= 0) ::close(std::exchange(send.file, -1));
    send.state = TransferState::Closed;
    // The swap gives the memory back, up to 64 KiB with fast send; clear() would keep it for as
    // long as the record stays in the list.
    std::vector<char>().swap(send.buffer);
    send.pendingCount = 0;
}

}  // namespace zolv

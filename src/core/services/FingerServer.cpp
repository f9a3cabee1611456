// FingerServer.cpp: the finger server: a query in, a section of the file out.
#include "services/FingerServer.h"

#include <array>

#include "net/Address.h"
#include "zolv/util/Ascii.h"

namespace zolv {
namespace {

// Answers a finger query with the matching section of a text file, serving one client at a time.
// OnListenerEvent accepts a client and pauses the listener; ReadQuery collects the query line,
// opens the file and looks for the section, and SendSection sends its lines up to the next header.
// The sending flag separates the reading phase from the writing phase. EndQuery closes file and
// client and lets the listener accept again.
constexpr std::size_t kMaxQuery = 128;
constexpr std::size_t kMaxLine = 700;
constexpr int kBacklog = 5;

// One line of the file with its line end; false at the end of the file.
bool ReadLine(std::FILE* file, std::string& line) {
    line.clear();
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        line += char(c);
        // An overlong line comes back in pieces: 1500 bytes give 700, 700 and 100.
        if (c == '\n' || line.size() >= kMaxLine) return true;
    }
    // A last line without a line end still counts.
    return !line.empty();
}

bool StartsSection(std::string_view line) {
    return !line.empty() && line[0] == '[' && line.find(']') != std::string_view::npos;
}

}  // namespace

FingerServer::FingerServer(Platform& platform, const Settings& settings, std::function<void(std::string_view)> log)
    : platform(platform), settings(settings), log(std::move(log)) {}

FingerServer::~FingerServer() { Stop(); }

void FingerServer::Start(std::uint16_t port) {
    // A restart drops the current query and the old listener first.
    Stop();
    int error = 0;
    Endpoint any;
    any.port = port;
    listener = platform.net.Listen(
        any, kBacklog, [this](NetEvent event, int e) { OnListenerEvent(event, e); }, error);
}

void FingerServer::Stop() {
    EndQuery();
    if (listener) platform.net.Close(listener);
    listener = {};
}

void FingerServer::OnSecondTick() {
    // Zero means no countdown. The count is set on accept and again by SendSection, but not by
    // arriving query bytes.
    if (timeout > 0 && --timeout == 0) EndQuery();
}

void FingerServer::OnListenerEvent(NetEvent event, int error) {
    if (event != NetEvent::Accept || client) return;
    client = platform.net.Accept(
        listener, [this](NetEvent e, int err) { OnClientEvent(e, err); }, error);
    if (!client) return;
    platform.net.PauseAccepting(listener, true);
    const auto peer = platform.net.PeerEndpoint(client);
    peerAddress = peer ? FormatDotted(peer->address) : std::string{};
    query.clear();
    timeout = kFingerQueryTimeout;
}

void FingerServer::OnClientEvent(NetEvent event, int error) {
    if (!client) return;
    // A Close before sending is not an end yet, because the query may still be waiting to be read.
    if (error != 0 || (event == NetEvent::Close && sending)) {
        EndQuery();
        return;
    }
    if (!sending && (event == NetEvent::Read || event == NetEvent::Close)) ReadQuery();
    // ReadQuery may already have sent or ended the query, but then the event was not Write, so
    // nothing is sent twice here.
    if (sending && event == NetEvent::Write) SendSection();
}

void FingerServer::ReadQuery() {
    std::array<char, kMaxQuery> block;
    bool ended = false;
    while (query.size() < kMaxQuery) {
        // The room shrinks with what is held: after 100 bytes at most 28 more are read, so the
        // query never passes 128.
        const IoResult got = platform.net.Receive(client, std::span<char>(block.data(), kMaxQuery - query.size()));
        if (got.status == IoStatus::Done && got.bytes > 0) {
            query.append(block.data(), got.bytes);
            continue;
        }
        ended = got.status != IoStatus::WouldBlock;
        break;
    }
    const std::size_t end = query.find_first_of("\r\n");
    // Without a line end, wait for more unless the peer is done or the buffer is full.
    if (end == std::string::npos && !ended && query.size() < kMaxQuery) return;
    if (end != std::string::npos) query.resize(end);
    // A peer that closed without sending a byte gets no reply, whereas a bare line end asks for
    // "[default]".
    if (ended && query.empty() && end == std::string::npos) {
        EndQuery();
        return;
    }
    std::string section = query.empty() ? "[default]" : "[" + query + "]";
    std::string line = "* Finger server query " + section;
    if (!peerAddress.empty()) line += " by " + peerAddress;
    file = std::fopen(settings.files.finger.c_str(), "r");
    if (!file) {
        platform.ui.Beep();
        line += " (unable to open " + settings.files.finger + ")";
        (void)platform.net.Send(client, "Error accessing finger file!\r\n");
        EndQuery();
        if (log) log(line);
        return;
    }
    if (log) log(line);
    if (!FindSection(section)) {
        // The failed search left the file at its end, so it is rewound before the default section
        // is tried. If the default was what failed, it is not searched again.
        if (section == "[default]" || (std::rewind(file), !FindSection("[default]"))) {
            (void)platform.net.Send(client, "No such user!\r\n");
            EndQuery();
            return;
        }
    }
    sending = true;
    pending.clear();
    SendSection();
}

// Searches from the current position and compares only the start of the line, ignoring case, so
// "[Bob] notes" matches "[bob]".
bool FingerServer::FindSection(std::string_view name) {
    std::string line;
    while (ReadLine(file, line))
        if (StartsWithNoCase(line, name)) return true;
    return false;
}

void FingerServer::SendSection() {
    timeout = kFingerQueryTimeout;
    for (;;) {
        if (pending.empty()) {
            // The section ends at the next header or at the end of the file.
            if (!ReadLine(file, pending) || StartsSection(pending)) break;
        }
        const IoResult sent = platform.net.Send(client, pending);
        if (sent.status == IoStatus::WouldBlock) return;  // the line waits for the next write event
        if (sent.status != IoStatus::Done) break;
        // A partial send keeps the rest: with 50 of 80 bytes gone, 30 stay in pending and are sent
        // before another line is read.
        pending.erase(0, sent.bytes);
    }
    EndQuery();
}

// Works from any state, as each handle is tested before it is closed. Accepting resumes last, once
// client is empty, because OnListenerEvent ignores a connection while one is held.
void FingerServer::EndQuery() {
    if (file) std::fclose(file);
    file = nullptr;
    if (client) platform.net.Close(client);
    client = {};
    sending = false;
    pending.clear();
    timeout = 0;
    if (listener) platform.net.PauseAccepting(listener, false);
}

}  // namespace zolv

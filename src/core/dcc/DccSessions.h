// DccSessions.h: the session records of the three kinds (private to dcc/).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dcc/Dcc.h"
#include "dcc/FileServer.h"

namespace zolv {

inline constexpr int kPolicyAsk = 0;
inline constexpr int kPolicyAuto = 1;
inline constexpr int kPolicyIgnore = 2;

inline constexpr int kColourNormalText = 0;
inline constexpr int kColourInfoText = 1;
inline constexpr int kColourEventText = 2;
inline constexpr int kColourErrorText = 3;
inline constexpr int kColourHighlightText = 4;
inline constexpr int kColourActionText = 5;

inline constexpr std::size_t kMinPacket = 512;
inline constexpr std::size_t kMaxPacket = 4096;

struct Dcc::Chat {
    std::uint64_t id = 0;
    WindowId window;
    std::string nick;
    std::string address;  // dotted
    std::uint32_t addressNumber = 0;
    std::uint16_t port = 0;
    SocketId socket;
    ChatState state = ChatState::Closed;
    std::int64_t lastActivity = 0;
    bool remoteStarted = false;
    bool isFileServer = false;
    std::string lineBuffer;
    // A file server's command machine and what it runs on; the machine goes
    // first when the record is freed.
    std::unique_ptr<FileServerHost> serverHost;
    std::unique_ptr<FileServerSession> server;
};

struct Dcc::SendSession {
    std::uint64_t id = 0;
    WindowId window;
    std::string directory;  // ends in '/'
    std::string fileName;
    std::string nick;
    std::string address;
    std::string messageLine1, messageLine2;
    int file = -1;
    TransferState state = TransferState::Closed;
    std::size_t packetSize = kMinPacket;
    std::uint64_t acknowledged = 0;
    char ackBytes[4] = {};
    int ackHave = 0;
    bool fastSend = false;
    std::vector<char> buffer;
    std::size_t pendingOffset = 0;
    std::size_t pendingCount = 0;
    std::uint16_t port = 0;
    std::uint64_t sent = 0;
    int shownPercent = -1;
    std::uint64_t size = 0;
    std::uint64_t resumePosition = 0;
    std::int64_t startTime = 0, endTime = 0;
    bool connected = false;
    std::int64_t lastActivity = 0;
    std::int64_t lastTitleMs = 0;
    bool remoteStarted = false;
    bool pumpPosted = false;
    bool noFollow = false;  // a file a file server offers: never through a link
    SocketId socket;
};

struct Dcc::Get {
    std::uint64_t id = 0;
    WindowId window;
    std::string directory;
    std::string path;         // the proposed path; the name alone once connected
    bool offeredPath = true;  // still the name the sender offered, not one the user chose
    std::string offeredName;
    std::string nick;
    std::string address;
    std::uint32_t addressNumber = 0;
    std::string messageLine1, messageLine2;
    int file = -1;
    TransferState state = TransferState::Offered;
    std::uint16_t port = 0;
    std::uint64_t received = 0;
    std::string ackPending;   // the unsent rest of the newest acknowledgement
    bool ackPartial = false;  // part of it went out: it cannot be replaced
    bool ackStale = false;    // data came after it: a newer one is owed
    int shownPercent = -1;
    std::uint64_t size = 0;
    bool sizeKnown = false;
    std::uint64_t resumePosition = 0;
    std::uint64_t pendingResume = 0;  // the resume chosen in the warning dialog
    bool minimised = false;
    std::int64_t startTime = 0, endTime = 0;
    bool connected = false;
    std::int64_t lastActivity = 0;
    std::int64_t lastTitleMs = 0;
    SocketId socket;
};

// "%02lu:%02lu:%02lu" of a number of seconds.
std::string FormatDuration(std::uint64_t seconds);

}  // namespace zolv

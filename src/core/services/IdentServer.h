// IdentServer.h: answers identification queries (RFC 1413) from the IRC
// server with the configured user ID and system name, one query at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "config/Settings.h"
#include "zolv/platform/Platform.h"

namespace zolv {

// Seconds a query connection may stay open.
inline constexpr int kIdentQueryTimeout = 40;

class IdentServer {
public:
    // `print` writes a status-window line (framed by separators when asked).
    using PrintFn = std::function<void(std::string_view text, int colour, bool separatorBefore, bool separatorAfter)>;

    IdentServer(Platform& platform, const Settings& settings, PrintFn print);
    ~IdentServer();
    IdentServer(const IdentServer&) = delete;
    IdentServer& operator=(const IdentServer&) = delete;

    // Opens the listening socket when the server is on; a port that cannot
    // be listened on is reported once per run and the server stays off.
    void StartIdentServer();
    // Closes the query connection; `closeListener` also stops listening,
    // otherwise accepting goes on.
    void ResetIdentServer(bool closeListener);
    // A new server connection: a stale query never blocks the listener.
    void OnConnectStart();
    // The one-second tick: the query's time-out.
    void OnSecondTick();

    bool Listening() const { return static_cast<bool>(listener); }
    bool Serving() const { return static_cast<bool>(client); }
    // The port actually listened on (useful when the setting is 0).
    int Port() const;

private:
    void OnListenerEvent(NetEvent event, int error);
    void AcceptIdentQuery();
    void OnClientEvent(NetEvent event, int error);
    void ReadIdentQuery();
    void SendIdentReply();

    Platform& platform;
    const Settings& settings;
    PrintFn print;
    SocketId listener;
    SocketId client;
    int clientTimeout = 0;
    std::string buffer;  // the query being received, then the reply being sent
    bool replying = false;
    bool toldListenFailure = false;
};

}  // namespace zolv

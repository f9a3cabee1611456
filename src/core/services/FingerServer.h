// FingerServer.h: answers finger queries from other machines with sections
// of the finger file, one query at a time.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "config/Settings.h"
#include "zolv/platform/Platform.h"

namespace zolv {

// Seconds a query connection may stay silent before it is dropped.
inline constexpr int kFingerQueryTimeout = 60;

class FingerServer {
public:
    // `log` prints the query's line into the status window.
    FingerServer(Platform& platform, const Settings& settings, std::function<void(std::string_view)> log);
    ~FingerServer();
    FingerServer(const FingerServer&) = delete;
    FingerServer& operator=(const FingerServer&) = delete;

    // Listens when the server is enabled; a failure leaves it off silently.
    void Start(std::uint16_t port);
    void Stop();
    bool Listening() const { return static_cast<bool>(listener); }
    void OnSecondTick();

private:
    void OnListenerEvent(NetEvent event, int error);
    void OnClientEvent(NetEvent event, int error);
    void ReadQuery();
    // Finds "[name]" in the file; true with the file positioned after it.
    bool FindSection(std::string_view name);
    void SendSection();
    void EndQuery();

    Platform& platform;
    const Settings& settings;
    std::function<void(std::string_view)> log;
    SocketId listener;
    SocketId client;
    std::string peerAddress;
    std::string query;
    std::FILE* file = nullptr;
    std::string pending;  // a line read but not sent yet
    bool sending = false;
    int timeout = 0;
};

}  // namespace zolv

// Ipc.h: the program's service for other programs of the same user, and its client.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zolv {

class IpcServerHandler {
public:
    virtual ~IpcServerHandler() = default;
    virtual std::optional<std::string> Request(std::string_view topic, std::string_view item) = 0;
    virtual bool Poke(std::string_view topic, std::string_view item, std::string_view data) = 0;
};

enum class IpcRegister { Registered, NameTaken, NoBus };

class Ipc {
public:
    virtual ~Ipc() = default;
    virtual IpcRegister Register(std::string_view serviceName, IpcServerHandler& handler) = 0;
    virtual void Unregister() = 0;
    // Asynchronous client calls; `done` runs later with no value on failure.
    virtual void Request(std::string_view service, std::string_view topic, std::string_view item,
                         std::function<void(std::optional<std::string>)> done) = 0;
    virtual void Poke(std::string_view service, std::string_view topic, std::string_view item, std::string_view data,
                      std::function<void(bool)> done) = 0;
    // A request whose answer the caller needs before it goes on: waits for
    // it at most `timeout` without running the loop, so no other handler
    // runs meanwhile. An empty text when the service has no data for it;
    // none when nobody answered in time (or nobody owns the name, which the
    // bus tells at once).
    virtual std::optional<std::string> RequestAndWait(std::string_view service, std::string_view topic,
                                                      std::string_view item, std::chrono::milliseconds timeout) = 0;
};

}  // namespace zolv

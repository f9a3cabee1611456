// FakeIpc.h: the session bus in memory: our service, other programs' services, and calls from outside.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "zolv/platform/Ipc.h"
#include "zolv/sim/SimLoop.h"
#include "zolv/util/Ascii.h"

namespace zolv::sim {

struct IpcCall {
    std::string service;
    std::string topic;
    std::string item;
    std::string data;  // pokes only
    bool poke = false;
    long waitedMs = -1;  // RequestAndWait: the time-out it was given
};

// Service names compare ignoring ASCII case, as the program's names do.
class FakeIpc final : public Ipc {
public:
    explicit FakeIpc(SimLoop& loop);
    ~FakeIpc() override;

    IpcRegister Register(std::string_view serviceName, IpcServerHandler& handler) override;
    void Unregister() override;
    void Request(std::string_view service, std::string_view topic, std::string_view item,
                 std::function<void(std::optional<std::string>)> done) override;
    void Poke(std::string_view service, std::string_view topic, std::string_view item, std::string_view data,
              std::function<void(bool)> done) override;
    std::optional<std::string> RequestAndWait(std::string_view service, std::string_view topic, std::string_view item,
                                              std::chrono::milliseconds timeout) override;

    // Scripting the bus.
    // A service that owns its name but never answers: a waiting request
    // gets nothing (the call keeps the time-out it was given).
    void AddSilentService(std::string_view serviceName) { silent.insert(std::string(serviceName)); }
    void SetBusAvailable(bool available) { bus = available; }
    void TakeName(std::string_view serviceName) { taken.insert(std::string(serviceName)); }
    // Another program's service; the handler must outlive its use.
    void AddService(std::string_view serviceName, IpcServerHandler& handler) {
        services[std::string(serviceName)] = &handler;
    }
    void RemoveService(std::string_view serviceName);

    // Another program calls our registered service; nothing when none is.
    std::optional<std::string> RequestFromOutside(std::string_view topic, std::string_view item);
    std::optional<bool> PokeFromOutside(std::string_view topic, std::string_view item, std::string_view data);

    const std::string& RegisteredName() const { return registered; }
    bool IsRegistered() const { return own != nullptr; }
    // Client calls the core made, in order.
    const std::vector<IpcCall>& Calls() const { return calls; }

private:
    IpcServerHandler* Lookup(std::string_view service) const;

    SimLoop& loop;
    bool bus = true;
    std::set<std::string, LessNoCase> taken;
    std::set<std::string, LessNoCase> silent;
    std::map<std::string, IpcServerHandler*, LessNoCase> services;
    IpcServerHandler* own = nullptr;
    std::string registered;
    std::vector<IpcCall> calls;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace zolv::sim

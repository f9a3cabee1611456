// FakeIpc.cpp: services and calls on the in-memory bus.
#include "zolv/sim/FakeIpc.h"

namespace zolv::sim {

// Models a message bus on which this object can register one service of its own and call any
// service in its map. Request and Poke log the call and post it to the loop, where the service is
// found and the answer handed to done. RequestAndWait answers before it returns, without the loop.
// The two FromOutside calls play another program and go straight to the registered handler, past
// both the bus and the log.
FakeIpc::FakeIpc(SimLoop& simLoop) : loop(simLoop) {}

FakeIpc::~FakeIpc() = default;

IpcRegister FakeIpc::Register(std::string_view serviceName, IpcServerHandler& handler) {
    if (!bus) return IpcRegister::NoBus;
    // Checked before the old name is given up, so a refused call leaves the present registration
    // in place. Registering the same handler again under its own name passes.
    if (taken.count(serviceName) || (services.count(serviceName) && services.find(serviceName)->second != own))
        return IpcRegister::NameTaken;
    Unregister();
    own = &handler;
    registered = serviceName;
    services[registered] = own;
    return IpcRegister::Registered;
}

void FakeIpc::Unregister() {
    if (!own) return;
    services.erase(registered);
    own = nullptr;
    registered.clear();
}

void FakeIpc::RemoveService(std::string_view serviceName) {
    // Our own service goes through Unregister, so that own and registered do not outlive the map
    // entry.
    if (own && EqualsNoCase(serviceName, registered)) {
        Unregister();
        return;
    }
    if (auto it = services.find(serviceName); it != services.end()) services.erase(it);
}

IpcServerHandler* FakeIpc::Lookup(std::string_view service) const {
    if (!bus) return nullptr;
    auto it = services.find(service);
    return it == services.end() ? nullptr : it->second;
}

void FakeIpc::Request(std::string_view service, std::string_view topic, std::string_view item,
                      std::function<void(std::optional<std::string>)> done) {
    // The last field is the timeout in milliseconds; -1 marks a call that does not wait.
    calls.push_back({std::string(service), std::string(topic), std::string(item), {}, false, -1});
    std::weak_ptr<bool> ipcAlive = alive;
    // The service is looked up when the call arrives, as on a real bus.
    loop.Post([this, ipcAlive, call = calls.back(), done = std::move(done)] {
        if (ipcAlive.expired()) return;
        IpcServerHandler* handler = Lookup(call.service);
        std::optional<std::string> answer;
        // No service and a service without data both reach done as nullopt here, unlike in
        // RequestAndWait.
        if (handler) answer = handler->Request(call.topic, call.item);
        if (done) done(std::move(answer));
    });
}

void FakeIpc::Poke(std::string_view service, std::string_view topic, std::string_view item, std::string_view data,
                   std::function<void(bool)> done) {
    calls.push_back({std::string(service), std::string(topic), std::string(item), std::string(data), true, -1});
    std::weak_ptr<bool> ipcAlive = alive;
    loop.Post([this, ipcAlive, call = calls.back(), done = std::move(done)] {
        if (ipcAlive.expired()) return;
        IpcServerHandler* handler = Lookup(call.service);
        const bool ok = handler && handler->Poke(call.topic, call.item, call.data);
        if (done) done(ok);
    });
}

std::optional<std::string> FakeIpc::RequestAndWait(std::string_view service, std::string_view topic,
                                                   std::string_view item, std::chrono::milliseconds timeout) {
    calls.push_back({std::string(service), std::string(topic), std::string(item), {}, false, long(timeout.count())});
    // A silent service gives nullopt at once, just as a missing one does; the timeout is logged
    // but no time passes.
    if (!bus || silent.count(service)) return std::nullopt;
    IpcServerHandler* handler = Lookup(service);
    if (!handler) return std::nullopt;
    // A service without data for the item answers, with nothing in it.
    return handler->Request(topic, item).value_or(std::string{});
}

std::optional<std::string> FakeIpc::RequestFromOutside(std::string_view topic, std::string_view item) {
    if (!own) return std::nullopt;
    return own->Request(topic, item);
}

std::optional<bool> FakeIpc::PokeFromOutside(std::string_view topic, std::string_view item, std::string_view data) {
    // Nullopt means nothing is registered, while false means the handler turned the poke down.
    if (!own) return std::nullopt;
    return own->Poke(topic, item, data);
}

}  // namespace zolv::sim

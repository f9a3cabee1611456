// DBusIpc.h: the program's service for other programs on the user's session bus.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <string_view>

#include "zolv/platform/Ipc.h"

namespace zolv::qt {

// A service name "Zolv" is owned on the bus as "org.zolv.Dde.zolv", with the
// object "/" and the interface "org.zolv.Dde1":
//   Request(s topic, s item) -> s        (no data: the error org.zolv.Dde1.NoData)
//   Poke(s topic, s item, s data) -> b
// e.g. `gdbus call --session -d org.zolv.Dde.zolv -o / -m org.zolv.Dde1.Request VERSION ""`.
// Only processes of the same user reach the session bus, and any of them may
// drive the program this way. Bus strings are UTF-8: the program's bytes go
// out as UTF-8, other bytes read as Windows-1252.
//
// Each DBusIpc has its own bus connection, so its object path clashes with
// nothing else in the process.
class DBusIpc final : public Ipc {
public:
    static constexpr const char* kInterface = "org.zolv.Dde1";
    static constexpr const char* kNoDataError = "org.zolv.Dde1.NoData";
    // Client calls give up after this; the default of the bus is 25 s.
    static constexpr int kCallTimeoutMs = 5000;

    DBusIpc();
    ~DBusIpc() override;
    DBusIpc(const DBusIpc&) = delete;
    DBusIpc& operator=(const DBusIpc&) = delete;

    IpcRegister Register(std::string_view serviceName, IpcServerHandler& handler) override;
    void Unregister() override;
    void Request(std::string_view service, std::string_view topic, std::string_view item,
                 std::function<void(std::optional<std::string>)> done) override;
    void Poke(std::string_view service, std::string_view topic, std::string_view item, std::string_view data,
              std::function<void(bool)> done) override;
    // The call waits with QDBus::Block: the bus connection's own thread
    // takes the reply while this one sleeps, and no event of this thread is
    // delivered meanwhile, so nothing re-enters the core.
    std::optional<std::string> RequestAndWait(std::string_view service, std::string_view topic, std::string_view item,
                                              std::chrono::milliseconds timeout) override;

    // The bus name for a service name: ASCII letters lower-cased (service
    // names ignore case), digits, "-" kept, every other byte as "_" and two
    // hex digits; a leading digit is escaped too, and the empty name is "_".
    static std::string BusName(std::string_view serviceName);

private:
    class Object;
    bool Connected();

    QString connectionName;
    bool connectTried = false;
    bool connected = false;
    std::unique_ptr<Object> object;
    std::unique_ptr<QObject> context;
    QString registeredName;
};

}  // namespace zolv::qt

// DBusIpc.cpp: the Request/Poke object on the session bus, its service name, and the client calls.
#include "zolv/qt/DBusIpc.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVirtualObject>
#include <QMetaObject>
#include <algorithm>
#include <utility>

#include "zolv/util/Utf8.h"

namespace zolv::qt {

namespace {

// Serves and calls a small text service on the session bus, over one named connection that is
// opened at first need and used for both roles. For serving, Register exports an object and claims
// a bus name, the object turns incoming calls into handler calls, and Unregister takes both back.
// For calling, Request and Poke report through callbacks from the event loop, while RequestAndWait
// blocks. Both roles derive the bus name with BusName, so a caller reaches a server by giving the
// same service name.
constexpr const char* kBusPrefix = "org.zolv.Dde.";
constexpr const char* kObjectPath = "/";

// The bytes go through ToUtf8 first because QString::fromUtf8 replaces malformed sequences, which
// would lose those characters.
QString ToBusText(std::string_view bytes) {
    const std::string utf8 = ToUtf8(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromBusText(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

// A virtual object gets the raw messages for its path, so methods are matched by hand here.
// Returning true tells the library that the message, reply included, has been dealt with.
class DBusIpc::Object final : public QDBusVirtualObject {
public:
    // Not owned. It is null except while a registration stands, and calls arriving without it are
    // refused.
    IpcServerHandler* handler = nullptr;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage) return false;
        // D-Bus lets a caller leave the interface out, so an empty one is accepted.
        if (!message.interface().isEmpty() && message.interface() != QLatin1String(kInterface)) return false;
        const QString member = message.member();
        const QString signature = message.signature();
        const QList<QVariant> args = message.arguments();
        // The signature match guarantees two string arguments, which is why they are indexed
        // without a size check.
        if (member == QLatin1String("Request") && signature == QLatin1String("ss")) {
            if (!handler) return Refuse(message, connection);
            const std::optional<std::string> reply =
                handler->Request(FromBusText(args[0].toString()), FromBusText(args[1].toString()));
            // Having no data is a named error, so that it differs from an empty string, which is
            // an ordinary reply.
            if (!reply)
                connection.send(message.createErrorReply(QLatin1String(kNoDataError), QStringLiteral("no data")));
            else
                connection.send(message.createReply(ToBusText(*reply)));
            return true;
        }
        if (member == QLatin1String("Poke") && signature == QLatin1String("sss")) {
            if (!handler) return Refuse(message, connection);
            const bool accepted = handler->Poke(FromBusText(args[0].toString()), FromBusText(args[1].toString()),
                                                FromBusText(args[2].toString()));
            // A poke the handler turns down is still a normal reply, carrying false.
            connection.send(message.createReply(accepted));
            return true;
        }
        return false;  // the bus answers with an unknown-method error
    }

    // Must be kept in step with handleMessage by hand: nothing ties this text to the names and
    // signatures matched there.
    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.zolv.Dde1\">"
            "<method name=\"Request\">"
            "<arg name=\"topic\" type=\"s\" direction=\"in\"/>"
            "<arg name=\"item\" type=\"s\" direction=\"in\"/>"
            "<arg name=\"data\" type=\"s\" direction=\"out\"/>"
            "</method>"
            "<method name=\"Poke\">"
            "<arg name=\"topic\" type=\"s\" direction=\"in\"/>"
            "<arg name=\"item\" type=\"s\" direction=\"in\"/>"
            "<arg name=\"data\" type=\"s\" direction=\"in\"/>"
            "<arg name=\"accepted\" type=\"b\" direction=\"out\"/>"
            "</method>"
            "</interface>");
    }

private:
    // A call that raced with Unregister.
    static bool Refuse(const QDBusMessage& message, const QDBusConnection& connection) {
        connection.send(message.createErrorReply(QDBusError::UnknownObject, QStringLiteral("not serving")));
        return true;
    }
};

// The object's address in hex makes the connection name, so instances alive together do not share
// a connection. `context` is the parent and receiver for pending answers.
DBusIpc::DBusIpc()
    : connectionName(QStringLiteral("zolv-ipc-%1").arg(reinterpret_cast<quintptr>(this), 0, 16)),
      object(std::make_unique<Object>()),
      context(std::make_unique<QObject>()) {}

// The order matters: deleting `context` drops the pending callbacks without running them, then the
// name and object are released while the connection still exists, and only then is it closed.
DBusIpc::~DBusIpc() {
    context.reset();  // answers still on their way go nowhere
    Unregister();
    if (connectTried) QDBusConnection::disconnectFromBus(connectionName);
}

// Maps a service name to one valid bus name element: "My Bot_1" gives "my_20bot_5f1" after the
// prefix. The underscore itself is escaped, so escapes cannot be confused with plain text. The
// lone "_" for an empty name is unique, since any other underscore is followed by two hex digits.
std::string DBusIpc::BusName(std::string_view serviceName) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = kBusPrefix;
    if (serviceName.empty()) return out + "_";
    for (std::size_t i = 0; i < serviceName.size(); ++i) {
        const auto byte = static_cast<unsigned char>(serviceName[i]);
        const bool letter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
        const bool digit = byte >= '0' && byte <= '9';
        if (letter) {
            // Setting bit 0x20 lowers an ASCII letter, so service names differing only in case
            // share a bus name.
            out += static_cast<char>(byte | 0x20);
        } else if ((digit && i > 0) || byte == '-') {
            out += static_cast<char>(byte);
        } else {
            // A bus name element must not start with a digit.
            out += '_';
            // High half first: a leading '7' (0x37) becomes "_37".
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0f];
        }
    }
    return out;
}

// The connection is tried once and the result kept, so after a failure this object stays without a
// bus.
bool DBusIpc::Connected() {
    if (!connectTried) {
        connectTried = true;
        connected = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName).isConnected();
    }
    return connected;
}

IpcRegister DBusIpc::Register(std::string_view serviceName, IpcServerHandler& handler) {
    // An earlier registration is given up first, even if the new one then fails.
    Unregister();
    if (!Connected()) return IpcRegister::NoBus;
    QDBusConnection bus(connectionName);
    QDBusConnectionInterface* names = bus.interface();
    if (!names) return IpcRegister::NoBus;
    const QString name = QString::fromStdString(BusName(serviceName));
    if (names->isServiceRegistered(name).value()) return IpcRegister::NameTaken;
    // The object is exported before the name is claimed, so whoever sees the name also finds the
    // object.
    if (!bus.registerVirtualObject(QLatin1String(kObjectPath), object.get())) return IpcRegister::NoBus;
    // Without queueing, a taken name fails at once instead of being granted at some later time.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = names->registerService(
        name, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        bus.unregisterObject(QLatin1String(kObjectPath));
        // Somebody took the name between the question and the claim.
        return reply.isValid() ? IpcRegister::NameTaken : IpcRegister::NoBus;
    }
    // Kept as a pointer: the handler must live until Unregister or the next Register.
    object->handler = &handler;
    registeredName = name;
    return IpcRegister::Registered;
}

// May be called repeatedly: `registeredName` is set only after a full success, so an empty one
// means there is nothing to take back.
void DBusIpc::Unregister() {
    object->handler = nullptr;
    if (registeredName.isEmpty()) return;
    QDBusConnection bus(connectionName);
    if (QDBusConnectionInterface* names = bus.interface()) names->unregisterService(registeredName);
    bus.unregisterObject(QLatin1String(kObjectPath));
    registeredName.clear();
}

// Every failure reaches `done` as nullopt, the no-data error included; RequestAndWait tells that
// one apart.
void DBusIpc::Request(std::string_view service, std::string_view topic, std::string_view item,
                      std::function<void(std::optional<std::string>)> done) {
    if (!Connected()) {
        // Queued, so that `done` never runs inside the caller's own call, just as with a real
        // answer.
        QMetaObject::invokeMethod(
            context.get(),
            [done] {
                if (done) done(std::nullopt);
            },
            Qt::QueuedConnection);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromStdString(BusName(service)), QLatin1String(kObjectPath),
                                       QLatin1String(kInterface), QStringLiteral("Request"));
    call << ToBusText(topic) << ToBusText(item);
    // As a child of `context`, the watcher dies with it, and the answer is then dropped.
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection(connectionName).asyncCall(call, kCallTimeoutMs), context.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context.get(),
                     [done](QDBusPendingCallWatcher* finished) {
                         // The typed reply also counts as an error when the service returns
                         // something other than a string.
                         const QDBusPendingReply<QString> reply = *finished;
                         // Deleted later because its own signal is still being delivered.
                         finished->deleteLater();
                         if (!done) return;
                         if (reply.isError())
                             done(std::nullopt);
                         else
                             done(FromBusText(reply.value()));
                     });
}

// Returns nullopt when there is no connection, no answer in time or another error. An empty string
// means either no data or empty data.
std::optional<std::string> DBusIpc::RequestAndWait(std::string_view service, std::string_view topic,
                                                   std::string_view item, std::chrono::milliseconds timeout) {
    if (!Connected()) return std::nullopt;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromStdString(BusName(service)), QLatin1String(kObjectPath),
                                       QLatin1String(kInterface), QStringLiteral("Request"));
    call << ToBusText(topic) << ToBusText(item);
    // Blocks the thread without running its event loop. The timeout is raised to at least 1 ms, as
    // a negative one would select the library's default.
    const QDBusMessage reply = QDBusConnection(connectionName)
                                   .call(call, QDBus::Block, static_cast<int>(std::max<long long>(1, timeout.count())));
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // The service answered that it has nothing for the item.
        if (reply.errorName() == QLatin1String(kNoDataError)) return std::string{};
        return std::nullopt;
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return FromBusText(reply.arguments().constFirst().toString());
}

// `done` gets true only if the service answered and accepted the data; a missing bus, a time-out
// and a refusal all look like false.
void DBusIpc::Poke(std::string_view service, std::string_view topic, std::string_view item, std::string_view data,
                   std::function<void(bool)> done) {
    if (!Connected()) {
        QMetaObject::invokeMethod(
            context.get(),
            [done] {
                if (done) done(false);
            },
            Qt::QueuedConnection);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromStdString(BusName(service)), QLatin1String(kObjectPath),
                                       QLatin1String(kInterface), QStringLiteral("Poke"));
    call << ToBusText(topic) << ToBusText(item) << ToBusText(data);
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection(connectionName).asyncCall(call, kCallTimeoutMs), context.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context.get(),
                     [done](QDBusPendingCallWatcher* finished) {
                         const QDBusPendingReply<bool> reply = *finished;
                         finished->deleteLater();
                         // The error check comes first, so the value is read only from a valid
                         // reply.
                         if (done) done(!reply.isError() && reply.value());
                     });
}

}  // namespace zolv::qt

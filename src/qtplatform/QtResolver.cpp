// QtResolver.cpp: forward and reverse look-ups with QHostInfo, and their cancelling.
#include "zolv/qt/QtResolver.h"

#include <QByteArray>
#include <QHostAddress>
#include <QHostInfo>
#include <QMetaObject>
#include <optional>
#include <utility>

namespace zolv::qt {

namespace {

QString DottedAddress(std::uint32_t address) { return QHostAddress(quint32{address}).toString(); }

// The address as the seam carries it; none for other protocols.
std::optional<Endpoint> EndpointOf(const QHostAddress& address) {
    Endpoint endpoint;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        endpoint.address = address.toIPv4Address();
        return endpoint;
    }
    if (address.protocol() != QAbstractSocket::IPv6Protocol) return std::nullopt;
    // A v4-mapped address is the v4 one.
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped) {
        endpoint.address = v4;
        return endpoint;
    }
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    endpoint.v6 = true;
    for (std::size_t i = 0; i < endpoint.address6.size(); ++i) endpoint.address6[i] = bytes[static_cast<int>(i)];
    return endpoint;
}

LookupResult FromHostInfo(const QHostInfo& info, const QString& query, bool reverse) {
    LookupResult result;
    switch (info.error()) {
        case QHostInfo::NoError:
            break;
        case QHostInfo::HostNotFound:
            result.status = LookupStatus::NotFound;
            return result;
        default:
            result.status = LookupStatus::Failed;
            return result;
    }
    for (const QHostAddress& address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) result.addresses.push_back(address.toIPv4Address());
        if (auto endpoint = EndpointOf(address)) result.ordered.push_back(*endpoint);
    }
    result.hostName = info.hostName().toStdString();
    if (reverse) {
        // Without a name for the address the system hands back the dotted
        // text itself: that is no answer.
        result.status =
            (info.hostName().isEmpty() || info.hostName() == query) ? LookupStatus::NotFound : LookupStatus::Found;
        if (result.status == LookupStatus::NotFound) result.hostName.clear();
    } else {
        result.status = result.ordered.empty() ? LookupStatus::NotFound : LookupStatus::Found;
    }
    return result;
}

}  // namespace

struct QtResolver::Lookup {
    int qtId = -1;
    QString query;
    bool reverse = false;
    LookupHandler done;
};

// Takes QHostInfo's answers through a named slot: the functor form leaves its
// function object behind when the look-up is aborted.
class ResolverReceiver final : public QObject {
    Q_OBJECT
public:
    std::function<void(const QHostInfo&)> onAnswer;
public Q_SLOTS:
    void Answered(const QHostInfo& info) {
        if (onAnswer) onAnswer(info);
    }
};

QtResolver::QtResolver() : context(std::make_unique<QObject>()), receiver(std::make_unique<ResolverReceiver>()) {
    receiver->onAnswer = [this](const QHostInfo& info) { Answered(info); };
}

QtResolver::~QtResolver() {
    for (std::uint64_t handle : lookups.Handles())
        if (auto lookup = lookups.Take(handle); lookup->qtId >= 0) QHostInfo::abortHostLookup(lookup->qtId);
    receiver.reset();
    context.reset();
}

LookupId QtResolver::ByName(std::string_view name, LookupHandler done) {
    const QString query = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    // A dotted address names itself; QHostInfo would look its name up instead.
    QHostAddress literal;
    if (literal.setAddress(query) && EndpointOf(literal)) {
        auto lookup = std::make_unique<Lookup>();
        lookup->done = std::move(done);
        const std::uint64_t handle = lookups.Insert(std::move(lookup));
        LookupResult result;
        result.status = LookupStatus::Found;
        result.hostName = query.toStdString();
        result.ordered.push_back(*EndpointOf(literal));
        if (!result.ordered.front().v6) result.addresses.push_back(result.ordered.front().address);
        QMetaObject::invokeMethod(
            context.get(), [this, handle, result] { Answer(handle, result); }, Qt::QueuedConnection);
        return LookupId{handle};
    }
    return Begin(query, false, std::move(done));
}

LookupId QtResolver::ByAddress(std::uint32_t address, LookupHandler done) {
    return Begin(DottedAddress(address), true, std::move(done));
}

LookupId QtResolver::Begin(const QString& query, bool reverse, LookupHandler done) {
    auto lookup = std::make_unique<Lookup>();
    lookup->done = std::move(done);
    lookup->query = query;
    lookup->reverse = reverse;
    Lookup* raw = lookup.get();
    const std::uint64_t handle = lookups.Insert(std::move(lookup));
    raw->qtId = QHostInfo::lookupHost(query, receiver.get(), SLOT(Answered(QHostInfo)));
    byQtId[raw->qtId] = handle;
    return LookupId{handle};
}

void QtResolver::Answered(const QHostInfo& info) {
    const auto it = byQtId.find(info.lookupId());
    if (it == byQtId.end()) return;  // cancelled
    const std::uint64_t handle = it->second;
    byQtId.erase(it);
    Lookup* lookup = lookups.Find(handle);
    if (!lookup) return;
    LookupResult result = FromHostInfo(info, lookup->query, lookup->reverse);
    // Posted again: QHostInfo may answer a cached name before lookupHost returns.
    QMetaObject::invokeMethod(
        context.get(), [this, handle, result = std::move(result)] { Answer(handle, result); }, Qt::QueuedConnection);
}

void QtResolver::Cancel(LookupId id) {
    std::unique_ptr<Lookup> lookup = lookups.Take(id.value);
    if (!lookup) return;
    if (lookup->qtId >= 0) {
        byQtId.erase(lookup->qtId);
        QHostInfo::abortHostLookup(lookup->qtId);
    }
}

void QtResolver::Answer(std::uint64_t handle, LookupResult result) {
    std::unique_ptr<Lookup> lookup = lookups.Take(handle);
    if (!lookup) return;  // cancelled after the answer was on its way
    if (lookup->done) lookup->done(result);
}

std::string QtResolver::LocalHostName() const {
    // The end-to-end tests play a machine whose own name resolves nowhere
    // without renaming the machine they run on.
    if (const QByteArray name = qgetenv("ZOLV_TEST_LOCAL_HOST"); !name.isEmpty()) return name.toStdString();
    return QHostInfo::localHostName().toStdString();
}

}  // namespace zolv::qt

#include "QtResolver.moc"

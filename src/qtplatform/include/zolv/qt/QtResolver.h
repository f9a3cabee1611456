// QtResolver.h: host look-ups through QHostInfo, delivered on the loop.
#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <memory>
#include <unordered_map>

#include "zolv/platform/Resolver.h"
#include "zolv/qt/SlotMap.h"

class QHostInfo;

namespace zolv::qt {

class ResolverReceiver;

// QHostInfo resolves on its own worker threads and hands the answer back to
// this thread; the answer is then posted once more, so a handler never runs
// inside ByName or ByAddress, and is dropped when its look-up was cancelled
// in between. Only IPv4 addresses are given (DCC and SOCKS 4 carry nothing else).
class QtResolver final : public Resolver {
public:
    QtResolver();
    ~QtResolver() override;
    QtResolver(const QtResolver&) = delete;
    QtResolver& operator=(const QtResolver&) = delete;

    LookupId ByName(std::string_view name, LookupHandler done) override;
    LookupId ByAddress(std::uint32_t address, LookupHandler done) override;
    void Cancel(LookupId id) override;
    std::string LocalHostName() const override;

    std::size_t PendingLookups() const { return lookups.Size(); }

private:
    struct Lookup;
    LookupId Begin(const QString& query, bool reverse, LookupHandler done);
    void Answered(const QHostInfo& info);
    void Answer(std::uint64_t handle, LookupResult result);

    std::unique_ptr<QObject> context;
    std::unique_ptr<ResolverReceiver> receiver;
    SlotMap<Lookup> lookups;
    std::unordered_map<int, std::uint64_t> byQtId;  // QHostInfo's look-up id to ours
};

}  // namespace zolv::qt

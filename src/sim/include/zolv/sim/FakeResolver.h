// FakeResolver.h: look-ups answered from a script, through the simulated loop.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zolv/platform/Resolver.h"
#include "zolv/sim/Addresses.h"
#include "zolv/sim/HandlePool.h"
#include "zolv/sim/SimLoop.h"
#include "zolv/util/Ascii.h"

namespace zolv::sim {

// One scripted answer; `never` keeps the look-up pending for ever (for
// time-outs), `delayMs` is virtual time before the handler runs.
struct ScriptedLookup {
    LookupResult result;
    std::int64_t delayMs = 0;
    bool never = false;
};

class FakeResolver final : public Resolver {
public:
    explicit FakeResolver(SimLoop& loop);
    ~FakeResolver() override { *alive = false; }

    LookupId ByName(std::string_view name, LookupHandler done) override;
    LookupId ByAddress(std::uint32_t address, LookupHandler done) override;
    void Cancel(LookupId id) override;
    std::string LocalHostName() const override { return localName; }

    // Names compare ignoring ASCII case. A name with no script is not found,
    // except a dotted IPv4 address, which is found as itself.
    void AddHost(std::string_view name, std::vector<std::uint32_t> addresses, std::int64_t delayMs = 0);
    // Both families in the order given (IPv6 ones have `v6` set).
    void AddHostOrdered(std::string_view name, std::vector<Endpoint> ordered, std::int64_t delayMs = 0);
    void AnswerName(std::string_view name, ScriptedLookup answer);
    void NotFound(std::string_view name, std::int64_t delayMs = 0);
    void FailName(std::string_view name, std::int64_t delayMs = 0);
    void NeverAnswer(std::string_view name);
    // Reverse look-ups; an unscripted address is not found.
    void AddAddress(std::uint32_t address, std::string_view hostName, std::int64_t delayMs = 0);
    void AnswerAddress(std::uint32_t address, ScriptedLookup answer);
    void SetLocalHostName(std::string_view name) { localName = name; }

    // What was asked, in order: names as given, addresses in dotted form.
    const std::vector<std::string>& Queries() const { return queries; }
    std::size_t Pending() const { return pending.size(); }
    // Completions that did not run because their look-up was cancelled.
    std::size_t Dropped() const { return dropped; }

private:
    LookupId Begin(const ScriptedLookup& answer, LookupHandler done);

    SimLoop& loop;
    HandlePool handles;
    std::map<std::string, ScriptedLookup, LessNoCase> names;
    std::unordered_map<std::uint32_t, ScriptedLookup> addresses;
    std::unordered_map<std::uint64_t, LookupHandler> pending;
    std::vector<std::string> queries;
    std::string localName = "zolvhost";
    std::size_t dropped = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace zolv::sim

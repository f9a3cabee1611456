// FakeResolver.cpp: scripted name and address look-ups delivered on the loop.
#include "zolv/sim/FakeResolver.h"

#include <memory>

namespace zolv::sim {

// Answers name and address look-ups from scripted tables and delivers each result through the
// loop, so a handler does not run inside ByName or ByAddress. The scripting methods fill the two
// tables; a look-up records its query, picks an answer and hands it to Begin, which files the
// handler in pending under a fresh id. Whichever comes first, the posted call or Cancel, takes
// that entry out and releases the id.
FakeResolver::FakeResolver(SimLoop& simLoop) : loop(simLoop) {}

void FakeResolver::AddHost(std::string_view name, std::vector<std::uint32_t> found, std::int64_t delayMs) {
    std::vector<Endpoint> ordered;
    for (std::uint32_t address : found) ordered.push_back(Endpoint{address, 0});
    AnswerName(name, {{LookupStatus::Found, std::string(name), std::move(found), std::move(ordered)}, delayMs, false});
}

void FakeResolver::AddHostOrdered(std::string_view name, std::vector<Endpoint> ordered, std::int64_t delayMs) {
    // IPv6 endpoints stay in the ordered list alone: one v4 and two v6 entries give one address
    // and three endpoints.
    std::vector<std::uint32_t> v4;
    for (const Endpoint& endpoint : ordered)
        if (!endpoint.v6) v4.push_back(endpoint.address);
    AnswerName(name, {{LookupStatus::Found, std::string(name), std::move(v4), std::move(ordered)}, delayMs, false});
}

void FakeResolver::AnswerName(std::string_view name, ScriptedLookup answer) {
    // A second script for a name replaces the first, but look-ups already begun keep their own
    // copy of the result.
    names.insert_or_assign(std::string(name), std::move(answer));
}

void FakeResolver::NotFound(std::string_view name, std::int64_t delayMs) {
    AnswerName(name, {{LookupStatus::NotFound, {}, {}}, delayMs, false});
}

void FakeResolver::FailName(std::string_view name, std::int64_t delayMs) {
    AnswerName(name, {{LookupStatus::Failed, {}, {}}, delayMs, false});
}

void FakeResolver::NeverAnswer(std::string_view name) { AnswerName(name, {{}, 0, true}); }

void FakeResolver::AddAddress(std::uint32_t address, std::string_view hostName, std::int64_t delayMs) {
    AnswerAddress(address, {{LookupStatus::Found, std::string(hostName), {address}}, delayMs, false});
}

void FakeResolver::AnswerAddress(std::uint32_t address, ScriptedLookup answer) {
    addresses.insert_or_assign(address, std::move(answer));
}

LookupId FakeResolver::ByName(std::string_view name, LookupHandler done) {
    queries.emplace_back(name);
    // A scripted answer wins even for a dotted quad; an unscripted quad resolves to itself without
    // delay.
    if (auto it = names.find(name); it != names.end()) return Begin(it->second, std::move(done));
    ScriptedLookup answer;
    if (auto dotted = ParseDottedQuad(name))
        answer.result = {LookupStatus::Found, std::string(name), {*dotted}, {Endpoint{*dotted, 0}}};
    else
        answer.result = {LookupStatus::NotFound, {}, {}};
    return Begin(answer, std::move(done));
}

LookupId FakeResolver::ByAddress(std::uint32_t address, LookupHandler done) {
    queries.push_back(DottedQuad(address));
    if (auto it = addresses.find(address); it != addresses.end()) return Begin(it->second, std::move(done));
    return Begin({{LookupStatus::NotFound, {}, {}}, 0, false}, std::move(done));
}

LookupId FakeResolver::Begin(const ScriptedLookup& answer, LookupHandler done) {
    const LookupId id{handles.Allocate()};
    pending.emplace(id.value, std::move(done));
    // The handler stays in pending until Cancel removes it.
    if (answer.never) return id;
    auto result = std::make_shared<LookupResult>(answer.result);
    std::weak_ptr<bool> resolverAlive = alive;
    loop.PostAfter(answer.delayMs, [this, resolverAlive, id, result] {
        // The loop may outlive the resolver, so this check must come before any member is touched.
        if (resolverAlive.expired()) return;
        auto it = pending.find(id.value);
        // Cancel cannot recall the posted call, so a late result ends here and is counted.
        if (it == pending.end()) {
            ++dropped;
            return;
        }
        // Taken out of pending before it runs, because the handler may begin or cancel look-ups
        // itself.
        LookupHandler handler = std::move(it->second);
        pending.erase(it);
        handles.Release(id.value);
        if (handler) handler(*result);
    });
    return id;
}

void FakeResolver::Cancel(LookupId id) {
    if (pending.erase(id.value) > 0) handles.Release(id.value);
}

}  // namespace zolv::sim

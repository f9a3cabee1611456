// FakeCredentials.cpp: the in-memory secret store.
#include "zolv/sim/FakeCredentials.h"

namespace zolv::sim {

// Keeps secrets in a map and answers every request through a call posted to the simulated loop
// after delayMs. Whether the store works is asked when that call runs, so a change made meanwhile
// also affects requests already under way. Each posted call holds a weak pointer to alive and does
// nothing once the store is destroyed.
FakeCredentials::FakeCredentials(SimLoop& simLoop) : loop(simLoop) {}

FakeCredentials::~FakeCredentials() = default;

// Each call takes effect when its answer is delivered, as a real store's job
// finishes later, and never when the store went away meanwhile.
void FakeCredentials::Store(std::string_view key, std::string_view secret, std::function<void(bool ok)> done) {
    std::weak_ptr<bool> storeAlive = alive;
    // The views may be gone by the time the call runs, so it owns copies of both strings.
    loop.PostAfter(delayMs,
                   [this, storeAlive, key = std::string(key), secret = std::string(secret), done = std::move(done)] {
                       if (storeAlive.expired()) return;
                       const bool ok = Works();
                       if (ok) secrets[key] = secret;
                       if (done) done(ok);
                   });
}

void FakeCredentials::Load(std::string_view key, std::function<void(LoadedSecret found)> done) {
    std::weak_ptr<bool> storeAlive = alive;
    loop.PostAfter(delayMs, [this, storeAlive, key = std::string(key), done = std::move(done)] {
        if (storeAlive.expired()) return;
        LoadedSecret found;
        // A store that does not work gives Failed, while a missing key leaves found as it was
        // constructed.
        if (!Works()) {
            found.kind = LoadedSecret::Kind::Failed;
        } else if (auto secret = Stored(key)) {
            found.kind = LoadedSecret::Kind::Found;
            found.secret = std::move(*secret);
        }
        if (done) done(std::move(found));
    });
}

void FakeCredentials::Remove(std::string_view key, std::function<void(bool ok)> done) {
    std::weak_ptr<bool> storeAlive = alive;
    loop.PostAfter(delayMs, [this, storeAlive, key = std::string(key), done = std::move(done)] {
        if (storeAlive.expired()) return;
        const bool ok = Works();
        // Erasing a key that is not there still counts as success.
        if (ok) secrets.erase(key);
        if (done) done(ok);
    });
}

std::optional<std::string> FakeCredentials::Stored(std::string_view key) const {
    auto it = secrets.find(key);
    if (it == secrets.end()) return std::nullopt;
    return it->second;
}

}  // namespace zolv::sim

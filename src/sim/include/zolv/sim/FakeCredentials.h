// FakeCredentials.h: the desktop's secret store in memory, answering through the loop.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zolv/platform/Credentials.h"
#include "zolv/sim/SimLoop.h"

namespace zolv::sim {

class FakeCredentials final : public Credentials {
public:
    explicit FakeCredentials(SimLoop& loop);
    ~FakeCredentials() override;

    bool Available() const override { return available; }
    void Store(std::string_view key, std::string_view secret, std::function<void(bool ok)> done) override;
    void Load(std::string_view key, std::function<void(LoadedSecret found)> done) override;
    void Remove(std::string_view key, std::function<void(bool ok)> done) override;

    // Without a store every call fails.
    void SetAvailable(bool isAvailable) { available = isAvailable; }
    // The store exists but refuses the calls (a locked keyring).
    void SetFailing(bool isFailing) { failing = isFailing; }
    void SetDelayMs(std::int64_t ms) { delayMs = ms; }
    // What the store holds now, for the checks.
    std::optional<std::string> Stored(std::string_view key) const;
    std::size_t Count() const { return secrets.size(); }

private:
    bool Works() const { return available && !failing; }

    SimLoop& loop;
    std::map<std::string, std::string, std::less<>> secrets;
    bool available = true;
    bool failing = false;
    std::int64_t delayMs = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace zolv::sim

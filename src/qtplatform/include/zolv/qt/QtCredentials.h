// QtCredentials.h: secrets in the desktop's secret store, or in memory when there is none.
#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "zolv/platform/Credentials.h"

class QEventLoop;

namespace zolv::qt {

enum class SecretStore {
    Desktop,     // the desktop's store (Secret Service or KWallet) when one answers
    MemoryOnly,  // never leave the process
};

// Entries live under the service "zolv". Without a desktop store, Available()
// is false and the entries are kept in memory for this run only: nothing is
// ever written in the clear. Every answer arrives later on the loop; none
// arrives once the store is being destroyed.
class QtCredentials final : public Credentials {
public:
    static constexpr const char* kService = "zolv";

    explicit QtCredentials(SecretStore store = SecretStore::Desktop);
    ~QtCredentials() override;
    QtCredentials(const QtCredentials&) = delete;
    QtCredentials& operator=(const QtCredentials&) = delete;

    bool Available() const override { return available; }
    void Store(std::string_view key, std::string_view secret, std::function<void(bool ok)> done) override;
    void Load(std::string_view key, std::function<void(LoadedSecret found)> done) override;
    void Remove(std::string_view key, std::function<void(bool ok)> done) override;

private:
    void Later(std::function<void()> call);
    // A write or removal finished: its answer goes out unless the store is closing.
    void WriteFinished(std::function<void(bool ok)> done, bool ok);

    std::unique_ptr<QObject> context;
    bool available = false;
    // Writes and removals still running, waited for when the store closes so
    // that what the shut-down saved reaches the desktop's store.
    static constexpr int kCloseWaitMs = 3000;
    int writesRunning = 0;
    bool closing = false;
    QEventLoop* drain = nullptr;
    std::map<std::string, std::string, std::less<>> memory;
};

}  // namespace zolv::qt

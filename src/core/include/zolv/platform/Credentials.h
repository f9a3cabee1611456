// Credentials.h: secrets kept under the desktop's protection instead of in zolv.ini.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zolv {

class Credentials {
public:
    virtual ~Credentials() = default;
    // False when no protected store exists: the caller keeps the secret in
    // memory only and tells the user once.
    virtual bool Available() const = 0;
    // Asynchronous; `done` runs later on the loop.
    virtual void Store(std::string_view key, std::string_view secret, std::function<void(bool ok)> done) = 0;
    virtual void Load(std::string_view key, std::function<void(std::optional<std::string> secret)> done) = 0;
    virtual void Remove(std::string_view key, std::function<void(bool ok)> done) = 0;
};

}  // namespace zolv

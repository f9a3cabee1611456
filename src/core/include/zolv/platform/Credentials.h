// Credentials.h: secrets kept under the desktop's protection instead of in zolv.ini.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zolv {

// What a look-up answers. Missing and Failed differ: nothing stored under
// the key may be overwritten, a store that could not be asked (locked,
// refused, gone) may still hold something that must not be.
struct LoadedSecret {
    enum class Kind { Found, Missing, Failed };
    Kind kind = Kind::Missing;
    std::string secret;  // only with Found
};

class Credentials {
public:
    virtual ~Credentials() = default;
    // False when no protected store exists: the caller keeps the secret in
    // memory only.
    virtual bool Available() const = 0;
    // Asynchronous; `done` runs later on the loop.
    virtual void Store(std::string_view key, std::string_view secret, std::function<void(bool ok)> done) = 0;
    virtual void Load(std::string_view key, std::function<void(LoadedSecret found)> done) = 0;
    virtual void Remove(std::string_view key, std::function<void(bool ok)> done) = 0;
};

}  // namespace zolv

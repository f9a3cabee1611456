// Env.h: where the program's files are and what the environment says.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zolv {

class Env {
public:
    virtual ~Env() = default;
    // The writable directory for zolv.ini, scripts and logs, ending in "/".
    virtual std::string BaseDirectory() const = 0;
    // Read-only assets (help pages, default files), ending in "/".
    virtual std::string ShareDirectory() const = 0;
    // The running executable's full path.
    virtual std::string ProgramPath() const = 0;
    virtual std::optional<std::string> Variable(std::string_view name) const = 0;
};

}  // namespace zolv

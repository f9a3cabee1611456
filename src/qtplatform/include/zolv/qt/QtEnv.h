// QtEnv.h: the program's directories and the process environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zolv/platform/Env.h"

namespace zolv::qt {

// The base directory is the user's $XDG_CONFIG_HOME/zolv/ (~/.config/zolv/
// when that is unset or not absolute), made with mode 0700 the first time it
// is asked for. A writable zolv.ini beside the executable instead makes the
// executable's directory the base ("portable mode", e.g. on a USB stick).
//
// The share directory holds read-only assets: the source tree's resources/
// when the executable runs from its build folder, otherwise <prefix>/share/zolv/
// found relative to the executable (so an installed tree can be moved), else
// the prefix the program was configured for. The manual is its "manual/"
// folder, or the source tree's doc/manual/ when run from the build folder.
class QtEnv final : public Env {
public:
    // For the running application (QCoreApplication must exist).
    QtEnv();
    // As if the executable were `programPath`.
    explicit QtEnv(std::string programPath);

    std::string BaseDirectory() const override;
    std::string ShareDirectory() const override;
    std::string ManualDirectory() const { return manual; }
    std::string ProgramPath() const override { return programPath; }
    std::optional<std::string> Variable(std::string_view name) const override;

    bool Portable() const { return portable; }

private:
    std::string programPath;
    std::string base;
    std::string share;
    std::string manual;
    bool portable = false;
    mutable bool baseMade = false;
};

}  // namespace zolv::qt

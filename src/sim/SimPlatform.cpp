// SimPlatform.cpp: one simulated platform with a base directory of its own.
#include "zolv/sim/SimPlatform.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace zolv::sim {

// Returns the new directory's path with a trailing "/", or an empty string when it could not be
// made.
std::string MakeTempDirectory(std::string_view prefix) {
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / std::string(prefix)).string() + "XXXXXX";
    if (error) pattern = "/tmp/" + std::string(prefix) + "XXXXXX";
    // mkdtemp replaces the six X's in place, so `pattern` holds the real name afterwards.
    if (!mkdtemp(pattern.data())) return {};
    return pattern + "/";
}

SimPlatform::SimPlatform(std::string base) : env(std::string()) {
    if (base.empty()) {
        base = MakeTempDirectory();
        // Without one the core would write into whatever "/" is: stop here.
        if (base.empty()) throw std::runtime_error("cannot make a temporary base directory");
        ownsDirectory = true;
    }
    env.SetBaseDirectory(std::move(base));
    // Read back from `env`, since `base` has just been moved from.
    env.SetShareDirectory(env.BaseDirectory() + "share/");
    baseDirectory = env.BaseDirectory();
}

SimPlatform::~SimPlatform() {
    // A directory the caller passed in is left on disk.
    if (!ownsDirectory) return;
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(baseDirectory, error);
}

Platform SimPlatform::platform() {
    // Filled by position; `loop` takes two neighbouring places.
    return Platform{clock,     loop,  loop, net,      resolver, ui,  dialogs,
                    clipboard, sound, ipc,  launcher, help,     env, credentials};
}

}  // namespace zolv::sim

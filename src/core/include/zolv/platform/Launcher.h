// Launcher.h: starting other programs and opening addresses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zolv {

class Launcher {
public:
    virtual ~Launcher() = default;
    // Starts `program` (looked up on PATH when it has no `/`) with an argument
    // list; never through a shell. False when it could not be started.
    virtual bool Start(std::string_view program, const std::vector<std::string>& arguments) = 0;
    // Opens an address with the desktop's handler.
    virtual bool OpenUrl(std::string_view url) = 0;
};

}  // namespace zolv

// Sound.h: wave files and beeps.
#pragma once

#include <string_view>

namespace zolv {

enum class SoundMode {
    NoStop,     // not started while another sound plays
    Interrupt,  // stops whatever plays first
};

class Sound {
public:
    virtual ~Sound() = default;
    // Starts playing a wave file without waiting; false when it cannot start
    // (missing or unreadable file, or NoStop while a sound plays).
    virtual bool Play(std::string_view path, SoundMode mode) = 0;
    virtual void Stop() = 0;
    virtual bool Playing() const = 0;
};

}  // namespace zolv

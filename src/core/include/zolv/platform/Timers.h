// Timers.h: one-shot and repeating timers on the program's single loop.
#pragma once

#include <chrono>
#include <functional>

#include "zolv/platform/Ids.h"

namespace zolv {

enum class Repeat { Once, Every };

class Timers {
public:
    virtual ~Timers() = default;
    // `onFire` runs later on the loop, never from inside Start. A period below
    // the platform's granularity (55 ms on the desktop) is raised to it, so a
    // zero interval never turns into a busy loop. A repeating timer whose
    // handler runs late is not fired again to catch up: missed ticks are lost.
    virtual TimerId Start(std::chrono::milliseconds period, Repeat repeat, std::function<void()> onFire) = 0;
    // Stopping a finished or unknown timer does nothing. A timer stopped from
    // inside any handler never fires again, even if it was already due.
    virtual void Stop(TimerId id) = 0;
};

}  // namespace zolv

// FrameThrottle.cpp: gathering requests into one per frame.
#include "FrameThrottle.h"

#include <QTimer>

namespace zolv {

// Runs the action at once if 16 ms have passed since the last run; otherwise one timer waits out
// the rest: 10 ms after a run, it waits 6.
void FrameThrottle::Request() {
    if (pending) return;
    const qint64 since = sinceLastRun.isValid() ? sinceLastRun.elapsed() : kFrameMs;
    if (since >= kFrameMs) {
        Run();
        return;
    }
    pending = true;
    const int mine = ++generation;
    QTimer::singleShot(int(kFrameMs - since), owner, [this, mine] {
        if (pending && mine == generation) Run();
    });
}

void FrameThrottle::Flush() {
    if (pending) Run();
}

void FrameThrottle::Run() {
    // Cleared first, so a request made by the action is gathered anew.
    pending = false;
    sinceLastRun.start();
    action();
}

}  // namespace zolv

// FrameThrottle.h: runs an action at most once per frame interval.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <functional>

namespace zolv {

// A flood changes a window thousands of times a second; what is on screen
// needs to follow only once per frame, showing the newest state. A request
// after a quiet interval runs at once, later ones are gathered into one run
// at the end of the frame.
class FrameThrottle {
public:
    static constexpr int kFrameMs = 16;  // about 60 frames a second

    FrameThrottle(QObject* owner, std::function<void()> action) : owner(owner), action(std::move(action)) {}
    void Request();
    // Runs a gathered request now (the user acted and waits for the result).
    void Flush();
    bool Pending() const { return pending; }
    // The action ran by another way: the next frame counts from now.
    void Ran() { sinceLastRun.start(); }

private:
    void Run();

    QObject* owner;
    std::function<void()> action;
    QElapsedTimer sinceLastRun;
    bool pending = false;
    int generation = 0;  // a flushed request's timer finds a newer generation
};

}  // namespace zolv

// SimLoop.h: the program's one loop on virtual time: timers and posted calls.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "zolv/platform/Poster.h"
#include "zolv/platform/Timers.h"
#include "zolv/sim/HandlePool.h"
#include "zolv/sim/SimClock.h"

namespace zolv::sim {

// Nothing happens until the test turns the loop: RunPending runs what is due
// now, AdvanceMs moves the clock and fires every timer due on the way, in time
// order (ties in the order the timers were started), running the posted calls
// after each one. The other fakes deliver their events through this loop.
class SimLoop final : public Timers, public Poster {
public:
    // The desktop's timer granularity: shorter periods are raised to it.
    static constexpr std::chrono::milliseconds kMinimumPeriod{55};
    // A turn that runs this many calls without going idle is taken for a
    // runaway (a call that posts itself for ever) and stopped.
    static constexpr std::size_t kDefaultStepLimit = 1'000'000;

    explicit SimLoop(SimClock& clock);

    TimerId Start(std::chrono::milliseconds period, Repeat repeat, std::function<void()> onFire) override;
    void Stop(TimerId id) override;
    void Post(std::function<void()> call) override;

    // Work for the fakes: runs `call` on the loop after `delayMs` of virtual
    // time, without the timer floor, and unseen by ActiveTimers.
    void PostAfter(std::int64_t delayMs, std::function<void()> call);

    // Runs posted calls and whatever is already due until nothing is left.
    // Returns the number of calls and timer firings it ran.
    std::size_t RunPending();
    // Moves virtual time forward by `ms` (negative counts as 0), firing on the
    // way; ends with the clock exactly `ms` later and the loop idle.
    std::size_t AdvanceMs(std::int64_t ms);
    std::size_t Advance(std::chrono::milliseconds duration) { return AdvanceMs(duration.count()); }
    // Advances to the next timer (the core's or a fake's) and fires what is
    // due then; false when no timer is waiting.
    bool AdvanceToNextTimer();

    bool TimerRunning(TimerId id) const;
    // The period a running timer was given after the floor, for the checks.
    std::optional<std::chrono::milliseconds> PeriodOf(TimerId id) const;
    // Virtual time of the next firing of `id`.
    std::optional<std::int64_t> DueAtMs(TimerId id) const;
    std::optional<std::int64_t> NextDueMs() const;
    std::size_t ActiveTimers() const;  // the core's timers only
    std::size_t PendingPosts() const { return posts.size(); }

    void SetStepLimit(std::size_t limit) { stepLimit = limit; }
    // True once a turn was cut short by the step limit.
    bool RanAway() const { return ranAway; }

    SimClock& clock() { return simClock; }
    std::int64_t NowMs() const { return simClock.MonotonicMs(); }

private:
    struct Entry {
        std::uint64_t id = 0;
        std::int64_t due = 0;
        std::int64_t period = 0;
        Repeat repeat = Repeat::Once;
        std::uint64_t order = 0;
        bool internal = false;
        std::shared_ptr<std::function<void()>> onFire;
    };

    bool RunPosts(std::size_t& steps);
    bool FireNextDue(std::int64_t limit);
    std::vector<Entry>::iterator NextDue(std::int64_t limit);
    const Entry* Find(TimerId id) const;

    SimClock& simClock;
    std::vector<Entry> timers;
    std::deque<std::function<void()>> posts;
    HandlePool handles;
    std::uint64_t nextOrder = 1;
    std::size_t stepLimit = kDefaultStepLimit;
    bool ranAway = false;
};

}  // namespace zolv::sim

// SimLoop.cpp: timers and posted calls on virtual time.
#include "zolv/sim/SimLoop.h"

#include <algorithm>

namespace zolv::sim {

SimLoop::SimLoop(SimClock& clock) : simClock(clock) {}

TimerId SimLoop::Start(std::chrono::milliseconds period, Repeat repeat, std::function<void()> onFire) {
    const std::int64_t ms = std::max(period, kMinimumPeriod).count();
    Entry entry;
    entry.id = handles.Allocate();
    entry.due = NowMs() + ms;
    entry.period = ms;
    entry.repeat = repeat;
    entry.order = nextOrder++;
    entry.onFire = std::make_shared<std::function<void()>>(std::move(onFire));
    timers.push_back(std::move(entry));
    return TimerId{timers.back().id};
}

void SimLoop::Stop(TimerId id) {
    auto it =
        std::find_if(timers.begin(), timers.end(), [&](const Entry& e) { return !e.internal && e.id == id.value; });
    if (it == timers.end()) return;
    handles.Release(it->id);
    timers.erase(it);
}

void SimLoop::Post(std::function<void()> call) { posts.push_back(std::move(call)); }

void SimLoop::PostAfter(std::int64_t delayMs, std::function<void()> call) {
    if (delayMs <= 0) {
        Post(std::move(call));
        return;
    }
    Entry entry;
    entry.due = NowMs() + delayMs;
    entry.repeat = Repeat::Once;
    entry.order = nextOrder++;
    entry.internal = true;
    entry.onFire = std::make_shared<std::function<void()>>(std::move(call));
    timers.push_back(std::move(entry));
}

bool SimLoop::RunPosts(std::size_t& steps) {
    while (!posts.empty()) {
        if (steps >= stepLimit) {
            // Left queued: the test sees RanAway and may still look at them.
            ranAway = true;
            return false;
        }
        // Moved out first: the call may post more, which lands behind it.
        auto call = std::move(posts.front());
        posts.pop_front();
        ++steps;
        if (call) call();
    }
    return true;
}

std::vector<SimLoop::Entry>::iterator SimLoop::NextDue(std::int64_t limit) {
    auto best = timers.end();
    for (auto it = timers.begin(); it != timers.end(); ++it) {
        if (it->due > limit) continue;
        if (best == timers.end() || it->due < best->due || (it->due == best->due && it->order < best->order)) best = it;
    }
    return best;
}

bool SimLoop::FireNextDue(std::int64_t limit) {
    auto it = NextDue(limit);
    if (it == timers.end()) return false;
    if (it->due > NowMs()) simClock.AdvanceMs(it->due - NowMs());
    // Held here so that a handler stopping its own timer does not destroy the
    // function while it runs.
    auto onFire = it->onFire;
    if (it->repeat == Repeat::Once) {
        if (!it->internal) handles.Release(it->id);
        timers.erase(it);
    } else {
        // Re-armed before the handler runs, as the desktop does. Ticks the
        // loop was too late for are dropped, never fired in a burst.
        std::int64_t next = it->due + it->period;
        if (next <= NowMs()) next += (NowMs() - next) / it->period * it->period + it->period;
        it->due = next;
    }
    if (*onFire) (*onFire)();
    return true;
}

std::size_t SimLoop::RunPending() { return AdvanceMs(0); }

std::size_t SimLoop::AdvanceMs(std::int64_t ms) {
    const std::int64_t target = NowMs() + std::max<std::int64_t>(ms, 0);
    std::size_t total = 0;
    std::size_t steps = 0;  // since virtual time last moved
    for (;;) {
        const std::size_t before = steps;
        const bool idle = RunPosts(steps);
        total += steps - before;
        if (!idle) break;
        const std::int64_t then = NowMs();
        if (!FireNextDue(target)) break;
        ++total;
        // A long stretch of virtual time may hold any number of firings; only
        // work that never lets time move counts towards a runaway.
        steps = NowMs() != then ? 0 : steps + 1;
    }
    if (NowMs() < target) simClock.AdvanceMs(target - NowMs());
    return total;
}

bool SimLoop::AdvanceToNextTimer() {
    RunPending();
    const auto due = NextDueMs();
    if (!due) return false;
    AdvanceMs(*due - NowMs());
    return true;
}

const SimLoop::Entry* SimLoop::Find(TimerId id) const {
    for (const Entry& e : timers)
        if (!e.internal && e.id == id.value) return &e;
    return nullptr;
}

bool SimLoop::TimerRunning(TimerId id) const { return Find(id) != nullptr; }

std::optional<std::chrono::milliseconds> SimLoop::PeriodOf(TimerId id) const {
    if (const Entry* e = Find(id)) return std::chrono::milliseconds(e->period);
    return std::nullopt;
}

std::optional<std::int64_t> SimLoop::DueAtMs(TimerId id) const {
    if (const Entry* e = Find(id)) return e->due;
    return std::nullopt;
}

std::optional<std::int64_t> SimLoop::NextDueMs() const {
    std::optional<std::int64_t> best;
    for (const Entry& e : timers)
        if (!best || e.due < *best) best = e.due;
    return best;
}

std::size_t SimLoop::ActiveTimers() const {
    return std::size_t(std::count_if(timers.begin(), timers.end(), [](const Entry& e) { return !e.internal; }));
}

}  // namespace zolv::sim

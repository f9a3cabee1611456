// HandlePool.h: slot numbers with generations, so a stale handle is recognised.
#pragma once

#include <cstdint>
#include <vector>

namespace zolv::sim {

// Hands out handle values as the seam describes them: the slot in the low 32
// bits, its generation in the high 32. A released slot is reused with the next
// generation, so the old value never comes back and never matches again.
class HandlePool {
public:
    std::uint64_t Allocate() {
        std::uint32_t slot;
        if (!freeSlots.empty()) {
            slot = freeSlots.back();
            freeSlots.pop_back();
        } else {
            slot = std::uint32_t(generations.size());
            generations.push_back(0);
        }
        std::uint32_t& generation = generations[slot];
        ++generation;
        live.resize(generations.size(), false);
        live[slot] = true;
        return (std::uint64_t(generation) << 32) | slot;
    }

    bool Live(std::uint64_t value) const {
        const auto slot = std::uint32_t(value & 0xFFFFFFFFu);
        const auto generation = std::uint32_t(value >> 32);
        return slot < generations.size() && live[slot] && generations[slot] == generation && generation != 0;
    }

    // Releasing a stale or unknown value does nothing.
    void Release(std::uint64_t value) {
        if (!Live(value)) return;
        const auto slot = std::uint32_t(value & 0xFFFFFFFFu);
        live[slot] = false;
        freeSlots.push_back(slot);
    }

private:
    std::vector<std::uint32_t> generations;
    std::vector<bool> live;
    std::vector<std::uint32_t> freeSlots;
};

}  // namespace zolv::sim

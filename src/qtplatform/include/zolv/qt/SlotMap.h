// SlotMap.h: objects kept under generation-counted handles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zolv::qt {

// Stores objects under handles whose low 32 bits name a slot and whose high 32
// bits carry that slot's generation. Erasing bumps the generation, so a handle
// kept by a late event or callback no longer finds anything, even after its
// slot was reused. A slot whose generation would wrap is retired, so a value is
// never handed out twice. Objects sit behind unique_ptr: a pointer from Find
// stays valid until that very handle is erased.
template <class T>
class SlotMap {
public:
    std::uint64_t Insert(std::unique_ptr<T> value) {
        std::uint32_t index;
        if (!freeSlots.empty()) {
            index = freeSlots.back();
            freeSlots.pop_back();
        } else {
            index = static_cast<std::uint32_t>(entries.size());
            entries.push_back(Slot{});
        }
        Slot& slot = entries[index];
        ++slot.generation;
        slot.value = std::move(value);
        ++count;
        return (std::uint64_t{slot.generation} << 32) | index;
    }

    T* Find(std::uint64_t handle) const {
        const auto index = static_cast<std::uint32_t>(handle & 0xffffffffu);
        const auto generation = static_cast<std::uint32_t>(handle >> 32);
        if (generation == 0 || index >= entries.size()) return nullptr;
        const Slot& slot = entries[index];
        if (slot.generation != generation) return nullptr;
        return slot.value.get();
    }

    // Takes the object out; empty when the handle is stale or unknown.
    std::unique_ptr<T> Take(std::uint64_t handle) {
        if (!Find(handle)) return nullptr;
        const auto index = static_cast<std::uint32_t>(handle & 0xffffffffu);
        Slot& slot = entries[index];
        std::unique_ptr<T> value = std::move(slot.value);
        --count;
        if (slot.generation != UINT32_MAX) freeSlots.push_back(index);
        return value;
    }

    bool Erase(std::uint64_t handle) { return Take(handle) != nullptr; }

    // Handles of every stored object, for shutting everything down.
    std::vector<std::uint64_t> Handles() const {
        std::vector<std::uint64_t> out;
        for (std::uint32_t i = 0; i < entries.size(); ++i)
            if (entries[i].value) out.push_back((std::uint64_t{entries[i].generation} << 32) | i);
        return out;
    }

    std::size_t Size() const { return count; }

private:
    struct Slot {
        std::uint32_t generation = 0;
        std::unique_ptr<T> value;
    };
    std::vector<Slot> entries;
    std::vector<std::uint32_t> freeSlots;
    std::size_t count = 0;
};

}  // namespace zolv::qt

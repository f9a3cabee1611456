// Ids.h: generation-counted handles for things the platform owns on the core's behalf.
#pragma once

#include <cstdint>
#include <functional>

namespace zolv {

// A handle is a slot number in the low 32 bits and a generation in the high 32
// bits. Implementations never hand out the same value twice in one run, so an
// event or a call that carries the handle of something already closed is
// recognised and dropped instead of reaching whatever reused its slot.
template <class Tag>
struct Id {
    std::uint64_t value = 0;

    constexpr explicit operator bool() const { return value != 0; }
    friend constexpr bool operator==(Id, Id) = default;
    friend constexpr auto operator<=>(Id, Id) = default;
};

using TimerId = Id<struct TimerTag>;
using SocketId = Id<struct SocketTag>;
using LookupId = Id<struct LookupTag>;
using WindowId = Id<struct WindowTag>;
using DialogId = Id<struct DialogTag>;

}  // namespace zolv

template <class Tag>
struct std::hash<zolv::Id<Tag>> {
    std::size_t operator()(zolv::Id<Tag> id) const noexcept { return std::hash<std::uint64_t>{}(id.value); }
};

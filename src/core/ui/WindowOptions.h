// WindowOptions.h: the bounds of the window buffers.
#pragma once

#include <cstddef>

namespace zolv {

inline constexpr int kMinBufferLines = 200;
inline constexpr int kMaxBufferLines = 30000;

}  // namespace zolv

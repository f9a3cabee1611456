// Poster.h: run a call later on the loop, in the order posted.
#pragma once

#include <functional>

namespace zolv {

class Poster {
public:
    virtual ~Poster() = default;
    // The call runs after the current handler returns, after every call
    // posted before it. Posting from inside a posted call is allowed.
    virtual void Post(std::function<void()> call) = 0;
};

}  // namespace zolv

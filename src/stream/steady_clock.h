#pragma once

#include "tokens/clock.h"

#include <chrono>

namespace monitor {

// Seconds on a clock that never jumps, for measuring spans of work on this
// machine (a wall clock set back would stretch them).
class SteadyClock final : public Clock {
public:
    double now() const override
    {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
};

}  // namespace monitor

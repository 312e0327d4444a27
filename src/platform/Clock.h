#pragma once

#include "platform/Date.h"

namespace velmora {

// Wall time and a monotonic time that keeps counting while the machine sleeps.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
    // Seconds on a clock that never goes backwards and counts suspend.
    virtual double monotonicSeconds() const = 0;
};

} // namespace velmora

#pragma once

#include "platform/Date.h"

#include <QString>

namespace velmora {

// Wall time and a monotonic time that keeps counting while the machine sleeps.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
    // Seconds on a clock that never goes backwards and counts suspend.
    virtual double monotonicSeconds() const = 0;
    // Which run of the monotonic clock this is (it starts again with the
    // machine): readings of two processes compare only within one run.
    // Empty when unknown.
    virtual QString monotonicRun() const { return {}; }
};

} // namespace velmora

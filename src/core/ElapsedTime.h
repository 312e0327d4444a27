#pragma once

#include "platform/Date.h"

namespace velmora {

// Whether `then` lies less than `seconds` before `now`. A `then` after `now`
// means the wall clock was set back since; that counts as long ago, so a clock
// change can never hold back a debounced action until the clock catches up.
inline bool happenedWithin(Date then, Date now, double seconds) {
    const double elapsed = now.timeIntervalSince(then);
    return elapsed >= 0 && elapsed < seconds;
}

// The same with the bound included: `then` at most `seconds` before `now`.
inline bool happenedWithinOrAt(Date then, Date now, double seconds) {
    const double elapsed = now.timeIntervalSince(then);
    return elapsed >= 0 && elapsed <= seconds;
}

} // namespace velmora

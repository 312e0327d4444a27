#pragma once

#include "platform/Date.h"

#include <optional>

namespace velmora {

// Whether the wall clock may be trusted to delete things by their age. A
// wall clock set forward by more than the monotonic clock says has passed
// would make everything old at once; such a time is trusted only once it has
// held for an hour of real time (it was set right, or set back meanwhile).
// A clock set back, a correction within the tolerance and slow drift are
// taken at once: they delete less, never more.
class ForwardClockHold {
public:
    static constexpr double toleranceSeconds = 120;
    static constexpr double holdSeconds = 3600;

    // Whether pruning may go by `wall` now; `monotonicSeconds` is the
    // monotonic clock read at the same moment.
    bool allowsPruning(Date wall, double monotonicSeconds);

private:
    // Wall minus monotonic time, as last trusted.
    std::optional<double> m_trustedOffset;
    // The offset of a forward jump being held, and since when.
    std::optional<double> m_heldOffset;
    double m_heldSince = 0;
};

} // namespace velmora

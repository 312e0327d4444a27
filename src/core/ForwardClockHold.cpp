#include "core/ForwardClockHold.h"

#include <QtDebug>
#include <cmath>

namespace velmora {

bool ForwardClockHold::allowsPruning(Date wall, double monotonicSeconds) {
    const double offset = wall.secondsSince1970 - monotonicSeconds;
    if (!m_trustedOffset || offset <= *m_trustedOffset + toleranceSeconds) {
        m_trustedOffset = offset;
        m_heldOffset.reset();
        return true;
    }
    if (!m_heldOffset || std::abs(offset - *m_heldOffset) > toleranceSeconds) {
        m_heldOffset = offset;
        m_heldSince = monotonicSeconds;
        qInfo("The clock was set forward by %.0f s: nothing is deleted by age until the new time has held for an "
              "hour",
              offset - *m_trustedOffset);
    }
    if (monotonicSeconds - m_heldSince < holdSeconds)
        return false;
    m_trustedOffset = offset;
    m_heldOffset.reset();
    return true;
}

} // namespace velmora

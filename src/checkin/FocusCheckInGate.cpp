#include "checkin/FocusCheckInGate.h"

namespace velmora {

bool FocusCheckInGate::shouldBlock() const {
    if (!signals)
        return true;
    return !signals().allClear();
}

} // namespace velmora

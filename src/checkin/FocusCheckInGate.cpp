#include "checkin/FocusCheckInGate.h"

namespace velmora {

bool FocusCheckInGate::shouldBlock() const {
    if (anyNotClear)
        return anyNotClear();
    if (!signals)
        return true;
    return !signals().allClear();
}

} // namespace velmora

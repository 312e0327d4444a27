#pragma once

#include "checkin/FocusCheckInSignal.h"

#include <functional>

namespace velmora {

// The last blocking rule of a check-in: is the user in a meeting, sharing the
// screen, or using the camera or the microphone? `signals` reads the system
// afresh on every call; the gate keeps nothing else.
struct FocusCheckInGate {
    std::function<FocusCheckInSignals()> signals;

    // Calls `signals` once; true unless all four are clear. A gate without a
    // signal source blocks.
    bool shouldBlock() const;
};

} // namespace velmora

#pragma once

#include "checkin/FocusCheckInSignal.h"

#include <functional>

namespace velmora {

// The last blocking rule of a check-in: is the user in a meeting, sharing the
// screen, or using the camera or the microphone? `signals` reads the system
// afresh on every call; the gate keeps nothing else.
struct FocusCheckInGate {
    std::function<FocusCheckInSignals()> signals;
    // When set, answers shouldBlock in place of reading all four `signals`:
    // whether any is not clear, read until the first that is not.
    std::function<bool()> anyNotClear;

    // True unless all four signals are clear. A gate without a signal
    // source blocks.
    bool shouldBlock() const;
};

} // namespace velmora

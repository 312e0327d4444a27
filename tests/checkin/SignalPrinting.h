#pragma once

#include "checkin/FocusCheckInSignal.h"

#include <ostream>

namespace velmora {

// Readable failure messages for signal comparisons.
inline void PrintTo(FocusCheckInSignal signal, std::ostream *os) { *os << rawValue(signal); }

inline void PrintTo(const FocusCheckInSignals &s, std::ostream *os) {
    *os << "{microphone " << rawValue(s.microphone) << ", camera " << rawValue(s.camera) << ", meeting "
        << rawValue(s.meeting) << ", screenSharing " << rawValue(s.screenSharing) << "}";
}

} // namespace velmora

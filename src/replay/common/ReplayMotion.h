#pragma once

#include "core/ScheduledAnimation.h"
#include "core/MotionCurves.h"

#include <QEasingCurve>

namespace velmora {

// The replay window's one spring: response 0.24 s, damping fraction 0.9.
using ReplaySpring = Spring<240, 900>;
inline QEasingCurve replaySpringCurve() { return ReplaySpring::curve(); }
inline int replaySpringDurationMs() { return ReplaySpring::durationMs(); }
// The strip's highlight move: ease-in-out over 0.18 s.
inline constexpr int highlightMoveDurationMs = 180;

// An animated value of the replay window; it is given the desktop's
// preferences, so the value jumps to its end under reduced motion.
class ReplayAnimation : public ScheduledAnimation {
public:
    using ScheduledAnimation::ScheduledAnimation;
};

} // namespace velmora

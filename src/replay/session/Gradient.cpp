#include "replay/session/Gradient.h"

#include <algorithm>
#include <cmath>

namespace velmora {

QLinearGradient Gradient::linearGradient(QPointF from, QPointF to) const {
    QLinearGradient painted(from, to);
    // Qt keeps one colour per location, so a hard edge (two stops at one
    // place) would lose its first colour: a stop that does not move on is
    // placed a hair after the previous one, and one that no longer fits
    // before 1 is left out.
    QGradientStops qtStops;
    qtStops.reserve(stops.size());
    for (const GradientStop &stop : stops) {
        double location = std::clamp(stop.location, 0.0, 1.0);
        if (!qtStops.isEmpty() && location <= qtStops.constLast().first)
            location = std::nextafter(qtStops.constLast().first, 2.0);
        if (location > 1.0)
            continue;
        qtStops.append({location, stop.color});
    }
    painted.setStops(qtStops);
    return painted;
}

} // namespace velmora

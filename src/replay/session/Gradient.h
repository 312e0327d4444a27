#pragma once

#include <QColor>
#include <QList>
#include <QLinearGradient>
#include <QPointF>

namespace velmora {

// One colour at one place along a gradient (0 = start, 1 = end).
struct GradientStop {
    QColor color;
    double location = 0;

    friend bool operator==(const GradientStop &, const GradientStop &) = default;
};

// The colours of a timeline bar: an ordered list of stops. A plain value with
// exact equality, so two timelines built from the same slots compare equal and
// the strip is not redrawn; it becomes a QLinearGradient only when painted.
struct Gradient {
    QList<GradientStop> stops;

    // The painter's gradient running from `from` (location 0) to `to` (location 1).
    QLinearGradient linearGradient(QPointF from, QPointF to) const;

    friend bool operator==(const Gradient &, const Gradient &) = default;
};

} // namespace velmora

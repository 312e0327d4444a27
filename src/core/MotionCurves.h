#pragma once

#include <QEasingCurve>
#include <QPointF>
#include <cmath>
#include <numbers>

namespace velmora {

// An under-damped spring released at rest at 0 towards 1: its position after
// `seconds`, for a response (the period of the undamped oscillation) and a
// damping fraction below 1.
inline double springPosition(double response, double dampingFraction, double seconds) {
    if (seconds <= 0)
        return 0;
    const double omega = 2 * std::numbers::pi / response;
    const double decay = dampingFraction * omega;
    const double damped = omega * std::sqrt(1 - dampingFraction * dampingFraction);
    return 1 - std::exp(-decay * seconds) * (std::cos(damped * seconds) + decay / damped * std::sin(damped * seconds));
}

// The time the spring takes to come within 0.1 % of its end for good.
inline double springSettleSeconds(double response, double dampingFraction) {
    const double omega = 2 * std::numbers::pi / response;
    return -std::log(0.001) / (dampingFraction * omega);
}

// One spring of the interface, by its response in milliseconds and its
// damping fraction in thousandths. Qt's easing curves take a plain function,
// so each spring is a type of its own with its own function.
template <int ResponseMs, int DampingPermille>
struct Spring {
    static_assert(ResponseMs > 0 && DampingPermille > 0 && DampingPermille < 1000);
    static constexpr double response = ResponseMs / 1000.0;
    static constexpr double dampingFraction = DampingPermille / 1000.0;

    static double settleSeconds() { return springSettleSeconds(response, dampingFraction); }
    static int durationMs() { return int(std::ceil(settleSeconds() * 1000)); }
    // Position after `seconds`; exactly 1 once settled.
    static double position(double seconds) {
        return seconds >= settleSeconds() ? 1.0 : springPosition(response, dampingFraction, seconds);
    }
    // As an easing curve over durationMs().
    static QEasingCurve curve() {
        QEasingCurve curve;
        curve.setCustomType(&progress);
        return curve;
    }

private:
    static qreal progress(qreal fraction) { return fraction >= 1 ? 1 : position(fraction * settleSeconds()); }
};

// The ease-out of the interface's fades: fast at first, gently to rest
// (the cubic Bézier 0, 0, 0.58, 1).
inline QEasingCurve easeOutCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

// The ease-in-out of the interface's changes of state: gently from rest and
// gently to rest (the cubic Bézier 0.42, 0, 0.58, 1).
inline QEasingCurve easeInOutCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace velmora

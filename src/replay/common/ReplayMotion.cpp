#include "replay/common/ReplayMotion.h"

#include "platform/Clock.h"
#include "platform/DesktopPrefs.h"
#include "platform/Scheduler.h"

#include <cmath>
#include <numbers>

namespace velmora {

namespace {

constexpr double springResponse = 0.24;
constexpr double springDamping = 0.9;
constexpr double settleTolerance = 0.001;

double springDurationSeconds() {
    const double omega = 2 * std::numbers::pi / springResponse;
    return -std::log(settleTolerance) / (springDamping * omega);
}

// The position of an under-damped spring released at 0 towards 1, at
// `progress` of the settle time; 1 exactly at the end.
qreal springProgress(qreal progress) {
    if (progress >= 1)
        return 1;
    const double omega = 2 * std::numbers::pi / springResponse;
    const double decay = springDamping * omega;
    const double damped = omega * std::sqrt(1 - springDamping * springDamping);
    const double t = progress * springDurationSeconds();
    return 1 - std::exp(-decay * t) * (std::cos(damped * t) + decay / damped * std::sin(damped * t));
}

} // namespace

QEasingCurve replaySpringCurve() {
    QEasingCurve curve;
    curve.setCustomType(springProgress);
    return curve;
}

int replaySpringDurationMs() { return int(std::ceil(springDurationSeconds() * 1000)); }

ReplayAnimation::ReplayAnimation(Clock &clock, Scheduler &scheduler, const DesktopPrefs *prefs, QObject *parent)
    : QObject(parent), m_clock(clock), m_scheduler(scheduler), m_prefs(prefs) {}

ReplayAnimation::~ReplayAnimation() = default;

void ReplayAnimation::start(const QVariant &from, const QVariant &to, const QEasingCurve &curve, int durationMs) {
    m_frames.reset();
    if ((m_prefs && m_prefs->reduceMotion()) || durationMs <= 0 || from == to) {
        m_animation.setStartValue(to);
        m_animation.setEndValue(to);
        setValue(to);
        Q_EMIT finished();
        return;
    }
    m_animation.setStartValue(from);
    m_animation.setEndValue(to);
    m_animation.setEasingCurve(curve);
    m_animation.setDuration(durationMs);
    m_animation.setCurrentTime(0);
    m_startedAt = m_clock.monotonicSeconds();
    setValue(from);
    m_frames = m_scheduler.every(frameSeconds, this, [this] { frame(); });
}

void ReplayAnimation::jumpTo(const QVariant &to) {
    m_frames.reset();
    m_animation.setStartValue(to);
    m_animation.setEndValue(to);
    setValue(to);
}

void ReplayAnimation::stop() { m_frames.reset(); }

void ReplayAnimation::frame() {
    const int elapsedMs = int((m_clock.monotonicSeconds() - m_startedAt) * 1000);
    const int duration = m_animation.duration();
    m_animation.setCurrentTime(std::min(elapsedMs, duration));
    setValue(elapsedMs >= duration ? m_animation.endValue() : m_animation.currentValue());
    if (elapsedMs >= duration) {
        m_frames.reset();
        Q_EMIT finished();
    }
}

void ReplayAnimation::setValue(const QVariant &value) {
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT valueChanged(value);
}

} // namespace velmora

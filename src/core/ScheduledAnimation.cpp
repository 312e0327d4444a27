#include "core/ScheduledAnimation.h"

#include "platform/Clock.h"
#include "platform/DesktopPrefs.h"
#include "platform/Scheduler.h"

#include <algorithm>
#include <cmath>

namespace velmora {

ScheduledAnimation::ScheduledAnimation(const Clock &clock, Scheduler &scheduler, const DesktopPrefs *prefs,
                                       QObject *parent)
    : QObject(parent), m_clock(clock), m_scheduler(scheduler), m_prefs(prefs) {}

ScheduledAnimation::~ScheduledAnimation() = default;

void ScheduledAnimation::start(const QVariant &from, const QVariant &to, const QEasingCurve &curve,
                               int durationMs) {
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
    scheduleFrame();
}

void ScheduledAnimation::jumpTo(const QVariant &to) {
    m_frames.reset();
    m_animation.setStartValue(to);
    m_animation.setEndValue(to);
    setValue(to);
}

void ScheduledAnimation::stop() { m_frames.reset(); }

void ScheduledAnimation::scheduleFrame() {
    // Frames at the display's pace, the last one at the end: time counts in
    // whole milliseconds, so it may come a little under half of one early.
    const double remaining = m_animation.duration() / 1000.0 - (m_clock.monotonicSeconds() - m_startedAt);
    m_frames = m_scheduler.after(std::clamp(remaining - 0.0004, 0.0, frameSeconds), this, [this] { frame(); });
}

void ScheduledAnimation::frame() {
    // Rounded to whole milliseconds, as the animation counts them.
    const int elapsedMs = int(std::lround((m_clock.monotonicSeconds() - m_startedAt) * 1000));
    const int duration = m_animation.duration();
    m_animation.setCurrentTime(std::min(elapsedMs, duration));
    setValue(elapsedMs >= duration ? m_animation.endValue() : m_animation.currentValue());
    if (elapsedMs >= duration) {
        m_frames.reset();
        Q_EMIT finished();
    } else {
        scheduleFrame();
    }
}

void ScheduledAnimation::setValue(const QVariant &value) {
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT valueChanged(value);
}

} // namespace velmora

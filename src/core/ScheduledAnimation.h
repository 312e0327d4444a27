#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantAnimation>
#include <memory>

namespace velmora {

class Clock;
class DesktopPrefs;
class Scheduler;
class TimerHandle;

// One animated value. The curve and the interpolation are Qt's (a
// QVariantAnimation); its frames come from the Scheduler, which sets the
// animation's time from the monotonic clock, so a simulated scheduler plays
// it through without sleeping. With desktop preferences given, the value
// jumps straight to its end while the desktop asks for reduced motion;
// without them the caller chooses its own reduced form.
class ScheduledAnimation : public QObject {
    Q_OBJECT
public:
    ScheduledAnimation(const Clock &clock, Scheduler &scheduler, const DesktopPrefs *prefs = nullptr,
                       QObject *parent = nullptr);
    ~ScheduledAnimation() override;

    void start(const QVariant &from, const QVariant &to, const QEasingCurve &curve, int durationMs);
    // Jumps to the end of a running animation, or sets the value at once.
    void jumpTo(const QVariant &to);
    void stop();
    bool isRunning() const { return bool(m_frames); }
    QVariant value() const { return m_value; }
    QVariant endValue() const { return m_animation.endValue(); }

    static constexpr double frameSeconds = 1.0 / 60.0;

Q_SIGNALS:
    void valueChanged(const QVariant &value);
    void finished();

private:
    void scheduleFrame();
    void frame();
    void setValue(const QVariant &value);

    const Clock &m_clock;
    Scheduler &m_scheduler;
    QPointer<const DesktopPrefs> m_prefs;
    QVariantAnimation m_animation;
    double m_startedAt = 0;
    QVariant m_value;
    std::unique_ptr<TimerHandle> m_frames;
};

} // namespace velmora

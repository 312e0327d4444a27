#include "platform/linux/QtScheduler.h"

#include <QTimer>
#include <cmath>

namespace velmora {

namespace {

class QtTimerHandle final : public TimerHandle {
public:
    QtTimerHandle(double seconds, bool repeat, QObject *context, std::function<void()> fn) : m_timer(new QTimer) {
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setSingleShot(!repeat);
        m_timer->setInterval(static_cast<int>(std::max(0.0, std::round(seconds * 1000.0))));
        QPointer<QObject> guard(context);
        const bool hasContext = context != nullptr;
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [guard, hasContext, fn = std::move(fn)] {
            if (hasContext && !guard)
                return;
            fn();
        });
        m_timer->start();
    }
    // deleteLater: the handle may be dropped from inside its own callback.
    ~QtTimerHandle() override {
        m_timer->stop();
        m_timer->deleteLater();
    }
    void cancel() override { m_timer->stop(); }
    bool isActive() const override { return m_timer->isActive(); }

private:
    QTimer *m_timer;
};

} // namespace

std::unique_ptr<TimerHandle> QtScheduler::after(double seconds, QObject *context, std::function<void()> fn) {
    return std::make_unique<QtTimerHandle>(seconds, false, context, std::move(fn));
}

std::unique_ptr<TimerHandle> QtScheduler::every(double seconds, QObject *context, std::function<void()> fn) {
    return std::make_unique<QtTimerHandle>(seconds, true, context, std::move(fn));
}

} // namespace velmora

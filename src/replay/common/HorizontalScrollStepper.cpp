#include "replay/common/HorizontalScrollStepper.h"

#include "model/AppModel.h"
#include "platform/Scheduler.h"

#include <QApplication>
#include <QWheelEvent>
#include <cmath>

namespace velmora {

HorizontalScrollStepper::HorizontalScrollStepper(QWidget *area, Scheduler &scheduler, OnStep onStep)
    : QObject(area), m_area(area), m_scheduler(scheduler), m_onStep(std::move(onStep)) {
    qApp->installEventFilter(this);
}

HorizontalScrollStepper::~HorizontalScrollStepper() {
    if (qApp)
        qApp->removeEventFilter(this);
}

void HorizontalScrollStepper::reset() {
    m_accumulated = 0;
    m_horizontalGesture = false;
    m_steppedInGesture = false;
}

void HorizontalScrollStepper::step(double dx) {
    if (m_onStep)
        m_onStep(dx < 0 ? +1 : -1);
}

bool HorizontalScrollStepper::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::Wheel)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !m_area || m_area->window() == m_area || widget->window() != m_area->window())
        return false;
    auto *wheel = static_cast<QWheelEvent *>(event);
    if (showsSettingsMirror) {
        reset();
        m_silence.reset();
        return false;
    }

    // A gesture's phases come with smooth scrolling only (its end may carry no delta).
    const bool pixels = !wheel->pixelDelta().isNull() || wheel->phase() != Qt::NoScrollPhase;
    const QPoint angle = wheel->angleDelta();
    const bool notchFractions =
        !pixels && (angle.x() % angleUnitsPerNotch != 0 || angle.y() % angleUnitsPerNotch != 0);
    const bool smooth = pixels || notchFractions;
    QPointF delta = pixels ? QPointF(wheel->pixelDelta()) : QPointF(angle);
    // Shift+wheel scrolls sideways, as it does elsewhere on the desktop.
    if (!pixels && delta.x() == 0 && (wheel->modifiers() & Qt::ShiftModifier))
        delta = delta.transposed();
    if (notchFractions)
        delta *= pixelsPerNotch / angleUnitsPerNotch;
    const double dx = delta.x();
    const double dy = delta.y();
    const auto startsGesture = [&] {
        const QPoint p = m_area->mapFromGlobal(wheel->globalPosition().toPoint());
        return m_area->rect().contains(p) && std::abs(dx) > std::abs(dy) && dx != 0;
    };

    if (!smooth) {
        // A wheel event stands alone: it ends any smooth gesture and makes
        // one step or passes.
        if (m_horizontalGesture) {
            reset();
            m_silence.reset();
        }
        if (!startsGesture())
            return false;
        step(dx);
        return true;
    }

    // Outside a taken gesture nothing is kept, so an event that does not
    // start one passes without any bookkeeping: every row's stepper sees
    // every wheel event of the window, at every widget it passes.
    if (!m_horizontalGesture && !startsGesture())
        return false;

    const Qt::ScrollPhase phase = wheel->phase();
    if (phase == Qt::NoScrollPhase) {
        // No phases: silence marks the gesture's end.
        if (!m_silence || !m_silence->isActive())
            reset();
        m_silence = m_scheduler.after(gestureSilenceSeconds, this, [this] {
            m_silence.reset();
            reset();
        });
    } else {
        m_silence.reset();
        if (phase == Qt::ScrollBegin)
            reset();
        if (phase == Qt::ScrollMomentum)
            return m_horizontalGesture;
    }

    if (!m_horizontalGesture) {
        if (!startsGesture())
            return false;
        m_horizontalGesture = true;
    }
    if (phase == Qt::ScrollEnd) {
        m_accumulated = 0;
        return true;
    }
    m_accumulated += dx;
    const double needed = notchFractions && !m_steppedInGesture ? pixelsPerNotch : pixelsPerStep;
    if (std::abs(m_accumulated) >= needed) {
        step(m_accumulated);
        m_accumulated = 0; // what lies beyond one step is dropped
        m_steppedInGesture = true;
    }
    return true;
}

} // namespace velmora

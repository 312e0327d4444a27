#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace velmora {

class Scheduler;
class TimerHandle;

// Turns horizontal scrolling that starts over an area (the still carousel,
// the kind legend chip) into single steps of +1 or −1 and leaves vertical
// scrolling to the scroll views. It watches the wheel events of the area's
// window as an application event filter, so it covers its area without
// taking clicks.
//
// A gesture is judged once: its events pass until one lies inside the area,
// moves more horizontally than vertically and has a horizontal delta; from
// then on the whole gesture is taken, its vertical motion included. X11
// wheel events carry no gesture phases, so a gesture ends after
// `gestureSilenceSeconds` without events (events that do carry phases end it
// at their end phase). The horizontal angle delta is summed; every
// `stepDistance` of it gives one step (a leftward delta steps forward), at
// most `maxStepsPerGesture` per gesture, so one swipe cannot run through the
// whole carousel. While the settings show every event passes and a gesture
// in progress is forgotten. Main thread only.
class HorizontalScrollStepper : public QObject {
    Q_OBJECT
public:
    using OnStep = std::function<void(int step)>;

    // One notch of a wheel, in Qt's angle units (eighths of a degree).
    static constexpr double stepDistance = 120;
    static constexpr double gestureSilenceSeconds = 0.2;
    static constexpr int maxStepsPerGesture = 3;

    HorizontalScrollStepper(QWidget *area, Scheduler &scheduler, OnStep onStep = {});
    ~HorizontalScrollStepper() override;

    void setOnStep(OnStep onStep) { m_onStep = std::move(onStep); }
    bool isInHorizontalGesture() const { return m_horizontalGesture; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reset();

    QPointer<QWidget> m_area;
    Scheduler &m_scheduler;
    OnStep m_onStep;
    double m_accumulated = 0;
    bool m_horizontalGesture = false;
    int m_stepsInGesture = 0;
    std::unique_ptr<TimerHandle> m_silence; // running while a phaseless gesture lasts
};

} // namespace velmora

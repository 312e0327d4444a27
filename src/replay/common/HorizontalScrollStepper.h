#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace velmora {

class Scheduler;
class TimerHandle;

// Turns horizontal scrolling that starts over an area (the still carousel)
// into single steps of +1 or −1 and leaves vertical scrolling to the scroll
// views. It watches the wheel events of the area's window as an application
// event filter, so it covers its area without taking clicks. A leftward
// delta steps forward.
//
// A wheel (events of whole notches of angle only: X11's wheel buttons, the
// horizontal ones 6 and 7 among them) is judged event by event: one over the
// area that moves more horizontally than vertically makes exactly one step,
// whatever its size; Shift turns a vertical wheel sideways.
//
// Smooth scrolling (events with a pixel delta, such as a touchpad's under
// Wayland) is judged once per gesture: its events pass until one lies inside
// the area, moves more horizontally than vertically and has a horizontal
// delta; from then on the whole gesture is taken, its vertical motion and
// its coasting included, and every `pixelsPerStep` of horizontal travel
// makes one step (what lies beyond one step is dropped), with no bound per
// gesture. A gesture ends at its end phase or, as X11 gives no phases, after
// `gestureSilenceSeconds` without events. While the settings show every
// event passes and a gesture in progress is forgotten. Main thread only.
//
// X11 gives a touchpad's scrolling (and a high-resolution wheel's) as
// fractions of a notch of angle, without pixels: those are smooth scrolling
// too, read at `pixelsPerNotch` a notch (the libinput driver's scroll
// increment). The two cannot be told apart, so such a gesture makes its
// first step after one notch of travel, as a wheel's notch does, and the
// next ones every `pixelsPerStep`.
class HorizontalScrollStepper : public QObject {
    Q_OBJECT
public:
    using OnStep = std::function<void(int step)>;

    static constexpr double pixelsPerStep = 36;
    static constexpr double gestureSilenceSeconds = 0.2;
    static constexpr int angleUnitsPerNotch = 120;
    static constexpr double pixelsPerNotch = 15;

    HorizontalScrollStepper(QWidget *area, Scheduler &scheduler, OnStep onStep = {});
    ~HorizontalScrollStepper() override;

    void setOnStep(OnStep onStep) { m_onStep = std::move(onStep); }
    bool isInHorizontalGesture() const { return m_horizontalGesture; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reset();
    void step(double dx);

    QPointer<QWidget> m_area;
    Scheduler &m_scheduler;
    OnStep m_onStep;
    double m_accumulated = 0;
    bool m_horizontalGesture = false;
    bool m_steppedInGesture = false;
    std::unique_ptr<TimerHandle> m_silence; // running while a phaseless gesture lasts
};

} // namespace velmora

#pragma once

#include "checkin/CheckInPanel.h"
#include "checkin/CheckInPresentation.h"
#include "checkin/FocusCheckInPresenter.h"
#include "platform/Scheduler.h"

#include <QPointer>
#include <QRect>
#include <QSize>
#include <functional>
#include <memory>

namespace velmora {

class Clock;
class Displays;
struct Platform;

// Puts the check-in prompt on screen in a floating panel 20 pixels above
// the bottom of the main screen's free area, and drives its entrance: a
// small pill, after 0.24 s the question word by word, then the note field.
// The panel takes the keyboard only when the user clicks its card. Keeps the
// last prompt's panel and state after hiding it; the next show replaces
// them. Main thread only.
class PanelCheckInPresenter final : public FocusCheckInPresenter {
public:
    static constexpr int panelHeight = 196;
    static constexpr double bottomMargin = 20;
    static constexpr double entranceDelay = 0.24;

    // `reduceMotion` reads the desktop's setting; none means off.
    PanelCheckInPresenter(Clock &clock, Scheduler &scheduler, Displays &displays,
                          std::function<bool()> reduceMotion = {});
    PanelCheckInPresenter(const Platform &platform, std::function<bool()> reduceMotion = {});
    ~PanelCheckInPresenter() override;

    void show(const FocusCheckInController::Prompt &prompt, std::function<void(const QString &)> onSave,
              std::function<void()> onDismiss) override;
    void hide() override;
    void setTitle(const QString &title) override;

    // Width from the title's drawn width and the free width of the screen.
    static QSize panelSize(double titleWidth, double visibleWidth);
    // The title's width in the prompt's font.
    static double titleWidth(const QString &title);
    // The part of a w x h panel that takes the mouse in `phase`, origin top left.
    static QRect hitBox(CheckInPresentation::Phase phase, double fieldHeight, const QSize &bounds);

    CheckInPanel *panel() const { return m_panel; }
    CheckInContainerView *container() const { return m_container; }
    CheckInPresentation *presentation() const { return m_presentation.get(); }
    // Gives the note field the keyboard, the caret at the end when asked.
    void focusNoteField(bool moveCaretToEnd);
    void finishReveal(CheckInPresentation *presentation);

private:
    void runEntrance(std::weak_ptr<CheckInPresentation> presentation);
    void setPhase(CheckInPresentation &presentation, CheckInPresentation::Phase phase);
    QRect currentHitBox(const QRect &bounds) const;
    void releasePanel();

    Clock &m_clock;
    Scheduler &m_scheduler;
    Displays &m_displays;
    std::function<bool()> m_reduceMotion;
    // Bounds the timers and the views' closures to this presenter's life.
    std::unique_ptr<QObject> m_context;

    QPointer<CheckInPanel> m_panel;
    QPointer<CheckInContainerView> m_container;
    std::shared_ptr<CheckInPresentation> m_presentation;
    std::unique_ptr<TimerHandle> m_entranceTask;
    std::unique_ptr<TimerHandle> m_hideTask;
};

} // namespace velmora

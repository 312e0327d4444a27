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
// them. A panel taken away while the user types into it stays, with the
// keyboard, until the typing pauses for `typingPause` seconds. Main thread
// only.
class PanelCheckInPresenter final : public FocusCheckInPresenter {
public:
    static constexpr int panelHeight = 196;
    static constexpr double bottomMargin = 20;
    static constexpr double entranceDelay = 0.24;
    // A pause in typing this long ends it: longer than between the words of
    // a sentence, short enough not to keep a prompt up through a meeting.
    static constexpr double typingPause = 1.5;

    // `reduceMotion` reads the desktop's setting; none means off.
    PanelCheckInPresenter(Clock &clock, Scheduler &scheduler, Displays &displays,
                          std::function<bool()> reduceMotion = {});
    PanelCheckInPresenter(const Platform &platform, std::function<bool()> reduceMotion = {});
    ~PanelCheckInPresenter() override;

    void show(const FocusCheckInController::Prompt &prompt, std::function<void(const QString &)> onSave,
              std::function<void()> onDismiss) override;
    void hide(std::function<void(const QString &)> onGone = {}) override;
    void setTitle(const QString &title) override;
    bool holdsInput() const override;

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
    // Whether the panel has the keyboard and a key came within `typingPause`.
    bool isBeingTyped() const;
    // Fades the panel out once the typing has paused.
    void leaveAfterTyping();
    // Fades it out now, unless it is fading already.
    void leaveNow();
    // Fades the panel out and orders it out, then finishLeaving.
    void fadeOut();
    // Hands what the panel holds to the pending `onGone`, if any.
    void finishLeaving();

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
    std::unique_ptr<TimerHandle> m_typingWait;
    // Sees the keys that reach the panel (KeyWatch below).
    std::unique_ptr<QObject> m_keyWatch;
    double m_lastKeyAt = -1e300;
    // The user saved or dismissed the current prompt in the panel.
    bool m_closedByUser = false;
    // Set from hide() until the panel has gone.
    std::function<void(const QString &)> m_onGone;
};

} // namespace velmora

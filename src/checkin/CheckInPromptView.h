#pragma once

#include "checkin/CheckInChromeButton.h"
#include "checkin/CheckInPresentation.h"
#include "checkin/CheckInTextField.h"
#include "checkin/CheckInTokenReveal.h"
#include "platform/Scheduler.h"

#include <QLabel>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace velmora {

class Clock;
class ScheduledAnimation;

// The content of the check-in panel: a bar at the bottom that is a small
// pill first, then a card with the question (revealed word by word) and a
// dismiss control, and in the input phase the note field and a save
// control. It shows whatever its presentation holds and writes the note's
// text, height and live-text provider back into it. Main thread only.
//
// Motion: the prompt comes in on the check-in spring (fading in over the
// ease-out under reduce motion) and goes out over the ease-out; while
// hidden it is drawn at 0.96 of its size from the bottom centre (not under
// reduce motion). A change of phase morphs the bar from its old outline to
// the new one on the spring, and the note row rises 3 pixels as it fades in
// (no morph and no rise under reduce motion, the row only fades). The note
// field's height follows over a 0.12 s ease-out (at once under reduce
// motion). Fading needs a compositing manager, which blends the panel with
// what lies behind it; without one the panel's opacity changes at once and
// only what is drawn inside its outline moves.
class CheckInPromptView : public QWidget {
    Q_OBJECT
public:
    static constexpr int outerPadding = 4;
    // The card's material: the window's colour, letting this much less of
    // the desktop behind through.
    static constexpr double materialOpacity = 0.94;
    static constexpr int cardRadius = 24;
    static constexpr double hiddenScale = 0.96;
    static constexpr double rowRise = 3;
    static constexpr int fieldHeightMs = 120;

    CheckInPromptView(std::shared_ptr<CheckInPresentation> state, Clock &clock, Scheduler &scheduler,
                      bool compositing, std::function<void()> save, std::function<void()> dismiss,
                      std::function<void()> revealFinished, QWidget *parent = nullptr);
    ~CheckInPromptView() override;

    CheckInPresentation &state() const { return *m_state; }
    // The bar's rectangle in this view as drawn now: the pill or the card,
    // part way through a morph, scaled while the prompt comes or goes.
    QRect barRect() const;
    // The outline of the bar as drawn now: a capsule or a rounded card.
    QPainterPath barShape() const;
    // How far the prompt has come in: 0 hidden, 1 shown (a spring may pass 1).
    double presence() const;
    // The prompt's opacity and scale as drawn now.
    double opacity() const;
    double scale() const;
    // How far the bar has moved from its last outline to the present one.
    double morphProgress() const;
    // The note row's opacity and its distance below its place.
    double rowOpacity() const;
    double rowOffset() const;
    // The note field's height as drawn now (it follows the presentation's).
    double shownFieldHeight() const;
    CheckInTextField *noteField() const { return m_field; }
    CheckInTokenReveal *tokenReveal() const { return m_reveal; }
    QWidget *card() const { return m_card; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void layoutBar();
    void placeBar();
    void titleChanged();
    void visibilityChanged();
    void fieldHeightChanged();
    void phaseChanged();
    void applyPresence();
    void applyRow();
    void applyFieldHeight();
    // The bar's rectangle and corner radius once it has settled.
    QRectF settledBar() const;
    double cornerRadius(const QRectF &bar, bool pill) const;
    void currentBar(QRectF &rect, double &radius) const;

    std::shared_ptr<CheckInPresentation> m_state;
    Clock &m_clock;
    Scheduler &m_scheduler;
    const bool m_compositing;
    std::function<void()> m_save;
    std::function<void()> m_dismiss;
    std::function<void()> m_revealFinished;

    QPointer<QWidget> m_card;
    QPointer<CheckInTokenReveal> m_reveal;
    QPointer<QLabel> m_titleLabel;
    QPointer<CheckInTextField> m_field;
    QPointer<CheckInChromeButton> m_dismissButton;
    QPointer<CheckInChromeButton> m_saveButton;
    QPointer<QWidget> m_inputRow;
    CheckInPresentation::Phase m_builtPhase;
    bool m_built = false;

    ScheduledAnimation *m_presence = nullptr;
    ScheduledAnimation *m_morph = nullptr;
    ScheduledAnimation *m_row = nullptr;
    ScheduledAnimation *m_fieldHeight = nullptr;
    // The bar's place once settled; the card widget is moved while the
    // outline morphs.
    QRect m_settledBar;
    // Where the bar was when the phase last changed.
    QRectF m_morphFrom;
    double m_morphFromRadius = 0;
};

} // namespace velmora

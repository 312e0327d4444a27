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

// The content of the check-in panel: a bar at the bottom that is a small
// pill first, then a card with the question (revealed word by word) and a
// dismiss control, and in the input phase the note field and a save
// control. It shows whatever its presentation holds and writes the note's
// text, height and live-text provider back into it. Main thread only.
class CheckInPromptView : public QWidget {
    Q_OBJECT
public:
    static constexpr int outerPadding = 4;
    static constexpr int cardRadius = 24;

    CheckInPromptView(std::shared_ptr<CheckInPresentation> state, Scheduler &scheduler, std::function<void()> save,
                      std::function<void()> dismiss, std::function<void()> revealFinished,
                      QWidget *parent = nullptr);
    ~CheckInPromptView() override;

    CheckInPresentation &state() const { return *m_state; }
    // The bar's rectangle in this view: the pill or the card.
    QRect barRect() const;
    // The outline of the bar: a capsule or a rounded card.
    QPainterPath barShape() const;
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

    std::shared_ptr<CheckInPresentation> m_state;
    Scheduler &m_scheduler;
    std::function<void()> m_save;
    std::function<void()> m_dismiss;
    std::function<void()> m_revealFinished;

    QPointer<QWidget> m_card;
    QPointer<CheckInTokenReveal> m_reveal;
    QPointer<QLabel> m_titleLabel;
    QPointer<CheckInTextField> m_field;
    QPointer<CheckInChromeButton> m_dismissButton;
    QPointer<CheckInChromeButton> m_saveButton;
    CheckInPresentation::Phase m_builtPhase;
    bool m_built = false;
};

} // namespace velmora

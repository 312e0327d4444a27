#pragma once

#include "checkin/FocusCheckInPolicy.h"

#include <QPointer>
#include <QString>

namespace velmora {

class AppModel;

// What the check-in section's work-interval editor does, apart from its
// widgets: the typed text, and the one way it reaches the model. A step or a
// unit change first stores what was typed, so it starts from the value the
// user sees; every commit leaves the text showing the value stored.
class CheckInIntervalEditor {
public:
    explicit CheckInIntervalEditor(AppModel &model) : m_model(&model) {}

    const QString &text() const { return m_text; }
    // The user typed.
    void setText(const QString &text) { m_text = text; }

    // The section came on screen: the text shows the stored value.
    void shown();
    // The stored interval changed (from anywhere): the text follows it.
    void intervalChanged();
    // Return, focus loss, the section leaving the screen: the typed text,
    // read and held in range, becomes the stored interval.
    void commit();
    void increment();
    void decrement();
    // Keeps the number and reads it in `unit` (90 minutes → 90 hours).
    void chooseUnit(FocusCheckInPolicy::Unit unit);

private:
    void step(qint64 delta);
    void showStoredValue();

    QPointer<AppModel> m_model;
    QString m_text;
};

// The toggle's subtitle for the mode and interval.
QString checkInPromptSubtitle(FocusCheckInPolicy::Mode mode, const FocusCheckInPolicy::Interval &interval);
// "1 minute", "2 minutes".
QString minimumSessionText(int minutes);
// "Minutes", "Hours", "Days".
QString unitTitle(FocusCheckInPolicy::Unit unit);
// "When a session ends", "Every interval".
QString modeTitle(FocusCheckInPolicy::Mode mode);

} // namespace velmora

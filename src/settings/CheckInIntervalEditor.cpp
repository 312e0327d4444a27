#include "settings/CheckInIntervalEditor.h"

#include "model/AppModel.h"

namespace velmora {

using FocusCheckInPolicy::Interval;

void CheckInIntervalEditor::shown() { showStoredValue(); }

void CheckInIntervalEditor::intervalChanged() { showStoredValue(); }

void CheckInIntervalEditor::showStoredValue() {
    if (m_model)
        m_text = QString::number(m_model->checkInInterval().value);
}

void CheckInIntervalEditor::commit() {
    if (!m_model)
        return;
    // Stored on every commit, also when unchanged.
    m_model->setCheckInInterval(Interval::parse(m_text, m_model->checkInInterval().unit));
    showStoredValue();
}

void CheckInIntervalEditor::step(qint64 delta) {
    commit();
    if (!m_model)
        return;
    const Interval stored = m_model->checkInInterval();
    m_model->setCheckInInterval(Interval::clamped(stored.value + delta, stored.unit));
    showStoredValue();
}

void CheckInIntervalEditor::increment() { step(+1); }
void CheckInIntervalEditor::decrement() { step(-1); }

void CheckInIntervalEditor::chooseUnit(FocusCheckInPolicy::Unit unit) {
    commit();
    if (!m_model)
        return;
    m_model->setCheckInInterval(Interval::clamped(m_model->checkInInterval().value, unit));
    showStoredValue();
}

QString checkInPromptSubtitle(FocusCheckInPolicy::Mode mode, const Interval &interval) {
    if (mode == FocusCheckInPolicy::Mode::sessionEnd)
        return QStringLiteral("Asks when a working session ends (a new slot starts). Stays off during meetings and "
                              "screen sharing.");
    return QStringLiteral("Asks after ") + interval.displayText()
           + QStringLiteral(" of active work. Stays off during meetings and screen sharing.");
}

QString minimumSessionText(int minutes) {
    return QString::number(minutes) + (minutes == 1 ? QStringLiteral(" minute") : QStringLiteral(" minutes"));
}

QString unitTitle(FocusCheckInPolicy::Unit unit) {
    QString raw = FocusCheckInPolicy::rawValue(unit);
    raw[0] = raw[0].toUpper();
    return raw;
}

QString modeTitle(FocusCheckInPolicy::Mode mode) {
    return mode == FocusCheckInPolicy::Mode::sessionEnd ? QStringLiteral("When a session ends")
                                                        : QStringLiteral("Every interval");
}

} // namespace velmora

#include "checkin/CheckInPresentation.h"

#include "core/ObservedProperty.h"

namespace velmora {

CheckInPresentation::CheckInPresentation(const QString &title, bool reduceMotion, QObject *parent)
    : QObject(parent), m_title(title), m_phase(reduceMotion ? Phase::input : Phase::pill),
      m_reduceMotion(reduceMotion) {}

void CheckInPresentation::setText(const QString &text) {
    if (storeIfChanged(m_text, text))
        Q_EMIT textChanged();
}

void CheckInPresentation::setTitle(const QString &title) {
    if (storeIfChanged(m_title, title))
        Q_EMIT titleChanged();
}

void CheckInPresentation::setPhase(Phase phase) {
    if (storeIfChanged(m_phase, phase))
        Q_EMIT phaseChanged();
}

void CheckInPresentation::setFieldHeight(double height) {
    if (storeIfChanged(m_fieldHeight, height))
        Q_EMIT fieldHeightChanged();
}

void CheckInPresentation::setVisible(bool visible) {
    if (storeIfChanged(m_visible, visible))
        Q_EMIT visibleChanged();
}

void CheckInPresentation::setReduceMotion(bool reduceMotion) {
    if (storeIfChanged(m_reduceMotion, reduceMotion))
        Q_EMIT reduceMotionChanged();
}

void CheckInPresentation::setHasField(bool hasField) {
    if (storeIfChanged(m_hasField, hasField))
        Q_EMIT hasFieldChanged();
}

void CheckInPresentation::setFieldString(std::function<QString()> provider) {
    m_fieldString = provider ? std::move(provider) : [] { return QString(); };
    Q_EMIT fieldStringChanged();
}

QString CheckInPresentation::currentText() const {
    return m_hasField ? m_fieldString() : m_text;
}

} // namespace velmora

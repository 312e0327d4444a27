#include "settings/Stepper.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace velmora {

Stepper::Stepper(const QString &accessibleName, QWidget *parent) : QWidget(parent) {
    setAccessibleName(accessibleName);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_down = new QToolButton(this);
    m_down->setText(QStringLiteral("\u2212"));
    m_down->setAccessibleName(QStringLiteral("Decrement"));
    m_down->setAutoRepeat(true);
    m_up = new QToolButton(this);
    m_up->setText(QStringLiteral("+"));
    m_up->setAccessibleName(QStringLiteral("Increment"));
    m_up->setAutoRepeat(true);
    layout->addWidget(m_down);
    layout->addWidget(m_up);
    connect(m_down, &QToolButton::clicked, this, &Stepper::decremented);
    connect(m_up, &QToolButton::clicked, this, &Stepper::incremented);
}

} // namespace velmora

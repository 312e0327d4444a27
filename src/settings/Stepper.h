#pragma once

#include <QWidget>

class QToolButton;

namespace velmora {

// A pair of − / + buttons with no number of its own: the owner decides what a
// step does. Nothing can be typed into it.
class Stepper : public QWidget {
    Q_OBJECT
public:
    explicit Stepper(const QString &accessibleName, QWidget *parent = nullptr);
    QToolButton *decrementButton() const { return m_down; }
    QToolButton *incrementButton() const { return m_up; }

Q_SIGNALS:
    void decremented();
    void incremented();

private:
    QToolButton *m_down = nullptr;
    QToolButton *m_up = nullptr;
};

} // namespace velmora

#include "settings/WheelNeedsFocus.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

namespace velmora {

namespace {

class WheelFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Wheel)
            return false;
        auto *control = qobject_cast<QWidget *>(watched);
        if (!control || control->hasFocus())
            return false;
        // The pane takes the wheel: the nearest scroll area around the control.
        for (QWidget *w = control->parentWidget(); w; w = w->parentWidget()) {
            if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
                QCoreApplication::sendEvent(area->viewport(), event);
                break;
            }
        }
        return true;
    }
};

bool isValueControl(const QWidget *widget) {
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget) ||
           qobject_cast<const QAbstractSlider *>(widget);
}

} // namespace

void wheelNeedsKeyboardFocus(QWidget *root) {
    auto *filter = new WheelFilter(root);
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        // A scroll bar is a slider too, and the wheel is its own.
        if (!isValueControl(widget) || qobject_cast<QScrollBar *>(widget))
            continue;
        widget->setFocusPolicy(Qt::TabFocus);
        widget->installEventFilter(filter);
    }
}

} // namespace velmora

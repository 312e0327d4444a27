#include "replay/common/HoverCursorModifier.h"

#include "model/AppModel.h"

#include <QApplication>
#include <QEvent>

namespace velmora {

HoverCursorModifier::HoverCursorModifier(QWidget *widget, const QCursor &cursor, AppModel &model)
    : QObject(widget), m_widget(widget), m_cursor(cursor), m_model(&model) {
    widget->setAttribute(Qt::WA_Hover);
    widget->installEventFilter(this);
}

HoverCursorModifier::~HoverCursorModifier() { pop(); }

void HoverCursorModifier::pop() {
    if (!m_pushed)
        return;
    m_pushed = false;
    // Someone may have cleared the cursors already; never pop another's.
    if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == m_cursor.shape())
        QApplication::restoreOverrideCursor();
}

bool HoverCursorModifier::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_widget)
        return false;
    const QEvent::Type type = event->type();
    const bool inside = type == QEvent::Enter || type == QEvent::HoverEnter || type == QEvent::HoverMove;
    const bool leaving = type == QEvent::Leave || type == QEvent::HoverLeave;
    if ((!inside && !leaving) || !m_model || m_model->showsSettings())
        return false;
    if (inside) {
        if (m_pushed && !(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == m_cursor.shape()))
            m_pushed = false; // cleared meanwhile
        if (!m_pushed) {
            QApplication::setOverrideCursor(m_cursor);
            m_pushed = true;
        }
    } else {
        pop();
    }
    return false;
}

void restoreArrowCursor() {
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

} // namespace velmora

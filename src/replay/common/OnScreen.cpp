#include "replay/common/OnScreen.h"

#include <QEvent>

namespace velmora {

bool windowPutAway(const QWidget &widget) {
    const QWidget *window = widget.window();
    if (window->isMinimized())
        return true;
    // Hidden after it was shown (a window gets its platform window when
    // first shown), not merely not shown yet.
    return window->isHidden() && window->windowHandle() && window->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

PutAwayWindowWatch::PutAwayWindowWatch(QWidget &view) : QObject(&view), m_view(view) {}

bool PutAwayWindowWatch::putOff() {
    if (!windowPutAway(m_view))
        return false;
    // The view may have moved into another window since it was last asked.
    QWidget *window = m_view.window();
    if (window != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        m_window->installEventFilter(this);
    }
    m_waiting = true;
    return true;
}

bool PutAwayWindowWatch::eventFilter(QObject *watched, QEvent *event) {
    // Restored (its state changes) or shown again.
    if (m_waiting && watched == m_window &&
        (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Show) && !windowPutAway(m_view)) {
        m_waiting = false;
        Q_EMIT cameBack();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velmora

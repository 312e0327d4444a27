#include "replay/window/ReplayWindowChrome.h"

#include <QEvent>

namespace velmora {

ReplayWindowChrome::ReplayWindowChrome(QWidget *host) : QObject(host), m_host(host) {
    host->installEventFilter(this);
}

void ReplayWindowChrome::update() {
    if (!m_host)
        return;
    QWidget *window = m_host->window();
    if (window == m_host) // not in a window yet; a later update finds it
        return;
    window->setObjectName(replayWindowIdentifier);
    if (!m_didOrderFront && window->isVisible()) {
        m_didOrderFront = true;
        window->raise();
        window->activateWindow();
    }
}

bool ReplayWindowChrome::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_host && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange))
        update();
    return false;
}

} // namespace velmora

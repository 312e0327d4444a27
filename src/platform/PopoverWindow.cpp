#include "platform/PopoverWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaObject>

namespace velmora {

PopoverWindow::PopoverWindow(QWidget *parent) : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint) {}

PopoverWindow::~PopoverWindow() {
    if (m_watching)
        qApp->removeEventFilter(this);
}

void PopoverWindow::setAnchor(QWidget *anchor) {
    m_anchor = anchor;
    // Over the anchor's window: the desktop keeps it above that window and
    // it goes with it.
    if (anchor && parentWidget() != anchor->window())
        setParent(anchor->window(), windowFlags());
}

bool PopoverWindow::holds(const QWidget *widget) const {
    // Across windows: a menu or list a control of ours opens is ours too.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w == this)
            return true;
    return false;
}

bool PopoverWindow::event(QEvent *event) {
    if (event->type() == QEvent::WindowDeactivate)
        // Decided once the activation has settled: a list this popover opens
        // keeps it, another program or a dialog taking the keyboard does not.
        QMetaObject::invokeMethod(this, &PopoverWindow::closeUnlessActive, Qt::QueuedConnection);
    return QFrame::event(event);
}

void PopoverWindow::closeUnlessActive() {
    // Closed when the keyboard went to another program or to a dialog; the
    // window it lies over taking the keyboard back (the desktop does so
    // while the focus moves) keeps it, and a press there closes it anyway.
    if (!isVisible() || QApplication::activeWindow() == this)
        return;
    if (QWidget *popup = QApplication::activePopupWidget(); popup && holds(popup))
        return;
    if (QApplication::activeWindow() && !QApplication::activeModalWidget())
        return;
    close();
}

bool PopoverWindow::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TabletPress:
    case QEvent::TouchBegin: {
        if (!watched->isWidgetType() || !isVisible())
            break;
        auto *widget = static_cast<QWidget *>(watched);
        if (holds(widget))
            break;
        const bool onAnchor = m_anchor && (widget == m_anchor || m_anchor->isAncestorOf(widget));
        // The keyboard goes where the press puts it, or back to the anchor.
        m_returnFocus = onAnchor;
        close();
        return onAnchor;
    }
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

void PopoverWindow::keyPressEvent(QKeyEvent *event) {
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void PopoverWindow::showEvent(QShowEvent *event) {
    QFrame::showEvent(event);
    m_returnFocus = true;
    if (!m_watching) {
        qApp->installEventFilter(this);
        m_watching = true;
    }
    raise();
    activateWindow();
    // Something in it holds the keyboard, so Escape reaches it; the popover
    // itself when nothing in it takes focus.
    if (!focusWidget())
        setFocus(Qt::PopupFocusReason);
}

void PopoverWindow::closeEvent(QCloseEvent *event) {
    QFrame::closeEvent(event);
    // Had it the keyboard, the keyboard goes back to where it came from, once
    // this window is gone (the desktop moves the focus away from it then).
    const QWidget *focus = QApplication::focusWidget();
    const bool hadKeyboard = QApplication::activeWindow() == this || (focus && holds(focus));
    if (m_anchor && m_returnFocus && hadKeyboard)
        QMetaObject::invokeMethod(
            m_anchor,
            [anchor = m_anchor] {
                if (!anchor || !anchor->isVisible())
                    return;
                // Unless another popover or a dialog has taken it meanwhile.
                const QWidget *active = QApplication::activeWindow();
                if ((active && active != anchor->window()) || QApplication::activeModalWidget())
                    return;
                anchor->activateWindow();
                anchor->setFocus(Qt::PopupFocusReason);
            },
            Qt::QueuedConnection);
}

void PopoverWindow::hideEvent(QHideEvent *event) {
    QFrame::hideEvent(event);
    if (m_watching) {
        qApp->removeEventFilter(this);
        m_watching = false;
    }
}

} // namespace velmora

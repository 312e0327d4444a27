#include "checkin/CheckInPanel.h"

#include "checkin/CheckInChromeButton.h"
#include "checkin/CheckInPromptView.h"
#include "checkin/CheckInTextField.h"
#include "platform/AllDesktops.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

namespace velmora {

CheckInPanel::CheckInPanel() : QWidget(nullptr) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                   Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_X11NetWmWindowTypeNotification, false);
    setWindowTitle(QStringLiteral("Check-in"));
    setObjectName(QStringLiteral("checkin.panel"));
    setMouseTracking(true);
}

void CheckInPanel::acceptFocus() {
    if (!acceptsFocus()) {
        setAttribute(Qt::WA_ShowWithoutActivating, false);
        // Changed on the native window alone: changing the widget's flags
        // would hide and re-create it.
        if (QWindow *window = windowHandle())
            window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    }
    if (!isActiveWindow()) {
        raise();
        activateWindow();
    }
}

void CheckInPanel::ignoreMouse() {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The window's input shape, on the native window alone: its drawn shape
    // (the mask) goes on following the card while it fades.
    if (QWindow *window = windowHandle())
        window->setFlag(Qt::WindowTransparentForInput, true);
}

void CheckInPanel::closeEvent(QCloseEvent *event) {
    QWidget::closeEvent(event);
    if (auto closed = onClosed; closed && event->isAccepted())
        closed();
}

void CheckInPanel::showEvent(QShowEvent *event) {
    // Sent before the window is mapped, when the window manager reads it.
    showOnAllDesktops(windowHandle());
    QWidget::showEvent(event);
}

void CheckInPanel::keyPressEvent(QKeyEvent *event) {
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (auto escape = onEscape)
        escape();
}

CheckInContainerView::CheckInContainerView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("checkin.container"));
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
}

void CheckInContainerView::refresh() {
    const QRect box = currentHitBox();
    // The window's shape: nothing outside the card takes the mouse, so a
    // click beside it goes to the window below. The shape follows the
    // card's own outline within the hit box: without a compositing manager
    // X shows the transparent corners of a window as black.
    QRegion shape(box);
    if (const auto *view = findChild<CheckInPromptView *>(); view && !view->barRect().isEmpty())
        shape &= QRegion(view->barShape().toFillPolygon().toPolygon()).translated(view->mapTo(this, QPoint()));
    // A prompt faded out (or gone at once, without a compositing manager)
    // leaves nothing on screen.
    if (const auto *view = findChild<CheckInPromptView *>(); view && view->opacity() <= 0)
        shape = QRegion();
    if (QWidget *top = window(); top && top != this) {
        // An empty mask would mean no mask at all: keep one pixel.
        top->setMask(shape.isEmpty() ? QRegion(0, 0, 1, 1) : shape.translated(mapTo(top, QPoint())));
    }
    setCursor((isInput && isInput() && !box.isEmpty()) ? Qt::IBeamCursor : Qt::ArrowCursor);
}

QWidget *CheckInContainerView::hitAt(const QPoint &point) const {
    if (!currentHitBox().contains(point))
        return nullptr;
    QWidget *child = childAt(point);
    return child ? child : const_cast<CheckInContainerView *>(this);
}

CheckInChromeButton *CheckInContainerView::chromeButtonAt(const QPoint &point) const {
    const auto buttons = findChildren<CheckInChromeButton *>();
    for (CheckInChromeButton *button : buttons) {
        if (button->isVisibleTo(this) && button->rect().contains(button->mapFrom(this, point)))
            return button;
    }
    return nullptr;
}

bool CheckInContainerView::isInteractiveControl(const QWidget *view) const {
    for (; view && view != this; view = view->parentWidget()) {
        if (qobject_cast<const QAbstractButton *>(view))
            return true;
        if (view->objectName() == QLatin1String("checkin.dismiss") || view->objectName() == QLatin1String("checkin.save"))
            return true;
    }
    return false;
}

bool CheckInContainerView::isTextInput(const QWidget *view) const {
    for (; view && view != this; view = view->parentWidget()) {
        if (qobject_cast<const CheckInTextField *>(view) || view->objectName() == QLatin1String("checkin.field"))
            return true;
    }
    return false;
}

CheckInContainerView::CursorKind CheckInContainerView::cursorKind(const QPoint &point) const {
    const bool inside = currentHitBox().contains(point);
    if (!inside || !isInput || !isInput())
        return CursorKind::arrow;
    const QWidget *hit = hitAt(point);
    if (isInteractiveControl(hit) || chromeButtonAt(point))
        return CursorKind::pointingHand;
    return CursorKind::iBeam;
}

bool CheckInContainerView::clickToFocus(const QPoint &point) {
    const bool inside = currentHitBox().contains(point);
    const QWidget *hit = hitAt(point);
    const bool onSurface = !isInteractiveControl(hit) && !chromeButtonAt(point);
    if (!onSurface || !inside || !isInput || !isInput())
        return false;
    const bool onText = isTextInput(hit);
    if (focusField)
        focusField(!onText);
    return !onText;
}

void CheckInContainerView::mousePressEvent(QMouseEvent *event) {
    const QPoint point = event->position().toPoint();
    if (!currentHitBox().contains(point)) {
        event->ignore();
        return;
    }
    if (CheckInChromeButton *button = chromeButtonAt(point)) {
        event->accept();
        button->fire();
        return;
    }
    if (clickToFocus(point)) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

bool CheckInContainerView::event(QEvent *event) {
    // The window's shape keeps the mouse out on X11; this keeps it out where
    // a platform ignores shapes, for presses that reach the container.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!currentHitBox().contains(mouse->position().toPoint())) {
            event->ignore();
            return true;
        }
    }
    return QWidget::event(event);
}

void CheckInContainerView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    refresh();
}

} // namespace velmora

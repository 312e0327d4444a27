#include "platform/linux/X11OwnWindowHints.h"

#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace velmora {

namespace {

xcb_atom_t internAtom(xcb_connection_t *c, const char *name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

xcb_connection_t *qtConnection() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

X11OwnWindowHints::X11OwnWindowHints(QString desktopFileId, QObject *parent)
    : QObject(parent), m_desktopFileId(std::move(desktopFileId)) {
    // Windows made before this was installed get their hints now.
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window->handle())
            mark(window);
}

bool X11OwnWindowHints::eventFilter(QObject *watched, QEvent *event) {
    // Written once the X window exists and before it is mapped, so the window
    // manager and every other client see it from the start.
    if (event->type() == QEvent::PlatformSurface
        && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()
               == QPlatformSurfaceEvent::SurfaceCreated) {
        if (auto *window = qobject_cast<QWindow *>(watched); window && !window->parent())
            mark(window);
    }
    return false;
}

void X11OwnWindowHints::mark(QWindow *window) const {
    xcb_connection_t *c = qtConnection();
    if (!c || m_desktopFileId.isEmpty())
        return;
    const QByteArray id = m_desktopFileId.toUtf8();
    const xcb_atom_t utf8 = internAtom(c, "UTF8_STRING");
    for (const char *name : {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"}) {
        const xcb_atom_t property = internAtom(c, name);
        if (property != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), property, utf8, 8,
                                uint32_t(id.size()), id.constData());
    }
    xcb_flush(c);
}

} // namespace velmora

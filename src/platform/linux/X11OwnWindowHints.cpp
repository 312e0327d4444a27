#include "platform/linux/X11OwnWindowHints.h"

#include "platform/AllDesktops.h"

#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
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

void showOnAllDesktops(QWindow *window) {
    xcb_connection_t *c = window ? qtConnection() : nullptr;
    if (!c)
        return;
    const xcb_window_t id = xcb_window_t(window->winId());
    // Both forms window managers read: the desktop "all" (0xFFFFFFFF) and the
    // sticky state. Qt keeps a state it finds when it writes its own.
    const xcb_atom_t desktop = internAtom(c, "_NET_WM_DESKTOP");
    if (desktop != XCB_ATOM_NONE) {
        const uint32_t all = 0xFFFFFFFF;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &all);
    }
    const xcb_atom_t state = internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t sticky = internAtom(c, "_NET_WM_STATE_STICKY");
    if (state != XCB_ATOM_NONE && sticky != XCB_ATOM_NONE) {
        const xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 64);
        xcb_get_property_reply_t *reply = xcb_get_property_reply(c, cookie, nullptr);
        bool present = false;
        if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
            present = std::find(atoms, atoms + xcb_get_property_value_length(reply) / 4, sticky)
                      != atoms + xcb_get_property_value_length(reply) / 4;
        }
        std::free(reply);
        if (!present)
            xcb_change_property(c, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &sticky);
    }
    xcb_flush(c);
}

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

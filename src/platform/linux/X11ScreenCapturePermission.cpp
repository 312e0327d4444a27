#include "platform/linux/X11ScreenCapturePermission.h"

#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace velmora {

namespace {

bool isWaylandSession() {
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool isXWaylandServer(xcb_connection_t *c) {
    static const char name[] = "XWAYLAND";
    const xcb_query_extension_cookie_t cookie = xcb_query_extension(c, std::strlen(name), name);
    xcb_query_extension_reply_t *reply = xcb_query_extension_reply(c, cookie, nullptr);
    const bool present = reply && reply->present;
    std::free(reply);
    return present;
}

} // namespace

X11ScreenCapturePermission::X11ScreenCapturePermission(UserDefaults &defaults, Probe probe)
    : ScreenCapturePermission(defaults), m_probe(std::move(probe)) {}

bool X11ScreenCapturePermission::displayReadable() const {
    if (!m_readable)
        m_readable = m_probe();
    return m_readable;
}

bool X11ScreenCapturePermission::probeX11Display() {
    if (isWaylandSession())
        return false;
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return false;
    }
    bool readable = false;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (it.rem && !isXWaylandServer(c)) {
        xcb_get_image_cookie_t cookie =
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, it.data->root, 0, 0, 1, 1, ~0u);
        xcb_generic_error_t *error = nullptr;
        xcb_get_image_reply_t *reply = xcb_get_image_reply(c, cookie, &error);
        readable = reply != nullptr && error == nullptr;
        std::free(reply);
        std::free(error);
    }
    xcb_disconnect(c);
    return readable;
}

} // namespace velmora

#include "platform/linux/X11ScreenCapturePermission.h"

#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>

namespace velmora {

bool X11ScreenCapturePermission::preflight() const {
    if (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland"))
        return false;
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return false;
    }
    bool granted = false;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (it.rem) {
        xcb_get_image_cookie_t cookie =
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, it.data->root, 0, 0, 1, 1, ~0u);
        xcb_generic_error_t *error = nullptr;
        xcb_get_image_reply_t *reply = xcb_get_image_reply(c, cookie, &error);
        granted = reply != nullptr && error == nullptr;
        std::free(reply);
        std::free(error);
    }
    xcb_disconnect(c);
    return granted;
}

} // namespace velmora

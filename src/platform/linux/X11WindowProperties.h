#pragma once

#include "platform/linux/AppIdentity.h"
#include "platform/linux/X11Connection.h"

#include <QMargins>
#include <QString>

#include <optional>

namespace velmora {

// A text property as its type says: UTF8_STRING as UTF-8, STRING (and the
// ASCII of COMPOUND_TEXT) as Latin-1. nullopt when absent or not text.
std::optional<QString> x11Text(const X11Connection &connection, const xcb_get_property_reply_t *reply);

// _GTK_FRAME_EXTENTS (left, right, top, bottom): the shadow a client draws
// around its own window, inside the X window.
std::optional<QMargins> x11ClientShadow(const xcb_get_property_reply_t *reply);

// The pid of the client that owns `window`: XRes when the server has it
// (it cannot lie), else the window's own _NET_WM_PID.
std::optional<qint64> x11WindowOwnerPid(const X11Connection &connection, xcb_window_t window);

// What the window says about its application.
WindowAppHints x11WindowAppHints(const X11Connection &connection, xcb_window_t window);

} // namespace velmora

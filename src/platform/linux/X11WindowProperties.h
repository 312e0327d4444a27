#pragma once

#include "platform/linux/AppIdentity.h"
#include "platform/linux/X11Connection.h"

#include <QMargins>
#include <QString>

#include <optional>

namespace velmora {

// A text property as its type says: UTF8_STRING as UTF-8, COMPOUND_TEXT
// through decodeCompoundText, STRING (and any other type) as Latin-1.
// nullopt when absent or not text.
std::optional<QString> x11Text(const X11Connection &connection, const xcb_get_property_reply_t *reply);

// COMPOUND_TEXT as Xlib writes it (xterm's WM_NAME, for one): Latin-1, with
// UTF-8 between ESC % G and ESC % @. Other escape and control sequences
// (character-set designations, direction) are dropped; the bytes they
// govern are read as Latin-1, as no current client writes them for titles.
QString decodeCompoundText(const QByteArray &bytes);

// _GTK_FRAME_EXTENTS (left, right, top, bottom): the shadow a client draws
// around its own window, inside the X window.
std::optional<QMargins> x11ClientShadow(const xcb_get_property_reply_t *reply);

// The pid of the client that owns a window: XRes when the server has it (it
// cannot lie), else the window's own _NET_WM_PID. Asked first, taken after,
// so that one round trip answers it with other questions.
struct X11OwnerPidRequest {
    std::optional<xcb_res_query_client_ids_cookie_t> client;
    xcb_get_property_cookie_t netWmPid;
};
X11OwnerPidRequest x11RequestWindowOwnerPid(const X11Connection &connection, xcb_window_t window);
std::optional<qint64> x11TakeWindowOwnerPid(const X11Connection &connection, const X11OwnerPidRequest &request);

// What the window says about its application, asked with other questions
// so that one round trip answers all: request first, take the answer after.
struct X11AppHintsRequest {
    xcb_get_property_cookie_t wmClass, gtkApplicationId, kdeDesktopFile;
};
X11AppHintsRequest x11RequestWindowAppHints(const X11Connection &connection, xcb_window_t window);
WindowAppHints x11TakeWindowAppHints(const X11Connection &connection, const X11AppHintsRequest &request);

} // namespace velmora

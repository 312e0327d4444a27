#include "platform/linux/X11Workspace.h"

#include "platform/linux/AppIdentity.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11WindowProperties.h"

namespace velmora {

X11Workspace::X11Workspace(const X11Display &display, const AppIdentityResolver &identity)
    : m_display(display), m_identity(identity) {}

std::optional<FrontApplication> X11Workspace::frontmostApplication() const {
    const std::shared_ptr<X11Connection> connection = m_display.connection();
    if (!connection)
        return std::nullopt;
    const X11Connection &x = *connection;
    x.discardEvents();
    const auto active = X11Connection::cardinals(
        x.takeProperty(x.requestProperty(x.root(), X11Atom::netActiveWindow, XCB_ATOM_WINDOW, 1)).get());
    if (!active || active->isEmpty() || active->first() == XCB_WINDOW_NONE)
        return std::nullopt;
    const xcb_window_t window = active->first();
    // The hints are asked with the owner: one round trip, whether or not the
    // app turns out to be known already.
    const X11OwnerPidRequest owner = x11RequestWindowOwnerPid(x, window);
    const X11AppHintsRequest hintsRequest = x11RequestWindowAppHints(x, window);
    const std::optional<qint64> pid = x11TakeWindowOwnerPid(x, owner);
    const WindowAppHints hints = x11TakeWindowAppHints(x, hintsRequest);
    if (!pid)
        return std::nullopt;
    const AppIdentity app = m_identity.identifyWindow(pid, [&hints] { return hints; });
    return FrontApplication{*pid, app.name, app.bundleID};
}

} // namespace velmora

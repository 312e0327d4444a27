#pragma once

#include "platform/Permissions.h"

#include <functional>

namespace velmora {

// The display is readable on a real X11 server (not Wayland, not XWayland,
// where only the X clients' own windows would show) that answers a read of
// one pixel of the root window. Consent is the preference, read by the base
// class.
//
// A display found readable stays so for the session (the server we run on
// does not change), so it is probed once: the probe opens a connection of its
// own, several round trips that wait behind everything the server has queued,
// and the capture loop asks on every pass. A display not found readable is
// probed again on every ask.
class X11ScreenCapturePermission final : public ScreenCapturePermission {
public:
    using Probe = std::function<bool()>;
    explicit X11ScreenCapturePermission(UserDefaults &defaults, Probe probe = probeX11Display);
    bool displayReadable() const override;

    static bool probeX11Display();

private:
    Probe m_probe;
    mutable bool m_readable = false;
};

} // namespace velmora

#pragma once

#include "platform/Permissions.h"

namespace velmora {

// The display is readable on a real X11 server (not Wayland, not XWayland,
// where only the X clients' own windows would show) that answers a read of
// one pixel of the root window. Consent is the preference, read by the base
// class.
class X11ScreenCapturePermission final : public ScreenCapturePermission {
public:
    using ScreenCapturePermission::ScreenCapturePermission;
    bool displayReadable() const override;
};

} // namespace velmora

#pragma once

#include "platform/Permissions.h"

namespace velmora {

// Reading other windows' pixels works on an X11 session whose display lets us
// read one pixel of the root window. Wayland sessions have no such access for
// us, so the permission stays missing there and the explainer stays honest.
class X11ScreenCapturePermission final : public ScreenCapturePermission {
public:
    bool preflight() const override;
    // Nothing to ask on X11: the answer is the preflight's.
    bool request() override { return preflight(); }
};

} // namespace velmora

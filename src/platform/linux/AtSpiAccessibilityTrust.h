#pragma once

#include "platform/Permissions.h"

namespace velmora {

// Accessibility is "trusted" when the desktop's accessibility bus is enabled
// (org.a11y.Status.IsEnabled on the session bus). The request turns it on; it
// is only called on the user's explicit grant.
class AtSpiAccessibilityTrust final : public AccessibilityTrust {
public:
    bool isTrusted() const override;
    bool requestTrust() override;
};

} // namespace velmora

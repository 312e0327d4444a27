#pragma once

#include "platform/Permissions.h"

namespace velmora {

// The desktop's accessibility bus is on when org.a11y.Status.IsEnabled is
// true on the session bus; the user's "Allow" turns it on. Consent is the
// preference, read by the base class.
class AtSpiAccessibilityTrust final : public AccessibilityTrust {
public:
    using AccessibilityTrust::AccessibilityTrust;
    bool busEnabled() const override;

protected:
    void enableBus() override;
};

} // namespace velmora

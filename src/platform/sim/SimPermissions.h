#pragma once

#include "platform/Permissions.h"

namespace velmora {

// `granted`: the simulated display can be read (consent is the preference).
class SimScreenCapturePermission final : public ScreenCapturePermission {
public:
    using ScreenCapturePermission::ScreenCapturePermission;
    bool displayReadable() const override {
        ++preflightCalls;
        return granted;
    }
    bool granted = false;
    mutable int preflightCalls = 0;
};

// `trusted`: the simulated desktop's accessibility support is on (consent is
// the preference). Turning it on works unless `enableFails`.
class SimAccessibilityTrust final : public AccessibilityTrust {
public:
    using AccessibilityTrust::AccessibilityTrust;
    bool busEnabled() const override {
        ++checks;
        return trusted;
    }
    bool trusted = false;
    bool enableFails = false;
    mutable int checks = 0;
    int requests = 0;

protected:
    void enableBus() override {
        ++requests;
        if (!enableFails)
            trusted = true;
    }
};

} // namespace velmora

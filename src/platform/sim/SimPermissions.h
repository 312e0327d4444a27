#pragma once

#include "platform/Permissions.h"

namespace velmora {

class SimScreenCapturePermission final : public ScreenCapturePermission {
public:
    bool preflight() const override {
        ++preflightCalls;
        return granted;
    }
    bool request() override {
        ++requestCalls;
        if (grantOnRequest)
            granted = true;
        return granted;
    }
    bool granted = false;
    bool grantOnRequest = false;
    mutable int preflightCalls = 0;
    int requestCalls = 0;
};

class SimAccessibilityTrust final : public AccessibilityTrust {
public:
    bool isTrusted() const override {
        ++checks;
        return trusted;
    }
    bool requestTrust() override {
        ++requests;
        if (grantOnRequest)
            trusted = true;
        return trusted;
    }
    bool trusted = false;
    bool grantOnRequest = false;
    mutable int checks = 0;
    int requests = 0;
};

} // namespace velmora

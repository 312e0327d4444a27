#pragma once

namespace velmora {

// Whether the session lets us read other windows' pixels.
class ScreenCapturePermission {
public:
    virtual ~ScreenCapturePermission() = default;
    // Checks without asking the user.
    virtual bool preflight() const = 0;
    // Asks where the desktop has a way to ask; answers the state afterwards.
    virtual bool request() = 0;
};

// Whether the accessibility bus is enabled for us (the tape needs it).
class AccessibilityTrust {
public:
    virtual ~AccessibilityTrust() = default;
    // Checks without prompting.
    virtual bool isTrusted() const = 0;
    // Turns accessibility on; called only on the user's explicit grant.
    virtual bool requestTrust() = 0;
};

} // namespace velmora

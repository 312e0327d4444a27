#include "platform/Permissions.h"

#include "platform/UserDefaults.h"

namespace velmora {

bool userAllowed(const UserDefaults &defaults, const QString &key) {
    // A text or a number that happens to read as true is not a yes.
    const std::optional<DefaultsValue> value = defaults.value(key);
    return value && std::holds_alternative<bool>(*value) && std::get<bool>(*value);
}

bool ScreenCapturePermission::userAllowed() const {
    return velmora::userAllowed(m_defaults, ConsentKey::screenRecordingAllowed);
}

bool ScreenCapturePermission::request() {
    m_defaults.set(ConsentKey::screenRecordingAllowed, true);
    return preflight();
}

void ScreenCapturePermission::revoke() { m_defaults.set(ConsentKey::screenRecordingAllowed, false); }

bool AccessibilityTrust::userAllowed() const {
    return velmora::userAllowed(m_defaults, ConsentKey::accessibilityAllowed);
}

bool AccessibilityTrust::requestTrust() {
    m_defaults.set(ConsentKey::accessibilityAllowed, true);
    if (!busEnabled())
        enableBus();
    return isTrusted();
}

void AccessibilityTrust::revoke() { m_defaults.set(ConsentKey::accessibilityAllowed, false); }

} // namespace velmora

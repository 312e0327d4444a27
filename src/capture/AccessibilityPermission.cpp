#include "capture/AccessibilityPermission.h"

#include "platform/Permissions.h"

namespace velmora {

bool &accessibilityPromptShown() {
    static bool shown = false;
    return shown;
}

bool openAccessibilitySettings() { return false; }

bool requestAccessibilityTrustPrompt(AccessibilityTrust &trust) { return trust.requestTrust(); }

bool requestAccessibility(AccessibilityTrust &trust, const std::function<bool()> &openSettings) {
    if (trust.isTrusted())
        return true;
    const bool prompted = requestAccessibilityTrustPrompt(trust);
    if (prompted || trust.isTrusted())
        return true;
    if (accessibilityPromptShown() && openSettings)
        openSettings();
    accessibilityPromptShown() = true;
    return false;
}

} // namespace velmora

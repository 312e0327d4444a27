#include "capture/AccessibilityPermission.h"

#include "capture/PrivacySettings.h"

namespace velmora {

bool &accessibilityPromptShown() {
    static bool shown = false;
    return shown;
}

bool openAccessibilitySettings() { return openPrivacySettings(); }

} // namespace velmora

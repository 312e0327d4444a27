#pragma once

#include <functional>

namespace velmora {

class AccessibilityTrust;

// Set once the first failing request of this run has asked the desktop;
// never reset. Main thread only.
bool &accessibilityPromptShown();

// Opens the desktop's page where accessibility is turned on. The desktops we
// run on have no such page to link to, so nothing opens and the answer is
// false; the grant action turns accessibility on itself.
bool openAccessibilitySettings();

// Asks the desktop to turn accessibility on; true when it is on afterwards.
bool requestAccessibilityTrustPrompt(AccessibilityTrust &trust);

// The Accessibility grant action: true when trusted before or right after
// asking. The first failing request of a run only asks; every later failing
// one also opens the settings (`openSettings`).
bool requestAccessibility(AccessibilityTrust &trust,
                          const std::function<bool()> &openSettings = openAccessibilitySettings);

} // namespace velmora

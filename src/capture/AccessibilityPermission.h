#pragma once

namespace velmora {

// Set once the first Accessibility request of this run has asked the user;
// never reset: every later request goes to the privacy settings instead.
// Main thread only.
bool &accessibilityPromptShown();

// Opens the page where the user allows the tape: Velmora's own privacy
// settings. False when nothing opened.
bool openAccessibilitySettings();

} // namespace velmora

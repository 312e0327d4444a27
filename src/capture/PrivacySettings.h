#pragma once

#include <functional>

namespace velmora {

// Velmora's own privacy settings (where the user allows or revokes screen
// recording and the tape) are a window of the settings layer; the layers
// below reach it through the opener that layer installs at start-up.
// Main thread only.
void setPrivacySettingsOpener(std::function<void()> opener);

// Opens the privacy settings; false when no opener is installed.
bool openPrivacySettings();

} // namespace velmora

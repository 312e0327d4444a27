#pragma once

namespace velmora {

// Opens the page where the user allows screen recording: Velmora's own
// privacy settings (the desktop has no such page). False when nothing opened.
bool openScreenRecordingSettings();

} // namespace velmora

#pragma once

namespace velmora {

// Opens the desktop's page where the user grants screen recording. Desktops
// here have no such page (an X11 session needs no grant, a Wayland session
// gives none to us), so nothing opens and the answer is false: callers keep
// their explanation on screen rather than pointing at a page that is not
// there.
bool openScreenRecordingSettings();

} // namespace velmora

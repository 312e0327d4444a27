#pragma once

namespace velmora {

class AppModel;

// Set just before the desktop is first asked for screen-capture access and
// never reset: the desktop is asked at most once per run, every later action
// goes to the settings instead. Main thread only.
bool &screenRecordingRequested();

// The Screen Recording grant action behind every control that asks for the
// permission: granted → only the status is set; otherwise the first action of
// a run asks the desktop once; when that is refused (or on every later action)
// the settings are opened and the model polls the permission for a while.
void requestScreenRecording(AppModel &model);

// The Accessibility grant action: trusted (before or right after asking) →
// the model re-reads the trust; otherwise the model polls it for a while.
void grantAccessibility(AppModel &model);

// Re-reads both permissions without asking: what every permission view does
// when it comes on screen.
void refreshPermissions(AppModel &model);

} // namespace velmora

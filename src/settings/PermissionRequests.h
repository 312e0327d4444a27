#pragma once

namespace velmora {

class AppModel;

// Set when the user is first asked for screen recording in this run and never
// reset: the consent dialog comes at most once per run, every later action
// opens the privacy settings instead. Main thread only.
bool &screenRecordingRequested();

// The Screen Recording grant action behind every control that asks for the
// permission: granted → only the status is set; otherwise the first action of
// a run shows the consent dialog, and when its answer leaves the permission
// missing, and on every later action, the privacy settings open and the
// model polls the permission for a while.
void requestScreenRecording(AppModel &model);

// The Accessibility grant action behind every control that asks for the
// tape: trusted → only the trust is refreshed; otherwise the first action of a
// run shows the consent dialog, and the model polls the trust for a while
// when its answer leaves the tape without it; every later action opens the
// privacy settings and polls.
void requestAccessibility(AppModel &model);
// The same action under the name the permission rows use.
void grantAccessibility(AppModel &model);

// Re-reads both permissions without asking: what every permission view does
// when it comes on screen.
void refreshPermissions(AppModel &model);

// The user's answers, from a click in the consent or privacy dialog and
// nowhere else (never a script, the bus or a command-line flag). Each applies
// at once: allowing lets the next tick capture or starts the tape, revoking
// stops capture ("Needs Screen Recording") or the tape there and then.
void allowScreenRecording(AppModel &model);
void revokeScreenRecording(AppModel &model);
// Allowing also turns the desktop's accessibility support on.
void allowAccessibility(AppModel &model);
void revokeAccessibility(AppModel &model);

// Makes the privacy settings window the one that the settings links of the
// layers below open (Watcher ▸ "Open Screen Recording Settings…", the
// Accessibility link). Called once by the shell; `model` outlives the links.
void installPrivacySettings(AppModel &model);

} // namespace velmora

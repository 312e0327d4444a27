#pragma once

#include "model/AppModel.h"
#include "scripting/ScriptReplayAccess.h"
#include "scripting/ScriptWindowAccess.h"

#include <QPointer>
#include <functional>

namespace velmora {

// The model as scripting reaches it: empty until the application has made
// the model, and empty again once the model is gone. Main thread only.
QPointer<AppModel> &scriptingModel();

// How scripting finds the session of the Day Replay window on screen: the
// shell installs a lookup that answers it (through the replay window's own
// reference, replay/DayReplaySession.h's scriptingSession()), or null when
// no such window is open. Main thread only.
using ScriptReplayLookup = std::function<ScriptReplayAccess *()>;
ScriptReplayLookup &scriptingReplayLookup();
// The open replay session, or null (also without a lookup).
ScriptReplayAccess *scriptingReplay();

// The shell's windows as scripting reaches them: set by the shell for its
// lifetime, null otherwise. Main thread only.
ScriptWindowAccess *&scriptingWindows();

} // namespace velmora

#pragma once

#include "model/AppModel.h"

#include <QObject>
#include <QPointer>

namespace velmora {

// The open Day Replay window's session as scripting sees it. A plain object
// pointer until the session type exists; it never extends the session's life.
using ScriptingSessionReference = QPointer<QObject>;

// The model as scripting reaches it: empty until the application has made
// the model, and empty again once the model is gone. Main thread only.
QPointer<AppModel> &scriptingModel();

// The session of the Day Replay window that is on screen, if any: the window
// sets it when it appears and clears it when it goes, if it still holds its
// own. Main thread only.
ScriptingSessionReference &scriptingSession();

} // namespace velmora

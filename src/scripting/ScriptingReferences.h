#pragma once

#include "model/AppModel.h"

#include <QPointer>

namespace velmora {

// The model as scripting reaches it: empty until the application has made
// the model, and empty again once the model is gone. Main thread only.
// (The open Day Replay window's session is reached through
// replay/DayReplaySession.h's scriptingSession().)
QPointer<AppModel> &scriptingModel();

} // namespace velmora

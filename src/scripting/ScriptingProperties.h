#pragma once

#include "scripting/ScriptFailure.h"
#include "scripting/ScriptSlot.h"
#include "platform/Date.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace velmora {

class AppModel;
class ScriptReplayAccess;

// The application's properties as scripts read and write them. Reads never
// fail: without the model (or the replay session, where one is needed) they
// give a neutral value. Writes never fail either. Main thread only.

QList<ScriptSlot> scriptSlots();
// The start of the shown day; `now` without a model.
Date scriptSelectedDate(Date now);
bool scriptPaused();
// "Watching", "Paused", "Needs Screen Recording"; "Unknown" without a model.
QString scriptWatcherStatus();
bool scriptSettingsShowing();
bool scriptBreakdownShowing();
bool scriptSetupShowing();
bool scriptReplayVisible();
// 1-based; 0 when there is no open replay or nothing is selected.
qint64 scriptSlotIndex();
qint64 scriptStillIndex();
// The selected slot of the open replay, if any.
std::optional<ScriptSlot> scriptFocusedSlot();

// Shows the day of `date` (see showDate); nothing without a model.
void setScriptSelectedDate(Date date);
// Pauses or resumes capture when `paused` differs from the current state.
void setScriptPaused(bool paused);

// The model and the open replay session, checked in this order: the model
// exists, setup is finished, a Day Replay window is open.
struct ReplayContext {
    AppModel &model;
    ScriptReplayAccess &session;
};
std::variant<ReplayContext, ScriptFailure> resolveReplayContext();

// The model and session exist, setup is finished and the main window is on
// screen and not minimised.
bool isReplayWindowVisible();

// Selects the day of `date`; when that is another day than the shown one, an
// open replay is reloaded with its selection reset.
void showDate(Date date, AppModel &model);

} // namespace velmora

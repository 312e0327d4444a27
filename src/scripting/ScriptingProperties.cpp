#include "scripting/ScriptingProperties.h"

#include "core/DayCalendar.h"
#include "core/WatcherStatus.h"
#include "model/AppModel.h"
#include "scripting/ScriptingReferences.h"

namespace velmora {

QList<ScriptSlot> scriptSlots() {
    AppModel *model = scriptingModel();
    return model ? makeScriptSlots(*model) : QList<ScriptSlot>();
}

Date scriptSelectedDate(Date now) {
    AppModel *model = scriptingModel();
    return model ? model->selectedDate() : now;
}

bool scriptPaused() {
    AppModel *model = scriptingModel();
    return model && model->isPaused();
}

QString scriptWatcherStatus() {
    AppModel *model = scriptingModel();
    return model ? statusText(model->status()) : QStringLiteral("Unknown");
}

bool scriptSettingsShowing() {
    AppModel *model = scriptingModel();
    return model && model->showsSettings();
}

bool scriptBreakdownShowing() {
    AppModel *model = scriptingModel();
    return model && model->showsBreakdown();
}

bool scriptSetupShowing() {
    AppModel *model = scriptingModel();
    return model && !model->hasCompletedOnboarding();
}

bool scriptReplayVisible() { return isReplayWindowVisible(); }

qint64 scriptSlotIndex() {
    const auto context = resolveReplayContext();
    const ReplayContext *open = std::get_if<ReplayContext>(&context);
    if (!open || !open->session.currentSlotStillCount())
        return 0;
    return qint64(open->session.slotIndex()) + 1;
}

qint64 scriptStillIndex() {
    const auto context = resolveReplayContext();
    const ReplayContext *open = std::get_if<ReplayContext>(&context);
    if (!open)
        return 0;
    const std::optional<qsizetype> stills = open->session.currentSlotStillCount();
    const qsizetype still = open->session.stillIndex();
    if (!stills || still < 0 || still >= *stills)
        return 0;
    return qint64(still) + 1;
}

std::optional<ScriptSlot> scriptFocusedSlot() {
    const auto context = resolveReplayContext();
    const ReplayContext *open = std::get_if<ReplayContext>(&context);
    if (!open || !open->session.currentSlotStillCount())
        return std::nullopt;
    const QList<ScriptSlot> slots = makeScriptSlots(open->model);
    const qsizetype index = open->session.slotIndex();
    if (index < 0 || index >= slots.size())
        return std::nullopt;
    return slots.at(index);
}

void setScriptSelectedDate(Date date) {
    if (AppModel *model = scriptingModel())
        showDate(date, *model);
}

void setScriptPaused(bool paused) {
    AppModel *model = scriptingModel();
    if (model && paused != model->isPaused())
        model->togglePause();
}

std::variant<ReplayContext, ScriptFailure> resolveReplayContext() {
    AppModel *model = scriptingModel();
    if (!model)
        return ScriptFailure::startingUp();
    if (!model->hasCompletedOnboarding())
        return ScriptFailure::showingSetup();
    ScriptReplayAccess *session = scriptingReplay();
    if (!session)
        return ScriptFailure::windowClosed();
    return ReplayContext{*model, *session};
}

bool isReplayWindowVisible() {
    if (!std::holds_alternative<ReplayContext>(resolveReplayContext()))
        return false;
    const ScriptWindowAccess *windows = scriptingWindows();
    return windows && windows->isReplayWindowVisible();
}

void showDate(Date date, AppModel &model) {
    const bool sameDay = appCalendar().isDateInSameDay(date, model.selectedDate());
    model.selectDay(date);
    if (sameDay)
        return;
    if (ScriptReplayAccess *session = scriptingReplay())
        session->reloadResettingSelection();
}

} // namespace velmora

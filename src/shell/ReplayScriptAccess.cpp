#include "shell/ReplayScriptAccess.h"

#include "model/AppModel.h"
#include "replay/session/DayReplaySession.h"

namespace velmora {

namespace {

// Scripting asks only after ifOpen() answered this access, on the main
// thread, within one command: the session is there.
DayReplaySession &session() { return *scriptingSession(); }

} // namespace

ScriptReplayAccess *ReplayScriptAccess::ifOpen() { return scriptingSession() ? this : nullptr; }

qsizetype ReplayScriptAccess::slotCount() const { return session().segments().size(); }

qsizetype ReplayScriptAccess::slotIndex() const { return session().slotIndex(); }

qsizetype ReplayScriptAccess::stillIndex() const { return session().stillIndex(); }

std::optional<qsizetype> ReplayScriptAccess::currentSlotStillCount() const {
    const std::optional<ReplaySegment> segment = session().currentSegment();
    if (!segment)
        return std::nullopt;
    return segment->stills.size();
}

bool ReplayScriptAccess::dayMixIsEmpty() const { return session().timeline().dayMix.isEmpty(); }

void ReplayScriptAccess::jumpToSlot(qsizetype index) { session().jumpToSlot(index); }

void ReplayScriptAccess::setStillIndex(qsizetype index) { session().setStillIndex(index); }

void ReplayScriptAccess::reloadResettingSelection() { session().reload(m_model, true); }

} // namespace velmora

#pragma once

#include "scripting/ScriptReplayAccess.h"

namespace velmora {

class AppModel;
class DayReplaySession;

// Scripting's view of the open Day Replay window's session: always the one
// the window has published (scriptingSession()), read afresh on every call.
class ReplayScriptAccess final : public ScriptReplayAccess {
public:
    explicit ReplayScriptAccess(AppModel &model) : m_model(model) {}

    // This access when a Day Replay window has published its session, else
    // null: what scripting's lookup answers.
    ScriptReplayAccess *ifOpen();

    qsizetype slotCount() const override;
    qsizetype slotIndex() const override;
    qsizetype stillIndex() const override;
    std::optional<qsizetype> currentSlotStillCount() const override;
    bool dayMixIsEmpty() const override;
    void jumpToSlot(qsizetype index) override;
    void setStillIndex(qsizetype index) override;
    void reloadResettingSelection() override;

private:
    AppModel &m_model;
};

} // namespace velmora

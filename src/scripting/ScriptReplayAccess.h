#pragma once

#include <QtGlobal>
#include <optional>

namespace velmora {

// What scripting reads and drives of the open Day Replay window's session.
// The shell implements it over the real session; scripting reaches it
// through scriptingReplay(). Main thread only.
class ScriptReplayAccess {
public:
    virtual ~ScriptReplayAccess() = default;

    // How many slots (segments) the loaded day has.
    virtual qsizetype slotCount() const = 0;
    // The 0-based selected slot and the still shown in it, as the session
    // holds them (either may lie outside what exists).
    virtual qsizetype slotIndex() const = 0;
    virtual qsizetype stillIndex() const = 0;
    // The stills of the selected slot; none when no slot is selected.
    virtual std::optional<qsizetype> currentSlotStillCount() const = 0;
    // True when the day's timeline has no kind mix (no stills to break down).
    virtual bool dayMixIsEmpty() const = 0;

    // Selects slot `index` (still 0 when the slot changes) and scrolls to it.
    virtual void jumpToSlot(qsizetype index) = 0;
    // Shows still `index` of the selected slot, notifying only on a change.
    virtual void setStillIndex(qsizetype index) = 0;
    // Rebuilds the session from the model's selected day, selection reset.
    virtual void reloadResettingSelection() = 0;
};

} // namespace velmora

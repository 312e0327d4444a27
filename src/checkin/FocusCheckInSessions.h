#pragma once

#include "platform/Date.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <optional>
#include <span>

namespace velmora {

// Each date under the start of its slot of `grainMinutes` in the day
// calendar's zone; within a slot the dates keep their input order.
QMap<Date, QList<Date>> groupDatesBySlot(const QList<Date> &dates, int grainMinutes);

// Which finished slot a session-end check-in asks about.
namespace FocusCheckInSessions {

struct Target {
    Date grainStart;    // start of the slot
    Date observedStart; // first still of the slot
    Date observedEnd;   // last still (30 s after the first when all share one time)
    double duration = 0;
    QString key;        // slot key of the slot
    QString rangeLabel; // "14:30 – 14:45"

    friend bool operator==(const Target &, const Target &) = default;
};

// Whether the slot of `candidateKey` was already asked about, given the slot
// remembered last: the same slot or a later one counts; an absent, empty or
// unreadable key does not.
bool alreadyPrompted(const QString &candidateKey, const std::optional<QString> &rememberedKey);

// Reads a slot's note (day start, slot start).
using SlotNoteReader = std::function<QString(Date day, Date slotStart)>;

// The latest slot before the one holding `now` that has stills, provided its
// stills span at least `minimumSeconds`, it has no note yet and it was not
// asked about already; none otherwise. Only that one slot is considered.
//
// `stillTimes` must be sorted ascending. Only the stills near the slot
// boundary are looked at, so the call stays cheap however many days of
// stills there are.
std::optional<Target> target(Date now, int grainMinutes, std::span<const Date> stillTimes,
                             const std::optional<QString> &rememberedKey, const SlotNoteReader &slotNote,
                             double minimumSeconds);

// The end of the slot holding `now` when that slot is cut evenly: `now` lies
// in [start, start + grain) and no clock change falls in it, so any moment
// from `now` up to the end has the same current slot. None near a clock
// change, where a repeated hour maps back to its first occurrence.
std::optional<Date> evenSlotEnd(Date now, int grainMinutes, const QTimeZone &zone);

} // namespace FocusCheckInSessions

} // namespace velmora

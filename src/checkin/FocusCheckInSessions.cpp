#include "checkin/FocusCheckInSessions.h"

#include "core/DayCalendar.h"
#include "core/SlotKeys.h"
#include "core/TimeTexts.h"
#include "checkin/CheckInAnswerMerge.h"

#include <QTimeZone>
#include <algorithm>

namespace velmora {

QMap<Date, QList<Date>> groupDatesBySlot(const QList<Date> &dates, int grainMinutes) {
    const QTimeZone zone = appTimeZone();
    QMap<Date, QList<Date>> groups;
    for (Date date : dates)
        groups[slotStart(date, grainMinutes, zone)].append(date);
    return groups;
}

namespace FocusCheckInSessions {

namespace {

// A still lies at most one grain after its slot's start, plus the length of
// a clock change that repeats an hour (slots are cut on the wall clock, and
// a repeated time belongs to its first occurrence). No clock change in use
// is longer than two hours.
constexpr double kLongestClockChange = 2 * 3600.0;

bool offsetChangesBetween(const QTimeZone &zone, Date from, Date to) {
    if (!zone.hasTransitions())
        return false;
    const QTimeZone::OffsetData next = zone.nextTransition(from.addingTimeInterval(-1).toQDateTime());
    return next.atUtc.isValid() && Date::fromQDateTime(next.atUtc) <= to;
}

struct SlotStills {
    Date slot;
    Date first;
    Date last;
};

using Times = std::span<const Date>;

Times::iterator firstAtOrAfter(Times times, Date date) {
    return std::lower_bound(times.begin(), times.end(), date);
}

// The latest slot before `current` that holds stills, with its earliest and
// latest still. Away from clock changes slots follow time order, so the
// still just before `current` names the slot and the slot's stills run from
// its start up to that still: two binary searches.
std::optional<SlotStills> latestFinishedSlot(Date current, int grain, Times times, const QTimeZone &zone) {
    const double reach = grain * 60.0 + kLongestClockChange;
    const auto pastEnd = firstAtOrAfter(times, current);
    if (pastEnd == times.begin()) {
        if (!offsetChangesBetween(zone, current.addingTimeInterval(-reach), current.addingTimeInterval(reach)))
            return std::nullopt;
    } else {
        const Date latest = *std::prev(pastEnd);
        const Date slot = slotStart(latest, grain, zone);
        if (!offsetChangesBetween(zone, slot.addingTimeInterval(-reach), current.addingTimeInterval(reach)))
            return SlotStills{slot, *firstAtOrAfter(times, slot), latest};
    }

    // Near a clock change a repeated wall time maps back to its first
    // occurrence, so slots interleave in time. Look at each still that could
    // matter: no slot starts after its stills, nor more than `reach` before.
    std::optional<Date> best;
    for (auto it = firstAtOrAfter(times, current.addingTimeInterval(reach)); it != times.begin();) {
        const Date t = *--it;
        if (best && t < *best)
            break;
        const Date slot = slotStart(t, grain, zone);
        if (slot < current && (!best || slot > *best))
            best = slot;
    }
    if (!best)
        return std::nullopt;
    std::optional<SlotStills> found;
    const auto end = firstAtOrAfter(times, best->addingTimeInterval(reach));
    for (auto it = firstAtOrAfter(times, *best); it != end; ++it) {
        if (slotStart(*it, grain, zone) != *best)
            continue;
        if (!found)
            found = SlotStills{*best, *it, *it};
        found->last = *it;
    }
    return found;
}

} // namespace

bool alreadyPrompted(const QString &candidateKey, const std::optional<QString> &rememberedKey) {
    if (!rememberedKey || rememberedKey->isEmpty())
        return false;
    if (*rememberedKey == candidateKey)
        return true;
    const std::optional<qint64> candidate = slotKeySlotEpoch(candidateKey);
    const std::optional<qint64> remembered = slotKeySlotEpoch(*rememberedKey);
    return candidate && remembered && *remembered >= *candidate;
}

std::optional<Target> target(Date now, int grainMinutes, std::span<const Date> stillTimes,
                             const std::optional<QString> &rememberedKey, const SlotNoteReader &slotNote,
                             double minimumSeconds) {
    const QTimeZone zone = appTimeZone();
    const int grain = std::max(1, grainMinutes);
    const Date current = slotStart(now, grain, zone);

    const std::optional<SlotStills> slot = latestFinishedSlot(current, grain, stillTimes, zone);
    if (!slot)
        return std::nullopt;

    // One still (or stills of one instant) counts as 30 seconds.
    const std::optional<DateSpan> span = dateSpan({slot->first, slot->last}, 30.0);
    const double duration = span->end.timeIntervalSince(span->start);
    if (duration < minimumSeconds)
        return std::nullopt;

    const Date day = startOfDay(slot->slot, zone);
    if (slotNote && !isBlankText(slotNote(day, slot->slot)))
        return std::nullopt;

    const QString key = slotKey(day, slot->slot, zone);
    if (alreadyPrompted(key, rememberedKey))
        return std::nullopt;

    const DayCalendar calendar(zone);
    const Date end = calendar.dateByAddingMinutes(grain, slot->slot).value_or(slot->slot.addingTimeInterval(grain * 60.0));
    return Target{slot->slot, span->start, span->end, duration, key, timeRangeLabel(slot->slot, end)};
}

std::optional<Date> evenSlotEnd(Date now, int grainMinutes, const QTimeZone &zone) {
    const int grain = std::max(1, grainMinutes);
    const Date start = slotStart(now, grain, zone);
    const Date end = start.addingTimeInterval(grain * 60.0);
    if (now < start || !(now < end) || offsetChangesBetween(zone, start, end))
        return std::nullopt;
    return end;
}

} // namespace FocusCheckInSessions

} // namespace velmora

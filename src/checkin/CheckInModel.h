#pragma once

#include "core/SlotGrain.h"
#include "core/StillSample.h"
#include "core/WatcherStatus.h"
#include "checkin/FocusCheckInPolicy.h"
#include "platform/Date.h"

#include <QList>
#include <QString>

namespace velmora {

// What the check-in service reads and calls of the application model, and
// nothing more. The implementing object must also be a QObject: the service
// holds it weakly through that and treats a destroyed model as gone.
class CheckInModelAccess {
public:
    virtual ~CheckInModelAccess() = default;

    virtual bool checkInPromptEnabled() const = 0;
    virtual FocusCheckInPolicy::Mode checkInMode() const = 0;
    virtual FocusCheckInPolicy::Interval checkInInterval() const = 0;
    virtual int checkInMinimumSessionMinutes() const = 0;

    virtual bool isPaused() const = 0;
    virtual WatcherStatus status() const = 0;
    virtual SlotGrain slotGrain() const = 0;

    // Every still in recording order. Records are never edited in place (apart
    // from their encoding marks): any change to the list changes its length or
    // the id of its first or last still.
    virtual const QList<StillSample> &samples() const = 0;
    // Raised by one on every change of the stills list.
    virtual qint64 stillsRevision() const = 0;

    // Changes whenever any slot's note does.
    virtual qint64 slotNotesRevision() const = 0;
    // The slot's note as stored (untrimmed), or empty.
    virtual QString slotNote(Date day, Date slotStart) const = 0;
    virtual void setSlotNote(const QString &text, Date day, Date slotStart, bool immediately) = 0;
    // Shows "Saved to …" with each slot named by its start and start + grain
    // (or that nothing was saved) and marks the latest slot.
    virtual void showCheckInSaveBanner(const QList<Date> &slotStarts) = 0;
};

} // namespace velmora

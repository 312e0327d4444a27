#pragma once

#include "core/SlotKeys.h"
#include "checkin/CheckInModel.h"

#include <QHash>
#include <QObject>

namespace velmora {

// The application model as the check-in service sees it: plain settable
// fields, notes kept under the slot's primary key, and a record of every
// note write and banner.
class FakeCheckInModel : public QObject, public CheckInModelAccess {
public:
    bool checkInPromptEnabled() const override { return promptEnabled; }
    FocusCheckInPolicy::Mode checkInMode() const override { return mode; }
    FocusCheckInPolicy::Interval checkInInterval() const override { return interval; }
    int checkInMinimumSessionMinutes() const override { return minimumSessionMinutes; }
    bool isPaused() const override { return paused; }
    WatcherStatus status() const override { return watcherStatus; }
    SlotGrain slotGrain() const override { return grain; }
    const QList<StillSample> &samples() const override { return stills; }
    // The stills are edited directly here: any edit that changes the length
    // or an end counts as a new revision.
    qint64 stillsRevision() const override {
        return stills.isEmpty() ? 0
                                : qint64(qHashMulti(0, stills.size(), stills.constFirst().id, stills.constLast().id));
    }

    // The notes are edited directly here too: the revision follows their content.
    qint64 slotNotesRevision() const override {
        size_t sum = 0;
        for (auto it = notes.cbegin(); it != notes.cend(); ++it)
            sum += qHashMulti(0, it.key(), it.value());
        return qint64(sum);
    }
    QString slotNote(Date day, Date slotStart) const override {
        ++noteReads;
        return notes.value(candidateSlotKeys(day, slotStart, rawValue(grain)).first());
    }
    void setSlotNote(const QString &text, Date day, Date slotStart, bool immediately) override {
        notes.insert(candidateSlotKeys(day, slotStart, rawValue(grain)).first(), text);
        noteWrites.append({text, slotStart, immediately});
    }
    void showCheckInSaveBanner(const QList<Date> &slotStarts) override { banners.append(slotStarts); }

    void addStill(Date at, bool wallpaperOnly = false) {
        StillSample still;
        still.id = QUuid::createUuid();
        still.capturedAt = at;
        still.isWallpaperOnly = wallpaperOnly;
        stills.append(still);
    }

    struct NoteWrite {
        QString text;
        Date slotStart;
        bool immediately;
        friend bool operator==(const NoteWrite &, const NoteWrite &) = default;
    };

    bool promptEnabled = true;
    FocusCheckInPolicy::Mode mode = FocusCheckInPolicy::Mode::sessionEnd;
    FocusCheckInPolicy::Interval interval;
    int minimumSessionMinutes = 2;
    bool paused = false;
    WatcherStatus watcherStatus = WatcherStatus::watching;
    SlotGrain grain = SlotGrain::fifteenMinutes;
    QList<StillSample> stills;
    QHash<QString, QString> notes;
    QList<NoteWrite> noteWrites;
    mutable int noteReads = 0;
    QList<QList<Date>> banners;
};

} // namespace velmora

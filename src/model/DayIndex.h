#pragma once

#include "core/ActualBlock.h"
#include "core/DayCalendar.h"
#include "core/SlotGrain.h"
#include "core/SlotSummary.h"
#include "core/StillSample.h"
#include "core/StillsChange.h"
#include "core/TapeEvent.h"
#include "platform/Date.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>
#include <optional>

namespace velmora {

// What the day index reads of the model. The model owns the data and passes
// pointers to its own members, so nothing is copied per call; they must
// outlive the index. A null pointer reads as empty (or grain 15, revision 0).
struct DayIndexSources {
    const QList<StillSample> *samples = nullptr;
    const QList<TapeEvent> *tape = nullptr;
    const QList<SlotSummary> *slotSummaries = nullptr;
    const QHash<QString, QString> *slotNotes = nullptr;
    const qint64 *slotNotesRevision = nullptr;
    const SlotGrain *slotGrain = nullptr;
};

// The model's read side for one day: which stills belong to a day, which days
// have something to show, and a day's blocks. Stills, tape events and
// summaries are grouped by day key (the start of the day in the app time zone,
// as seconds since 1970) once, on first need, and kept until a change that
// can make them wrong; built blocks are cached per day while the counts they
// were built from stand still. Main thread only; nothing is stored on disk.
class DayIndex {
public:
    explicit DayIndex(DayIndexSources sources);

    // Runs after every change of the stills, told what it was. An appended
    // still extends its day's list and its day's blocks (dropped when only a
    // full build can tell) and leaves other days' blocks standing; removed or pruned stills leave their days' lists
    // (other days are untouched) and drop the blocks of the days they touched;
    // other days' blocks stay.
    // A replacement drops the still index and every day's blocks.
    void stillsChanged(const StillsChange &change);
    // Drops the still index and every day's blocks (also on a grain change).
    void resetDayCaches();
    // Any other change of the tape (an assignment) drops its index.
    void tapeChanged();
    // One event was appended at the end of the tape: it joins its day.
    void tapeEventAppended();
    // The tape events at these positions (ascending, in the tape as it was)
    // and times were removed (the retention's pruning): only their days'
    // blocks go. The oldest, which the pruning nearly always takes, leave
    // their days' lists; a removal anywhere else drops the tape index.
    void tapeEventsRemoved(const QList<qsizetype> &positions, const QList<Date> &times);
    // An assignment of the stored summaries drops their index.
    void summariesChanged();

    // The stills of the date's day in index order: by capture time, except
    // that stills appended since the last full build stay at the end.
    QList<StillSample> samplesOn(Date day);
    // Whether the last of samplesOn(day) has `id` and no other still of the
    // day has it, without copying the day's stills.
    bool endsDayAlone(Date day, const QUuid &id);
    // Start-of-day dates of every day with stills or stored summaries, plus
    // today's and the selected date's, newest first, without repeats.
    QList<Date> availableDays(Date today, Date selectedDate);
    // The blocks of the date's day sorted by start; equal starts keep the
    // order slot blocks, summary blocks, note-only blocks.
    QList<ActualBlock> inferredBlocks(Date day);
    // How many times a day's blocks were built from scratch (not served from
    // the cache nor extended by an appended still).
    qint64 blockBuilds() const { return m_blockBuilds; }
    // How many times the tape's index by day was built from scratch.
    qint64 tapeIndexBuilds() const { return m_tapeIndexBuilds; }

private:
    struct InferredBlocksCache {
        qint64 sampleCount = 0;
        std::optional<QUuid> lastSampleID;
        qint64 tapeCount = 0;
        qint64 summaryCount = 0;
        qint64 notesRevision = 0;
        qint64 grain = 0;
        QList<ActualBlock> blocks;
    };
    // Day key → the stills of the day, in index order, each as its position
    // in the model's list plus m_positionBase: pruning the oldest stills then
    // only raises the base instead of renumbering every day.
    using SampleDayIndex = QMap<double, QList<qsizetype>>;

    const QList<StillSample> &samples() const;
    const QList<TapeEvent> &tape() const;
    const QList<SlotSummary> &slotSummaries() const;
    const QHash<QString, QString> &slotNotes() const;
    qint64 slotNotesRevision() const;
    int grainMinutes() const;

    const SampleDayIndex &sampleIndex();
    void indexAppendedSample(qsizetype position);
    void unindexRemovedSamples(const StillsChange &change);
    // Brings the cached blocks of the day of the still just appended at
    // `position` up to date by building its slot's block again, when that
    // gives what a full build would; false (nothing changed) otherwise.
    bool extendBlocksByAppendedSample(double day, qsizetype position);
    // Whether the blocks were built from everything as it stood before the
    // still at `position` was appended.
    bool builtJustBefore(const InferredBlocksCache &cached, qsizetype position) const;
    QList<StillSample> samplesOfDay(double key);
    const QHash<double, QList<SlotSummary>> &summariesIndex();
    // Day key → the positions of the day's tape events in the model's list
    // plus m_tapePositionBase, in tape order.
    const QHash<double, QList<qsizetype>> &tapeIndex();
    QList<TapeEvent> tapeOfDay(double key);

    DayIndexSources m_sources;
    std::optional<SampleDayIndex> m_sampleDayIndex;
    qsizetype m_positionBase = 0;
    std::optional<QHash<double, QList<qsizetype>>> m_tapeDayIndex;
    qsizetype m_tapePositionBase = 0;
    std::optional<QHash<double, QList<SlotSummary>>> m_summariesByDay;
    QHash<double, InferredBlocksCache> m_inferredBlocksByDay;
    qint64 m_blockBuilds = 0;
    qint64 m_tapeIndexBuilds = 0;
};

// Slot start → the stills of that slot, each list in the order given.
using SlotGroups = QMap<Date, QList<StillSample>>;
SlotGroups samplesBySlot(const QList<StillSample> &stills, int grainMinutes,
                         const QTimeZone &zone = appTimeZone());

// The first three non-blank app names joined by ", "; else the kind
// capitalised word by word unless it is blank or "other"; else "Activity".
QString blockTitle(const QStringList &apps, const QString &kind);

// A block id that is the same for the same slot and grain on every launch:
// the slot start's whole seconds (rounded half away from zero, negative as 0)
// as 8 big-endian bytes, the grain as 4, then "VLMR". No version bits are set.
QUuid stableBlockID(Date slotStart, qint64 grainMinutes);

// The span of the slot's visible stills; of all its stills when every one is
// wallpaper-only; of its tape events when it has no stills. At least 30 s,
// and not clamped to the slot. None only when there is nothing at all.
std::optional<DateSpan> activeRange(const QList<StillSample> &stills, const QList<TapeEvent> &slotTape);

// The block of one slot, or none when the slot has neither a visible still
// nor a tape event. Kind and apps come from the visible stills and the tape
// events in [slot start, slot end); the ids cover every still of the slot.
std::optional<ActualBlock> slotBlock(Date slotStart, const SlotGroups &groups, int grainMinutes,
                                     const QList<TapeEvent> &dayTape);

// A block per summary (given sorted by start) whose id is not taken.
QList<ActualBlock> summaryBlocks(const QList<SlotSummary> &daySummaries, const QSet<QUuid> &taken);

// A "Check-in" block for each slot of the day that has a non-blank note and
// whose start (seconds since 1970) is not covered yet; unreadable keys are
// skipped. Unordered.
QList<ActualBlock> noteBlocks(const QHash<QString, QString> &slotNotes, Date day, int grainMinutes,
                              QSet<double> covered);

} // namespace velmora

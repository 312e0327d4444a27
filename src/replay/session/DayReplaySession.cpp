#include "replay/session/DayReplaySession.h"

#include "core/ActivityKinds.h"
#include "core/AppKey.h"
#include "core/DayCalendar.h"
#include "core/ObservedProperty.h"
#include "core/TimeTexts.h"
#include "model/AppModel.h"
#include "platform/Clock.h"
#include "platform/Platform.h"

#include <QHash>
#include <algorithm>
#include <limits>

namespace velmora {

DayReplaySession::DayReplaySession(Date now, QObject *parent)
    : QObject(parent), m_day(startOfDay(now)), m_timeline(DayTimelineModel::empty(now)) {}

// ------------------------------------------------------------------ properties

void DayReplaySession::setSegments(QList<ReplaySegment> segments) {
    if (storeIfChanged(m_segments, std::move(segments)))
        Q_EMIT segmentsChanged();
}

void DayReplaySession::setSlotIndex(qsizetype index) {
    if (storeIfChanged(m_slotIndex, index))
        Q_EMIT slotIndexChanged();
}

void DayReplaySession::setStillIndex(qsizetype index) {
    if (storeIfChanged(m_stillIndex, index))
        Q_EMIT stillIndexChanged();
}

void DayReplaySession::setDay(Date day) {
    if (storeIfChanged(m_day, day))
        Q_EMIT dayChanged();
}

void DayReplaySession::setTimeline(DayTimelineModel timeline) {
    m_timelineDue.reset();
    if (storeIfChanged(m_timeline, std::move(timeline)) || std::exchange(m_timelineUnsignalled, false))
        Q_EMIT timelineChanged();
}

const DayTimelineModel &DayReplaySession::timeline() const {
    if (const std::optional<Date> due = std::exchange(m_timelineDue, std::nullopt)) {
        ++m_timelineBuilds;
        if (storeIfChanged(m_timeline, DayTimelineModel::build(m_day, m_segments, *due)))
            m_timelineUnsignalled = true;
    }
    return m_timeline;
}

void DayReplaySession::catchUpTimeline() {
    timeline();
    if (std::exchange(m_timelineUnsignalled, false))
        Q_EMIT timelineChanged();
}

void DayReplaySession::setNoteFocusRequest(std::optional<Date> slotStart) {
    if (storeIfChanged(m_noteFocusRequest, slotStart))
        Q_EMIT noteFocusRequestChanged();
}

void DayReplaySession::setSlotJump(std::optional<SlotJump> jump) {
    if (!slotJumpDiffers(m_slotJump, jump))
        return;
    m_slotJump = jump;
    Q_EMIT slotJumpChanged();
}

bool slotJumpDiffers(const std::optional<DayReplaySession::SlotJump> &from,
                     const std::optional<DayReplaySession::SlotJump> &to) {
    if (!from && !to)
        return false;
    if (!from || !to)
        return true;
    return from->id != to->id || from->serial != to->serial;
}

// ---------------------------------------------------------------------- reload

namespace {

// What a slot shows of one of its stills: its app, once, among the slot's
// apps, and the still itself. A day has few apps; each name is classified
// once per build.
void gatherStill(const StillSample &still, QList<ReplayApp> &apps, QList<ReplayStill> &stills,
                 QHash<QString, QString> &kindByApp) {
    const QString &key = still.bundleID.isEmpty() ? still.appName : still.bundleID;
    if (!key.isEmpty() &&
        std::none_of(apps.cbegin(), apps.cend(), [&](const ReplayApp &app) { return appKey(app.id) == appKey(key); }))
        apps.append({key, still.appName, still.bundleID});

    std::optional<QString> kind;
    if (!still.isWallpaperOnly) {
        auto cached = kindByApp.constFind(still.appName);
        if (cached == kindByApp.cend())
            cached = kindByApp.insert(still.appName, kindOfApp(still.appName));
        kind = *cached;
    }
    stills.append({still.id, still.fileName(), still.capturedAt, still.summary() ? still.summary()->trimmed() : QString(),
                   kind});
}

} // namespace

void DayReplaySession::reload(AppModel &model, bool resetSelection) {
    const Date day = startOfDay(model.selectedDate());
    const QList<StillSample> stills = model.samplesOn(day);
    const QList<ActualBlock> blocks = model.inferredBlocks(day);

    // One pass over the stills through an id → block map, rather than a
    // search of every block's id list per still. A later block wins an id.
    QHash<QUuid, qsizetype> blockOfStill;
    blockOfStill.reserve(stills.size());
    for (qsizetype b = 0; b < blocks.size(); ++b) {
        for (const QUuid &id : blocks[b].sampleIDs)
            blockOfStill.insert(id, b);
    }
    QList<QList<ReplayApp>> appsByIndex(blocks.size());
    QList<QList<ReplayStill>> stillsByIndex(blocks.size());
    QHash<QString, QString> kindByApp;
    for (const StillSample &still : stills) {
        const auto found = blockOfStill.constFind(still.id);
        if (found != blockOfStill.cend())
            gatherStill(still, appsByIndex[*found], stillsByIndex[*found], kindByApp);
    }

    QList<ReplaySegment> segments;
    segments.reserve(blocks.size());
    for (qsizetype b = 0; b < blocks.size(); ++b)
        segments.append(makeSegment(blocks[b], appsByIndex[b], stillsByIndex[b]));

    ++m_dayBuilds;
    m_built = Built{model.stillsRevision(), day, blocks, blocks.isEmpty() ? QList<ReplayApp>() : appsByIndex.last()};
    takeSegments(model, day, std::move(segments), resetSelection);
}

void DayReplaySession::stillsChanged(AppModel &model, const StillsChange &change) {
    if (change.kind == StillsChange::Kind::appended && change.stills.size() == 1 &&
        takeAppendedStill(model, change.stills.constFirst()))
        return;
    if ((change.kind == StillsChange::Kind::pruned || change.kind == StillsChange::Kind::removed) &&
        passOverRemovalElsewhere(model, change))
        return;
    reload(model, false);
}

bool DayReplaySession::passOverRemovalElsewhere(AppModel &model, const StillsChange &change) {
    // Stills gone from other days (once the retention is full, the pruning
    // takes the oldest with every new one) leave this day's slots as they
    // are, unless the day changed meanwhile for another reason.
    const Date day = startOfDay(model.selectedDate());
    if (!m_built || m_built->stillsRevision + 1 != model.stillsRevision() || m_built->day != day || day != m_day)
        return false;
    if (std::any_of(change.stills.cbegin(), change.stills.cend(),
                    [day](const StillSample &s) { return startOfDay(s.capturedAt) == day; }))
        return false;
    if (!(model.inferredBlocks(day) == m_built->blocks))
        return false;
    m_built->stillsRevision = model.stillsRevision();
    return true;
}

bool DayReplaySession::takeAppendedStill(AppModel &model, const StillSample &still) {
    // Only on top of a build of this day from the stills as they were just
    // before this one came.
    const Date day = startOfDay(model.selectedDate());
    if (!m_built || m_built->stillsRevision + 1 != model.stillsRevision() || m_built->day != day || day != m_day)
        return false;
    QList<ReplaySegment> segments = m_segments;
    QList<ReplayApp> lastApps = m_built->lastApps;
    const QList<ActualBlock> blocks = model.inferredBlocks(day);
    if (startOfDay(still.capturedAt) != day) {
        // A still of another day leaves this day's slots as they are, unless
        // they changed meanwhile for another reason.
        if (!(blocks == m_built->blocks))
            return false;
    } else {
        // The still is the day's last (appended stills stay last until the
        // next full build) and its id is the only one of its kind, so a full
        // build would add it last to the block that holds its id.
        if (!model.endsDayAlone(day, still.id))
            return false;
        const QList<ActualBlock> &was = m_built->blocks;
        // Every block but the last as it was; the last either the one that
        // was, now with this still, or a new one of this still alone.
        const qsizetype kept = was.size() - (blocks.size() == was.size() ? 1 : 0);
        if ((blocks.size() != was.size() && blocks.size() != was.size() + 1) || blocks.isEmpty() || kept < 0 ||
            segments.size() != was.size())
            return false;
        for (qsizetype b = 0; b < kept; ++b)
            if (!(blocks[b] == was[b]))
                return false;
        const ActualBlock &last = blocks.constLast();
        const bool joinsLast = blocks.size() == was.size();
        if (joinsLast && last == was.constLast()) {
            // It joined no block (a wallpaper-only still in a slot without
            // a visible one): nothing of the day changes.
            if (std::any_of(blocks.cbegin(), blocks.cend(),
                            [&](const ActualBlock &b) { return b.sampleIDs.contains(still.id); }))
                return false;
        } else {
            const QList<QUuid> expected =
                (joinsLast ? was.constLast().sampleIDs : QList<QUuid>()) + QList<QUuid>{still.id};
            if (last.sampleIDs != expected)
                return false;
            QList<ReplayStill> stills = joinsLast ? segments.constLast().stills : QList<ReplayStill>();
            if (!joinsLast)
                lastApps.clear();
            QHash<QString, QString> kindByApp;
            gatherStill(still, lastApps, stills, kindByApp);
            ReplaySegment segment = makeSegment(last, lastApps, std::move(stills));
            if (joinsLast)
                segments.last() = std::move(segment);
            else
                segments.append(std::move(segment));
        }
    }
    m_built = Built{model.stillsRevision(), day, blocks, lastApps};
    takeSegments(model, day, std::move(segments), false);
    return true;
}

void DayReplaySession::takeSegments(AppModel &model, Date day, QList<ReplaySegment> segments, bool resetSelection) {
    const std::optional<ReplaySegment> old = currentSegment();
    const std::optional<QUuid> oldID = old ? std::optional<QUuid>(old->id) : std::nullopt;
    const bool followsEnd = m_segments.isEmpty() || (oldID && *oldID == m_segments.constLast().id);

    setDay(day);
    setSegments(std::move(segments));
    if (!m_timelineFollowed || m_timelineFollowed()) {
        ++m_timelineBuilds;
        setTimeline(DayTimelineModel::build(m_day, m_segments, model.platform().clock->now()));
    } else {
        // Built from the slots and the time of this reload when it is wanted.
        m_timelineDue = model.platform().clock->now();
    }

    const qsizetype count = m_segments.size();
    const auto oldPosition = oldID ? std::find_if(m_segments.cbegin(), m_segments.cend(),
                                                  [&](const ReplaySegment &s) { return s.id == *oldID; })
                                   : m_segments.cend();
    if (resetSelection || oldPosition == m_segments.cend()) {
        setSlotIndex(count > 0 ? count - 1 : 0);
        setStillIndex(0);
    } else {
        const qsizetype i = oldPosition - m_segments.cbegin();
        const qsizetype n = oldPosition->stills.size();
        setSlotIndex(i);
        if (n == 0)
            setStillIndex(0);
        else if (m_stillIndex >= n)
            setStillIndex(n - 1);
        if (followsEnd && i != count - 1) {
            setSlotIndex(count - 1);
            setStillIndex(0);
        }
    }

    // The slot a check-in was just saved for is shown once, on whatever day
    // reload finds it; the mark is spent either way.
    if (const std::optional<Date> pending = model.pendingCheckInSlotStart()) {
        const int grain = rawValue(model.slotGrain());
        const Date target = slotStart(*pending, grain);
        for (qsizetype i = 0; i < count; ++i) {
            if (slotStart(m_segments[i].start, grain) == target) {
                setSlotIndex(i);
                setStillIndex(0);
                Q_EMIT checkInSlotSelected(m_segments[i].id);
                break;
            }
        }
        model.setPendingCheckInSlotStart(std::nullopt);
    }
}

ReplaySegment DayReplaySession::makeSegment(const ActualBlock &block, QList<ReplayApp> apps,
                                            QList<ReplayStill> stills) {
    ReplaySegment segment;
    segment.id = block.id;
    segment.start = block.start;
    segment.end = block.end;
    segment.title = block.title.isEmpty() ? QStringLiteral("Activity") : block.title;
    segment.detail = block.note ? block.note->trimmed() : compactDuration(block.end.timeIntervalSince(block.start));
    if (!apps.isEmpty()) {
        segment.apps = std::move(apps);
    } else {
        segment.apps.reserve(block.apps.size());
        for (const QString &name : block.apps)
            segment.apps.append({name, name, QString()});
    }
    segment.stills = std::move(stills);
    segment.timeLabel = timeRangeLabel(block.start, block.end);
    segment.kind = block.kind;
    return segment;
}

// ------------------------------------------------------------------- selection

std::optional<ReplaySegment> DayReplaySession::currentSegment() const {
    if (m_slotIndex < 0 || m_slotIndex >= m_segments.size())
        return std::nullopt;
    return m_segments[m_slotIndex];
}

std::optional<ReplayStill> DayReplaySession::currentStill() const {
    if (m_slotIndex < 0 || m_slotIndex >= m_segments.size())
        return std::nullopt;
    const QList<ReplayStill> &stills = m_segments[m_slotIndex].stills;
    if (m_stillIndex < 0 || m_stillIndex >= stills.size())
        return std::nullopt;
    return stills[m_stillIndex];
}

void DayReplaySession::select(const QUuid &segmentID) {
    const auto found = std::find_if(m_segments.cbegin(), m_segments.cend(),
                                    [&](const ReplaySegment &s) { return s.id == segmentID; });
    if (found == m_segments.cend())
        return;
    const qsizetype index = found - m_segments.cbegin();
    if (index == m_slotIndex)
        return;
    setSlotIndex(index);
    setStillIndex(0);
}

void DayReplaySession::stepStill(qint64 step, bool wraps, bool isRepeat) {
    if (m_slotIndex < 0 || m_slotIndex >= m_segments.size() || step == 0)
        return;
    const qsizetype n = m_segments[m_slotIndex].stills.size();
    if (n == 0)
        return;
    if (wraps && !isRepeat && n >= 2) {
        if (step > 0 && m_stillIndex == n - 1) {
            setStillIndex(0);
            return;
        }
        if (step < 0 && m_stillIndex == 0) {
            setStillIndex(n - 1);
            return;
        }
    }
    // Saturating, so an absurd step cannot wrap the integer.
    const qint64 target = step > 0 ? (m_stillIndex > std::numeric_limits<qint64>::max() - step
                                          ? std::numeric_limits<qint64>::max()
                                          : m_stillIndex + step)
                                   : (m_stillIndex < std::numeric_limits<qint64>::min() - step
                                          ? std::numeric_limits<qint64>::min()
                                          : m_stillIndex + step);
    setStillIndex(target <= 0 ? 0 : std::min<qint64>(target, n - 1));
}

void DayReplaySession::jumpToSlot(qsizetype index) {
    if (index < 0 || index >= m_segments.size())
        return;
    select(m_segments[index].id);
    setSlotJump(SlotJump{m_segments[index].id, m_slotJump ? m_slotJump->serial + 1 : 1});
}

QPointer<DayReplaySession> &scriptingSession() {
    static QPointer<DayReplaySession> session;
    return session;
}

} // namespace velmora

#include "replay/session/DayReplaySession.h"

#include "core/ActivityKinds.h"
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
    if (storeIfChanged(m_timeline, std::move(timeline)))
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
    // A day has few apps; classify each name once.
    QHash<QString, QString> kindByApp;
    for (const StillSample &still : stills) {
        const auto found = blockOfStill.constFind(still.id);
        if (found == blockOfStill.cend())
            continue;
        const qsizetype b = *found;
        const QString &key = still.bundleID.isEmpty() ? still.appName : still.bundleID;
        QList<ReplayApp> &apps = appsByIndex[b];
        if (!key.isEmpty() &&
            std::none_of(apps.cbegin(), apps.cend(), [&](const ReplayApp &app) { return app.id == key; }))
            apps.append({key, still.appName, still.bundleID});

        std::optional<QString> kind;
        if (!still.isWallpaperOnly) {
            auto cached = kindByApp.constFind(still.appName);
            if (cached == kindByApp.cend())
                cached = kindByApp.insert(still.appName, kindOfApp(still.appName));
            kind = *cached;
        }
        stillsByIndex[b].append({still.id, still.fileName, still.capturedAt,
                                 still.summary ? still.summary->trimmed() : QString(), kind});
    }

    const std::optional<ReplaySegment> old = currentSegment();
    const std::optional<QUuid> oldID = old ? std::optional<QUuid>(old->id) : std::nullopt;
    const bool followsEnd = m_segments.isEmpty() || (oldID && *oldID == m_segments.constLast().id);

    QList<ReplaySegment> segments;
    segments.reserve(blocks.size());
    for (qsizetype b = 0; b < blocks.size(); ++b)
        segments.append(makeSegment(blocks[b], b, appsByIndex, stillsByIndex));

    setDay(day);
    setSegments(std::move(segments));
    setTimeline(DayTimelineModel::build(m_day, m_segments, model.platform().clock->now()));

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
                break;
            }
        }
        model.setPendingCheckInSlotStart(std::nullopt);
    }
}

ReplaySegment DayReplaySession::makeSegment(const ActualBlock &block, qsizetype index,
                                            const QList<QList<ReplayApp>> &appsByIndex,
                                            const QList<QList<ReplayStill>> &stillsByIndex) {
    ReplaySegment segment;
    segment.id = block.id;
    segment.start = block.start;
    segment.end = block.end;
    segment.title = block.title.isEmpty() ? QStringLiteral("Activity") : block.title;
    segment.detail = block.note ? block.note->trimmed() : compactDuration(block.end.timeIntervalSince(block.start));
    const bool hasIndex = index >= 0;
    if (hasIndex && index < appsByIndex.size() && !appsByIndex[index].isEmpty()) {
        segment.apps = appsByIndex[index];
    } else {
        segment.apps.reserve(block.apps.size());
        for (const QString &name : block.apps)
            segment.apps.append({name, name, QString()});
    }
    if (hasIndex && index < stillsByIndex.size())
        segment.stills = stillsByIndex[index];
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

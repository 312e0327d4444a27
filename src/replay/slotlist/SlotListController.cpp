#include "replay/slotlist/SlotListController.h"

#include "core/TimeTexts.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "replay/session/DayReplaySession.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Halves away from zero, as every shown number is rounded.
double roundedHalfAway(double value) { return std::round(value); }

QList<QUuid> slotOrder(const QList<ReplaySegment> &segments) {
    QList<QUuid> order;
    order.reserve(segments.size());
    for (const ReplaySegment &s : segments)
        order.append(s.id);
    return order;
}

qsizetype indexOf(const QList<ReplaySegment> &segments, const QUuid &id) {
    for (qsizetype i = 0; i < segments.size(); ++i)
        if (segments[i].id == id)
            return i;
    return -1;
}

} // namespace

SlotListController::SlotListController(DayReplaySession &session, Clock &clock, Scheduler &scheduler,
                                       QObject *parent)
    : QObject(parent), m_session(session), m_clock(clock), m_scheduler(scheduler),
      m_segmentCount(session.segments().size()) {
    // Queued: the session tells of a new day before it holds that day's
    // slots, and the list must be laid out with them before it scrolls.
    connect(&m_session, &DayReplaySession::dayChanged, this, &SlotListController::dayChanged,
            Qt::QueuedConnection);
    // Queued: the session's reload sets the selection after the segments, and
    // the check below needs the reload's final state.
    connect(&m_session, &DayReplaySession::segmentsChanged, this, &SlotListController::segmentsChanged,
            Qt::QueuedConnection);
    // Queued too, so that on another day it comes after the scroll to the
    // day's end and wins.
    connect(&m_session, &DayReplaySession::checkInSlotSelected, this, &SlotListController::reveal,
            Qt::QueuedConnection);
}

SlotListController::~SlotListController() = default;

bool SlotListController::isSuppressingMostVisible() const {
    return m_suppressUntil && m_clock.now() < *m_suppressUntil;
}

SlotVisibility SlotListController::measureVisibility(const QUuid &id, const QRectF &frame, const QSizeF &viewport) {
    const QRectF view(QPointF(0, 0), viewport.isValid() ? viewport : QSizeF(0, 0));
    // QRectF::intersected treats an edge-on touch as empty, like the list does.
    const QRectF overlap = frame.intersected(view);
    const double visible = overlap.isEmpty() ? 0 : std::max(0.0, overlap.height());
    double percent = 0;
    if (frame.height() > 1) {
        const double ratio = visible / frame.height();
        percent = ratio <= 0 ? 0 : std::min(ratio, 1.0) * 100;
    }
    return SlotVisibility{id, roundedHalfAway(percent) / 100, roundedHalfAway(visible)};
}

void SlotListController::recordVisibility(const SlotVisibility &visibility) {
    const auto found = m_visibility.constFind(visibility.id);
    if (found != m_visibility.cend() && *found == visibility)
        return;
    m_visibility.insert(visibility.id, visibility);
    updateMostVisible();
}

void SlotListController::forgetVisibility(const QUuid &segmentID) {
    if (m_visibility.remove(segmentID) > 0)
        updateMostVisible();
}

void SlotListController::updateMostVisible() {
    if (isSuppressingMostVisible()) {
        const std::optional<QUuid> target = m_scrollRequest ? m_scrollRequest : m_mostVisible;
        if (target) {
            setMostVisibleSegmentID(target);
            return;
        }
    }
    std::optional<QUuid> picked = m_mostVisible;
    pickMostVisibleSegmentID(slotOrder(m_session.segments()), m_visibility, picked);
    setMostVisibleSegmentID(picked);
}

void SlotListController::beginReveal(const QUuid &segmentID) {
    m_session.select(segmentID);
    setMostVisibleSegmentID(segmentID);
    m_suppressUntil = m_clock.now().addingTimeInterval(suppressionSeconds);
    // Asking again for the slot asked for last must scroll again: the user
    // may have scrolled away since.
    if (m_scrollRequest == segmentID)
        setScrollRequest(std::nullopt);
    setScrollRequest(segmentID);
}

void SlotListController::reveal(const QUuid &segmentID) { beginReveal(segmentID); }

void SlotListController::selectFromTimeline(const QUuid &segmentID) { beginReveal(segmentID); }

bool SlotListController::moveSlot(qsizetype delta) {
    const QList<ReplaySegment> &segments = m_session.segments();
    if (segments.isEmpty() || delta == 0)
        return false;
    std::optional<QUuid> start;
    if (isSuppressingMostVisible())
        start = m_scrollRequest ? m_scrollRequest : m_mostVisible;
    else
        start = m_mostVisible;
    if (!start)
        if (const auto current = m_session.currentSegment())
            start = current->id;
    if (!start)
        return false;
    const qsizetype i = indexOf(segments, *start);
    if (i < 0)
        return false;
    const qsizetype j = i + delta;
    if (j < 0 || j >= segments.size())
        return true;
    beginReveal(segments[j].id);
    return true;
}

void SlotListController::selectStill(qsizetype index, const QUuid &segmentID) {
    m_session.select(segmentID);
    m_session.setStillIndex(index);
}

QString SlotListController::timelineAccessibilityValue() const {
    const QList<ReplaySegment> &segments = m_session.segments();
    std::optional<QUuid> target = m_mostVisible;
    if (!target)
        if (const auto current = m_session.currentSegment())
            target = current->id;
    const qsizetype index = target ? indexOf(segments, *target) : -1;
    if (segments.isEmpty() || index < 0)
        return QStringLiteral("No slot");
    const ReplaySegment &s = segments[index];
    return QStringLiteral("%1, %2, slot %3 of %4").arg(s.timeLabel, s.title).arg(index + 1).arg(segments.size());
}

std::optional<DateSpan> SlotListController::breakBefore(const QList<ReplaySegment> &segments, qsizetype index) {
    if (index <= 0 || index >= segments.size())
        return std::nullopt;
    const Date previousEnd = segments[index - 1].end;
    const Date start = segments[index].start;
    if (start.timeIntervalSince(previousEnd) > breakRowSeconds)
        return DateSpan{previousEnd, start};
    return std::nullopt;
}

void SlotListController::setMostVisibleSegmentID(std::optional<QUuid> id) {
    if (m_mostVisible == id)
        return;
    m_mostVisible = id;
    Q_EMIT mostVisibleSegmentIDChanged();
}

void SlotListController::setScrollRequest(std::optional<QUuid> id) {
    if (m_scrollRequest == id)
        return;
    m_scrollRequest = id;
    Q_EMIT slotScrollRequestChanged();
    if (id)
        performScrollRequest(*id);
}

void SlotListController::performScrollRequest(const QUuid &id) {
    Q_EMIT scrollToSlotRequested(id);
    // Finished waits are dropped as new ones come; none is ever cancelled.
    std::erase_if(m_settles, [](const std::unique_ptr<TimerHandle> &t) { return !t->isActive(); });
    m_settles.push_back(m_scheduler.after(scrollSettleSeconds, this, [this, id] {
        if (m_scrollRequest != id)
            return;
        setMostVisibleSegmentID(id);
        m_suppressUntil.reset();
    }));
}

void SlotListController::dayChanged() {
    // The new day's slots are counted here, so the check below does not
    // scroll a second time.
    m_segmentCount = m_session.segments().size();
    Q_EMIT scrollToLastSlotRequested();
}

void SlotListController::segmentsChanged() {
    const qsizetype count = m_session.segments().size();
    if (count == m_segmentCount)
        return;
    m_segmentCount = count;
    if (m_session.slotIndex() == std::max<qsizetype>(count - 1, 0))
        Q_EMIT scrollToLastSlotRequested();
}

QString durationInWords(double seconds) {
    const qint64 minutes = seconds > 0 ? qint64(seconds / 60) : 0;
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    auto unit = [](qint64 n, const char *one, const char *many) {
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    if (hours == 0)
        return unit(rest, "minute", "minutes");
    if (rest == 0)
        return unit(hours, "hour", "hours");
    return unit(hours, "hour", "hours") + QStringLiteral(", ") + unit(rest, "minute", "minutes");
}

QString breakRowCaption(Date start, Date end) {
    return QStringLiteral("Break %1 – %2 · %3")
        .arg(timeLabel(start), timeLabel(end), compactDuration(end.timeIntervalSince(start)));
}

QString breakRowAccessibleLabel(Date start, Date end) {
    const double length = std::max(0.0, end.timeIntervalSince(start));
    return QStringLiteral("Break, %1 – %2, %3").arg(timeLabel(start), timeLabel(end), durationInWords(length));
}

} // namespace velmora

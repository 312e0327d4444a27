#pragma once

#include "core/DayCalendar.h"
#include "platform/Date.h"
#include "replay/slotlist/MostVisibleSlot.h"
#include "replay/session/ReplayRecords.h"

#include <QHash>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QUuid>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class Clock;
class DayReplaySession;
class Scheduler;
class TimerHandle;

// Which slot row of the Day Replay window's list counts as the one in view,
// and how the list follows the program's own moves to a slot. It holds the
// list's measured visibility per row, the slot in view, the last slot the list
// was asked to scroll to and the short window after such a request during
// which measurements do not decide the slot in view (the rows passing by
// while the list scrolls must not move the highlight). No widgets: the list
// view reports its rows' geometry and performs the scrolls it is asked for.
// Main thread only.
class SlotListController : public QObject {
    Q_OBJECT
public:
    // Measurements do not decide for this long after a reveal.
    static constexpr double suppressionSeconds = 0.55;
    // The scroll to a requested slot settles after this long.
    static constexpr double scrollSettleSeconds = 0.52;
    // Slots further apart than this (end to start) get a break row between them.
    static constexpr double breakRowSeconds = 300;

    SlotListController(DayReplaySession &session, Clock &clock, Scheduler &scheduler, QObject *parent = nullptr);
    ~SlotListController() override;

    std::optional<QUuid> mostVisibleSegmentID() const { return m_mostVisible; }
    std::optional<QUuid> slotScrollRequest() const { return m_scrollRequest; }
    std::optional<Date> suppressMostVisibleUntil() const { return m_suppressUntil; }
    const QHash<QUuid, SlotVisibility> &slotVisibility() const { return m_visibility; }
    bool isSuppressingMostVisible() const;
    void setMostVisibleSegmentID(std::optional<QUuid> id);
    void setSuppressMostVisibleUntil(std::optional<Date> until) { m_suppressUntil = until; }

    // How much of a row with `frame` (in the scroll view's coordinates) shows
    // in a viewport of `viewport` at the origin: fraction in hundredths,
    // height in whole points, halves away from zero.
    static SlotVisibility measureVisibility(const QUuid &id, const QRectF &frame, const QSizeF &viewport);
    // A row's newest measurement; an equal one changes nothing.
    void recordVisibility(const SlotVisibility &visibility);
    // A row left the list (scrolled out of the kept range or removed).
    void forgetVisibility(const QUuid &segmentID);

    // The program moves to a slot: selects it, makes it the slot in view,
    // suppresses measurements for 0.55 s and asks the list to scroll there,
    // also when that slot was asked for last.
    void reveal(const QUuid &segmentID);
    // The same for a press on the timeline strip.
    void selectFromTimeline(const QUuid &segmentID);
    // Moves `delta` slots from the one in view (or, while a reveal is still
    // scrolling, from the slot it asked for). False on an empty day, a delta
    // of 0 or no slot to start from; a move past either end is consumed
    // (true) and changes nothing.
    bool moveSlot(qsizetype delta);
    // A carousel step in a row: selects the row's slot and shows still `index`.
    void selectStill(qsizetype index, const QUuid &segmentID);

    // The timeline strip's spoken value: "9:00 – 9:15, Email, slot 3 of 12",
    // or "No slot".
    QString timelineAccessibilityValue() const;

    // The times of the break row shown before the slot at `index`, when it
    // starts more than five minutes after the previous one ended.
    static std::optional<DateSpan> breakBefore(const QList<ReplaySegment> &segments, qsizetype index);

Q_SIGNALS:
    void mostVisibleSegmentIDChanged();
    void slotScrollRequestChanged();
    // Scroll the row of this slot to 8 % below the top of the list, in the
    // replay spring.
    void scrollToSlotRequested(const QUuid &segmentID);
    // Scroll to the bottom of the last row, without animation.
    void scrollToLastSlotRequested();

private:
    void setScrollRequest(std::optional<QUuid> id);
    void performScrollRequest(const QUuid &id);
    void updateMostVisible();
    void dayChanged();
    void segmentsChanged();
    void beginReveal(const QUuid &segmentID);

    DayReplaySession &m_session;
    Clock &m_clock;
    Scheduler &m_scheduler;
    QHash<QUuid, SlotVisibility> m_visibility;
    std::optional<QUuid> m_mostVisible;
    std::optional<QUuid> m_scrollRequest;
    std::optional<Date> m_suppressUntil;
    qsizetype m_segmentCount = 0;
    std::vector<std::unique_ptr<TimerHandle>> m_settles;
};

// The break row's caption: "Break 12:10 – 12:45 · 35m".
QString breakRowCaption(Date start, Date end);
// Its spoken label: "Break, 12:10 – 12:45, 35 minutes" (hours and minutes in words).
QString breakRowAccessibleLabel(Date start, Date end);
// Whole hours and minutes in words: "35 minutes", "1 hour, 5 minutes", "0 minutes".
QString durationInWords(double seconds);

} // namespace velmora

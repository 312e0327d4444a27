#pragma once

#include "core/DayCalendar.h"
#include "core/KindShare.h"
#include "platform/Date.h"
#include "replay/session/Gradient.h"
#include "replay/session/ReplayRecords.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace velmora {

// The timeline strip's picture of one day: the window of time to show, one
// bar per slot coloured by its activity kinds, the breaks of more than five
// minutes between stretches of activity, the spans that join nearby slots,
// and the kind mix of the whole day. A plain value, built afresh on every
// reload of the session and compared with the previous one so the strip
// redraws only when the picture changes. Everything is in appTimeZone().
struct DayTimelineModel {
    // Gaps longer than this split breaks and spans alike, so every break
    // separates two spans.
    static constexpr double breakThresholdSeconds = 300;
    // The shortest visible window.
    static constexpr double minimumWindowSeconds = 7200;

    // A stretch of one kind inside a slot.
    struct KindRun {
        QString kind;
        Date start;
        Date end;
        friend bool operator==(const KindRun &, const KindRun &) = default;
    };

    // One slot on the strip, limited to the calendar day. Identified by segmentID.
    struct Active {
        QUuid segmentID;
        Date start;
        Date end; // later than start
        QString dominant;
        Gradient gradient; // location 0 at start, 1 at end
        QList<KindRun> runs;
        friend bool operator==(const Active &, const Active &) = default;
    };

    // A gap of more than five minutes between stretches. Identified by start.
    struct Break {
        Date start;
        Date end;
        friend bool operator==(const Break &, const Break &) = default;
    };

    // One continuous bar joining slots at most five minutes apart.
    struct Span {
        Date start;
        Date end;
        Gradient gradient;
        friend bool operator==(const Span &, const Span &) = default;
    };

    Date dayStart; // start of the visible window, not of the calendar day
    Date dayEnd;   // end of the visible window
    QList<Active> actives;
    QList<Break> breaks;
    QList<Span> spans;
    QList<KindShare> dayMix;

    friend bool operator==(const DayTimelineModel &, const DayTimelineModel &) = default;

    // The day's picture from its segments (any order) at `now`.
    static DayTimelineModel build(Date day, const QList<ReplaySegment> &segments, Date now);
    // No slots and a window of no length at `at`: what a session starts with.
    static DayTimelineModel empty(Date at);

    // The slot under a tap at t: the first active holding t (ends included),
    // else the one whose start is nearest (the earlier on a tie); none without actives.
    std::optional<QUuid> segmentID(Date at) const;

    // The window to show, at least two hours: from the first slot's hour to
    // the last slot's next whole hour on a past day, to now (or later) today,
    // 11:00 to 13:00 on an empty past day.
    static DateSpan visibleWindow(Date dayStart, Date dayEnd, bool isToday, Date now,
                                  const QList<Active> &actives);
    // The date with minutes and seconds dropped; the date itself when the
    // calendar cannot make that hour.
    static Date hourFloor(Date date);

    // --- construction helpers ---

    // The interval cut into one run per share, back to back in share order,
    // each as long as its share; the last run ends exactly at end. A leading
    // kind that some share has goes first, so a kind continues across a slot
    // boundary.
    static QList<KindRun> kindRuns(QList<KindShare> shares, const std::optional<QString> &leadingKind, Date start,
                                   Date end);
    // Two stops per run in its kind colour, blending into each neighbour over
    // 0.3 × the shorter of the two on each side of their boundary; the
    // "other" colour throughout without runs.
    static Gradient gradient(const QList<KindRun> &runs, Date start, Date end);
    // Sorted by start (stable) and merged where they overlap or touch.
    static QList<DateSpan> mergedIntervals(QList<DateSpan> intervals);
    // Sorted by start (stable); a run of the same kind as the last one kept
    // extends it, whatever the gap.
    static QList<KindRun> mergedRuns(QList<KindRun> runs);
    // Appends the span of a non-empty group (in order of start) and empties it.
    static void makeSpan(QList<Active> &group, QList<Span> &spans);
};

} // namespace velmora

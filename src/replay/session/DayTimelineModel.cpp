#include "replay/session/DayTimelineModel.h"

#include "core/ActivityKinds.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

Date earlier(Date a, Date b) { return b < a ? b : a; }
Date later(Date a, Date b) { return a < b ? b : a; }

// The next whole hour, or x itself when it is one.
Date hourCeiling(Date x) {
    const Date floor = DayTimelineModel::hourFloor(x);
    return floor == x ? x : floor.addingTimeInterval(3600);
}

} // namespace

DayTimelineModel DayTimelineModel::empty(Date at) {
    DayTimelineModel model;
    model.dayStart = at;
    model.dayEnd = at;
    return model;
}

DayTimelineModel DayTimelineModel::build(Date day, const QList<ReplaySegment> &segments, Date now) {
    const DayCalendar calendar = appCalendar();
    const Date d0 = calendar.startOfDay(day);
    const Date d1 = dayByAdding(1, d0);
    const bool isToday = calendar.isDateInSameDay(d0, now);

    QList<const ReplaySegment *> ordered;
    ordered.reserve(segments.size());
    for (const ReplaySegment &segment : segments)
        ordered.append(&segment);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ReplaySegment *a, const ReplaySegment *b) { return a->start < b->start; });

    DayTimelineModel model;
    QStringList dayKinds;
    std::optional<QString> previousKind;
    for (const ReplaySegment *segment : std::as_const(ordered)) {
        QStringList kinds;
        for (const ReplayStill &still : segment->stills) {
            if (still.kind)
                kinds.append(*still.kind);
        }
        // The day's mix counts the stills of every slot, also of one that
        // gets no bar.
        dayKinds += kinds;

        // A slot that lies wholly on another day gets no bar; an inverted
        // one (end before start) is read the right way round; both ends are
        // held inside the day.
        const Date first = earlier(segment->start, segment->end);
        const Date last = later(segment->start, segment->end);
        if (last < d0 || !(first < d1))
            continue;
        const Date lo = later(first, d0);
        Date hi = earlier(last, d1);
        if (!(lo < hi))
            hi = earlier(lo.addingTimeInterval(30), d1);
        if (!(lo < hi))
            continue;

        if (kinds.isEmpty())
            kinds.append(segment->kind);
        const QList<KindShare> mix = kindMixOfKinds(kinds);
        QList<KindRun> runs = kindRuns(mix, previousKind, lo, hi);
        previousKind = runs.isEmpty() ? std::nullopt : std::optional<QString>(runs.constLast().kind);
        Active active;
        active.segmentID = segment->id;
        active.start = lo;
        active.end = hi;
        active.dominant = mix.isEmpty() ? segment->kind : mix.constFirst().kind;
        active.gradient = gradient(runs, lo, hi);
        active.runs = std::move(runs);
        model.actives.append(std::move(active));
    }
    model.dayMix = kindMixOfKinds(dayKinds);

    const DateSpan window = visibleWindow(d0, d1, isToday, now, model.actives);
    model.dayStart = window.start;
    model.dayEnd = window.end;

    // Breaks and spans cover every active of the calendar day, whatever the window.
    QList<DateSpan> intervals;
    intervals.reserve(model.actives.size());
    for (const Active &active : std::as_const(model.actives))
        intervals.append({active.start, active.end});
    const QList<DateSpan> merged = mergedIntervals(std::move(intervals));
    for (qsizetype i = 1; i < merged.size(); ++i) {
        const DateSpan &a = merged[i - 1];
        const DateSpan &b = merged[i];
        if (b.start > a.end.addingTimeInterval(breakThresholdSeconds))
            model.breaks.append({a.end, b.start});
    }

    QList<Active> group;
    Date groupEnd;
    for (const Active &active : std::as_const(model.actives)) {
        if (!group.isEmpty() && active.start > groupEnd.addingTimeInterval(breakThresholdSeconds))
            makeSpan(group, model.spans);
        groupEnd = group.isEmpty() ? active.end : later(groupEnd, active.end);
        group.append(active);
    }
    makeSpan(group, model.spans);
    return model;
}

std::optional<QUuid> DayTimelineModel::segmentID(Date at) const {
    if (actives.isEmpty())
        return std::nullopt;
    for (const Active &active : actives) {
        if (active.start <= at && at <= active.end)
            return active.segmentID;
    }
    const Active *nearest = nullptr;
    double nearestDistance = 0;
    for (const Active &active : actives) {
        const double distance = std::abs(at.timeIntervalSince(active.start));
        if (!nearest || distance < nearestDistance) {
            nearest = &active;
            nearestDistance = distance;
        }
    }
    return nearest->segmentID;
}

DateSpan DayTimelineModel::visibleWindow(Date d0, Date d1, bool isToday, Date now, const QList<Active> &actives) {
    if (actives.isEmpty()) {
        if (!isToday) {
            const Date start = d0.addingTimeInterval(39600);
            return {start, start.addingTimeInterval(minimumWindowSeconds)};
        }
        const Date e = earlier(later(d0.addingTimeInterval(minimumWindowSeconds), now), d1);
        const Date start = later(hourFloor(e.addingTimeInterval(-minimumWindowSeconds)), d0);
        return {start, later(start.addingTimeInterval(minimumWindowSeconds), e)};
    }

    Date first = actives.constFirst().start;
    Date last = actives.constFirst().end;
    for (const Active &active : actives) {
        first = earlier(first, active.start);
        last = later(last, active.end);
    }
    Date start = later(hourFloor(first), d0);
    Date end = isToday ? later(last, now) : earlier(hourCeiling(last), d1);
    if (end.timeIntervalSince(start) < minimumWindowSeconds) {
        end = earlier(start.addingTimeInterval(minimumWindowSeconds), d1);
        if (end.timeIntervalSince(start) < minimumWindowSeconds)
            start = later(end.addingTimeInterval(-minimumWindowSeconds), d0);
    }
    if (!(start < end))
        end = start.addingTimeInterval(minimumWindowSeconds);
    return {start, end};
}

Date DayTimelineModel::hourFloor(Date date) {
    const DayCalendar calendar = appCalendar();
    const WallTime wall = calendar.wallTime(date);
    return calendar.date(wall.date, QTime(wall.time.hour(), 0)).value_or(date);
}

QList<DayTimelineModel::KindRun> DayTimelineModel::kindRuns(QList<KindShare> shares,
                                                             const std::optional<QString> &leadingKind, Date start,
                                                             Date end) {
    if (leadingKind) {
        const auto leading = std::find_if(shares.begin(), shares.end(),
                                          [&](const KindShare &share) { return share.kind == *leadingKind; });
        if (leading != shares.end() && leading != shares.begin())
            std::rotate(shares.begin(), leading, leading + 1);
    }
    QList<KindRun> runs;
    runs.reserve(shares.size());
    const double total = end.timeIntervalSince(start);
    Date cursor = start;
    for (qsizetype i = 0; i < shares.size(); ++i) {
        const bool isLast = i == shares.size() - 1;
        const Date runEnd = isLast ? end : cursor.addingTimeInterval(shares[i].share * total);
        runs.append({shares[i].kind, cursor, runEnd});
        cursor = runEnd;
    }
    return runs;
}

Gradient DayTimelineModel::gradient(const QList<KindRun> &runs, Date start, Date end) {
    Gradient result;
    if (runs.isEmpty()) {
        const QColor other = kindColor(ActivityKind::other);
        result.stops = {{other, 0}, {other, 1}};
        return result;
    }
    const double divisor = std::max(1.0, end.timeIntervalSince(start));
    const auto length = [&](qsizetype i) { return runs[i].end.timeIntervalSince(runs[i].start); };
    const qsizetype n = runs.size();
    result.stops.reserve(2 * n);
    for (qsizetype i = 0; i < n; ++i) {
        const KindRun &run = runs[i];
        const double before = i >= 1 ? 0.3 * std::min(length(i - 1), length(i)) : 0;
        const double after = i < n - 1 ? 0.3 * std::min(length(i + 1), length(i)) : 0;
        double a = i == 0
                       ? 0
                       : std::clamp(run.start.addingTimeInterval(before).timeIntervalSince(start) / divisor, 0.0, 1.0);
        double b = i == n - 1
                       ? 1
                       : std::clamp(run.end.addingTimeInterval(-after).timeIntervalSince(start) / divisor, 0.0, 1.0);
        // Locations never go back.
        a = std::max(a, result.stops.isEmpty() ? 0.0 : result.stops.constLast().location);
        b = std::max(b, a);
        const QColor color = kindColor(run.kind);
        result.stops.append({color, a});
        result.stops.append({color, b});
    }
    return result;
}

QList<DateSpan> DayTimelineModel::mergedIntervals(QList<DateSpan> intervals) {
    std::stable_sort(intervals.begin(), intervals.end(),
                     [](const DateSpan &a, const DateSpan &b) { return a.start < b.start; });
    QList<DateSpan> merged;
    if (intervals.isEmpty())
        return merged;
    DateSpan current = intervals.constFirst();
    for (qsizetype i = 1; i < intervals.size(); ++i) {
        const DateSpan &next = intervals[i];
        if (next.start <= current.end) {
            current.end = later(current.end, next.end);
        } else {
            merged.append(current);
            current = next;
        }
    }
    merged.append(current);
    return merged;
}

QList<DayTimelineModel::KindRun> DayTimelineModel::mergedRuns(QList<KindRun> runs) {
    std::stable_sort(runs.begin(), runs.end(), [](const KindRun &a, const KindRun &b) { return a.start < b.start; });
    QList<KindRun> merged;
    merged.reserve(runs.size());
    for (const KindRun &run : std::as_const(runs)) {
        if (!merged.isEmpty() && merged.constLast().kind == run.kind)
            merged.last().end = later(merged.constLast().end, run.end);
        else
            merged.append(run);
    }
    return merged;
}

void DayTimelineModel::makeSpan(QList<Active> &group, QList<Span> &spans) {
    if (group.isEmpty())
        return;
    const Date start = group.constFirst().start;
    Date end = group.constFirst().end;
    QList<KindRun> runs;
    for (const Active &active : std::as_const(group)) {
        if (active.end > end)
            end = active.end;
        runs += active.runs;
    }
    runs = mergedRuns(std::move(runs));
    spans.append({start, end, gradient(runs, start, end)});
    group.clear();
}

} // namespace velmora

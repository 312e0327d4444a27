#include "core/DayCalendar.h"

#include "core/TimeZoneOverride.h"
#include "platform/SystemTimeZone.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

namespace {

// Wider than any UTC offset, so every moment a wall time can stand for lies
// within this distance of the wall time read as UTC.
constexpr qint64 kSearchWindowMs = 20LL * 3600 * 1000;
// Keeps millisecond arithmetic far from overflow; QDateTime's own range is smaller.
constexpr qint64 kMsLimit = 1LL << 52;

qint64 toMs(Date date) {
    const double ms = std::floor(date.secondsSince1970 * 1000.0);
    if (!(ms > -double(kMsLimit)))
        return -kMsLimit;
    if (!(ms < double(kMsLimit)))
        return kMsLimit;
    return static_cast<qint64>(ms);
}

Date fromMs(qint64 ms) {
    return Date(static_cast<double>(ms) / 1000.0);
}

QDateTime utcAt(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

qint64 offsetMsAt(const QTimeZone &zone, qint64 utcMs) {
    return qint64(zone.offsetFromUtc(utcAt(utcMs))) * 1000;
}

} // namespace

QTimeZone appTimeZone() {
    if (auto scoped = timeZoneOverride(); scoped && scoped->isValid())
        return *scoped;
    QTimeZone system = systemTimeZone();
    if (system.isValid())
        return system;
    return QTimeZone::utc();
}

DayCalendar::DayCalendar(QTimeZone zone) : m_zone(std::move(zone)) {}

WallTime DayCalendar::wallTime(Date date) const {
    const qint64 utc = toMs(date);
    const QDateTime shown = utcAt(utc + offsetMsAt(m_zone, utc));
    return WallTime{shown.date(), shown.time()};
}

std::optional<Date> DayCalendar::date(QDate day, QTime time) const {
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    // The wall time read as if it were UTC; a moment u shows it when
    // u + offset(u) == wall.
    const qint64 wall = QDateTime(day, time, Qt::UTC).toMSecsSinceEpoch();

    QTimeZone::OffsetDataList changes;
    if (m_zone.hasTransitions())
        changes = m_zone.transitions(utcAt(wall - kSearchWindowMs), utcAt(wall + kSearchWindowMs));

    // Between two changes the offset is constant, so each stretch holds at
    // most one solution; walking them in order finds the first occurrence.
    qint64 stretchStart = std::numeric_limits<qint64>::min();
    qint64 offset = offsetMsAt(m_zone, wall - kSearchWindowMs);
    for (qsizetype i = 0; i <= changes.size(); ++i) {
        const qint64 stretchEnd = i < changes.size() ? changes[i].atUtc.toMSecsSinceEpoch()
                                                     : std::numeric_limits<qint64>::max();
        const qint64 candidate = wall - offset;
        if (candidate >= stretchStart && candidate < stretchEnd)
            return fromMs(candidate);
        if (i < changes.size()) {
            stretchStart = stretchEnd;
            offset = qint64(changes[i].offsetFromUtc) * 1000;
        }
    }

    // No moment shows this time: it lies in a gap where the clock jumped
    // forward. The next existing time is the moment of that jump.
    offset = offsetMsAt(m_zone, wall - kSearchWindowMs);
    for (const auto &change : changes) {
        const qint64 at = change.atUtc.toMSecsSinceEpoch();
        const qint64 after = qint64(change.offsetFromUtc) * 1000;
        if (at + offset <= wall && wall < at + after)
            return fromMs(at);
        offset = after;
    }
    return fromMs(wall - offsetMsAt(m_zone, wall));
}

std::optional<Date> DayCalendar::startOfDay(QDate day) const {
    return date(day, QTime(0, 0));
}

Date DayCalendar::startOfDay(Date moment) const {
    return startOfDay(wallDate(moment)).value_or(moment);
}

std::optional<Date> DayCalendar::dateBySettingTime(int hour, int minute, int second, Date of) const {
    if (!QTime::isValid(hour, minute, second))
        return std::nullopt;
    return date(wallDate(of), QTime(hour, minute, second));
}

std::optional<Date> DayCalendar::dateByAddingDays(qint64 days, Date moment) const {
    const WallTime shown = wallTime(moment);
    return date(shown.date.addDays(days), shown.time);
}

std::optional<Date> DayCalendar::dateByAddingMinutes(qint64 minutes, Date moment) const {
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 60;
    if (minutes > limit || minutes < -limit)
        return std::nullopt;
    const Date moved = moment.addingTimeInterval(double(minutes * 60));
    if (!std::isfinite(moved.secondsSince1970))
        return std::nullopt;
    return moved;
}

DayCalendar appCalendar() {
    return DayCalendar(appTimeZone());
}

Date startOfDay(Date date, const QTimeZone &zone) {
    return DayCalendar(zone).startOfDay(date);
}

Date slotStart(Date date, int grainMinutes, const QTimeZone &zone) {
    const int grain = grainMinutes < 2 ? 1 : grainMinutes;
    const DayCalendar calendar(zone);
    const WallTime shown = calendar.wallTime(date);
    const int minuteOfDay = shown.time.hour() * 60 + shown.time.minute();
    const int floored = minuteOfDay / grain * grain;
    if (const std::optional<Date> start = calendar.date(shown.date, QTime(floored / 60, floored % 60, 0)))
        return *start;
    return calendar.startOfDay(date);
}

std::optional<DateSpan> dateSpan(const QList<Date> &dates, double minimumSeconds) {
    if (dates.isEmpty())
        return std::nullopt;
    const auto [earliest, latest] = std::minmax_element(dates.cbegin(), dates.cend());
    if (*latest > *earliest)
        return DateSpan{*earliest, *latest};
    return DateSpan{*earliest, earliest->addingTimeInterval(std::max(1.0, minimumSeconds))};
}

Date dayByAdding(qint64 days, Date date) {
    const DayCalendar calendar = appCalendar();
    const Date start = calendar.startOfDay(date);
    const Date moved = calendar.dateByAddingDays(days, start).value_or(date);
    return calendar.startOfDay(moved);
}

Date nextMidnight(Date date) {
    const DayCalendar calendar = appCalendar();
    const Date start = calendar.startOfDay(date);
    // A day can start after midnight (a clock change at 00:00); the same clock
    // time a day later would then be an hour past the next day's start.
    if (auto next = calendar.dateByAddingDays(1, start))
        return calendar.startOfDay(*next);
    return start.addingTimeInterval(86400);
}

} // namespace velmora

#pragma once

#include "platform/Date.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QTime>
#include <QTimeZone>
#include <optional>

namespace velmora {

// What a zone's clock shows at a moment: the calendar date and time of day.
struct WallTime {
    QDate date;
    QTime time;
    friend bool operator==(const WallTime &, const WallTime &) = default;
};

// The zone every day, slot and time text uses: the innermost TimeZoneOverride
// on this thread, else the system zone (systemTimeZone: a change takes effect
// at the next call once the program heard of it). UTC when neither is usable.
QTimeZone appTimeZone();

// The Gregorian day calendar in one zone ("en_GB", weeks from Monday).
//
// Wall times are resolved here rather than by QDateTime: a time the clock
// skips (spring forward) gives the first moment after the gap, and a time the
// clock shows twice (fall back) gives its first occurrence.
class DayCalendar {
public:
    explicit DayCalendar(QTimeZone zone);

    const QTimeZone &timeZone() const { return m_zone; }
    static QLocale locale() { return QLocale(QStringLiteral("en_GB")); }
    static Qt::DayOfWeek firstWeekday() { return Qt::Monday; }

    WallTime wallTime(Date date) const;
    QDate wallDate(Date date) const { return wallTime(date).date; }

    // The moment the clock shows `time` on `day`; none for an invalid date or time.
    std::optional<Date> date(QDate day, QTime time) const;

    // The first moment of the date's calendar day (midnight unless a clock
    // change skips it).
    Date startOfDay(Date date) const;
    std::optional<Date> startOfDay(QDate day) const;

    // The moment with that hour, minute and second on the date's day.
    std::optional<Date> dateBySettingTime(int hour, int minute, int second, Date of) const;
    // The same clock time that many days later (or earlier).
    std::optional<Date> dateByAddingDays(qint64 days, Date date) const;
    // Minutes are elapsed time: a clock change in between does not move the result.
    std::optional<Date> dateByAddingMinutes(qint64 minutes, Date date) const;

    bool isDateInSameDay(Date a, Date b) const { return wallDate(a) == wallDate(b); }

private:
    QTimeZone m_zone;
};

// A fresh calendar in appTimeZone(); nothing is cached.
DayCalendar appCalendar();

Date startOfDay(Date date, const QTimeZone &zone = appTimeZone());

// Start of the slot of `grainMinutes` (below 2 counts as 1) that holds the
// date. Slots are cut on the wall clock from the day's midnight; seconds are
// ignored.
Date slotStart(Date date, int grainMinutes, const QTimeZone &zone = appTimeZone());

struct DateSpan {
    Date start;
    Date end;
    friend bool operator==(const DateSpan &, const DateSpan &) = default;
};

// Earliest and latest date; when all are equal, the end is max(1, minimum)
// seconds after the start. None for no dates.
std::optional<DateSpan> dateSpan(const QList<Date> &dates, double minimumSeconds);

// Start of the day `days` days after the date's day, in appTimeZone().
Date dayByAdding(qint64 days, Date date);

// Start of the day after the date's day, in appTimeZone().
Date nextMidnight(Date date);

} // namespace velmora

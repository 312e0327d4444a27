#pragma once

#include "platform/Date.h"

#include <QString>

namespace velmora {

// Times and days as the user reads them, in appTimeZone().

// Hour and minute in the user's current locale, never with an AM/PM marker:
// 09:05 and 15:40 in a 24-hour locale, 9:05 and 3:40 in a 12-hour one.
QString timeLabel(Date date);

// A time in the locale's short time style, where a time is told alone: hour
// and minute with the locale's AM/PM marker where it uses one (2:05 PM in
// en_US, 14:05 in en_GB); never seconds, which the C locale's short form has.
QString shortTimeText(Date date);

// The one form of a time range: timeLabel(start), " – " (en dash), timeLabel(end).
QString timeRangeLabel(Date start, Date end);

// Short hour mark of the timeline, such as 12am, 9am, 1pm. Hours outside
// 0…23 count from today's start (24 is tomorrow's midnight, -1 last night's
// 11pm); on a day whose clock skips that hour the next existing hour shows.
QString hourLabel(int hour);
QString hourLabel(int hour, Date now);

// Weekday, day of month and month in full, "en_GB" order: Monday 3 March.
QString longDayTitle(Date date);

// The rounded breakdown behind the approximate and spoken duration texts.
struct DurationParts {
    enum class Case { zero, seconds, minutes, hours };
    Case kind = Case::zero;
    qint64 major = 0; // seconds, minutes or hours, by case
    qint64 minor = 0; // remaining seconds (minutes case) or minutes (hours case)

    static DurationParts zero() { return {}; }
    static DurationParts seconds(qint64 s) { return {Case::seconds, s, 0}; }
    static DurationParts minutes(qint64 m, qint64 s) { return {Case::minutes, m, s}; }
    static DurationParts hours(qint64 h, qint64 m) { return {Case::hours, h, m}; }
    friend bool operator==(const DurationParts &, const DurationParts &) = default;
};

DurationParts durationParts(double seconds);

// 3m 20s, 1h 5m, 45s; remaining seconds of an hour or more are dropped.
QString compactDuration(double seconds);
// ≈3m20s, ≈1h05m, ≈0m.
QString approximateDuration(double seconds);
// about 3 minutes 20 seconds, about 1 hour, about 0 minutes.
QString aboutDuration(double seconds);
// Estimate: one still ≈ 30s. Breaks aren't included.
QString stillEstimateText(double secondsPerStill);

} // namespace velmora

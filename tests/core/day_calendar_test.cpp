#include "core/DayCalendar.h"
#include "core/TimeZoneOverride.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <thread>

using namespace velmora;

namespace {

Date utc(const char *iso) {
    const QDateTime dt = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    EXPECT_TRUE(dt.isValid()) << iso;
    return Date::fromQDateTime(dt);
}

std::string iso(Date date) {
    return date.toQDateTime().toString(Qt::ISODate).toStdString();
}

QTimeZone zone(const char *id) {
    QTimeZone z(id);
    EXPECT_TRUE(z.isValid()) << id;
    return z;
}

} // namespace

// Wall times around real clock changes: a time the clock skips gives the
// moment of the jump, a repeated time gives its first pass.
TEST(DayCalendar, ResolvesWallTimesAcrossClockChanges) {
    struct Case {
        const char *zone;
        QDate day;
        QTime time;
        const char *expected;
    };
    const Case cases[] = {
        {"America/New_York", {2024, 3, 10}, {1, 59}, "2024-03-10T06:59:00Z"},
        {"America/New_York", {2024, 3, 10}, {2, 0}, "2024-03-10T07:00:00Z"},  // skipped
        {"America/New_York", {2024, 3, 10}, {2, 30}, "2024-03-10T07:00:00Z"}, // skipped
        {"America/New_York", {2024, 3, 10}, {3, 0}, "2024-03-10T07:00:00Z"},
        {"America/New_York", {2024, 11, 3}, {0, 59}, "2024-11-03T04:59:00Z"},
        {"America/New_York", {2024, 11, 3}, {1, 30}, "2024-11-03T05:30:00Z"}, // repeated: first (EDT)
        {"America/New_York", {2024, 11, 3}, {2, 0}, "2024-11-03T07:00:00Z"},
        {"Europe/Lisbon", {2024, 3, 31}, {1, 30}, "2024-03-31T01:00:00Z"},
        {"Europe/Lisbon", {2024, 10, 27}, {1, 30}, "2024-10-27T00:30:00Z"},
        {"America/Santiago", {2024, 9, 8}, {0, 0}, "2024-09-08T04:00:00Z"},   // midnight skipped
        {"America/Santiago", {2024, 4, 6}, {23, 30}, "2024-04-07T02:30:00Z"}, // repeated: first (-03)
        {"America/Santiago", {2024, 4, 7}, {0, 0}, "2024-04-07T04:00:00Z"},
        {"Australia/Lord_Howe", {2024, 10, 6}, {2, 15}, "2024-10-05T15:30:00Z"}, // half-hour jump
        {"Asia/Kolkata", {2024, 6, 1}, {0, 0}, "2024-05-31T18:30:00Z"},
        {"UTC", {2024, 6, 1}, {12, 34, 56}, "2024-06-01T12:34:56Z"},
    };
    for (const Case &c : cases) {
        const auto resolved = DayCalendar(zone(c.zone)).date(c.day, c.time);
        ASSERT_TRUE(resolved.has_value()) << c.zone;
        EXPECT_EQ(iso(*resolved), c.expected) << c.zone << ' ' << qPrintable(c.day.toString(Qt::ISODate)) << ' '
                                              << qPrintable(c.time.toString());
    }
    EXPECT_FALSE(DayCalendar(zone("UTC")).date(QDate(), QTime(0, 0)).has_value());
}

// Every moment across a clock-change weekend reads back as itself, except in
// the second pass of a repeated hour, which resolves to the first pass.
TEST(DayCalendar, WallTimeRoundTripsAroundClockChanges) {
    struct Case {
        const char *zone;
        const char *from;
    };
    const Case cases[] = {
        {"America/New_York", "2024-03-09T00:00:00Z"}, {"America/New_York", "2024-11-02T00:00:00Z"},
        {"Europe/Lisbon", "2024-10-26T00:00:00Z"},    {"America/Santiago", "2024-04-05T00:00:00Z"},
        {"America/Santiago", "2024-09-07T00:00:00Z"},
    };
    for (const Case &c : cases) {
        const DayCalendar calendar(zone(c.zone));
        for (Date at = utc(c.from); at < utc(c.from).addingTimeInterval(3 * 86400); at = at.addingTimeInterval(600)) {
            const WallTime shown = calendar.wallTime(at);
            const auto back = calendar.date(shown.date, shown.time);
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(calendar.wallTime(*back), shown) << c.zone << ' ' << iso(at);
            EXPECT_TRUE(*back == at || *back == at.addingTimeInterval(-3600)) << c.zone << ' ' << iso(at);
        }
    }
}

TEST(DayCalendar, StartOfDay) {
    struct Case {
        const char *zone;
        const char *at;
        const char *expected;
    };
    const Case cases[] = {
        {"America/New_York", "2024-03-10T12:00:00Z", "2024-03-10T05:00:00Z"}, // 23-hour day
        {"America/New_York", "2024-11-03T06:30:00Z", "2024-11-03T04:00:00Z"}, // second 01:30
        {"America/New_York", "2024-11-03T04:00:00Z", "2024-11-03T04:00:00Z"}, // exactly midnight
        {"America/New_York", "2024-11-03T03:59:59Z", "2024-11-02T04:00:00Z"},
        {"Europe/Lisbon", "2024-07-01T22:59:59Z", "2024-06-30T23:00:00Z"},
        {"Europe/Lisbon", "2024-07-01T23:00:00Z", "2024-07-01T23:00:00Z"},
        {"America/Santiago", "2024-09-08T15:00:00Z", "2024-09-08T04:00:00Z"}, // day starts at 01:00
        {"America/Santiago", "2024-04-07T03:30:00Z", "2024-04-06T03:00:00Z"}, // second 23:30 of 6 April
        {"America/Santiago", "2024-04-07T12:00:00Z", "2024-04-07T04:00:00Z"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(iso(startOfDay(utc(c.at), zone(c.zone))), c.expected) << c.zone << ' ' << c.at;
}

TEST(DayCalendar, SlotStart) {
    struct Case {
        const char *zone;
        const char *at;
        int grain;
        const char *expected;
    };
    const Case cases[] = {
        {"UTC", "2024-05-02T10:07:59Z", 15, "2024-05-02T10:00:00Z"},
        {"UTC", "2024-05-02T10:07:59Z", 5, "2024-05-02T10:05:00Z"},
        {"UTC", "2024-05-02T10:07:59Z", 1, "2024-05-02T10:07:00Z"},
        {"UTC", "2024-05-02T10:07:59Z", 0, "2024-05-02T10:07:00Z"},
        {"UTC", "2024-05-02T10:07:59Z", -30, "2024-05-02T10:07:00Z"},
        {"UTC", "2024-05-02T23:59:00Z", 120, "2024-05-02T22:00:00Z"},
        {"UTC", "2024-05-02T00:00:00Z", 120, "2024-05-02T00:00:00Z"},
        {"UTC", "2024-05-02T23:59:00Z", 7, "2024-05-02T23:55:00Z"}, // shorter last slot
        // Wall-clock slots, not UTC ones: 17:40 in Kolkata.
        {"Asia/Kolkata", "2024-05-02T12:10:00Z", 60, "2024-05-02T11:30:00Z"},
        // Spring forward: the skipped 02:00 moves to 03:00.
        {"America/New_York", "2024-03-10T07:10:00Z", 120, "2024-03-10T07:00:00Z"},
        {"America/New_York", "2024-03-10T07:10:00Z", 60, "2024-03-10T07:00:00Z"},
        {"America/New_York", "2024-03-10T06:59:00Z", 60, "2024-03-10T06:00:00Z"},
        {"Europe/Lisbon", "2024-03-31T02:59:00Z", 120, "2024-03-31T01:00:00Z"},
        // Fall back: the second pass of the repeated hour joins the first pass's slot.
        {"America/New_York", "2024-11-03T05:30:00Z", 60, "2024-11-03T05:00:00Z"},
        {"America/New_York", "2024-11-03T06:30:00Z", 60, "2024-11-03T05:00:00Z"},
        {"America/New_York", "2024-11-03T06:40:00Z", 15, "2024-11-03T05:30:00Z"},
        {"America/New_York", "2024-11-03T07:30:00Z", 60, "2024-11-03T07:00:00Z"},
        {"Europe/Lisbon", "2024-10-27T01:20:00Z", 60, "2024-10-27T00:00:00Z"},
        // Santiago's clocks change at midnight.
        {"America/Santiago", "2024-09-08T04:10:00Z", 120, "2024-09-08T04:00:00Z"},
        {"America/Santiago", "2024-09-08T04:10:00Z", 60, "2024-09-08T04:00:00Z"},
        {"America/Santiago", "2024-09-08T05:10:00Z", 120, "2024-09-08T05:00:00Z"},
        {"America/Santiago", "2024-04-07T03:30:00Z", 60, "2024-04-07T02:00:00Z"},
        {"America/Santiago", "2024-04-07T04:30:00Z", 60, "2024-04-07T04:00:00Z"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(iso(slotStart(utc(c.at), c.grain, zone(c.zone))), c.expected)
            << c.zone << ' ' << c.at << " grain " << c.grain;
}

TEST(DayCalendar, DateSpan) {
    const Date a(1000), b(1010), c(990);
    EXPECT_FALSE(dateSpan({}, 30).has_value());
    EXPECT_EQ(dateSpan({a}, 30), (DateSpan{a, Date(1030)}));
    EXPECT_EQ(dateSpan({a, a, a}, 30), (DateSpan{a, Date(1030)}));
    EXPECT_EQ(dateSpan({a}, 0), (DateSpan{a, Date(1001)}));
    EXPECT_EQ(dateSpan({a}, -5), (DateSpan{a, Date(1001)}));
    EXPECT_EQ(dateSpan({a, b, c}, 30), (DateSpan{c, b}));
}

// Day steps and the next midnight over 23- and 25-hour days land on day
// starts, never on 23:00 or 01:00.
TEST(DayCalendar, DayStepsAndNextMidnight) {
    struct Case {
        const char *zone;
        const char *at;
        int days; // 0: nextMidnight
        const char *expected;
    };
    const Case cases[] = {
        {"America/New_York", "2024-03-09T17:00:00Z", 1, "2024-03-10T05:00:00Z"},
        {"America/New_York", "2024-03-10T05:00:00Z", 1, "2024-03-11T04:00:00Z"},
        {"America/New_York", "2024-03-11T12:00:00Z", -1, "2024-03-10T05:00:00Z"},
        {"America/New_York", "2024-11-04T12:00:00Z", -1, "2024-11-03T04:00:00Z"},
        {"America/New_York", "2024-11-03T12:00:00Z", 1, "2024-11-04T05:00:00Z"},
        {"America/New_York", "2024-11-03T12:00:00Z", -7, "2024-10-27T04:00:00Z"},
        {"America/Santiago", "2024-09-07T16:00:00Z", 1, "2024-09-08T04:00:00Z"},
        {"America/Santiago", "2024-09-09T12:00:00Z", -1, "2024-09-08T04:00:00Z"},
        {"America/Santiago", "2024-09-08T12:00:00Z", 1, "2024-09-09T03:00:00Z"},
        {"America/New_York", "2024-11-03T04:00:00Z", 0, "2024-11-04T05:00:00Z"}, // at midnight: a day on
        {"America/New_York", "2024-03-10T05:00:00Z", 0, "2024-03-11T04:00:00Z"},
        {"America/Santiago", "2024-09-07T16:00:00Z", 0, "2024-09-08T04:00:00Z"},
        // The day after one that starts at 01:00 still starts at midnight.
        {"America/Santiago", "2024-09-08T04:00:00Z", 0, "2024-09-09T03:00:00Z"},
        {"UTC", "2024-12-31T23:59:59Z", 0, "2025-01-01T00:00:00Z"},
    };
    for (const Case &c : cases) {
        TimeZoneOverride scope(zone(c.zone));
        const Date result = c.days == 0 ? nextMidnight(utc(c.at)) : dayByAdding(c.days, utc(c.at));
        EXPECT_EQ(iso(result), c.expected) << c.zone << ' ' << c.at << ' ' << c.days;
    }
}

TEST(DayCalendar, SameDayAndSettingTime) {
    TimeZoneOverride scope(zone("America/New_York"));
    const DayCalendar calendar = appCalendar();
    EXPECT_EQ(calendar.timeZone().id().toStdString(), "America/New_York");
    EXPECT_EQ(calendar.locale().name().toStdString(), "en_GB");
    EXPECT_EQ(calendar.firstWeekday(), Qt::Monday);
    EXPECT_TRUE(calendar.isDateInSameDay(utc("2024-11-03T04:00:00Z"), utc("2024-11-04T04:59:59Z")));
    EXPECT_FALSE(calendar.isDateInSameDay(utc("2024-11-03T04:00:00Z"), utc("2024-11-04T05:00:00Z")));
    EXPECT_EQ(iso(*calendar.dateBySettingTime(2, 30, 0, utc("2024-03-10T15:00:00Z"))), "2024-03-10T07:00:00Z");
    EXPECT_FALSE(calendar.dateBySettingTime(24, 0, 0, utc("2024-03-10T15:00:00Z")).has_value());
    // Minutes are elapsed time, even across the change.
    EXPECT_EQ(iso(*calendar.dateByAddingMinutes(60, utc("2024-03-10T06:30:00Z"))), "2024-03-10T07:30:00Z");
}

TEST(TimeZoneOverride, ScopesNestPerThread) {
    const QByteArray system = QTimeZone::systemTimeZone().id();
    EXPECT_FALSE(timeZoneOverride().has_value());
    EXPECT_EQ(appTimeZone().id(), system);
    {
        TimeZoneOverride outer(zone("America/Santiago"));
        EXPECT_EQ(appTimeZone().id(), "America/Santiago");
        {
            TimeZoneOverride inner(zone("Europe/Lisbon"));
            EXPECT_EQ(appTimeZone().id(), "Europe/Lisbon");
            QByteArray elsewhere;
            std::thread([&] { elsewhere = appTimeZone().id(); }).join();
            EXPECT_EQ(elsewhere, system);
        }
        EXPECT_EQ(appTimeZone().id(), "America/Santiago");
    }
    EXPECT_FALSE(timeZoneOverride().has_value());
}

// A change of TZ applies at the next call.
TEST(TimeZoneOverride, SystemZoneIsReadAfresh) {
    const QByteArray saved = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "America/Santiago");
    const QByteArray first = appTimeZone().id();
    qputenv("TZ", "Asia/Kolkata");
    const QByteArray second = appTimeZone().id();
    if (hadTz)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
    EXPECT_EQ(first, "America/Santiago");
    EXPECT_EQ(second, "Asia/Kolkata");
}

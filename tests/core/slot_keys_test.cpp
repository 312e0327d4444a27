#include "core/SlotKeys.h"
#include "core/TimeZoneOverride.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

Date utc(const char *iso) {
    return Date::fromQDateTime(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate));
}

std::string key(const char *dayStart, const char *slot) {
    return std::to_string(utc(dayStart).wholeSeconds()) + '-' + std::to_string(utc(slot).wholeSeconds());
}

std::vector<std::string> plain(const QStringList &keys) {
    std::vector<std::string> out;
    for (const QString &k : keys)
        out.push_back(k.toStdString());
    return out;
}

} // namespace

TEST(SlotKeys, KeyAndItsNumbers) {
    const QTimeZone utcZone("UTC");
    const QString k = slotKey(utc("2023-11-14T13:00:00Z"), utc("2023-11-14T09:15:00Z"), utcZone);
    EXPECT_EQ(k.toStdString(), "1699920000-1699953300");
    EXPECT_EQ(slotKeyDayEpoch(k), 1699920000);
    EXPECT_EQ(slotKeySlotEpoch(k), 1699953300);
    // Not rounded to any grain; fractions truncated towards zero, also before 1970.
    EXPECT_EQ(slotKey(Date(1699953307.9), Date(1699953307.9), utcZone).toStdString(), "1699920000-1699953307");
    EXPECT_EQ(slotKey(Date(-1.5), Date(-1.5), utcZone).toStdString(), "-86400--1");
    // The day start is taken in the given zone.
    EXPECT_EQ(slotKey(utc("2023-11-14T02:00:00Z"), utc("2023-11-14T02:00:00Z"), QTimeZone("America/New_York")).toStdString(),
              key("2023-11-13T05:00:00Z", "2023-11-14T02:00:00Z"));
}

TEST(SlotKeys, ReadingKeys) {
    const struct {
        const char *key;
        std::optional<qint64> day;
        std::optional<qint64> slot;
    } cases[] = {
        {"1699920000-1699953300", 1699920000, 1699953300},
        {"-86400--3600", -86400, -3600},
        {"-86400-3600", -86400, 3600},
        {"+5-+7", 5, 7},
        {"1699920000", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"123-", 123, std::nullopt},
        {"-5", std::nullopt, 5},
        {"12-ab", 12, std::nullopt},
        {"12-3a", 12, std::nullopt},
        {"1-2-3", std::nullopt, 3},
        {" 1-2", std::nullopt, 2},
        {"99999999999999999999-1", std::nullopt, 1},
        {"9223372036854775807-0", Q_INT64_C(9223372036854775807), 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(slotKeyDayEpoch(QString::fromLatin1(c.key)), c.day) << c.key;
        EXPECT_EQ(slotKeySlotEpoch(QString::fromLatin1(c.key)), c.slot) << c.key;
    }
}

// Candidate keys: rounded, unrounded, then the two Europe/Lisbon keys when
// that zone differs; duplicates dropped, first kept.
TEST(SlotKeys, CandidateKeys) {
    struct Case {
        const char *zone;
        const char *day;
        const char *slot;
        int grain;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // In Lisbon itself: one key on a boundary.
        {"Europe/Lisbon", "2024-07-01T12:00:00Z", "2024-07-01T09:15:00Z", 15, {key("2024-06-30T23:00:00Z", "2024-07-01T09:15:00Z")}},
        // In Lisbon itself no keys of the slot's own day join in, even when
        // the day argument is another day.
        {"Europe/Lisbon", "2024-06-30T12:00:00Z", "2024-07-01T09:15:00Z", 15, {key("2024-06-29T23:00:00Z", "2024-07-01T09:15:00Z")}},
        // UTC in winter: Lisbon's keys are the same texts.
        {"UTC", "2024-01-10T12:00:00Z", "2024-01-10T09:15:00Z", 15, {key("2024-01-10T00:00:00Z", "2024-01-10T09:15:00Z")}},
        // UTC in summer: Lisbon's day starts an hour earlier.
        {"UTC", "2024-07-01T12:00:00Z", "2024-07-01T09:00:00Z", 60,
         {key("2024-07-01T00:00:00Z", "2024-07-01T09:00:00Z"), key("2024-06-30T23:00:00Z", "2024-07-01T09:00:00Z")}},
        // A 120-minute grain cuts Lisbon's slots an hour apart from UTC's.
        {"UTC", "2024-07-01T12:00:00Z", "2024-07-01T10:00:00Z", 120,
         {key("2024-07-01T00:00:00Z", "2024-07-01T10:00:00Z"), key("2024-06-30T23:00:00Z", "2024-07-01T09:00:00Z"),
          key("2024-06-30T23:00:00Z", "2024-07-01T10:00:00Z")}},
        // Off the grain: the unrounded keys follow the rounded ones.
        {"UTC", "2024-07-01T12:00:00Z", "2024-07-01T10:07:30Z", 15,
         {key("2024-07-01T00:00:00Z", "2024-07-01T10:00:00Z"), key("2024-07-01T00:00:00Z", "2024-07-01T10:07:30Z"),
          key("2024-06-30T23:00:00Z", "2024-07-01T10:00:00Z"), key("2024-06-30T23:00:00Z", "2024-07-01T10:07:30Z")}},
        {"Europe/Lisbon", "2024-07-01T12:00:00Z", "2024-07-01T10:07:30Z", 15,
         {key("2024-06-30T23:00:00Z", "2024-07-01T10:00:00Z"), key("2024-06-30T23:00:00Z", "2024-07-01T10:07:30Z")}},
        // Lisbon's day is the slot's day there, not the day argument's:
        // 21:00 in New York is already the next day in Lisbon.
        {"America/New_York", "2024-06-14T16:00:00Z", "2024-06-15T01:00:00Z", 15,
         {key("2024-06-14T04:00:00Z", "2024-06-15T01:00:00Z"), key("2024-06-14T23:00:00Z", "2024-06-15T01:00:00Z")}},
        // The primary key's day comes from the day argument, the slot from the slot start.
        {"UTC", "2024-01-09T12:00:00Z", "2024-01-10T09:15:00Z", 15,
         {key("2024-01-09T00:00:00Z", "2024-01-10T09:15:00Z"), key("2024-01-10T00:00:00Z", "2024-01-10T09:15:00Z")}},
        // Repeated hour in New York: the second 01:30 rounds to the first 01:00.
        {"America/New_York", "2024-11-03T12:00:00Z", "2024-11-03T06:30:00Z", 60,
         {key("2024-11-03T04:00:00Z", "2024-11-03T05:00:00Z"), key("2024-11-03T04:00:00Z", "2024-11-03T06:30:00Z"),
          key("2024-11-03T00:00:00Z", "2024-11-03T06:00:00Z"), key("2024-11-03T00:00:00Z", "2024-11-03T06:30:00Z")}},
    };
    for (const Case &c : cases) {
        TimeZoneOverride scope{QTimeZone(c.zone)};
        EXPECT_EQ(plain(candidateSlotKeys(utc(c.day), utc(c.slot), c.grain)), c.expected) << c.zone << ' ' << c.slot;
    }
}

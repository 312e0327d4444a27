#include "core/DayCalendar.h"
#include "core/TimeZoneOverride.h"
#include "checkin/FocusCheckInSessions.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <array>
#include <vector>

using namespace velmora;
using FocusCheckInSessions::Target;

namespace {

Date utc(const char *iso) {
    const QDateTime dt = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    EXPECT_TRUE(dt.isValid()) << iso;
    return Date::fromQDateTime(dt);
}

std::string iso(Date date) { return date.toQDateTime().toString(Qt::ISODate).toStdString(); }

// Stills every 30 seconds from `from` up to and including `to`.
std::vector<Date> run(const char *from, const char *to) {
    std::vector<Date> times;
    for (Date t = utc(from); t <= utc(to); t = t.addingTimeInterval(30))
        times.push_back(t);
    return times;
}

std::vector<Date> joined(std::initializer_list<std::vector<Date>> parts) {
    std::vector<Date> all;
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    std::sort(all.begin(), all.end());
    return all;
}

QString noNote(Date, Date) { return {}; }

// 14 November 2023 starts at 1699920000 in UTC.
TEST(SessionTarget, PicksTheLatestFinishedSlotOnlyWhenItQualifies) {
    const QString note = QStringLiteral("Reviewed the patch");
    struct Case {
        const char *name;
        std::vector<Date> stills;
        const char *now;
        double minimum;
        const char *notedSlot; // slot start holding `note` (or blanks)
        bool blankNote;
        std::optional<QString> remembered;
        std::optional<Target> expected;
    };
    const Target nineOClock{utc("2023-11-14T09:00:00Z"), utc("2023-11-14T09:00:00Z"),
                            utc("2023-11-14T09:14:30Z"), 870, QStringLiteral("1699920000-1699952400"),
                            QStringLiteral("09:00 – 09:15")};
    const auto fullNine = run("2023-11-14T09:00:00Z", "2023-11-14T09:14:30Z");
    const Case cases[] = {
        {"no stills", {}, "2023-11-14T09:20:00Z", 120, nullptr, false, {}, std::nullopt},
        {"only the current slot", run("2023-11-14T09:15:00Z", "2023-11-14T09:19:30Z"), "2023-11-14T09:20:00Z", 120,
         nullptr, false, {}, std::nullopt},
        {"a finished slot", fullNine, "2023-11-14T09:20:00Z", 120, nullptr, false, {}, nineOClock},
        {"the current slot's stills are left out", joined({fullNine, run("2023-11-14T09:15:00Z", "2023-11-14T09:19:30Z")}),
         "2023-11-14T09:20:00Z", 120, nullptr, false, {}, nineOClock},
        {"a still on the boundary belongs to the next slot", joined({fullNine, {utc("2023-11-14T09:15:00Z")}}),
         "2023-11-14T09:15:00Z", 120, nullptr, false, {}, nineOClock},
        {"a single still lasts 30 seconds", {utc("2023-11-14T09:05:00Z")}, "2023-11-14T09:20:00Z", 60, nullptr,
         false, {}, std::nullopt},
        {"a single still meets a 30-second minimum", {utc("2023-11-14T09:05:00Z")}, "2023-11-14T09:20:00Z", 30,
         nullptr, false, {},
         Target{utc("2023-11-14T09:00:00Z"), utc("2023-11-14T09:05:00Z"), utc("2023-11-14T09:05:30Z"), 30,
                QStringLiteral("1699920000-1699952400"), QStringLiteral("09:00 – 09:15")}},
        {"exactly the minimum", run("2023-11-14T09:03:00Z", "2023-11-14T09:05:00Z"), "2023-11-14T09:20:00Z", 120,
         nullptr, false, {},
         Target{utc("2023-11-14T09:00:00Z"), utc("2023-11-14T09:03:00Z"), utc("2023-11-14T09:05:00Z"), 120,
                QStringLiteral("1699920000-1699952400"), QStringLiteral("09:00 – 09:15")}},
        {"just under the minimum", run("2023-11-14T09:03:00Z", "2023-11-14T09:04:30Z"), "2023-11-14T09:20:00Z", 120,
         nullptr, false, {}, std::nullopt},
        {"a noted slot is not asked about", fullNine, "2023-11-14T09:20:00Z", 120, "2023-11-14T09:00:00Z", false, {},
         std::nullopt},
        {"nor is any older slot", joined({run("2023-11-14T08:30:00Z", "2023-11-14T08:44:30Z"), fullNine}),
         "2023-11-14T09:20:00Z", 120, "2023-11-14T09:00:00Z", false, {}, std::nullopt},
        {"a short later slot hides an older long one",
         joined({run("2023-11-14T08:30:00Z", "2023-11-14T08:44:30Z"), {utc("2023-11-14T09:10:00Z")}}),
         "2023-11-14T09:20:00Z", 120, nullptr, false, {}, std::nullopt},
        {"a blank note is asked about", fullNine, "2023-11-14T09:20:00Z", 120, "2023-11-14T09:00:00Z", true, {},
         nineOClock},
        {"remembered slot", fullNine, "2023-11-14T09:20:00Z", 120, nullptr, false,
         QStringLiteral("1699920000-1699952400"), std::nullopt},
        {"a later slot remembered", fullNine, "2023-11-14T09:20:00Z", 120, nullptr, false,
         QStringLiteral("1699920000-1699953300"), std::nullopt},
        {"an earlier slot remembered", fullNine, "2023-11-14T09:20:00Z", 120, nullptr, false,
         QStringLiteral("1699920000-1699951500"), nineOClock},
        {"stills ahead of a clock set back", joined({fullNine, run("2023-11-14T11:00:00Z", "2023-11-14T11:10:00Z")}),
         "2023-11-14T09:20:00Z", 120, nullptr, false, {}, nineOClock},
        {"the last stills are days old", run("2023-11-11T23:50:00Z", "2023-11-11T23:59:30Z"), "2023-11-14T09:20:00Z",
         120, nullptr, false, {},
         Target{utc("2023-11-11T23:45:00Z"), utc("2023-11-11T23:50:00Z"), utc("2023-11-11T23:59:30Z"), 570,
                QStringLiteral("1699660800-1699746300"), QStringLiteral("23:45 – 00:00")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto slotNote = [&](Date, Date slot) {
            if (c.notedSlot && slot == utc(c.notedSlot))
                return c.blankNote ? QStringLiteral(" \n ") : note;
            return QString();
        };
        EXPECT_EQ(FocusCheckInSessions::target(utc(c.now), 15, c.stills, c.remembered, slotNote, c.minimum),
                  c.expected);
    }
}

// The definition, step by step over every still: group by slot, take the
// latest slot before the current one; a slot of one instant spans 30 seconds.
struct ReferenceSlot {
    Date slot, first, last;
};
std::optional<ReferenceSlot> referenceSlot(Date now, int grain, const QMap<Date, QList<Date>> &groups) {
    const Date current = slotStart(now, grain);
    auto it = groups.lowerBound(current);
    if (it == groups.cbegin())
        return std::nullopt;
    --it;
    const auto [lo, hi] = std::minmax_element(it->begin(), it->end());
    return ReferenceSlot{it.key(), *lo, *lo == *hi ? lo->addingTimeInterval(30) : *hi};
}

// Around clock changes a repeated wall time belongs to its first
// occurrence, so slots interleave; the quick search must still find what the
// definition finds, at every moment of the day.
TEST(SessionTarget, MatchesTheDefinitionAcrossClockChanges) {
    TimeZoneOverride lisbon(QTimeZone("Europe/Lisbon"));
    struct Day {
        const char *from, *to;
    };
    const Day days[] = {
        {"2024-10-26T21:00:00Z", "2024-10-27T04:00:00Z"}, // 02:00 WEST back to 01:00 WET
        {"2024-03-30T21:00:00Z", "2024-03-31T04:00:00Z"}, // 01:00 WET on to 02:00 WEST
        {"2024-07-01T21:00:00Z", "2024-07-02T04:00:00Z"}, // no change
    };
    for (const Day &day : days) {
        // Continuous work, and work with breaks of varied length.
        const std::vector<Date> continuous = run(day.from, day.to);
        std::vector<Date> broken;
        int step = 0;
        for (Date t = utc(day.from); t <= utc(day.to); ++step)
            broken.push_back(t), t = t.addingTimeInterval(step % 7 == 6 ? 60.0 * (step % 23) : 30.0);
        for (const std::vector<Date> *times : std::array<const std::vector<Date> *, 2>{&continuous, &broken}) {
            for (int grain : {5, 15, 60, 120}) {
                const auto groups = groupDatesBySlot(QList<Date>(times->begin(), times->end()), grain);
                for (Date now = utc(day.from); now <= utc(day.to).addingTimeInterval(3600);
                     now = now.addingTimeInterval(247)) {
                    SCOPED_TRACE(iso(now) + " grain " + std::to_string(grain));
                    const auto expected = referenceSlot(now, grain, groups);
                    const auto found = FocusCheckInSessions::target(now, grain, *times, std::nullopt, noNote, 0);
                    ASSERT_EQ(found.has_value(), expected.has_value());
                    if (!found)
                        continue;
                    ASSERT_EQ(iso(found->grainStart), iso(expected->slot));
                    ASSERT_EQ(iso(found->observedStart), iso(expected->first));
                    ASSERT_EQ(iso(found->observedEnd), iso(expected->last));
                }
            }
        }
    }
}

// A target worked out at one moment is kept up to the end that moment's slot
// is said to have: every moment before it must be in the same slot, and near a
// clock change nothing is kept.
TEST(SessionTarget, AnEvenSlotEndKeepsTheCurrentSlotUpToIt) {
    TimeZoneOverride lisbon(QTimeZone("Europe/Lisbon"));
    const QTimeZone zone = appTimeZone();
    const struct {
        const char *from, *to;
        bool crossesAChange;
    } days[] = {
        {"2024-10-26T22:00:00Z", "2024-10-27T03:00:00Z", true},  // 02:00 WEST back to 01:00 WET
        {"2024-03-30T22:00:00Z", "2024-03-31T03:00:00Z", true},  // 01:00 WET on to 02:00 WEST
        {"2024-07-01T22:00:00Z", "2024-07-02T03:00:00Z", false}, // no change
    };
    for (const auto &day : days) {
        for (int grain : {5, 15, 60, 120}) {
            int unkept = 0;
            for (Date now = utc(day.from); now <= utc(day.to); now = now.addingTimeInterval(173)) {
                SCOPED_TRACE(iso(now) + " grain " + std::to_string(grain));
                const Date current = slotStart(now, grain, zone);
                const std::optional<Date> end = FocusCheckInSessions::evenSlotEnd(now, grain, zone);
                if (!end) {
                    ++unkept;
                    continue;
                }
                ASSERT_GT(end->timeIntervalSince(now), 0);
                ASSERT_EQ(end->timeIntervalSince(current), grain * 60.0);
                for (Date t = now; t < *end; t = t.addingTimeInterval(59))
                    ASSERT_EQ(iso(slotStart(t, grain, zone)), iso(current)) << iso(t);
                ASSERT_EQ(iso(slotStart(end->addingTimeInterval(-0.5), grain, zone)), iso(current));
                ASSERT_NE(iso(slotStart(*end, grain, zone)), iso(current));
            }
            EXPECT_EQ(unkept > 0, day.crossesAChange) << day.from << " grain " << grain;
        }
    }
}

TEST(SessionTarget, RepeatedHourSlotHoldsBothPasses) {
    TimeZoneOverride lisbon(QTimeZone("Europe/Lisbon"));
    // Work from 01:00 WEST right through the repeated hour, asked at 01:50 WET.
    const auto stills = run("2024-10-27T00:00:00Z", "2024-10-27T01:50:00Z");
    const auto found =
        FocusCheckInSessions::target(utc("2024-10-27T01:50:00Z"), 15, stills, std::nullopt, noNote, 120);
    ASSERT_TRUE(found);
    // 01:30 is first shown at 00:30Z; its second pass (01:30Z) joins that slot.
    EXPECT_EQ(iso(found->grainStart), "2024-10-27T00:30:00Z");
    EXPECT_EQ(iso(found->observedStart), "2024-10-27T00:30:00Z");
    EXPECT_EQ(iso(found->observedEnd), "2024-10-27T01:44:30Z");
    EXPECT_EQ(found->rangeLabel, QStringLiteral("01:30 – 01:45"));
    // The day started at 00:00 WEST (23:00Z the evening before).
    EXPECT_EQ(found->key, QStringLiteral("1729983600-1729989000"));
}

TEST(AlreadyPrompted, SameOrLaterRememberedSlotCounts) {
    const QString key = QStringLiteral("1699920000-1699953300");
    const struct {
        std::optional<QString> remembered;
        bool expected;
    } cases[] = {
        {std::nullopt, false},
        {QString(), false},
        {key, true},
        {QStringLiteral("1699920000-1699954200"), true},  // a later slot
        {QStringLiteral("1699833600-1699953300"), true},  // same slot epoch, other day start
        {QStringLiteral("1699920000-1699952400"), false}, // an earlier slot
        {QStringLiteral("garbage"), false},
        {QStringLiteral("1699920000-"), false},
        {QStringLiteral("1699920000-99x"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FocusCheckInSessions::alreadyPrompted(key, c.remembered), c.expected)
            << c.remembered.value_or("<none>").toStdString();
    EXPECT_FALSE(FocusCheckInSessions::alreadyPrompted(QStringLiteral("bad"), QStringLiteral("1-2")));
}

TEST(GroupDatesBySlot, KeepsInputOrderWithinASlot) {
    const QList<Date> dates{utc("2023-11-14T09:10:00Z"), utc("2023-11-14T09:20:00Z"), utc("2023-11-14T09:01:00Z"),
                            utc("2023-11-14T09:15:00Z")};
    const QMap<Date, QList<Date>> groups = groupDatesBySlot(dates, 15);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups.value(utc("2023-11-14T09:00:00Z")), (QList<Date>{dates[0], dates[2]}));
    EXPECT_EQ(groups.value(utc("2023-11-14T09:15:00Z")), (QList<Date>{dates[1], dates[3]}));
}

} // namespace

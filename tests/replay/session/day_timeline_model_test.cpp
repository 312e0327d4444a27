#include "replay/session/DayTimelineModel.h"
#include "core/ActivityKinds.h"
#include "core/TimeZoneOverride.h"
#include "replay/ReplayPrinting.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// 2025-01-31 00:00:00 UTC; the tests run in UTC.
constexpr double kDay = 1738281600.0;
Date clock(int hour, int minute, int second = 0) { return Date(kDay + hour * 3600.0 + minute * 60.0 + second); }
const Date kNextDay = Date(kDay + 86400);
const Date kPastNow = Date(kDay + 3 * 86400 + 3600); // a later day: 31 January is a past day

ReplayStill still(const char *kind) {
    ReplayStill s;
    s.id = QUuid::createUuid();
    s.fileName = "s.jpg";
    if (kind)
        s.kind = QString::fromLatin1(kind);
    return s;
}

ReplaySegment segment(Date start, Date end, QList<ReplayStill> stills = {still("coding")},
                      const char *kind = "coding") {
    ReplaySegment s;
    s.id = QUuid::createUuid();
    s.start = start;
    s.end = end;
    s.stills = std::move(stills);
    s.kind = QString::fromLatin1(kind);
    return s;
}

class DayTimelineModelTest : public ::testing::Test {
protected:
    TimeZoneOverride utc{QTimeZone::utc()};
};

} // namespace

TEST_F(DayTimelineModelTest, VisibleWindow) {
    struct Case {
        const char *name;
        QList<ReplaySegment> segments;
        Date now;
        Date start, end;
    } cases[] = {
        {"a past day without slots: 11:00 to 13:00", {}, kPastNow, clock(11, 0), clock(13, 0)},
        {"today at 00:30 without slots: 00:00 to 02:00", {}, clock(0, 30), clock(0, 0), clock(2, 0)},
        {"today at 08:30 without slots: 06:00 to 08:30", {}, clock(8, 30), clock(6, 0), clock(8, 30)},
        {"today at 14:00 without slots: 12:00 to 14:00", {}, clock(14, 0), clock(12, 0), clock(14, 0)},
        {"a past day, slot 09:10–09:20: 09:00 to 11:00",
         {segment(clock(9, 10), clock(9, 20))},
         kPastNow,
         clock(9, 0),
         clock(11, 0)},
        {"today at 09:25, slot 09:10–09:20: 09:00 to 11:00",
         {segment(clock(9, 10), clock(9, 20))},
         clock(9, 25),
         clock(9, 0),
         clock(11, 0)},
        {"today at 14:00, slot 09:10–09:20: 09:00 to 14:00",
         {segment(clock(9, 10), clock(9, 20))},
         clock(14, 0),
         clock(9, 0),
         clock(14, 0)},
        {"a past day, late slot 23:30–23:45: 22:00 to midnight",
         {segment(clock(23, 30), clock(23, 45))},
         kPastNow,
         clock(22, 0),
         kNextDay},
        {"today at 23:50, late slot 23:30–23:45: 22:00 to midnight",
         {segment(clock(23, 30), clock(23, 45))},
         clock(23, 50),
         clock(22, 0),
         kNextDay},
        {"a past day ending on a whole hour keeps it",
         {segment(clock(7, 0), clock(8, 0)), segment(clock(10, 15), clock(11, 0))},
         kPastNow,
         clock(7, 0),
         clock(11, 0)},
        {"a past day's slot reaching over midnight is cut at it",
         {segment(clock(21, 50), Date(kNextDay.secondsSince1970 + 1800))},
         kPastNow,
         clock(21, 0),
         kNextDay},
    };
    for (const Case &c : cases) {
        const DayTimelineModel model = DayTimelineModel::build(clock(12, 0), c.segments, c.now);
        EXPECT_EQ(model.dayStart, c.start) << c.name;
        EXPECT_EQ(model.dayEnd, c.end) << c.name;
    }
}

TEST_F(DayTimelineModelTest, HourFloorAndWindowFollowTheAppZone) {
    // Half-hour offset: the local hour starts at :30 UTC.
    const TimeZoneOverride india(QTimeZone("Asia/Kolkata"));
    const Date local0910(1738294800.0); // 2025-01-31 09:10 IST = 03:40 UTC
    EXPECT_EQ(DayTimelineModel::hourFloor(local0910), Date(1738294200.0)); // 09:00 IST
    const DayTimelineModel model =
        DayTimelineModel::build(local0910, {segment(local0910, local0910.addingTimeInterval(600))}, kPastNow);
    EXPECT_EQ(model.dayStart, Date(1738294200.0));
    EXPECT_EQ(model.dayEnd, Date(1738294200.0 + 7200));
}

TEST_F(DayTimelineModelTest, ZeroLengthAndMidnightSlotsGetShortActives) {
    const QList<ReplaySegment> segments{segment(clock(9, 0), clock(9, 0)),
                                        segment(clock(23, 59, 50), clock(23, 59, 50)),
                                        // Wholly on another day: no bar.
                                        segment(Date(kNextDay.secondsSince1970 + 600),
                                                Date(kNextDay.secondsSince1970 + 900), {still("ai")})};
    const DayTimelineModel model = DayTimelineModel::build(clock(12, 0), segments, kPastNow);
    ASSERT_EQ(model.actives.size(), 2);
    EXPECT_EQ(model.actives[0].start, clock(9, 0));
    EXPECT_EQ(model.actives[0].end, clock(9, 0, 30));
    EXPECT_EQ(model.actives[1].start, clock(23, 59, 50));
    EXPECT_EQ(model.actives[1].end, kNextDay);
    // The slot without a bar still counts in the day's mix.
    EXPECT_EQ(model.dayMix, (QList<KindShare>{{"coding", 2, 2.0 / 3}, {"ai", 1, 1.0 / 3}}));
}

TEST_F(DayTimelineModelTest, BarsStayInsideTheDay) {
    const Date dayStart = clock(0, 0);
    const QList<ReplaySegment> segments{
        // Wholly on the day before, and wholly on the day after: no bar.
        segment(dayStart.addingTimeInterval(-3600), dayStart.addingTimeInterval(-1800)),
        segment(kNextDay.addingTimeInterval(1800), kNextDay.addingTimeInterval(600)),
        // Over the evening before's midnight: cut at the day's start.
        segment(dayStart.addingTimeInterval(-600), clock(0, 10)),
        // Stored the wrong way round: read the right way.
        segment(clock(10, 15), clock(10, 0)),
    };
    const DayTimelineModel model = DayTimelineModel::build(clock(12, 0), segments, kPastNow);
    ASSERT_EQ(model.actives.size(), 2);
    EXPECT_EQ(model.actives[0].segmentID, segments[2].id);
    EXPECT_EQ(model.actives[0].start, dayStart);
    EXPECT_EQ(model.actives[0].end, clock(0, 10));
    EXPECT_EQ(model.actives[1].segmentID, segments[3].id);
    EXPECT_EQ(model.actives[1].start, clock(10, 0));
    EXPECT_EQ(model.actives[1].end, clock(10, 15));
    EXPECT_EQ(model.dayStart, dayStart);
    EXPECT_EQ(model.dayEnd, clock(11, 0));
}

TEST_F(DayTimelineModelTest, BreaksAndSpansSplitAboveFiveMinutesOnly) {
    struct Case {
        const char *name;
        Date secondStart;
        qsizetype breaks, spans;
    } cases[] = {
        {"a gap of 300 s", clock(10, 20), 0, 1},
        {"a gap of 301 s", clock(10, 20, 1), 1, 2},
    };
    for (const Case &c : cases) {
        const QList<ReplaySegment> segments{segment(clock(10, 0), clock(10, 15)), segment(c.secondStart, clock(10, 30))};
        const DayTimelineModel model = DayTimelineModel::build(clock(12, 0), segments, kPastNow);
        ASSERT_EQ(model.breaks.size(), c.breaks) << c.name;
        ASSERT_EQ(model.spans.size(), c.spans) << c.name;
        if (c.breaks == 1) {
            EXPECT_EQ(model.breaks[0], (DayTimelineModel::Break{clock(10, 15), clock(10, 20, 1)}));
            EXPECT_EQ(model.spans[0].start, clock(10, 0));
            EXPECT_EQ(model.spans[0].end, clock(10, 15));
            EXPECT_EQ(model.spans[1].start, clock(10, 20, 1));
        } else {
            EXPECT_EQ(model.spans[0].start, clock(10, 0));
            EXPECT_EQ(model.spans[0].end, clock(10, 30));
        }
    }
}

TEST_F(DayTimelineModelTest, SpansMeasureTheGapFromTheLatestEndInTheGroup) {
    // The second slot lies inside the first; the third starts 5 min after the
    // first's end but 25 min after the second's.
    const QList<ReplaySegment> segments{segment(clock(10, 0), clock(11, 0)), segment(clock(10, 10), clock(10, 40)),
                                        segment(clock(11, 5), clock(11, 20))};
    const DayTimelineModel model = DayTimelineModel::build(clock(12, 0), segments, kPastNow);
    EXPECT_TRUE(model.breaks.isEmpty());
    ASSERT_EQ(model.spans.size(), 1);
    EXPECT_EQ(model.spans[0].start, clock(10, 0));
    EXPECT_EQ(model.spans[0].end, clock(11, 20));
}

TEST_F(DayTimelineModelTest, AKindContinuesAcrossTheSlotBoundary) {
    const QList<ReplaySegment> segments{
        // Out of order on purpose: the model orders by start.
        segment(clock(10, 15), clock(10, 25),
                {still("browsing"), still("browsing"), still("coding"), still("browsing"), still("coding")}),
        segment(clock(10, 0), clock(10, 15), {still("coding")}),
    };
    const DayTimelineModel model = DayTimelineModel::build(clock(12, 0), segments, kPastNow);
    ASSERT_EQ(model.actives.size(), 2);
    EXPECT_EQ(model.actives[0].segmentID, segments[1].id);
    const auto &runs = model.actives[1].runs;
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].kind, "coding");
    EXPECT_EQ(runs[0].start, clock(10, 15));
    EXPECT_NEAR(runs[0].end.secondsSince1970, clock(10, 19).secondsSince1970, 1e-6);
    EXPECT_EQ(runs[1].kind, "browsing");
    EXPECT_EQ(runs[1].end, clock(10, 25));
    // The dominant kind is the mix's first, not the leading run's.
    EXPECT_EQ(model.actives[1].dominant, "browsing");
    EXPECT_EQ(model.actives[1].gradient, DayTimelineModel::gradient(runs, clock(10, 15), clock(10, 25)));
}

TEST_F(DayTimelineModelTest, WallpaperOnlySlotsFallBackToTheSlotKindAndAddNothingToTheMix) {
    const QList<ReplaySegment> segments{segment(clock(10, 0), clock(10, 15), {still(nullptr), still(nullptr)}, "reading"),
                                        segment(clock(11, 0), clock(11, 15), {still("ai")})};
    const DayTimelineModel model = DayTimelineModel::build(clock(12, 0), segments, kPastNow);
    ASSERT_EQ(model.actives.size(), 2);
    EXPECT_EQ(model.actives[0].dominant, "reading");
    EXPECT_EQ(model.actives[0].runs,
              (QList<DayTimelineModel::KindRun>{{"reading", clock(10, 0), clock(10, 15)}}));
    EXPECT_EQ(model.dayMix, (QList<KindShare>{{"ai", 1, 1.0}}));
}

TEST_F(DayTimelineModelTest, SegmentAtATime) {
    const QList<ReplaySegment> segments{segment(clock(9, 0), clock(9, 15)), segment(clock(10, 0), clock(10, 15))};
    const DayTimelineModel model = DayTimelineModel::build(clock(12, 0), segments, kPastNow);
    struct Case {
        const char *name;
        Date at;
        QUuid expected;
    } cases[] = {
        {"nearer the second start", clock(9, 40), segments[1].id},
        {"equally far from both starts: the first", clock(9, 30), segments[0].id},
        {"an end is inside", clock(9, 15), segments[0].id},
        {"before everything", clock(3, 0), segments[0].id},
        {"inside the second", clock(10, 5), segments[1].id},
    };
    for (const Case &c : cases)
        EXPECT_EQ(model.segmentID(c.at), std::optional<QUuid>(c.expected)) << c.name;
    EXPECT_EQ(DayTimelineModel::empty(clock(9, 0)).segmentID(clock(9, 0)), std::nullopt);
}

TEST_F(DayTimelineModelTest, BuiltTwiceFromTheSameSlotsIsEqual) {
    const QList<ReplaySegment> segments{segment(clock(9, 0), clock(9, 15), {still("coding"), still("ai")}),
                                        segment(clock(10, 0), clock(10, 15))};
    EXPECT_EQ(DayTimelineModel::build(clock(12, 0), segments, clock(13, 0)),
              DayTimelineModel::build(clock(8, 0), segments, clock(13, 0)));
    // Today's window follows the clock.
    EXPECT_NE(DayTimelineModel::build(clock(12, 0), segments, clock(13, 0)),
              DayTimelineModel::build(clock(12, 0), segments, clock(13, 1)));
}

#include "replay/session/DayTimelineModel.h"
#include "core/ActivityKinds.h"
#include "replay/ReplayPrinting.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using KindRun = DayTimelineModel::KindRun;

// 2025-01-31 10:00:00 UTC, and minutes after it.
constexpr double kTen = 1738317600.0;
Date at(double minutes) { return Date(kTen + minutes * 60); }

QColor color(const char *kind) { return kindColor(QString::fromLatin1(kind)); }

} // namespace

TEST(KindRuns, TileTheIntervalInShareOrderWithTheLeadingKindFirst) {
    const QList<KindShare> shares{{"coding", 5, 0.5}, {"reading", 3, 0.3}, {"ai", 2, 0.2}};
    struct Case {
        const char *name;
        std::optional<QString> leading;
        QList<KindRun> expected;
    } cases[] = {
        {"leading reading moves to the front",
         QString("reading"),
         {{"reading", at(0), at(3)}, {"coding", at(3), at(8)}, {"ai", at(8), at(10)}}},
        {"no leading kind", std::nullopt, {{"coding", at(0), at(5)}, {"reading", at(5), at(8)}, {"ai", at(8), at(10)}}},
        {"a leading kind no share has",
         QString("design"),
         {{"coding", at(0), at(5)}, {"reading", at(5), at(8)}, {"ai", at(8), at(10)}}},
        {"a leading kind already first",
         QString("coding"),
         {{"coding", at(0), at(5)}, {"reading", at(5), at(8)}, {"ai", at(8), at(10)}}},
    };
    for (const Case &c : cases) {
        const QList<KindRun> runs = DayTimelineModel::kindRuns(shares, c.leading, at(0), at(10));
        ASSERT_EQ(runs.size(), c.expected.size()) << c.name;
        for (qsizetype i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].kind, c.expected[i].kind) << c.name << " run " << i;
            EXPECT_NEAR(runs[i].start.secondsSince1970, c.expected[i].start.secondsSince1970, 1e-6) << c.name;
            EXPECT_NEAR(runs[i].end.secondsSince1970, c.expected[i].end.secondsSince1970, 1e-6) << c.name;
        }
        // Back to back, and the last run ends exactly at the end whatever the rounding.
        for (qsizetype i = 1; i < runs.size(); ++i)
            EXPECT_EQ(runs[i].start, runs[i - 1].end) << c.name;
        EXPECT_EQ(runs.constLast().end, at(10)) << c.name;
    }
}

TEST(KindRuns, LastRunEndsAtTheEndEvenWhenSharesDoNotAddUp) {
    const QList<KindShare> thirds{{"coding", 1, 1.0 / 3}, {"ai", 1, 1.0 / 3}, {"design", 1, 0.1}};
    const QList<KindRun> runs = DayTimelineModel::kindRuns(thirds, std::nullopt, at(0), at(7));
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[2].end, at(7));
    EXPECT_TRUE(DayTimelineModel::kindRuns({}, QString("coding"), at(0), at(7)).isEmpty());
    const QList<KindRun> one = DayTimelineModel::kindRuns({{"ai", 4, 1.0}}, std::nullopt, at(0), at(7));
    EXPECT_EQ(one, (QList<KindRun>{{"ai", at(0), at(7)}}));
}

TEST(TimelineGradient, StopsOfTheExamples) {
    struct Case {
        const char *name;
        QList<KindRun> runs;
        Date start, end;
        Gradient expected;
    } cases[] = {
        {"no runs: the other colour throughout", {}, at(0), at(10), {{{color("other"), 0}, {color("other"), 1}}}},
        {"one run over the whole interval",
         {{"coding", at(0), at(10)}},
         at(0),
         at(10),
         {{{color("coding"), 0}, {color("coding"), 1}}}},
        {"two runs of equal length blend over 0.3 of each",
         {{"coding", at(0), at(5)}, {"browsing", at(5), at(10)}},
         at(0),
         at(10),
         {{{color("coding"), 0}, {color("coding"), 0.35}, {color("browsing"), 0.65}, {color("browsing"), 1}}}},
        {"a zero-length interval divides by one second",
         {{"coding", at(0), at(0)}, {"ai", at(0), at(0)}, {"reading", at(0), at(0)}},
         at(0),
         at(0),
         {{{color("coding"), 0},
           {color("coding"), 0},
           {color("ai"), 0},
           {color("ai"), 0},
           {color("reading"), 0},
           {color("reading"), 1}}}},
    };
    for (const Case &c : cases) {
        const Gradient g = DayTimelineModel::gradient(c.runs, c.start, c.end);
        ASSERT_EQ(g.stops.size(), c.expected.stops.size()) << c.name;
        for (qsizetype i = 0; i < g.stops.size(); ++i) {
            EXPECT_EQ(g.stops[i].color, c.expected.stops[i].color) << c.name << " stop " << i;
            EXPECT_DOUBLE_EQ(g.stops[i].location, c.expected.stops[i].location) << c.name << " stop " << i;
        }
    }
}

TEST(TimelineGradient, UnevenRunsBlendByTheShorterAndNeverGoBack) {
    // 8 min coding, 1 min ai, 1 min reading over 10 min: every blend zone is
    // 0.3 × the shorter neighbour, i.e. 18 s.
    const QList<KindRun> runs{{"coding", at(0), at(8)}, {"ai", at(8), at(9)}, {"reading", at(9), at(10)}};
    const Gradient g = DayTimelineModel::gradient(runs, at(0), at(10));
    const QList<double> expected{0, (480 - 18) / 600.0, (480 + 18) / 600.0, (540 - 18) / 600.0,
                                 (540 + 18) / 600.0, 1};
    ASSERT_EQ(g.stops.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_DOUBLE_EQ(g.stops[i].location, expected[i]) << i;
    // Runs outside the interval are clamped and raised so locations never decrease.
    const Gradient outside = DayTimelineModel::gradient({{"coding", at(-5), at(-4)}, {"ai", at(-4), at(-3)}}, at(0),
                                                        at(10));
    for (qsizetype i = 1; i < outside.stops.size(); ++i)
        EXPECT_GE(outside.stops[i].location, outside.stops[i - 1].location);
}

TEST(TimelineGradient, PaintsAsALinearGradientKeepingHardEdges) {
    const Gradient g{{{Qt::red, 0}, {Qt::red, 0.5}, {Qt::blue, 0.5}, {Qt::blue, 1}}};
    const QLinearGradient painted = g.linearGradient(QPointF(0, 0), QPointF(0, 100));
    ASSERT_EQ(painted.stops().size(), 4);
    EXPECT_EQ(painted.stops()[1], QGradientStop(0.5, QColor(Qt::red)));
    EXPECT_EQ(painted.stops()[2].second, QColor(Qt::blue));
    EXPECT_GT(painted.stops()[2].first, 0.5);
    EXPECT_NEAR(painted.stops()[2].first, 0.5, 1e-12);
    EXPECT_EQ(painted.stops()[3], QGradientStop(1.0, QColor(Qt::blue)));
    EXPECT_EQ(painted.finalStop(), QPointF(0, 100));
    // Stops piled up at the end keep the first colour there.
    const Gradient piled{{{Qt::red, 0}, {Qt::red, 1}, {Qt::blue, 1}}};
    const QGradientStops end = piled.linearGradient(QPointF(0, 0), QPointF(0, 1)).stops();
    ASSERT_EQ(end.size(), 2);
    EXPECT_EQ(end[1], QGradientStop(1.0, QColor(Qt::red)));
}

TEST(MergedIntervals, MergeOverlappingAndTouchingAfterSorting) {
    struct Case {
        const char *name;
        QList<DateSpan> input, expected;
    } cases[] = {
        {"touching merge, a gap stays",
         {{at(40), at(45)}, {at(15), at(30)}, {at(0), at(15)}},
         {{at(0), at(30)}, {at(40), at(45)}}},
        {"nested", {{at(0), at(60)}, {at(10), at(20)}}, {{at(0), at(60)}}},
        {"empty", {}, {}},
        {"one second apart", {{at(0), at(1)}, {Date(at(1).secondsSince1970 + 1), at(2)}},
         {{at(0), at(1)}, {Date(at(1).secondsSince1970 + 1), at(2)}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DayTimelineModel::mergedIntervals(c.input), c.expected) << c.name;
}

TEST(MergedRuns, SameKindInARowMergesWhateverTheGap) {
    EXPECT_EQ(DayTimelineModel::mergedRuns({{"coding", at(7), at(10)}, {"coding", at(0), at(5)}}),
              (QList<KindRun>{{"coding", at(0), at(10)}}));
    const QList<KindRun> alternating{{"coding", at(0), at(2)}, {"reading", at(2), at(4)}, {"coding", at(4), at(6)}};
    EXPECT_EQ(DayTimelineModel::mergedRuns(alternating), alternating);
    // A shorter run of the same kind inside the last one does not shorten it.
    EXPECT_EQ(DayTimelineModel::mergedRuns({{"ai", at(0), at(10)}, {"ai", at(2), at(3)}}),
              (QList<KindRun>{{"ai", at(0), at(10)}}));
}

TEST(MakeSpan, JoinsTheGroupFromFirstStartToLatestEndAndEmptiesIt) {
    using Active = DayTimelineModel::Active;
    QList<DayTimelineModel::Span> spans;
    QList<Active> group;
    DayTimelineModel::makeSpan(group, spans);
    EXPECT_TRUE(spans.isEmpty());

    Active a{QUuid::createUuid(), at(0), at(20), "coding", {}, {{"coding", at(0), at(20)}}};
    Active b{QUuid::createUuid(), at(5), at(10), "coding", {}, {{"coding", at(5), at(10)}}};
    Active c{QUuid::createUuid(), at(22), at(30), "ai", {}, {{"coding", at(22), at(25)}, {"ai", at(25), at(30)}}};
    group = {a, b, c};
    DayTimelineModel::makeSpan(group, spans);
    EXPECT_TRUE(group.isEmpty());
    ASSERT_EQ(spans.size(), 1);
    EXPECT_EQ(spans[0].start, at(0));
    EXPECT_EQ(spans[0].end, at(30));
    // The coding runs of all three merge into one before the gradient is made.
    const QList<KindRun> merged{{"coding", at(0), at(25)}, {"ai", at(25), at(30)}};
    EXPECT_EQ(spans[0].gradient, DayTimelineModel::gradient(merged, at(0), at(30)));
}

TEST(TimelineEquality, EveryFieldCounts) {
    DayTimelineModel base = DayTimelineModel::empty(at(0));
    base.actives.append({QUuid::createUuid(), at(0), at(10), "coding",
                         DayTimelineModel::gradient({{"coding", at(0), at(10)}}, at(0), at(10)),
                         {{"coding", at(0), at(10)}}});
    base.dayMix = {{"coding", 2, 1.0}};
    EXPECT_EQ(base, base);
    EXPECT_FALSE(base != base);

    DayTimelineModel recoloured = base;
    recoloured.actives[0].gradient.stops[1].color = color("ai");
    EXPECT_NE(recoloured, base);
    DayTimelineModel moved = base;
    moved.actives[0].gradient.stops[1].location = 0.999;
    EXPECT_NE(moved, base);
    DayTimelineModel withBreak = base;
    withBreak.breaks.append({at(10), at(20)});
    EXPECT_NE(withBreak, base);
    DayTimelineModel otherMix = base;
    otherMix.dayMix[0].count = 3;
    EXPECT_NE(otherMix, base);
    DayTimelineModel otherWindow = base;
    otherWindow.dayEnd = at(1);
    EXPECT_NE(otherWindow, base);
}

TEST(ReplayRecordEquality, ACaptionOrAKindIsADifference) {
    const ReplayStill still{QUuid::createUuid(), "a.jpg", at(0), "", QString("coding")};
    ReplayStill captioned = still;
    captioned.caption = "notes";
    ReplayStill wallpaper = still;
    wallpaper.kind.reset();
    EXPECT_NE(captioned, still);
    EXPECT_NE(wallpaper, still);

    ReplaySegment segment{QUuid::createUuid(), at(0), at(15), "Xcode", "15m", {{"x", "Xcode", "x"}}, {still},
                          "10:00 – 10:15", "coding"};
    ReplaySegment other = segment;
    EXPECT_EQ(other, segment);
    EXPECT_EQ(qHash(other), qHash(segment));
    other.stills[0].caption = "changed";
    EXPECT_NE(other, segment);
}

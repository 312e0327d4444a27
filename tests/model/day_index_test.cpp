#include "model/DayIndex.h"
#include "core/TimeZoneOverride.h"
#include "core/UuidText.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

Date utc(const char *iso) {
    const QDateTime dt = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    EXPECT_TRUE(dt.isValid()) << iso;
    return Date::fromQDateTime(dt);
}

QString iso(Date date) {
    return date.toQDateTime().toString(Qt::ISODate);
}

qint64 seconds(const char *isoText) {
    return qint64(utc(isoText).secondsSince1970);
}

StillSample still(const char *at, const QString &app = QStringLiteral("Xcode"), bool wallpaperOnly = false) {
    StillSample s;
    s.id = QUuid::createUuid();
    s.capturedAt = utc(at);
    s.appName = app;
    s.setFileName(QStringLiteral("still.jpg"));
    s.isWallpaperOnly = wallpaperOnly;
    return s;
}

TapeEvent tapeEvent(const char *at, const QString &app) {
    TapeEvent e;
    e.id = QUuid::createUuid();
    e.at = utc(at);
    e.appName = app;
    return e;
}

SlotSummary summary(const char *start, const char *end, QUuid id = QUuid::createUuid()) {
    SlotSummary s;
    s.id = id;
    s.start = utc(start);
    s.end = utc(end);
    s.grainMinutes = 15;
    s.kind = QStringLiteral("design");
    s.apps = {QStringLiteral("Figma")};
    s.sampleIDs = {QUuid::createUuid()};
    s.source = SummarySource::cloud;
    return s;
}

// Slot key as the notes store writes it: day start and slot start in seconds.
QString noteKey(const char *dayStart, const char *slot) {
    return QString::number(seconds(dayStart)) + u'-' + QString::number(seconds(slot));
}

QList<QUuid> idsOf(const QList<StillSample> &stills) {
    QList<QUuid> ids;
    for (const StillSample &s : stills)
        ids.append(s.id);
    return ids;
}

QStringList describe(const QList<ActualBlock> &blocks) {
    QStringList out;
    for (const ActualBlock &b : blocks)
        out << QStringLiteral("%1 %2-%3 %4").arg(b.title, iso(b.start), iso(b.end), b.note.value_or(QStringLiteral("-")));
    return out;
}

class DayIndexTest : public ::testing::Test {
protected:
    // The model's named changes of the stills, told to the index as they are.
    void setSamples(QList<StillSample> next) {
        samples = std::move(next);
        index.stillsChanged({StillsChange::Kind::replaced, {}, {}});
    }
    void append(const StillSample &s) {
        samples.append(s);
        index.stillsChanged({StillsChange::Kind::appended, {s}, {}});
    }
    void remove(const QSet<QUuid> &ids, StillsChange::Kind kind) {
        StillsChange change{kind, {}, {}};
        for (qsizetype i = 0; i < samples.size(); ++i) {
            if (ids.contains(samples.at(i).id)) {
                change.stills.append(samples.at(i));
                change.positions.append(i);
            }
        }
        samples.removeIf([&ids](const StillSample &s) { return ids.contains(s.id); });
        index.stillsChanged(change);
    }

    QList<StillSample> samples;
    QList<TapeEvent> tape;
    QList<SlotSummary> summaries;
    QHash<QString, QString> notes;
    qint64 revision = 0;
    SlotGrain grain = SlotGrain::fifteenMinutes;
    DayIndex index{DayIndexSources{&samples, &tape, &summaries, &notes, &revision, &grain}};
};

const Date kDay = utc("2025-01-31T00:00:00Z");

} // namespace

TEST(StableBlockID, PacksSlotStartGrainAndMark) {
    struct Case {
        double slotStart;
        qint64 grain;
        const char *expected;
    };
    const Case cases[] = {
        {1738314000, 15, "00000000-679C-9110-0000-000F564C4D52"},
        {1738314000, 60, "00000000-679C-9110-0000-003C564C4D52"},
        {1738314000.5, 15, "00000000-679C-9111-0000-000F564C4D52"},  // half away from zero
        {1738313999.49, 15, "00000000-679C-910F-0000-000F564C4D52"},
        {-5, 120, "00000000-0000-0000-0000-0078564C4D52"},           // before 1970 reads as 0
        {4294967296.0, 5, "00000001-0000-0000-0000-0005564C4D52"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(uuidText(stableBlockID(Date(c.slotStart), c.grain)), QString::fromLatin1(c.expected))
            << c.slotStart << " " << c.grain;
}

TEST(BlockTitle, AppsThenKindThenActivity) {
    struct Case {
        QStringList apps;
        const char *kind;
        const char *expected;
    };
    const Case cases[] = {
        {{"", "  ", "Xcode", "Safari", "Slack", "Mail"}, "coding", "Xcode, Safari, Slack"},
        {{" Xcode\n"}, "coding", " Xcode\n"}, // kept as given, only tested for blankness
        {{}, "coding", "Coding"},
        {{" \t"}, " ai ", "Ai"},
        {{}, "deep work", "Deep Work"},
        {{}, "BROWSING", "Browsing"},
        {{}, " Other ", "Activity"},
        {{}, "OTHER", "Activity"},
        {{}, " \n", "Activity"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(blockTitle(c.apps, QString::fromUtf8(c.kind)), QString::fromUtf8(c.expected)) << c.kind;
}

TEST(ActiveRange, PrefersVisibleStillsThenAllStillsThenTape) {
    const StillSample a = still("2025-01-31T10:02:10Z");
    const StillSample b = still("2025-01-31T10:07:40Z");
    const StillSample wallpaper = still("2025-01-31T10:01:00Z", QStringLiteral("Desktop"), true);
    const StillSample lateWallpaper = still("2025-01-31T10:12:00Z", QStringLiteral("Desktop"), true);
    const TapeEvent t1 = tapeEvent("2025-01-31T10:00:30Z", QStringLiteral("Slack"));
    const TapeEvent t2 = tapeEvent("2025-01-31T10:11:00Z", QStringLiteral("Slack"));
    struct Case {
        QList<StillSample> stills;
        QList<TapeEvent> tape;
        const char *start;
        const char *end;
    };
    const Case cases[] = {
        {{a, b}, {}, "2025-01-31T10:02:10Z", "2025-01-31T10:07:40Z"},
        {{wallpaper, a, b, lateWallpaper}, {t1}, "2025-01-31T10:02:10Z", "2025-01-31T10:07:40Z"},
        {{wallpaper, lateWallpaper}, {t1, t2}, "2025-01-31T10:01:00Z", "2025-01-31T10:12:00Z"},
        {{}, {t2, t1}, "2025-01-31T10:00:30Z", "2025-01-31T10:11:00Z"},
        {{b}, {}, "2025-01-31T10:07:40Z", "2025-01-31T10:08:10Z"},
    };
    for (const Case &c : cases) {
        const std::optional<DateSpan> range = activeRange(c.stills, c.tape);
        ASSERT_TRUE(range);
        EXPECT_EQ(iso(range->start), QString::fromLatin1(c.start));
        EXPECT_EQ(iso(range->end), QString::fromLatin1(c.end));
    }
    EXPECT_FALSE(activeRange({}, {}));
}

TEST_F(DayIndexTest, SlotBlocksSpanTheirStillsAndMayOutrunTheSlot) {
    const StillSample a = still("2025-01-31T10:02:10Z", QStringLiteral("Xcode"));
    const StillSample b = still("2025-01-31T10:07:40Z", QStringLiteral("Safari"));
    const StillSample late = still("2025-01-31T10:14:50Z", QStringLiteral("Slack"));
    setSamples({a, b, late});
    grain = SlotGrain::fiveMinutes;

    const QList<ActualBlock> blocks = index.inferredBlocks(utc("2025-01-31T15:00:00Z"));
    EXPECT_EQ(describe(blocks), (QStringList{
                                    "Xcode 2025-01-31T10:02:10Z-2025-01-31T10:02:40Z 30s",
                                    "Safari 2025-01-31T10:07:40Z-2025-01-31T10:08:10Z 30s",
                                    "Slack 2025-01-31T10:14:50Z-2025-01-31T10:15:20Z 30s",
                                }));
    EXPECT_EQ(blocks[2].id, stableBlockID(utc("2025-01-31T10:10:00Z"), 5));

    grain = SlotGrain::fifteenMinutes;
    index.resetDayCaches();
    const QList<ActualBlock> quarter = index.inferredBlocks(kDay);
    ASSERT_EQ(quarter.size(), 1);
    const ActualBlock &block = quarter[0];
    EXPECT_EQ(block.id, stableBlockID(utc("2025-01-31T10:00:00Z"), 15));
    EXPECT_EQ(block.title, QStringLiteral("Xcode, Safari, Slack"));
    EXPECT_EQ(block.kind, QStringLiteral("coding"));
    EXPECT_EQ(block.apps, (QStringList{"Xcode", "Safari", "Slack"}));
    EXPECT_EQ(iso(block.start), QStringLiteral("2025-01-31T10:02:10Z"));
    EXPECT_EQ(iso(block.end), QStringLiteral("2025-01-31T10:14:50Z"));
    EXPECT_EQ(block.note, QStringLiteral("12m 40s"));
    EXPECT_EQ(block.sampleIDs, (QList<QUuid>{a.id, b.id, late.id}));
    EXPECT_EQ(block.source, SummarySource::appleIntelligence);

    setSamples({a, b});
    ASSERT_EQ(index.inferredBlocks(kDay).size(), 1);
    EXPECT_EQ(index.inferredBlocks(kDay)[0].note, QStringLiteral("5m 30s"));
}

TEST_F(DayIndexTest, WallpaperAndTapeDecideWhetherASlotHasABlock) {
    const StillSample wallA = still("2025-01-31T11:01:00Z", QStringLiteral("Desktop"), true);
    const StillSample wallB = still("2025-01-31T11:09:00Z", QStringLiteral("Desktop"), true);
    const StillSample other = still("2025-01-31T09:05:00Z", QStringLiteral("Xcode"));
    setSamples({other, wallA, wallB});
    // Tape alone, in a slot without stills, never makes a block.
    tape = {tapeEvent("2025-01-31T13:05:00Z", QStringLiteral("Slack"))};
    index.tapeChanged();

    EXPECT_EQ(describe(index.inferredBlocks(kDay)),
              (QStringList{"Xcode 2025-01-31T09:05:00Z-2025-01-31T09:05:30Z 30s"}));

    // A tape event inside the wallpaper-only slot gives it a block: its range
    // from the stills, its kind and apps from the tape.
    tape.append(tapeEvent("2025-01-31T11:04:00Z", QStringLiteral("Slack")));
    tape.append(tapeEvent("2025-01-31T11:15:00Z", QStringLiteral("Figma"))); // next slot
    index.tapeChanged();
    const QList<ActualBlock> blocks = index.inferredBlocks(kDay);
    ASSERT_EQ(blocks.size(), 2);
    const ActualBlock &wall = blocks[1];
    EXPECT_EQ(iso(wall.start), QStringLiteral("2025-01-31T11:01:00Z"));
    EXPECT_EQ(iso(wall.end), QStringLiteral("2025-01-31T11:09:00Z"));
    EXPECT_EQ(wall.kind, QStringLiteral("communication"));
    EXPECT_EQ(wall.apps, QStringList{QStringLiteral("Slack")});
    EXPECT_EQ(wall.title, QStringLiteral("Slack"));
    EXPECT_EQ(wall.sampleIDs, (QList<QUuid>{wallA.id, wallB.id}));
}

TEST_F(DayIndexTest, EachDaysTapeIsTheTapeAsItIsAfterEveryChange) {
    // Wallpaper-only slots take their apps from the tape: each read must see
    // the tape as it is now, whatever was added, pruned or taken out of it.
    setSamples({still("2025-01-30T11:01:00Z", QStringLiteral("Desktop"), true),
                still("2025-01-31T11:01:00Z", QStringLiteral("Desktop"), true),
                still("2025-01-31T14:01:00Z", QStringLiteral("Desktop"), true)});
    const auto slack = [](const char *at) { return tapeEvent(at, QStringLiteral("Slack")); };
    const auto figma = [](const char *at) { return tapeEvent(at, QStringLiteral("Figma")); };
    struct Step {
        const char *name;
        std::function<void(QList<TapeEvent> &)> edit;
    };
    const Step steps[] = {
        {"a day before and the day, one out of order",
         [&](QList<TapeEvent> &t) {
             t = {slack("2025-01-30T11:02:00Z"), figma("2025-01-31T11:02:00Z"), slack("2025-01-30T11:03:00Z"),
                  slack("2025-01-31T14:02:00Z")};
         }},
        {"the day before pruned", [](QList<TapeEvent> &t) { t.remove(0); t.remove(1); }},
        {"an event appended", [&](QList<TapeEvent> &t) { t.append(figma("2025-01-31T14:03:00Z")); }},
        {"one taken from the middle", [](QList<TapeEvent> &t) { t.remove(0); }},
        {"all gone", [](QList<TapeEvent> &t) { t.clear(); }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.edit(tape);
        index.tapeChanged();
        DayIndex fresh{DayIndexSources{&samples, &tape, &summaries, &notes, &revision, &grain}};
        for (const Date day : {utc("2025-01-30T00:00:00Z"), kDay}) {
            const QList<ActualBlock> kept = index.inferredBlocks(day);
            const QList<ActualBlock> built = fresh.inferredBlocks(day);
            EXPECT_EQ(describe(kept), describe(built));
            ASSERT_EQ(kept.size(), built.size());
            for (qsizetype i = 0; i < kept.size(); ++i) {
                EXPECT_EQ(kept[i].apps, built[i].apps);
                EXPECT_EQ(kept[i].kind, built[i].kind);
            }
        }
    }
    EXPECT_TRUE(index.inferredBlocks(kDay).isEmpty()) << "wallpaper alone makes no block";
}

TEST_F(DayIndexTest, NotesAddCheckInBlocksOnlyForUncoveredSlots) {
    const char *dayStart = "2025-01-31T00:00:00Z";
    setSamples({still("2025-01-31T09:03:00Z")});
    summaries = {summary("2025-01-31T14:00:00Z", "2025-01-31T14:15:00Z")};
    index.summariesChanged();

    struct Case {
        const char *label;
        QHash<QString, QString> notes;
        QStringList expectedNoteBlocks; // starts of the check-in blocks
    };
    const Case cases[] = {
        {"plain", {{noteKey(dayStart, "2025-01-31T10:00:00Z"), "wrote docs"}}, {"2025-01-31T10:00:00Z"}},
        {"blank", {{noteKey(dayStart, "2025-01-31T10:00:00Z"), " \n\t"}}, {}},
        {"slot block covers it", {{noteKey(dayStart, "2025-01-31T09:00:00Z"), "x"}}, {}},
        {"summary covers it", {{noteKey(dayStart, "2025-01-31T14:10:00Z"), "x"}}, {}},
        {"rounded and unrounded keys of one slot",
         {{noteKey(dayStart, "2025-01-31T10:00:00Z"), "a"}, {noteKey(dayStart, "2025-01-31T10:07:00Z"), "b"}},
         {"2025-01-31T10:00:00Z"}},
        {"other day", {{noteKey("2025-01-30T00:00:00Z", "2025-01-30T10:00:00Z"), "x"}}, {}},
        {"day part finds a slot of another zone's day",
         {{noteKey(dayStart, "2025-01-30T23:30:00Z"), "x"}},
         {"2025-01-30T23:30:00Z"}},
        {"unreadable keys",
         {{"1738281600", "x"},
          {"1738281600-", "x"},
          {"1738281600-abc", "x"},
          {"1738281600-+", "x"},
          {"1738281600- 1738317600", "x"},
          {"1738281600-1738317600.0", "x"},
          {"1738281600-99999999999999999999", "x"}},
         {}},
        {"plus sign", {{"x-+1738317600", "x"}}, {"2025-01-31T10:00:00Z"}},
    };
    for (const Case &c : cases) {
        notes = c.notes;
        ++revision;
        QStringList starts;
        for (const ActualBlock &b : index.inferredBlocks(kDay)) {
            if (b.title != QStringLiteral("Check-in"))
                continue;
            starts << iso(b.start);
            EXPECT_TRUE(b.kind.isEmpty());
            EXPECT_TRUE(b.apps.isEmpty());
            EXPECT_TRUE(b.sampleIDs.isEmpty());
            EXPECT_EQ(b.end.timeIntervalSince(b.start), 15 * 60);
            EXPECT_EQ(b.note, QStringLiteral("15m"));
            EXPECT_EQ(b.id, stableBlockID(b.start, 15));
            EXPECT_EQ(b.source, SummarySource::appleIntelligence);
        }
        QStringList expected;
        for (const QString &s : c.expectedNoteBlocks)
            expected << s;
        EXPECT_EQ(starts, expected) << c.label;
    }
}

TEST_F(DayIndexTest, NoteOnADayWithoutStillsStandsAlone) {
    notes = {{noteKey("2025-02-01T00:00:00Z", "2025-02-01T10:00:00Z"), "standup"}};
    EXPECT_EQ(describe(index.inferredBlocks(utc("2025-02-01T18:00:00Z"))),
              (QStringList{"Check-in 2025-02-01T10:00:00Z-2025-02-01T10:15:00Z 15m"}));
    EXPECT_TRUE(index.samplesOn(utc("2025-02-01T18:00:00Z")).isEmpty());
}

TEST_F(DayIndexTest, SummariesYieldToSlotBlocksOfTheSameIdAndSortAfterThemOnEqualStarts) {
    const StillSample s = still("2025-01-31T10:00:00Z", QStringLiteral("Xcode"));
    setSamples({s});
    const SlotSummary sameSlot = summary("2025-01-31T10:00:00Z", "2025-01-31T10:15:00Z",
                                         stableBlockID(utc("2025-01-31T10:00:00Z"), 15));
    SlotSummary laterInFile = summary("2025-01-31T10:00:00Z", "2025-01-31T10:20:00Z");
    laterInFile.apps = {};
    laterInFile.kind = QStringLiteral("reading");
    const SlotSummary earlierInFile = summary("2025-01-31T10:00:00Z", "2025-01-31T10:03:20Z");
    const SlotSummary early = summary("2025-01-31T08:00:00Z", "2025-01-31T08:15:00Z");
    summaries = {earlierInFile, sameSlot, laterInFile, early};
    index.summariesChanged();

    const QList<ActualBlock> blocks = index.inferredBlocks(kDay);
    EXPECT_EQ(describe(blocks), (QStringList{
                                    "Figma 2025-01-31T08:00:00Z-2025-01-31T08:15:00Z 15m",
                                    "Xcode 2025-01-31T10:00:00Z-2025-01-31T10:00:30Z 30s",
                                    "Figma 2025-01-31T10:00:00Z-2025-01-31T10:03:20Z 3m 20s",
                                    "Reading 2025-01-31T10:00:00Z-2025-01-31T10:20:00Z 20m",
                                }));
    EXPECT_EQ(blocks[1].id, sameSlot.id);
    EXPECT_EQ(blocks[1].sampleIDs, QList<QUuid>{s.id});
    EXPECT_EQ(blocks[2].id, earlierInFile.id);
    EXPECT_EQ(blocks[2].kind, QStringLiteral("design"));
    EXPECT_EQ(blocks[2].apps, QStringList{QStringLiteral("Figma")});
    EXPECT_EQ(blocks[2].sampleIDs, earlierInFile.sampleIDs);
    EXPECT_EQ(blocks[2].source, SummarySource::cloud);

    // Without stills the summary with the slot's id is listed after all.
    setSamples({});
    EXPECT_EQ(index.inferredBlocks(kDay).size(), 4);
}

TEST_F(DayIndexTest, GrainChangeRegroupsAndRenamesBlocks) {
    setSamples({still("2025-01-31T10:05:00Z"), still("2025-01-31T10:20:00Z"), still("2025-01-31T10:50:00Z")});
    const QList<ActualBlock> quarter = index.inferredBlocks(kDay);
    ASSERT_EQ(quarter.size(), 3);
    EXPECT_EQ(quarter[0].id, stableBlockID(utc("2025-01-31T10:00:00Z"), 15));

    grain = SlotGrain::oneHour; // the cached day must not be served for another grain
    const QList<ActualBlock> hour = index.inferredBlocks(kDay);
    ASSERT_EQ(hour.size(), 1);
    EXPECT_EQ(hour[0].id, stableBlockID(utc("2025-01-31T10:00:00Z"), 60));
    EXPECT_NE(hour[0].id, quarter[0].id);
    EXPECT_EQ(hour[0].sampleIDs.size(), 3);
}

TEST_F(DayIndexTest, AppendingExtendsOneDayWhileOtherChangesRebuild) {
    const StillSample mon1 = still("2025-01-27T09:00:00Z");
    const StillSample mon2 = still("2025-01-27T09:00:30Z");
    const StillSample wed1 = still("2025-01-29T09:00:00Z");
    const StillSample wed2 = still("2025-01-29T16:00:00Z");
    setSamples({wed2, mon1, wed1, mon2}); // array order is not time order
    const Date monday = utc("2025-01-27T12:00:00Z");
    const Date wednesday = utc("2025-01-29T12:00:00Z");
    EXPECT_EQ(idsOf(index.samplesOn(monday)), (QList<QUuid>{mon1.id, mon2.id}));
    EXPECT_EQ(idsOf(index.samplesOn(wednesday)), (QList<QUuid>{wed1.id, wed2.id}));
    EXPECT_EQ(index.inferredBlocks(wednesday).size(), 2);

    // Appended, though earlier than the day's last still: kept at the end.
    const StillSample wedEarly = still("2025-01-29T08:00:00Z");
    append(wedEarly);
    EXPECT_EQ(idsOf(index.samplesOn(monday)), (QList<QUuid>{mon1.id, mon2.id}));
    EXPECT_EQ(idsOf(index.samplesOn(wednesday)), (QList<QUuid>{wed1.id, wed2.id, wedEarly.id}));
    EXPECT_EQ(index.inferredBlocks(wednesday).size(), 3);

    const StillSample thursday = still("2025-01-30T07:00:00Z");
    append(thursday);
    EXPECT_EQ(idsOf(index.samplesOn(thursday.capturedAt)), QList<QUuid>{thursday.id});

    // Any other change rebuilds: the deleted still is gone and time order returns.
    QList<StillSample> fewer = samples;
    fewer.removeOne(mon1);
    setSamples(fewer);
    EXPECT_EQ(idsOf(index.samplesOn(monday)), QList<QUuid>{mon2.id});
    EXPECT_EQ(idsOf(index.samplesOn(wednesday)), (QList<QUuid>{wedEarly.id, wed1.id, wed2.id}));
}

TEST_F(DayIndexTest, AvailableDaysNewestFirstWithTodayAndSelection) {
    const Date saturday = utc("2025-02-01T00:00:00Z");
    const Date friday = utc("2025-01-31T00:00:00Z");
    EXPECT_EQ(index.availableDays(saturday, saturday), QList<Date>{saturday});

    setSamples({still("2025-01-29T10:00:00Z"), still("2025-01-27T10:00:00Z"), still("2025-01-29T11:00:00Z")});
    summaries = {summary("2025-01-25T10:00:00Z", "2025-01-25T10:15:00Z")};
    index.summariesChanged();
    // Notes and tape alone do not offer a day.
    notes = {{noteKey("2025-01-28T00:00:00Z", "2025-01-28T10:00:00Z"), "x"}};
    tape = {tapeEvent("2025-01-26T10:00:00Z", QStringLiteral("Slack"))};
    index.tapeChanged();

    EXPECT_EQ(index.availableDays(saturday, utc("2025-01-31T13:00:00Z")),
              (QList<Date>{saturday, friday, utc("2025-01-29T00:00:00Z"), utc("2025-01-27T00:00:00Z"),
                           utc("2025-01-25T00:00:00Z")}));
}

TEST_F(DayIndexTest, DaysFollowTheAppTimeZone) {
    const TimeZoneOverride berlin(QTimeZone("Europe/Berlin"));
    const StillSample lateUtc = still("2025-01-30T23:30:00Z"); // 00:30 on the 31st in Berlin
    const StillSample morning = still("2025-01-31T09:00:00Z");
    setSamples({lateUtc, morning});
    EXPECT_EQ(idsOf(index.samplesOn(utc("2025-01-31T12:00:00Z"))), (QList<QUuid>{lateUtc.id, morning.id}));
    EXPECT_EQ(index.availableDays(utc("2025-01-30T23:00:00Z"), utc("2025-01-30T23:00:00Z")),
              QList<Date>{utc("2025-01-30T23:00:00Z")});
    const QList<ActualBlock> blocks = index.inferredBlocks(utc("2025-01-31T12:00:00Z"));
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0].id, stableBlockID(utc("2025-01-30T23:30:00Z"), 15));
}

// Days and slots around clock changes: falls back at midnight, falls back
// from 00:30 to 23:30 (the old day shows again after the new one began),
// skips midnight, moves by half an hour, and ordinary ones. Every still is
// listed under its own day's start and grouped under its own slot start.
TEST_F(DayIndexTest, ClockChangesKeepEveryStillOnItsOwnDayAndSlot) {
    struct Case {
        const char *zone;
        const char *from;
    };
    const Case cases[] = {
        {"America/Santiago", "2025-04-04T00:00:00Z"},
        {"America/Santiago", "2025-09-05T00:00:00Z"},
        {"XST3XDT,M9.1.0/0,M4.1.0/0:30", "2025-04-04T00:00:00Z"},
        {"Australia/Lord_Howe", "2025-04-04T00:00:00Z"},
        {"Australia/Lord_Howe", "2025-10-03T00:00:00Z"},
        {"Europe/Berlin", "2025-03-28T00:00:00Z"},
        {"Europe/Berlin", "2025-10-24T00:00:00Z"},
    };
    for (const Case &c : cases) {
        const QTimeZone zone(c.zone);
        ASSERT_TRUE(zone.isValid()) << c.zone;
        const TimeZoneOverride scope(zone);
        QList<StillSample> stills;
        const double from = utc(c.from).secondsSince1970;
        for (double t = from; t < from + 5 * 86400; t += 7 * 60 + 1) {
            StillSample s;
            s.id = QUuid::createUuid();
            s.capturedAt = Date(t);
            stills.append(s);
        }
        setSamples(stills);
        qsizetype listed = 0;
        for (const Date &day : index.availableDays(Date(from), Date(from))) {
            const QList<StillSample> dayStills = index.samplesOn(day);
            for (const StillSample &s : dayStills) {
                EXPECT_EQ(startOfDay(s.capturedAt, zone), day) << c.zone << " " << qPrintable(iso(s.capturedAt));
                ++listed;
            }
            for (int grain : {5, 15, 60, 120}) {
                const SlotGroups groups = samplesBySlot(dayStills, grain, zone);
                for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
                    for (const StillSample &s : it.value())
                        EXPECT_EQ(slotStart(s.capturedAt, grain, zone), it.key())
                            << c.zone << " " << grain << " " << qPrintable(iso(s.capturedAt));
                }
            }
        }
        EXPECT_EQ(listed, stills.size()) << c.zone;
    }
}

TEST_F(DayIndexTest, CachedBlocksFollowTapeNotesAndSummaries) {
    setSamples({still("2025-01-31T10:00:00Z", QStringLiteral("Desktop"), true)});
    EXPECT_TRUE(index.inferredBlocks(kDay).isEmpty());

    tape = {tapeEvent("2025-01-31T10:01:00Z", QStringLiteral("Slack"))};
    index.tapeChanged();
    EXPECT_EQ(index.inferredBlocks(kDay).size(), 1);

    notes = {{noteKey("2025-01-31T00:00:00Z", "2025-01-31T12:00:00Z"), "x"}};
    ++revision;
    EXPECT_EQ(index.inferredBlocks(kDay).size(), 2);

    summaries = {summary("2025-01-31T13:00:00Z", "2025-01-31T13:15:00Z")};
    index.summariesChanged();
    EXPECT_EQ(index.inferredBlocks(kDay).size(), 3);
}

namespace {

TEST_F(DayIndexTest, AReplacedListThatGrewByOneIsNotTakenForAnAppend) {
    const StillSample mon1 = still("2025-01-27T09:00:00Z");
    const StillSample mon2 = still("2025-01-27T09:30:00Z");
    setSamples({mon1, mon2});
    const Date monday = utc("2025-01-27T12:00:00Z");
    const Date wednesday = utc("2025-01-29T12:00:00Z");
    ASSERT_EQ(idsOf(index.samplesOn(monday)), (QList<QUuid>{mon1.id, mon2.id}));

    // Another list, one longer, with a new last still: a replacement.
    const StillSample wed1 = still("2025-01-29T09:00:00Z");
    const StillSample wed2 = still("2025-01-29T09:30:00Z");
    const StillSample wed3 = still("2025-01-29T10:00:00Z");
    setSamples({wed1, wed2, wed3});
    EXPECT_TRUE(index.samplesOn(monday).isEmpty());
    EXPECT_EQ(idsOf(index.samplesOn(wednesday)), (QList<QUuid>{wed1.id, wed2.id, wed3.id}));
    EXPECT_EQ(index.availableDays(wednesday, wednesday), QList<Date>{startOfDay(wednesday)});
}

TEST_F(DayIndexTest, RemovedAndPrunedStillsLeaveOnlyTheirDays) {
    const StillSample mon1 = still("2025-01-27T09:00:00Z");
    const StillSample mon2 = still("2025-01-27T09:30:00Z");
    const StillSample tue1 = still("2025-01-28T09:00:00Z");
    const StillSample wed1 = still("2025-01-29T09:00:00Z");
    const StillSample wed2 = still("2025-01-29T09:30:00Z");
    const StillSample wed3 = still("2025-01-29T10:00:00Z");
    setSamples({mon1, mon2, tue1, wed1, wed2, wed3});
    const Date monday = utc("2025-01-27T12:00:00Z");
    const Date tuesday = utc("2025-01-28T12:00:00Z");
    const Date wednesday = utc("2025-01-29T12:00:00Z");
    ASSERT_EQ(index.samplesOn(wednesday).size(), 3);
    ASSERT_EQ(index.inferredBlocks(wednesday).size(), 3);

    // The oldest go (the retention's usual case).
    remove({mon1.id}, StillsChange::Kind::pruned);
    EXPECT_EQ(idsOf(index.samplesOn(monday)), QList<QUuid>{mon2.id});
    EXPECT_EQ(idsOf(index.samplesOn(wednesday)), (QList<QUuid>{wed1.id, wed2.id, wed3.id}));
    // An append after it lands at the right place.
    const StillSample wed4 = still("2025-01-29T10:30:00Z");
    append(wed4);
    EXPECT_EQ(idsOf(index.samplesOn(wednesday)), (QList<QUuid>{wed1.id, wed2.id, wed3.id, wed4.id}));

    // Stills from the middle, emptying a day.
    remove({tue1.id, wed2.id}, StillsChange::Kind::removed);
    EXPECT_EQ(idsOf(index.samplesOn(monday)), QList<QUuid>{mon2.id});
    EXPECT_TRUE(index.samplesOn(tuesday).isEmpty());
    EXPECT_EQ(idsOf(index.samplesOn(wednesday)), (QList<QUuid>{wed1.id, wed3.id, wed4.id}));
    EXPECT_EQ(index.availableDays(wednesday, wednesday), (QList<Date>{startOfDay(wednesday), startOfDay(monday)}));
    EXPECT_EQ(index.inferredBlocks(wednesday).size(), 3);
    EXPECT_EQ(index.inferredBlocks(wednesday).constFirst().sampleIDs, QList<QUuid>{wed1.id});

    // Pruning a whole day at the front, then everything.
    remove({mon2.id}, StillsChange::Kind::pruned);
    EXPECT_EQ(index.availableDays(wednesday, wednesday), QList<Date>{startOfDay(wednesday)});
    remove({wed1.id, wed3.id, wed4.id}, StillsChange::Kind::pruned);
    EXPECT_TRUE(index.samplesOn(wednesday).isEmpty());
    append(wed2);
    EXPECT_EQ(idsOf(index.samplesOn(wednesday)), QList<QUuid>{wed2.id});
}

TEST_F(DayIndexTest, RemovalsFromOtherDaysKeepADaysBuiltBlocks) {
    const Date wednesday = utc("2025-01-29T12:00:00Z");
    struct Case {
        const char *name;
        QList<int> gone; // positions in the list below
        StillsChange::Kind kind;
        bool rebuilds;
    };
    const Case cases[] = {
        {"the oldest pruned", {0}, StillsChange::Kind::pruned, false},
        {"another day's still removed from the middle", {2}, StillsChange::Kind::removed, false},
        {"the newest, of another day, removed", {5}, StillsChange::Kind::removed, false},
        {"one of the day's own removed", {3}, StillsChange::Kind::removed, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StillSample wed1 = still("2025-01-29T09:00:00Z");
        const StillSample wed2 = still("2025-01-29T09:30:00Z");
        setSamples({still("2025-01-27T09:00:00Z"), still("2025-01-27T09:30:00Z"), still("2025-01-28T09:00:00Z"), wed1,
                    wed2, still("2025-01-30T09:00:00Z")});
        const QList<ActualBlock> before = index.inferredBlocks(wednesday);
        ASSERT_EQ(before.size(), 2);
        const qint64 builds = index.blockBuilds();

        QSet<QUuid> ids;
        for (int p : c.gone)
            ids.insert(samples.at(p).id);
        remove(ids, c.kind);
        const QList<ActualBlock> after = index.inferredBlocks(wednesday);
        EXPECT_EQ(index.blockBuilds() - builds, c.rebuilds ? 1 : 0);
        EXPECT_EQ(after.size(), c.rebuilds ? 1 : 2);

        // A still appended to the day after it extends the blocks in place,
        // as a full build would give them.
        const StillSample wed3 = still("2025-01-29T10:00:00Z");
        append(wed3);
        const qint64 beforeAppend = index.blockBuilds();
        const QList<ActualBlock> extended = index.inferredBlocks(wednesday);
        EXPECT_EQ(index.blockBuilds(), beforeAppend);
        ASSERT_FALSE(extended.isEmpty());
        EXPECT_EQ(extended.constLast().sampleIDs, QList<QUuid>{wed3.id});
        index.resetDayCaches();
        EXPECT_EQ(describe(index.inferredBlocks(wednesday)), describe(extended));
    }
}

TEST_F(DayIndexTest, TapeEventsPrunedFromOtherDaysKeepADaysBuiltBlocks) {
    const Date wednesday = utc("2025-01-29T12:00:00Z");
    setSamples({still("2025-01-27T09:00:00Z"), still("2025-01-29T09:00:00Z", QStringLiteral("Xcode"), true),
                still("2025-01-29T09:30:00Z")});
    tape = {tapeEvent("2025-01-27T09:00:10Z", QStringLiteral("Mail")),
            tapeEvent("2025-01-29T09:00:10Z", QStringLiteral("Safari"))};
    index.tapeChanged();
    const QStringList before = describe(index.inferredBlocks(wednesday));
    ASSERT_EQ(before.size(), 2); // the wallpaper-only slot has a block by its tape event
    const qint64 builds = index.blockBuilds();

    const Date monday = tape.takeFirst().at;
    index.tapeEventsRemoved({0}, {monday});
    EXPECT_EQ(describe(index.inferredBlocks(wednesday)), before);
    EXPECT_EQ(index.blockBuilds(), builds);

    // The day's own event gone: its blocks are built again, without it.
    const Date own = tape.takeFirst().at;
    index.tapeEventsRemoved({0}, {own});
    EXPECT_EQ(index.inferredBlocks(wednesday).size(), 1);
    EXPECT_EQ(index.blockBuilds(), builds + 1);
}

TEST_F(DayIndexTest, TheTapeIndexFollowsAppendsAndFrontPruningWithoutBeingBuiltAgain) {
    // Every still appended to the day on show reads the day's tape; the tape
    // grows by events and loses its oldest all day, so the index of a month
    // of tape must not be built again for either.
    const Date wednesday = utc("2025-01-29T12:00:00Z");
    const auto wall = [](const char *at) { return still(at, QStringLiteral("Desktop"), true); };
    setSamples({still("2025-01-27T09:00:00Z"), wall("2025-01-29T09:00:00Z")});
    tape = {tapeEvent("2025-01-27T09:00:10Z", QStringLiteral("Mail")),
            tapeEvent("2025-01-28T09:00:10Z", QStringLiteral("Mail")),
            tapeEvent("2025-01-29T09:00:10Z", QStringLiteral("Safari"))};
    index.tapeChanged();
    ASSERT_EQ(index.inferredBlocks(wednesday).size(), 1);
    const qint64 builds = index.tapeIndexBuilds();

    struct Step {
        const char *name;
        std::function<void()> change;
        bool rebuildsTapeIndex;
    };
    const auto appendEvent = [&](const char *at, const char *app) {
        tape.append(tapeEvent(at, QString::fromLatin1(app)));
        index.tapeEventAppended();
    };
    const auto pruneFront = [&](qsizetype count) {
        QList<qsizetype> positions;
        QList<Date> times;
        for (qsizetype i = 0; i < count; ++i) {
            positions.append(i);
            times.append(tape.at(i).at);
        }
        tape.remove(0, count);
        index.tapeEventsRemoved(positions, times);
    };
    const Step steps[] = {
        {"an event in a new slot, then a still in it",
         [&] {
             appendEvent("2025-01-29T10:00:10Z", "Figma");
             append(wall("2025-01-29T10:01:00Z"));
         },
         false},
        {"the oldest event pruned, then a still", [&] { pruneFront(1); append(wall("2025-01-29T10:02:00Z")); }, false},
        {"an event in the slot on show, then a still",
         [&] {
             appendEvent("2025-01-29T10:03:00Z", "Slack");
             append(wall("2025-01-29T10:04:00Z"));
         },
         false},
        {"a whole day of events pruned", [&] { pruneFront(1); append(wall("2025-01-29T10:05:00Z")); }, false},
        {"an event on the next day", [&] { appendEvent("2025-01-30T08:00:00Z", "Mail"); }, false},
        {"an event taken from the middle",
         [&] {
             const Date gone = tape.at(1).at;
             tape.remove(1);
             index.tapeEventsRemoved({1}, {gone});
             append(wall("2025-01-29T10:06:00Z"));
         },
         true},
    };
    qint64 expectedBuilds = builds;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        DayIndex fresh{DayIndexSources{&samples, &tape, &summaries, &notes, &revision, &grain}};
        for (const Date day : {wednesday, utc("2025-01-30T12:00:00Z")}) {
            const QList<ActualBlock> kept = index.inferredBlocks(day);
            const QList<ActualBlock> built = fresh.inferredBlocks(day);
            EXPECT_EQ(describe(kept), describe(built));
            ASSERT_EQ(kept.size(), built.size());
            for (qsizetype i = 0; i < kept.size(); ++i)
                EXPECT_EQ(kept[i].apps, built[i].apps);
        }
        if (step.rebuildsTapeIndex)
            expectedBuilds = index.tapeIndexBuilds();
        else
            EXPECT_EQ(index.tapeIndexBuilds(), expectedBuilds);
    }
    EXPECT_EQ(index.inferredBlocks(wednesday).size(), 2);
}

} // namespace

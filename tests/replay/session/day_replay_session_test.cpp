#include "replay/session/DayReplaySession.h"
#include "replay/session/ReplayLibraryWatcher.h"
#include "core/DayCalendar.h"
#include "core/TimeTexts.h"
#include "core/TimeZoneOverride.h"
#include "model/AppModel.h"
#include "platform/sim/SimWorld.h"
#include "replay/SmallStill.h"
#include "replay/ReplayPrinting.h"

#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace velmora;
using velmora::testing::recordSmallStill;

namespace {

// 2025-01-31 00:00:00 UTC; the tests run in UTC with 15-minute slots.
constexpr double kDay = 1738281600.0;
Date clock(int hour, int minute, int second = 0) { return Date(kDay + hour * 3600.0 + minute * 60.0 + second); }

// Public, so the table's actions can drive it.
class DayReplaySessionTest : public ::testing::Test {
public:
    DayReplaySessionTest() {
        world.clock.setNow(clock(15, 0));
        model = std::make_unique<AppModel>(world.platform);
        session = std::make_unique<DayReplaySession>(world.clock.now());
    }

    static StillSample makeStill(Date at, const QString &app, std::optional<QString> bundle = std::nullopt) {
        StillSample s;
        s.id = QUuid::createUuid();
        s.capturedAt = at;
        s.appName = app;
        s.bundleID = bundle.value_or(QStringLiteral("org.example.") + app);
        s.setFileName(QStringLiteral("%1.jpg").arg(qint64(at.secondsSince1970)));
        s.didVisionSummarize = true;
        s.summaryRevision = StillSample::currentSummaryRevision;
        return s;
    }
    StillSample add(Date at, const QString &app = "Xcode") {
        const StillSample s = makeStill(at, app);
        model->replaceStills(model->samples() + QList<StillSample>{s});
        return s;
    }
    void removeWhere(const std::function<bool(const StillSample &)> &pred) {
        QList<StillSample> kept;
        for (const StillSample &s : model->samples())
            if (!pred(s))
                kept.append(s);
        model->replaceStills(kept);
    }
    void removeSlot(Date slot) {
        removeWhere([&](const StillSample &s) { return slotStart(s.capturedAt, 15) == slot; });
    }
    // Slots 09:00 (3 stills), 09:15 (2) and 09:30 (2) of today.
    void fillThreeSlots() {
        for (Date at : {clock(9, 0), clock(9, 0, 30), clock(9, 1), clock(9, 15), clock(9, 15, 30), clock(9, 30),
                        clock(9, 30, 30)})
            add(at);
    }
    std::pair<qsizetype, qsizetype> selection() const { return {session->slotIndex(), session->stillIndex()}; }
    QUuid segmentID(qsizetype i) const { return session->segments().at(i).id; }

    TimeZoneOverride utc{QTimeZone::utc()};
    SimWorld world;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<DayReplaySession> session;
};

// Counts every change signal of a session.
struct SessionSpies {
    explicit SessionSpies(DayReplaySession *s)
        : segments(s, &DayReplaySession::segmentsChanged), slotIndex(s, &DayReplaySession::slotIndexChanged),
          stillIndex(s, &DayReplaySession::stillIndexChanged), day(s, &DayReplaySession::dayChanged),
          timeline(s, &DayReplaySession::timelineChanged),
          noteFocus(s, &DayReplaySession::noteFocusRequestChanged), slotJump(s, &DayReplaySession::slotJumpChanged) {}
    qsizetype total() const {
        return segments.count() + slotIndex.count() + stillIndex.count() + day.count() + timeline.count() +
               noteFocus.count() + slotJump.count();
    }
    QSignalSpy segments, slotIndex, stillIndex, day, timeline, noteFocus, slotJump;
};

} // namespace

TEST_F(DayReplaySessionTest, ADayWithoutStillsOrNotes) {
    SessionSpies spies(session.get());
    session->reload(*model, true);
    EXPECT_TRUE(session->segments().isEmpty());
    EXPECT_EQ(selection(), std::make_pair(qsizetype(0), qsizetype(0)));
    EXPECT_EQ(session->currentSegment(), std::nullopt);
    EXPECT_EQ(session->currentStill(), std::nullopt);
    EXPECT_EQ(session->day(), clock(0, 0));
    EXPECT_EQ(session->timeline().dayStart, clock(13, 0));
    EXPECT_EQ(session->timeline().dayEnd, clock(15, 0));
    // Only the timeline moved from the empty one the session started with.
    EXPECT_EQ(spies.total(), 1);
    EXPECT_EQ(spies.timeline.count(), 1);
}

TEST_F(DayReplaySessionTest, ReloadSelection) {
    struct Case {
        const char *name;
        // Runs after the first reload of the three slots; returns the resetSelection to reload with.
        std::function<bool(DayReplaySessionTest &)> act;
        qsizetype slotIndex, stillIndex;
        qsizetype segmentCount;
    } cases[] = {
        {"the first reload selects the last slot", [](DayReplaySessionTest &) { return true; }, 2, 0, 3},
        {"another day starts over on its last slot",
         [](DayReplaySessionTest &t) {
             t.add(clock(9, 0).addingTimeInterval(-86400));
             t.add(clock(10, 0).addingTimeInterval(-86400));
             t.session->select(t.segmentID(0));
             t.session->setStillIndex(1);
             t.model->selectDay(clock(12, 0).addingTimeInterval(-86400));
             return true;
         },
         1, 0, 2},
        {"another day starts over also without being told",
         [](DayReplaySessionTest &t) {
             t.add(clock(9, 0).addingTimeInterval(-86400));
             t.session->select(t.segmentID(0));
             t.model->selectDay(clock(12, 0).addingTimeInterval(-86400));
             return false;
         },
         0, 0, 1},
        {"a reset on the same day starts over too",
         [](DayReplaySessionTest &t) {
             t.session->select(t.segmentID(0));
             t.session->setStillIndex(2);
             return true;
         },
         2, 0, 3},
        {"on the last slot, a new slot is followed",
         [](DayReplaySessionTest &t) {
             t.session->setStillIndex(1);
             t.add(clock(9, 45));
             return false;
         },
         3, 0, 4},
        {"a new still in the last slot keeps the shown still",
         [](DayReplaySessionTest &t) {
             t.session->setStillIndex(1);
             t.add(clock(9, 31));
             return false;
         },
         2, 1, 3},
        {"a selection before the last stays put",
         [](DayReplaySessionTest &t) {
             t.session->select(t.segmentID(0));
             t.session->setStillIndex(2);
             t.add(clock(9, 31));
             t.add(clock(9, 45));
             return false;
         },
         0, 2, 4},
        {"a removed slot gives the last",
         [](DayReplaySessionTest &t) {
             t.session->select(t.segmentID(0));
             t.session->setStillIndex(1);
             t.removeSlot(clock(9, 0));
             return false;
         },
         1, 0, 2},
        {"removed stills clamp the shown still",
         [](DayReplaySessionTest &t) {
             t.session->select(t.segmentID(0));
             t.session->setStillIndex(2);
             t.removeWhere([](const StillSample &s) { return s.capturedAt == clock(9, 1); });
             return false;
         },
         0, 1, 3},
        {"a shown still still in range stays",
         [](DayReplaySessionTest &t) {
             t.session->select(t.segmentID(0));
             t.session->setStillIndex(1);
             t.removeWhere([](const StillSample &s) { return s.capturedAt == clock(9, 1); });
             return false;
         },
         0, 1, 3},
        {"the pending check-in slot is selected",
         [](DayReplaySessionTest &t) {
             t.model->setPendingCheckInSlotStart(clock(9, 17, 42));
             return false;
         },
         1, 0, 3},
        {"the pending check-in slot wins over a reset",
         [](DayReplaySessionTest &t) {
             t.session->setStillIndex(1);
             t.model->setPendingCheckInSlotStart(clock(9, 0));
             return true;
         },
         0, 0, 3},
        {"a pending check-in slot the day lacks leaves the selection to the rules",
         [](DayReplaySessionTest &t) {
             t.session->select(t.segmentID(1));
             t.session->setStillIndex(1);
             t.model->setPendingCheckInSlotStart(clock(12, 0));
             return false;
         },
         1, 1, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model = std::make_unique<AppModel>(world.platform);
        session = std::make_unique<DayReplaySession>(world.clock.now());
        fillThreeSlots();
        session->reload(*model, true);
        ASSERT_EQ(session->segments().size(), 3);
        const bool reset = c.act(*this);
        session->reload(*model, reset);
        EXPECT_EQ(session->segments().size(), c.segmentCount);
        EXPECT_EQ(selection(), std::make_pair(c.slotIndex, c.stillIndex));
        // The check-in mark is spent whether or not its slot was found.
        EXPECT_EQ(model->pendingCheckInSlotStart(), std::nullopt);
    }
}

TEST_F(DayReplaySessionTest, PendingCheckInFollowsTheGrain) {
    model->setSlotGrain(SlotGrain::oneHour);
    fillThreeSlots();
    add(clock(10, 5));
    model->setPendingCheckInSlotStart(clock(9, 59));
    session->reload(*model, true);
    ASSERT_EQ(session->segments().size(), 2);
    EXPECT_EQ(selection(), std::make_pair(qsizetype(0), qsizetype(0)));
}

TEST_F(DayReplaySessionTest, StepStill) {
    struct Case {
        const char *name;
        qsizetype from;
        qint64 step;
        bool wraps, isRepeat;
        qsizetype expected;
    } cases[] = {
        {"+1 on the last, fresh press, wraps to the first", 2, 1, true, false, 0},
        {"+1 on the last, repeat, stops", 2, 1, true, true, 2},
        {"-1 on the first, fresh press, wraps to the last", 0, -1, true, false, 2},
        {"-1 on the first, repeat, stops", 0, -1, true, true, 0},
        {"+1 inside", 0, 1, true, false, 1},
        {"-1 inside, repeat", 2, -1, true, true, 1},
        {"+1 on the last without wrapping", 2, 1, false, false, 2},
        {"a long step forward stops at the last", 1, 5, true, false, 2},
        {"a long step back stops at the first", 1, -5, true, false, 0},
        {"an absurd step", 1, std::numeric_limits<qint64>::min(), false, false, 0},
        {"step 0", 1, 0, true, false, 1},
    };
    fillThreeSlots();
    session->reload(*model, true);
    session->select(segmentID(0));
    for (const Case &c : cases) {
        session->setStillIndex(c.from);
        session->stepStill(c.step, c.wraps, c.isRepeat);
        EXPECT_EQ(session->stillIndex(), c.expected) << c.name;
    }
}

TEST_F(DayReplaySessionTest, StepStillWithOneStillOrNoneChangesNothing) {
    add(clock(9, 0));
    SessionSpies before(session.get());
    session->stepStill(1, true, false); // no segments yet
    EXPECT_EQ(before.total(), 0);
    session->reload(*model, true);
    SessionSpies spies(session.get());
    session->stepStill(1, true, false);
    session->stepStill(-1, true, false);
    session->stepStill(1, true, true);
    EXPECT_EQ(session->stillIndex(), 0);
    EXPECT_EQ(spies.total(), 0);
}

TEST_F(DayReplaySessionTest, SelectAndJump) {
    fillThreeSlots();
    session->reload(*model, true);
    session->setStillIndex(1);
    SessionSpies spies(session.get());
    // The slot already selected keeps its still.
    session->select(segmentID(2));
    session->select(QUuid::createUuid());
    EXPECT_EQ(selection(), std::make_pair(qsizetype(2), qsizetype(1)));
    EXPECT_EQ(spies.total(), 0);

    session->jumpToSlot(0);
    EXPECT_EQ(selection(), std::make_pair(qsizetype(0), qsizetype(0)));
    session->jumpToSlot(0);
    EXPECT_EQ(session->slotJump(), (DayReplaySession::SlotJump{segmentID(0), 2}));
    EXPECT_EQ(spies.slotJump.count(), 2); // a second jump to one slot scrolls again
    EXPECT_EQ(spies.slotIndex.count(), 1);
    session->jumpToSlot(3);
    session->jumpToSlot(-1);
    EXPECT_EQ(spies.slotJump.count(), 2);
    EXPECT_EQ(session->currentStill()->id, session->segments()[0].stills[0].id);
}

TEST(SlotJumpChange, OnlyADifferentIdOrSerialIsAChange) {
    using Jump = DayReplaySession::SlotJump;
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    EXPECT_FALSE(slotJumpDiffers(std::nullopt, std::nullopt));
    EXPECT_TRUE(slotJumpDiffers(std::nullopt, Jump{a, 1}));
    EXPECT_TRUE(slotJumpDiffers(Jump{a, 1}, std::nullopt));
    EXPECT_FALSE(slotJumpDiffers(Jump{a, 1}, Jump{a, 1}));
    EXPECT_TRUE(slotJumpDiffers(Jump{a, 1}, Jump{a, 2}));
    EXPECT_TRUE(slotJumpDiffers(Jump{a, 1}, Jump{b, 1}));
}

TEST_F(DayReplaySessionTest, AnEqualReloadEmitsNothing) {
    fillThreeSlots();
    model->setSlotNote("note", clock(0, 0), clock(11, 0), true);
    session->reload(*model, true);
    session->select(segmentID(1));
    session->setStillIndex(1);
    session->setNoteFocusRequest(clock(9, 15));
    {
        SessionSpies spies(session.get());
        session->reload(*model, false);
        session->setNoteFocusRequest(clock(9, 15));
        EXPECT_EQ(spies.total(), 0);
    }
    // Today's window follows the clock; nothing else changes.
    world.clock.setNow(clock(16, 0));
    {
        SessionSpies spies(session.get());
        session->reload(*model, false);
        EXPECT_EQ(spies.timeline.count(), 1);
        EXPECT_EQ(spies.total(), 1);
    }
    // A past day's picture does not depend on the clock.
    world.clock.setNow(clock(16, 0).addingTimeInterval(2 * 86400));
    session->reload(*model, false);
    world.clock.setNow(clock(18, 0).addingTimeInterval(2 * 86400));
    {
        SessionSpies spies(session.get());
        session->reload(*model, false);
        EXPECT_EQ(spies.total(), 0);
    }
}

TEST_F(DayReplaySessionTest, ACaptionChangeRedrawsTheSlotsButNotTheTimeline) {
    fillThreeSlots();
    session->reload(*model, true);
    QList<StillSample> samples = model->samples();
    samples[3].setSummary(QStringLiteral("  Reviewing a patch \n"));
    model->replaceStills(samples);
    SessionSpies spies(session.get());
    session->reload(*model, false);
    EXPECT_EQ(spies.segments.count(), 1);
    EXPECT_EQ(spies.timeline.count(), 0);
    EXPECT_EQ(session->segments()[1].stills[0].caption, "Reviewing a patch");
}

// While no view follows the timeline, a reload leaves it to be built when it
// is read (as of that reload) and tells of the change once a view follows it
// again, also when a later reload gives the same picture.
TEST_F(DayReplaySessionTest, ATimelineNoViewFollowsIsBuiltWhenReadAndItsChangeToldWhenFollowedAgain) {
    fillThreeSlots();
    session->reload(*model, true);
    bool followed = false;
    session->setTimelineFollowed([&followed] { return followed; });
    const qint64 builds = session->timelineBuilds();
    const DayTimelineModel before = session->timeline();

    world.clock.setNow(clock(16, 0));
    add(clock(9, 45));
    SessionSpies spies(session.get());
    session->reload(*model, false);
    EXPECT_EQ(spies.segments.count(), 1);
    EXPECT_EQ(spies.timeline.count(), 0);
    EXPECT_EQ(session->timelineBuilds(), builds);

    world.clock.setNow(clock(17, 0));
    const DayTimelineModel expected = DayTimelineModel::build(clock(0, 0), session->segments(), clock(16, 0));
    ASSERT_FALSE(expected == before);
    EXPECT_EQ(session->timeline(), expected);
    EXPECT_EQ(session->timeline(), expected);
    EXPECT_EQ(session->timelineBuilds(), builds + 1);
    EXPECT_EQ(spies.timeline.count(), 0);

    // Followed again by a reload that makes the same picture: told once.
    followed = true;
    world.clock.setNow(clock(16, 0));
    session->reload(*model, false);
    EXPECT_EQ(spies.timeline.count(), 1);
    session->catchUpTimeline();
    EXPECT_EQ(spies.timeline.count(), 1);

    // Put off and caught up: told once, with the picture of that reload.
    followed = false;
    world.clock.setNow(clock(18, 0));
    session->reload(*model, false);
    EXPECT_EQ(spies.timeline.count(), 1);
    followed = true;
    session->catchUpTimeline();
    EXPECT_EQ(spies.timeline.count(), 2);
    EXPECT_EQ(session->timeline(), DayTimelineModel::build(clock(0, 0), session->segments(), clock(18, 0)));
    session->catchUpTimeline();
    EXPECT_EQ(spies.timeline.count(), 2);
}

TEST_F(DayReplaySessionTest, SegmentsFromTheDaysBlocks) {
    StillSample wallpaper = makeStill(clock(9, 0, 30), "Finder");
    wallpaper.isWallpaperOnly = true;
    model->replaceStills({makeStill(clock(9, 0), "Xcode", "com.example.xcode"), wallpaper,
                       makeStill(clock(9, 1), "Xcode Beta", "com.example.xcode"),
                       makeStill(clock(9, 2), "Safari", QString()),
                       makeStill(clock(9, 3), "Xcode", "com.example.Xcode"),
                       makeStill(clock(9, 4), "safari", QString())});
    model->setSlotNote("Wrote the parser", clock(0, 0), clock(11, 0), true);
    session->reload(*model, true);

    const QList<ActualBlock> blocks = model->inferredBlocks(clock(0, 0));
    ASSERT_EQ(session->segments().size(), 2);
    ASSERT_EQ(blocks.size(), 2);
    const ReplaySegment &slot = session->segments()[0];
    EXPECT_EQ(slot.id, blocks[0].id);
    EXPECT_EQ(slot.start, blocks[0].start);
    EXPECT_EQ(slot.title, blocks[0].title);
    EXPECT_EQ(slot.detail, blocks[0].note->trimmed());
    EXPECT_EQ(slot.timeLabel, timeLabel(slot.start) + QStringLiteral(" – ") + timeLabel(slot.end));
    EXPECT_EQ(slot.kind, blocks[0].kind);
    // One app per bundle, named as first seen; an app without a bundle by its
    // name; either whatever its case; the desktop's still counts like any other.
    EXPECT_EQ(slot.apps, (QList<ReplayApp>{{"com.example.xcode", "Xcode", "com.example.xcode"},
                                           {"org.example.Finder", "Finder", "org.example.Finder"},
                                           {"Safari", "Safari", ""}}));
    ASSERT_EQ(slot.stills.size(), 6);
    EXPECT_EQ(slot.stills[0].kind, std::optional<QString>("coding"));
    EXPECT_EQ(slot.stills[1].kind, std::nullopt);
    EXPECT_EQ(slot.stills[1].fileName, wallpaper.fileName());
    EXPECT_EQ(slot.stills[3].kind, std::optional<QString>("browsing"));
    // The note-only slot has no stills and lists the block's apps.
    EXPECT_TRUE(session->segments()[1].stills.isEmpty());
    EXPECT_EQ(session->segments()[1].start, clock(11, 0));
}

TEST(MakeSegment, TitleDetailAndAppFallbacks) {
    const TimeZoneOverride utc(QTimeZone::utc());
    ActualBlock block;
    block.id = QUuid::createUuid();
    block.start = clock(9, 0);
    block.end = clock(9, 3, 20);
    block.kind = "coding";
    block.apps = {"Xcode", "Terminal"};

    ReplaySegment segment = DayReplaySession::makeSegment(block, {}, {});
    EXPECT_EQ(segment.title, "Activity");
    EXPECT_EQ(segment.detail, compactDuration(200));
    EXPECT_EQ(segment.apps, (QList<ReplayApp>{{"Xcode", "Xcode", ""}, {"Terminal", "Terminal", ""}}));
    EXPECT_TRUE(segment.stills.isEmpty());

    block.title = " ";
    block.note = QStringLiteral("  \n ");
    // Stills whose bundle and name are both empty gathered no app.
    const ReplayStill still{QUuid::createUuid(), "a.jpg", clock(9, 0), "", QString("other")};
    segment = DayReplaySession::makeSegment(block, {}, {still});
    EXPECT_EQ(segment.title, " ");
    EXPECT_EQ(segment.detail, "");
    EXPECT_EQ(segment.apps.size(), 2);
    EXPECT_EQ(segment.stills, QList<ReplayStill>{still});
}

TEST_F(DayReplaySessionTest, ScriptingHoldsTheSessionWeakly) {
    scriptingSession() = session.get();
    EXPECT_EQ(scriptingSession().data(), session.get());
    session.reset();
    EXPECT_TRUE(scriptingSession().isNull());
}

// A still recorded while the window is open updates the day's cached blocks
// in place where it can, and the session takes it into its slot without
// building the day again; after each one the session and the blocks of both
// days involved are what a build from nothing gives.
TEST_F(DayReplaySessionTest, ARecordedStillGivesWhatABuildFromNothingGives) {
    struct Case {
        const char *name;
        Date at;
        QString app;
        bool wallpaperOnly = false;
        std::function<void(DayReplaySessionTest &)> before = {};
        // Whether the day is built again rather than the still taken in.
        bool rebuilds = false;
    };
    const Case cases[] = {
        {"into the last slot", clock(9, 31), "Mail"},
        {"a wallpaper-only one into the last slot", clock(9, 32), "Desktop", true},
        {"starting the next slot", clock(9, 46), "Safari"},
        {"a wallpaper-only one starting a slot", clock(10, 1), "Desktop", true},
        {"a visible one joining that slot", clock(10, 2), "Terminal", false, {}, true},
        {"after a break", clock(11, 20), "Xcode"},
        {"into the slot of a check-in note",
         clock(11, 50), "Xcode", false,
         [](DayReplaySessionTest &t) { t.model->setSlotNote("planning", clock(0, 0), clock(11, 45), true); }},
        {"before a later check-in note",
         clock(12, 10), "Slack", false,
         [](DayReplaySessionTest &t) { t.model->setSlotNote("later", clock(0, 0), clock(14, 0), true); }, true},
        {"into a slot with tape events",
         clock(12, 13), "Slack", false,
         [](DayReplaySessionTest &t) {
             t.model->appendTapeEvent(TapeEvent{QUuid::createUuid(), clock(12, 11), TapeEventKind::focus, "Notes",
                                                "org.example.Notes", "text", "Draft"});
         },
         true /* the later note's slot is the day's last */},
        {"on the next day, while this one is shown", clock(24, 5), "Mail"},
        {"again on the next day", clock(24, 6), "Mail"},
    };
    fillThreeSlots();
    const ReplayLibraryWatcher watcher(*model, *session);
    const Date shown = clock(0, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before)
            c.before(*this);
        const Date stillDay = startOfDay(c.at);
        // Blocks built from everything so far, for the shown day and the still's.
        model->resetDayCaches();
        session->reload(*model, false);
        model->inferredBlocks(stillDay);

        const qsizetype before = model->samples().size();
        const qint64 builds = session->dayBuilds();
        recordSmallStill(*model, world, c.at, c.app, c.wallpaperOnly);
        ASSERT_EQ(model->samples().size(), before + 1);
        EXPECT_EQ(session->dayBuilds() - builds, c.rebuilds ? 1 : 0);
        const QList<ActualBlock> shownBlocks = model->inferredBlocks(shown);
        const QList<ActualBlock> stillDayBlocks = model->inferredBlocks(stillDay);

        model->resetDayCaches();
        EXPECT_EQ(shownBlocks, model->inferredBlocks(shown));
        EXPECT_EQ(stillDayBlocks, model->inferredBlocks(stillDay));
        DayReplaySession fresh(world.clock.now());
        fresh.reload(*model, false);
        EXPECT_EQ(session->day(), shown);
        EXPECT_EQ(fresh.day(), shown);
        EXPECT_EQ(session->segments(), fresh.segments());
        EXPECT_EQ(session->timeline(), fresh.timeline());
    }
}

// Stills deleted or pruned from another day leave the shown day as it is,
// without building it again, unless the shown day changed meanwhile for
// another reason; stills gone from the shown day build it again.
TEST_F(DayReplaySessionTest, StillsGoneFromAnotherDayBuildTheShownDayOnlyWhenItChanged) {
    struct Case {
        const char *name;
        Date gone;
        bool tapeEventToday = false;
        bool rebuilds = false;
    };
    const Case cases[] = {
        {"of the day before", clock(-24 + 9, 0)},
        {"of the day before, after a tape event of this one", clock(-24 + 9, 1), true, true},
        {"of this day", clock(9, 15), false, true},
    };
    fillThreeSlots();
    for (const Case &c : cases)
        if (c.gone < clock(0, 0))
            add(c.gone, "Mail");
    const ReplayLibraryWatcher watcher(*model, *session);
    session->reload(*model, false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tapeEventToday)
            model->appendTapeEvent(TapeEvent{QUuid::createUuid(), clock(9, 40), TapeEventKind::focus, "Notes",
                                             "org.example.Notes", "text", "Draft"});
        QSet<QUuid> ids;
        for (const StillSample &s : model->samples())
            if (s.capturedAt == c.gone)
                ids.insert(s.id);
        ASSERT_EQ(ids.size(), 1);
        const qint64 builds = session->dayBuilds();
        model->deleteStills(ids);
        EXPECT_EQ(session->dayBuilds() - builds, c.rebuilds ? 1 : 0);
        DayReplaySession fresh(world.clock.now());
        fresh.reload(*model, false);
        EXPECT_EQ(session->segments(), fresh.segments());
        EXPECT_EQ(session->timeline(), fresh.timeline());
    }
    // A still recorded after all that joins its slot without a build.
    const qint64 builds = session->dayBuilds();
    recordSmallStill(*model, world, clock(9, 31), "Mail");
    EXPECT_EQ(session->dayBuilds(), builds);
}

// A still of another day is taken in without building the shown day, unless
// the shown day changed meanwhile for another reason (a tape event, which
// asks for no reload of its own): then the day is built again.
TEST_F(DayReplaySessionTest, AStillOfAnotherDayAfterATapeEventOfThisOneBuildsThisDayAgain) {
    fillThreeSlots();
    const ReplayLibraryWatcher watcher(*model, *session);
    session->reload(*model, false);
    model->appendTapeEvent(TapeEvent{QUuid::createUuid(), clock(9, 40), TapeEventKind::focus, "Notes",
                                     "org.example.Notes", "text", "Draft"});
    const qint64 builds = session->dayBuilds();
    recordSmallStill(*model, world, clock(24, 5), "Mail");
    EXPECT_EQ(session->dayBuilds() - builds, 1);
    DayReplaySession fresh(world.clock.now());
    fresh.reload(*model, false);
    EXPECT_EQ(session->segments(), fresh.segments());
}

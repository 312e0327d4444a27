#include "replay/slotlist/SlotListController.h"

#include "replay/ReplayDayFixture.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

class SlotListControllerTest : public ::testing::Test, public ReplayDay {
public:
    SlotListControllerTest() { makeController(); }
    void makeController() {
        controller = std::make_unique<SlotListController>(*session, world.clock, world.scheduler);
    }
    qsizetype selected() const { return session->slotIndex(); }
    // The row of slot i fully in view, the others out of it.
    void showOnly(qsizetype i) {
        // As after a scroll: every row measured afresh.
        for (qsizetype k = 0; k < session->segments().size(); ++k)
            controller->forgetVisibility(id(k));
        for (qsizetype k = 0; k < session->segments().size(); ++k)
            controller->recordVisibility(SlotVisibility{id(k), k == i ? 1.0 : 0.0, k == i ? 200.0 : 0.0});
    }
    std::unique_ptr<SlotListController> controller;
};

} // namespace

TEST_F(SlotListControllerTest, MoveSlotAtTheEndsAndOnAnEmptyDay) {
    // An empty day: nothing to move.
    EXPECT_FALSE(controller->moveSlot(1));
    EXPECT_FALSE(controller->moveSlot(-1));

    fillSlots(5);
    QSignalSpy scrolls(controller.get(), &SlotListController::scrollToSlotRequested);
    EXPECT_FALSE(controller->moveSlot(0));

    struct Case {
        const char *name;
        qsizetype inView;
        qsizetype delta;
        qsizetype selectedAfter; // -1: the selection stays where it was
    } cases[] = {
        {"down from the last slot is consumed", 4, +1, -1},
        {"up from the first slot is consumed", 0, -1, -1},
        {"two down from the last but one is consumed", 3, +2, -1},
        {"down from the middle", 2, +1, 3},
        {"up from the middle", 2, -1, 1},
        {"up from the last", 4, -1, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        world.scheduler.advance(1); // no reveal still scrolling
        session->select(id(c.inView));
        showOnly(c.inView);
        ASSERT_EQ(controller->mostVisibleSegmentID(), id(c.inView));
        scrolls.clear();
        EXPECT_TRUE(controller->moveSlot(c.delta));
        if (c.selectedAfter < 0) {
            EXPECT_EQ(selected(), c.inView);
            EXPECT_EQ(controller->mostVisibleSegmentID(), id(c.inView));
            EXPECT_EQ(scrolls.count(), 0);
        } else {
            EXPECT_EQ(selected(), c.selectedAfter);
            EXPECT_EQ(controller->mostVisibleSegmentID(), id(c.selectedAfter));
            ASSERT_EQ(scrolls.count(), 1);
            EXPECT_EQ(scrolls.at(0).at(0).toUuid(), id(c.selectedAfter));
        }
    }
}

TEST_F(SlotListControllerTest, MoveSlotStartsFromTheSelectionBeforeAnyMeasurement) {
    fillSlots(4); // the last slot is selected
    EXPECT_EQ(controller->mostVisibleSegmentID(), std::nullopt);
    EXPECT_TRUE(controller->moveSlot(-1));
    EXPECT_EQ(selected(), 2);
}

TEST_F(SlotListControllerTest, TwoPressesWithinTheSuppressionMoveTwoSlots) {
    fillSlots(6);
    session->select(id(1));
    showOnly(1);
    EXPECT_TRUE(controller->moveSlot(+1));
    // The list has not scrolled yet: slot 1 still measures as the one in view.
    showOnly(1);
    world.scheduler.advance(0.3);
    EXPECT_TRUE(controller->moveSlot(+1));
    EXPECT_EQ(selected(), 3);
    EXPECT_EQ(controller->mostVisibleSegmentID(), id(3));

    // Once the scroll settled, a press starts from the measured slot again.
    world.scheduler.advance(1);
    showOnly(0);
    EXPECT_TRUE(controller->moveSlot(+1));
    EXPECT_EQ(selected(), 1);
}

TEST_F(SlotListControllerTest, MeasurementsWaitForTheScrollToSettle) {
    fillSlots(6);
    showOnly(0);
    ASSERT_EQ(controller->mostVisibleSegmentID(), id(0));

    controller->selectFromTimeline(id(4));
    EXPECT_EQ(controller->mostVisibleSegmentID(), id(4));
    ASSERT_TRUE(controller->suppressMostVisibleUntil().has_value());
    // Rows passing through the viewport while the list scrolls change nothing.
    showOnly(2);
    showOnly(3);
    EXPECT_EQ(controller->mostVisibleSegmentID(), id(4));
    world.scheduler.advance(0.51);
    showOnly(2);
    EXPECT_EQ(controller->mostVisibleSegmentID(), id(4));

    // At 0.52 s the request settles and the window ends early.
    world.scheduler.advance(0.01);
    EXPECT_EQ(controller->mostVisibleSegmentID(), id(4));
    EXPECT_EQ(controller->suppressMostVisibleUntil(), std::nullopt);
    EXPECT_EQ(controller->slotScrollRequest(), id(4));
    // The next measured change decides again.
    showOnly(5);
    EXPECT_EQ(controller->mostVisibleSegmentID(), id(5));
}

TEST_F(SlotListControllerTest, OnlyTheNewestRequestSettles) {
    fillSlots(6);
    showOnly(0);
    controller->reveal(id(2));
    world.scheduler.advance(0.3);
    controller->reveal(id(5));
    // The first request's wait ends at 0.52 s: not its slot any more.
    world.scheduler.advance(0.25);
    showOnly(1);
    EXPECT_EQ(controller->mostVisibleSegmentID(), id(5));
    world.scheduler.advance(0.3);
    EXPECT_EQ(controller->suppressMostVisibleUntil(), std::nullopt);
    EXPECT_EQ(controller->mostVisibleSegmentID(), id(5));
}

TEST_F(SlotListControllerTest, TappingTheTimelineOnTheLastRequestedSlotScrollsAgain) {
    fillSlots(6);
    QSignalSpy scrolls(controller.get(), &SlotListController::scrollToSlotRequested);
    controller->selectFromTimeline(id(2));
    world.scheduler.advance(1);
    // The user scrolls away.
    showOnly(5);
    ASSERT_EQ(controller->mostVisibleSegmentID(), id(5));

    controller->selectFromTimeline(id(2));
    ASSERT_EQ(scrolls.count(), 2);
    EXPECT_EQ(scrolls.at(1).at(0).toUuid(), id(2));
    EXPECT_EQ(controller->mostVisibleSegmentID(), id(2));
    // A row reveal of the same slot scrolls again too.
    controller->reveal(id(2));
    EXPECT_EQ(scrolls.count(), 3);
}

TEST(SlotVisibilityMeasure, RoundsToHundredthsAndWholePoints) {
    const QUuid id = QUuid::createUuid();
    const QSizeF viewport(400, 600);
    struct Case {
        const char *name;
        QRectF frame;
        double fraction, height;
    } cases[] = {
        {"fully inside", QRectF(0, 100, 400, 200), 1.0, 200},
        {"two thirds visible", QRectF(0, -100, 400, 300), 0.67, 200},
        {"half a point rounds away from zero", QRectF(0, 599.5, 400, 100), 0.01, 1},
        {"one eighth: 12.5 % rounds up", QRectF(0, 575, 400, 200), 0.13, 25},
        {"a row of one point", QRectF(0, 10, 400, 1), 0.0, 1},
        {"a row of no height", QRectF(0, 10, 400, 0), 0.0, 0},
        {"below the viewport", QRectF(0, 600, 400, 100), 0.0, 0},
        {"above the viewport", QRectF(0, -300, 400, 200), 0.0, 0},
        {"taller than the viewport", QRectF(0, -100, 400, 1200), 0.5, 600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SlotVisibility v = SlotListController::measureVisibility(id, c.frame, viewport);
        EXPECT_EQ(v.id, id);
        EXPECT_DOUBLE_EQ(v.fraction, c.fraction);
        EXPECT_DOUBLE_EQ(v.visibleHeight, c.height);
    }
    // Without a viewport nothing shows.
    EXPECT_EQ(SlotListController::measureVisibility(id, QRectF(0, 0, 10, 10), QSizeF()).visibleHeight, 0);
}

TEST_F(SlotListControllerTest, EqualMeasurementsAndForgottenRows) {
    fillSlots(3);
    QSignalSpy changes(controller.get(), &SlotListController::mostVisibleSegmentIDChanged);
    controller->recordVisibility({id(0), 0.5, 100});
    controller->recordVisibility({id(1), 0.5, 120});
    EXPECT_EQ(controller->mostVisibleSegmentID(), id(1));
    controller->recordVisibility({id(1), 0.5, 120});
    EXPECT_EQ(changes.count(), 2);
    controller->forgetVisibility(id(1));
    EXPECT_EQ(controller->mostVisibleSegmentID(), id(0));
    controller->forgetVisibility(id(0));
    EXPECT_EQ(controller->mostVisibleSegmentID(), std::nullopt);
    EXPECT_TRUE(controller->slotVisibility().isEmpty());
}

TEST_F(SlotListControllerTest, TimelineAccessibilityValue) {
    EXPECT_EQ(controller->timelineAccessibilityValue(), "No slot");
    fillSlots(12);
    // Before any measurement: the selected (last) slot.
    const ReplaySegment &last = session->segments().at(11);
    EXPECT_EQ(controller->timelineAccessibilityValue(), last.timeLabel + ", Mail, slot 12 of 12");
    showOnly(2);
    const ReplaySegment &third = session->segments().at(2);
    EXPECT_EQ(third.timeLabel, "09:31 – 09:31");
    EXPECT_EQ(controller->timelineAccessibilityValue(), "09:31 – 09:31, Mail, slot 3 of 12");
    // An id that no slot has.
    controller->reveal(QUuid::createUuid());
    EXPECT_EQ(controller->timelineAccessibilityValue(), "No slot");
}

TEST_F(SlotListControllerTest, ScrollsToTheEndForANewDayAndForANewLastSlot) {
    fillSlots(3);
    QCoreApplication::processEvents();
    QSignalSpy ends(controller.get(), &SlotListController::scrollToLastSlotRequested);
    // A new slot while the last one is selected follows the end.
    add({still(at(9, 46), "Mail")});
    session->reload(*model, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(ends.count(), 1);
    // A new slot while an earlier one is selected does not scroll.
    session->select(id(0));
    add({still(at(10, 1), "Mail")});
    session->reload(*model, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(ends.count(), 1);
    // Another day scrolls to its last slot.
    add({still(at(9, 0).addingTimeInterval(-86400), "Mail")});
    model->selectDay(at(9, 0).addingTimeInterval(-86400));
    session->reload(*model, true);
    QCoreApplication::processEvents();
    // Once, for the day, once its slots are there.
    EXPECT_EQ(ends.count(), 2);
}

// The slot a check-in answer was saved to is brought into view: on the day
// shown, and on another day after that day's scroll to its end.
TEST_F(SlotListControllerTest, ScrollsToTheSlotACheckInWasSavedTo) {
    fillSlots(6);
    QCoreApplication::processEvents();
    QStringList scrolls;
    QObject::connect(controller.get(), &SlotListController::scrollToSlotRequested, controller.get(),
            [&](const QUuid &segment) { scrolls.append(segment.toString()); });
    QObject::connect(controller.get(), &SlotListController::scrollToLastSlotRequested, controller.get(),
            [&] { scrolls.append(QStringLiteral("end")); });

    model->setPendingCheckInSlotStart(at(9, 0));
    session->reload(*model, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(selected(), 0);
    const QString firstSlot = id(0).toString();
    EXPECT_EQ(scrolls, QStringList{firstSlot});

    const Date dayBefore = at(9, 0).addingTimeInterval(-86400);
    add({still(dayBefore.addingTimeInterval(60), "Mail"), still(dayBefore.addingTimeInterval(3600), "Mail")});
    model->setPendingCheckInSlotStart(dayBefore);
    model->selectDay(dayBefore);
    session->reload(*model, true);
    QCoreApplication::processEvents();
    ASSERT_EQ(session->segments().size(), 2);
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(scrolls, (QStringList{firstSlot, QStringLiteral("end"), id(0).toString()}));
}

TEST(BreakRows, OnlyBetweenSlotsMoreThanFiveMinutesApart) {
    auto segment = [](Date start, Date end) {
        ReplaySegment s;
        s.id = QUuid::createUuid();
        s.start = start;
        s.end = end;
        return s;
    };
    const QList<ReplaySegment> segments = {
        segment(at(9, 0), at(9, 15)),
        segment(at(9, 20), at(9, 35)),      // 300 s after: no break
        segment(at(9, 40, 1), at(9, 55)),   // 301 s after: a break
        segment(at(9, 50), at(10, 5)),      // overlapping: none
        segment(at(12, 10), at(12, 45)),
    };
    EXPECT_EQ(SlotListController::breakBefore(segments, 0), std::nullopt);
    EXPECT_EQ(SlotListController::breakBefore(segments, 1), std::nullopt);
    EXPECT_EQ(SlotListController::breakBefore(segments, 2), (DateSpan{at(9, 35), at(9, 40, 1)}));
    EXPECT_EQ(SlotListController::breakBefore(segments, 3), std::nullopt);
    EXPECT_EQ(SlotListController::breakBefore(segments, 4), (DateSpan{at(10, 5), at(12, 10)}));
    EXPECT_EQ(SlotListController::breakBefore(segments, 5), std::nullopt);

    TimeZoneOverride utc{QTimeZone::utc()};
    EXPECT_EQ(breakRowCaption(at(12, 10), at(12, 45)), "Break 12:10 – 12:45 · 35m");
    EXPECT_EQ(breakRowAccessibleLabel(at(12, 10), at(12, 45)), "Break, 12:10 – 12:45, 35 minutes");
    EXPECT_EQ(breakRowAccessibleLabel(at(12, 10), at(13, 15)), "Break, 12:10 – 13:15, 1 hour, 5 minutes");
    EXPECT_EQ(durationInWords(7200), "2 hours");
    EXPECT_EQ(durationInWords(60), "1 minute");
    EXPECT_EQ(durationInWords(-5), "0 minutes");
}

#include "replay/timeline/DayActiveTimeline.h"
#include "replay/window/DayReplayView.h"
#include "replay/slotlist/SlotListController.h"
#include "replay/slotlist/SlotListView.h"

#include "platform/BackgroundExecutor.h"
#include "replay/ReplayDayFixture.h"
#include "replay/SmallStill.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QPaintEvent>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

class SlotListViewTest : public ::testing::Test, public ReplayDay {
public:
    // The replay window's view on its own, on the day the fixture filled.
    void open(int width = 900, int height = 560) {
        layout = std::make_unique<DayReplayView>(*model, nullptr);
        layout->resize(width, height);
        layout->show();
        QApplication::processEvents();
        session = nullptr;
    }
    DayReplaySession &replay() const { return layout->session(); }
    QUuid id(qsizetype i) const { return replay().segments().at(i).id; }
    SlotListView *list() const { return layout->slotListView(); }
    QScrollBar *bar() const { return list()->verticalScrollBar(); }
    // How far row i lies outside the visible part of the list (negative
    // when inside), below and above it, and ahead of and behind a scroll
    // of `step`.
    struct Offset {
        int below, above, past, before;
    };
    Offset offset(qsizetype i, int step) const {
        const QRect place = list()->rowRect(id(i));
        const int top = bar()->value();
        const int below = place.top() - (top + list()->viewport()->height());
        const int above = top - (place.bottom() + 1);
        return {below, above, step > 0 ? below : above, step > 0 ? above : below};
    }
    std::unique_ptr<DayReplayView> layout;
};

} // namespace

TEST_F(SlotListViewTest, ABreakRowBetweenFarApartSlotsWithItsLabel) {
    add({still(at(9, 1), "Mail"), still(at(12, 46), "Mail")});
    open();
    const auto breaks = list()->breakRows();
    ASSERT_EQ(breaks.size(), 1);
    const ReplaySegment &first = replay().segments().at(0);
    const ReplaySegment &second = replay().segments().at(1);
    EXPECT_EQ(breaks[0]->start(), first.end);
    EXPECT_EQ(breaks[0]->end(), second.start);
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(breaks[0]);
    EXPECT_EQ(element->childCount(), 0);
    EXPECT_TRUE(element->text(QAccessible::Name).startsWith("Break, "));
}

TEST_F(SlotListViewTest, OpensAtTheEndAndRevealsASlotNearTheTop) {
    fillSlots(20);
    open();
    // The last row's bottom at the bottom of the list; the margin under it stays below.
    EXPECT_EQ(list()->rowRect(id(19)).bottom() + 1 - bar()->value(), list()->viewport()->height());
    // Only the rows near the viewport are made.
    EXPECT_LT(list()->keptRowCount(), 10);
    EXPECT_EQ(list()->row(id(0)), nullptr);
    EXPECT_GT(bar()->value(), 0);
    // The last row is the one in view.
    EXPECT_EQ(layout->slotListController().mostVisibleSegmentID(), id(19));

    layout->slotListController().reveal(id(3));
    const QRect row = list()->rowRect(id(3));
    const int target = list()->targetScrollOffset();
    EXPECT_NEAR(target, row.y() + 0.08 * row.height() - 0.08 * list()->viewport()->height(), 1);
    // The spring runs on the scheduler; rows passing by do not move the highlight.
    world.scheduler.advance(0.1);
    EXPECT_NE(bar()->value(), target);
    EXPECT_EQ(layout->timeline()->strip()->activeSegmentID(), id(3));
    world.scheduler.advance(0.5);
    EXPECT_EQ(bar()->value(), target);
    EXPECT_EQ(layout->slotListController().mostVisibleSegmentID(), id(3));
    EXPECT_EQ(replay().slotIndex(), 3);
    // The revealed row is made and lies where the list said.
    ASSERT_NE(list()->row(id(3)), nullptr);
    EXPECT_EQ(list()->row(id(3))->geometry(), row);
}

TEST_F(SlotListViewTest, ReducedMotionScrollsAtOnce) {
    world.desktopPrefs.setReduceMotion(true);
    fillSlots(20);
    open();
    layout->slotListController().reveal(id(2));
    EXPECT_EQ(bar()->value(), list()->targetScrollOffset());
    EXPECT_LT(bar()->value(), bar()->maximum());
}

TEST_F(SlotListViewTest, TheTimelineSpeaksForTheSlotInView) {
    fillSlots(12);
    open();
    layout->slotListController().reveal(id(2));
    QAccessibleInterface *strip = QAccessible::queryAccessibleInterface(layout->timeline()->strip());
    EXPECT_TRUE(strip->text(QAccessible::Value).endsWith(", Mail, slot 3 of 12"));
    // Increment moves to the next slot.
    strip->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(replay().slotIndex(), 3);
    EXPECT_TRUE(strip->text(QAccessible::Value).endsWith("slot 4 of 12"));
}

TEST_F(SlotListViewTest, RowsFollowTheSelectionAndTheSettings) {
    fillSlots(4);
    open(700, 900); // every row near the viewport, so all are made
    ASSERT_EQ(list()->keptRowCount(), 4);
    RecapSlotRow *last = list()->row(id(3));
    EXPECT_TRUE(last->input().selected);
    replay().select(id(1));
    EXPECT_FALSE(last->input().selected);
    EXPECT_TRUE(list()->row(id(1))->input().selected);
    model->setShowsSettings(true);
    EXPECT_FALSE(last->input().interactionsEnabled);
    model->setShowsSettings(false);

    // A carousel step in a row selects its slot and shows that still.
    RecapSlotRow *first = list()->row(id(0));
    ASSERT_NE(first->carousel(), nullptr);
    Q_EMIT first->carousel()->stepRequested(+1);
    EXPECT_EQ(replay().slotIndex(), 0);
    EXPECT_EQ(replay().stillIndex(), 1);

    // A reload that keeps a slot keeps its row.
    add({still(at(9, 2), "Mail")});
    replay().reload(*model, false);
    EXPECT_EQ(list()->row(id(3)), last);
}

// A change of the list's width or height lays the rows out again (a row's
// carousel is as high as half its width); the slot the user looks at stays
// where it was on screen.
struct ListSizeChange {
    const char *name;
    std::function<void(DayReplayView &)> apply;
};

class ListKeepsItsPlace : public SlotListViewTest, public ::testing::WithParamInterface<ListSizeChange> {
public:
    // Where the top of a slot's row is, from the top of the visible list.
    int topInView(qsizetype i) const { return list()->rowRect(id(i)).y() - bar()->value(); }
};

TEST_P(ListKeepsItsPlace, TheSelectedSlotStaysWhereTheUserSeesIt) {
    fillSlots(30);
    open(1000, 600);
    layout->slotListController().reveal(id(12));
    world.scheduler.advance(1);
    const int before = topInView(12);
    ASSERT_GE(before, 0);

    GetParam().apply(*layout);
    QApplication::processEvents();
    world.scheduler.advance(1);

    EXPECT_EQ(replay().slotIndex(), 12);
    EXPECT_NEAR(topInView(12), before, 1);
    EXPECT_EQ(layout->slotListController().mostVisibleSegmentID(), id(12));
}

TEST_P(ListKeepsItsPlace, WithTheSelectionScrolledAwayTheSlotInViewStays) {
    fillSlots(30);
    open(1000, 600);
    layout->slotListController().reveal(id(25));
    world.scheduler.advance(1);
    // Scrolled by hand to the 6th slot; the selection stays on the 26th.
    bar()->setValue(list()->rowRect(id(5)).y() - 20);
    world.scheduler.advance(1);
    ASSERT_EQ(layout->slotListController().mostVisibleSegmentID(), id(5));
    const int before = topInView(5);

    GetParam().apply(*layout);
    QApplication::processEvents();
    world.scheduler.advance(1);

    EXPECT_EQ(replay().slotIndex(), 25);
    EXPECT_NEAR(topInView(5), before, 1);
    EXPECT_EQ(layout->slotListController().mostVisibleSegmentID(), id(5));
}

INSTANTIATE_TEST_SUITE_P(
    SlotListView, ListKeepsItsPlace,
    ::testing::Values(ListSizeChange{"Wider", [](DayReplayView &v) { v.resize(1600, 600); }},
                      ListSizeChange{"Narrower", [](DayReplayView &v) { v.resize(800, 600); }},
                      ListSizeChange{"Taller", [](DayReplayView &v) { v.resize(1000, 900); }},
                      ListSizeChange{"Maximised", [](DayReplayView &v) { v.resize(1900, 1150); }},
                      ListSizeChange{"MaximisedAndRestored",
                                     [](DayReplayView &v) {
                                         v.resize(1900, 1150);
                                         QApplication::processEvents();
                                         v.resize(1000, 600);
                                     }},
                      ListSizeChange{"NotesPaneHidden", [](DayReplayView &v) { v.setShowNotesPane(false); }},
                      ListSizeChange{"NotesPaneHiddenAndShown",
                                     [](DayReplayView &v) {
                                         v.setShowNotesPane(false);
                                         QApplication::processEvents();
                                         v.setShowNotesPane(true);
                                     }}),
    [](const ::testing::TestParamInfo<ListSizeChange> &info) { return std::string(info.param.name); });

// Every slot heading in the accessible tree under `root`, shown or not.
static QStringList headingsUnder(QAccessibleInterface *root) {
    QStringList found;
    if (!root)
        return found;
    if (root->role() == QAccessible::Heading)
        found.append(root->text(QAccessible::Name));
    for (int i = 0; i < root->childCount(); ++i)
        found += headingsUnder(root->child(i));
    return found;
}

// Rows are made only near the viewport and reused for other slots as the
// list scrolls; a screen reader still meets the shown rows in time order.
TEST_F(SlotListViewTest, ShownRowsReachTheAccessibleTreeInTimeOrderWhateverRowsWereReused) {
    fillSlots(24);
    open(1000, 600);
    QAccessibleInterface *content = QAccessible::queryAccessibleInterface(list()->widget());
    ASSERT_NE(content, nullptr);
    const auto shownHeadings = [&] {
        QStringList found;
        for (int i = 0; i < content->childCount(); ++i) {
            QAccessibleInterface *child = content->child(i);
            if (!child || child->state().invisible)
                continue;
            EXPECT_EQ(content->indexOfChild(child), i);
            found += headingsUnder(child);
        }
        return found;
    };
    // Up to the start and back down, so rows are hidden, kept and placed again.
    for (int value : {bar()->maximum() / 2, 0, bar()->maximum() / 3, bar()->maximum()}) {
        bar()->setValue(value);
        QApplication::processEvents();
        const QStringList headings = shownHeadings();
        ASSERT_GE(headings.size(), 2) << value;
        QStringList sorted = headings;
        std::sort(sorted.begin(), sorted.end()); // "09:00 – 09:15, …" sorts by time
        EXPECT_EQ(headings, sorted) << "at offset " << value;
    }
}

TEST_F(SlotListViewTest, RowsOfADayNoLongerShownLeaveTheAccessibleTree) {
    // The day before: slots of another app, so its headings read differently.
    QList<StillSample> before;
    for (int i = 0; i < 12; ++i)
        before.append(still(at(9, 0).addingTimeInterval(-86400 + i * 900.0 + 60), "Terminal"));
    add(before);
    fillSlots(12, "Mail");
    open(1000, 600);
    const auto headings = [&] { return headingsUnder(QAccessible::queryAccessibleInterface(layout.get())); };
    // Scrolled through, so rows are made, hidden and kept for reuse.
    bar()->setValue(0);
    QApplication::processEvents();
    ASSERT_FALSE(headings().filter("Mail").isEmpty());

    // "Previous day".
    model->selectDay(at(0, 0).addingTimeInterval(-86400));
    QApplication::processEvents();
    world.scheduler.advance(1);
    const QStringList shown = headings();
    EXPECT_FALSE(shown.filter("Terminal").isEmpty());
    EXPECT_EQ(shown.filter("Mail").join("; ").toStdString(), "") << "rows of the day no longer shown";

    // And back: the other way round.
    model->selectDay(at(0, 0));
    QApplication::processEvents();
    world.scheduler.advance(1);
    EXPECT_EQ(headings().filter("Terminal").join("; ").toStdString(), "");
}

namespace {

// What a widget (the list's viewport, its scroll bar) and everything in it
// paints, in that widget's coordinates.
class ViewportPaints : public QObject {
public:
    explicit ViewportPaints(QWidget *viewport) : m_viewport(viewport) { qApp->installEventFilter(this); }
    ~ViewportPaints() override { qApp->removeEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::Paint && widget &&
            (widget == m_viewport || m_viewport->isAncestorOf(widget)))
            painted += static_cast<QPaintEvent *>(event)->region().translated(widget->mapTo(m_viewport, QPoint()));
        return false;
    }

private:
    QWidget *m_viewport;
};

} // namespace

// A scroll step moves the rows already drawn and draws only the strip that
// comes into view, also with the settings gear laid over the list's bottom
// corner as the shell lays it there.
class ListScrollStep : public SlotListViewTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ListScrollStep, DrawsOnlyTheStripComingIntoViewAndTheWheelScrollsBesideTheRows) {
    fillSlots(30);
    open(1000, 600);
    if (GetParam()) {
        auto *gear = new QToolButton(layout.get());
        gear->resize(28, 28);
        layout->setSettingsGearSize(gear->size());
        gear->move(layout->width() - int(layout->settingsGearTrailingPadding()) - gear->width(),
                   layout->height() - 16 - gear->height());
        gear->show();
        ASSERT_TRUE(gear->geometry().intersects(QRect(list()->mapTo(layout.get(), QPoint()), list()->size())));
    }
    bar()->setValue(bar()->maximum() / 2);
    world.scheduler.advance(1);
    // The carousels' pictures, drawn aside, are in.
    for (int i = 0; i < 3; ++i) {
        waitForBackgroundWork();
        QApplication::processEvents();
    }
    const QRect view = list()->viewport()->rect();
    const QSize before = list()->rowRect(id(0)).size();

    for (const int step : {24, -40}) {
        ViewportPaints paints(list()->viewport());
        bar()->setValue(bar()->value() + step);
        QApplication::processEvents();
        const QRect strip = step > 0 ? QRect(0, view.height() - step, view.width(), step)
                                     : QRect(0, 0, view.width(), -step);
        EXPECT_FALSE(paints.painted.isEmpty()) << step;
        EXPECT_TRUE(strip.contains(paints.painted.boundingRect()))
            << step << ": painted " << paints.painted.boundingRect().height() << " rows of pixels";
    }
    // The rows keep their width beside the gear's column.
    EXPECT_EQ(list()->rowRect(id(0)).size(), before);

    // The wheel over that column scrolls the list as over the rows.
    const int offset = bar()->value();
    const QPoint column = list()->mapTo(layout.get(), QPoint(view.width() + 4, view.height() / 2));
    QWidget *under = layout->childAt(column);
    ASSERT_NE(under, nullptr);
    const QPoint there = under->mapFrom(layout.get(), column);
    QWheelEvent wheel(there, under->mapToGlobal(there), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(under, &wheel);
    EXPECT_GT(bar()->value(), offset);
}

INSTANTIATE_TEST_SUITE_P(SlotListView, ListScrollStep, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "UnderTheGear" : "Alone");
                         });

// A still recorded into the slot on screen repaints that slot's row and
// nothing else of the list: not the other rows, not its scroll bar.
TEST_F(SlotListViewTest, AStillLandingInTheSlotOnScreenRepaintsOnlyItsRow) {
    fillSlots(12);
    open(1000, 600);
    const auto settle = [&] {
        world.scheduler.advance(1);
        for (int i = 0; i < 3; ++i) {
            waitForBackgroundWork();
            QApplication::processEvents();
        }
    };
    settle();
    const QUuid last = id(11);
    const QRect lastRow = list()->rowRect(last).translated(0, -bar()->value());
    ASSERT_TRUE(list()->viewport()->rect().contains(lastRow));
    ASSERT_GT(lastRow.top(), 0); // rows above it show too

    ViewportPaints rows(list()->viewport());
    ViewportPaints scrollBar(bar());
    recordSmallStill(*model, world, at(11, 52), "Mail");
    settle();

    ASSERT_EQ(replay().segments().at(11).stills.size(), 2);
    EXPECT_FALSE(rows.painted.isEmpty());
    EXPECT_TRUE(lastRow.contains(rows.painted.boundingRect()))
        << "painted " << rows.painted.boundingRect().top() << ".." << rows.painted.boundingRect().bottom()
        << ", the row is " << lastRow.top() << ".." << lastRow.bottom();
    EXPECT_TRUE(scrollBar.painted.isEmpty());
}

// Rows get their pictures drawn before they scroll in: those within a
// viewport ahead in the direction the list moves, and only a quarter
// viewport behind it.
TEST_F(SlotListViewTest, RowsAheadOfTheScrollAreNearTheViewAndRowsBehindAreNot) {
    fillSlots(40);
    open(1000, 600);
    bar()->setValue(bar()->maximum() / 2);
    for (const int step : {+30, -30, +30}) {
        bar()->setValue(bar()->value() + step);
        const int height = list()->viewport()->height();
        int ahead = 0;
        int behind = 0;
        for (qsizetype i = 0; i < replay().segments().size(); ++i) {
            const RecapSlotRow *row = list()->row(id(i));
            if (!row)
                continue;
            const Offset off = offset(i, step);
            if (off.past > height / 4 && off.past < height) {
                ++ahead;
                EXPECT_TRUE(row->isNearView()) << step << ": row " << i << " " << off.past << " px ahead";
            }
            if (off.before > height / 4) {
                ++behind;
                EXPECT_FALSE(row->isNearView()) << step << ": row " << i << " " << off.before << " px behind";
            }
        }
        EXPECT_GT(ahead, 0) << step;
        EXPECT_GT(behind, 0) << step;
    }
}

// Only rows on screen and within a quarter viewport ahead of the move keep a
// picture of their carousel; the rest of the near ones keep only thumbnails.
TEST_F(SlotListViewTest, OnlyRowsOnScreenOrJustAheadAreInTheView) {
    fillSlots(40);
    open(1000, 600);
    bar()->setValue(bar()->maximum() / 2);
    for (const int step : {+30, -30}) {
        bar()->setValue(bar()->value() + step);
        const int height = list()->viewport()->height();
        int shown = 0;
        int nearOnly = 0;
        for (qsizetype i = 0; i < replay().segments().size(); ++i) {
            const RecapSlotRow *row = list()->row(id(i));
            if (!row)
                continue;
            const Offset off = offset(i, step);
            if (off.below < 0 && off.above < 0) {
                ++shown;
                EXPECT_TRUE(row->isInView()) << step << ": row " << i << " shows";
            }
            if (off.past > height / 4 || off.before > 0) {
                EXPECT_FALSE(row->isInView()) << step << ": row " << i << " " << std::max(off.past, off.before) << " px off";
                nearOnly += row->isNearView();
            }
        }
        EXPECT_GT(shown, 0) << step;
        EXPECT_GT(nearOnly, 0) << step;
    }
}

#include "replay/window/DayReplayView.h"
#include "replay/ReplayWidgetFixture.h"
#include "replay/notes/DayNotesPane.h"
#include "replay/slotlist/RecapSlotRow.h"
#include "replay/slotlist/SlotListController.h"
#include "replay/slotlist/SlotListView.h"
#include "replay/carousel/StillPile.h"
#include "replay/carousel/StillThumb.h"
#include "replay/SmallStill.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <functional>

using namespace velmora;
using velmora::testing::ReplayWidgetFixture;
using velmora::testing::recordSmallStill;

namespace {

// The carousel with its note and the notes pane in the Day Replay window.
class DayReplayPartsTest : public ReplayWidgetFixture {
protected:
    DayReplayPartsTest() {
        model->selectDay(at(0, 0));
        view = new DayReplayView(*model, &window);
        window.setCentralWidget(view);
        window.resize(1180, 740);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        world.scheduler.runDue();
    }
    ~DayReplayPartsTest() override { scriptingSession().clear(); }
    // The carousel in the row of the slot with this id.
    StillPile *pileOf(const QUuid &id) const {
        RecapSlotRow *row = view->slotListView()->row(id);
        return row && row->carousel() ? row->carousel()->findChild<StillPile *>() : nullptr;
    }
    DayNotesPane *pane() const {
        return qobject_cast<DayNotesPane *>(view->regionWidget(DayReplayView::Region::notesPane));
    }

    QMainWindow window;
    DayReplayView *view = nullptr;
};

TEST_F(DayReplayPartsTest, TheCarouselFollowsTheSelectedSlotAndItsStepsMoveTheSession) {
    const ReplaySegment last = view->session().segments().last();
    StillPile *pile = pileOf(last.id);
    ASSERT_TRUE(pile);
    EXPECT_EQ(pile->stills(), last.stills);
    EXPECT_EQ(pile->noteField()->slotStart(), last.start);
    EXPECT_EQ(pile->badge()->text(), "1/2");

    pile->step(+1);
    EXPECT_EQ(view->session().stillIndex(), 1);
    pile->step(+1); // held at the end, never wrapping
    EXPECT_EQ(view->session().stillIndex(), 1);
    EXPECT_EQ(pile->badge()->text(), "2/2");

    // Each row's carousel shows its own slot.
    StillPile *first = pileOf(view->session().segments().first().id);
    if (first) {
        EXPECT_EQ(first->stills().size(), 3);
        EXPECT_EQ(first->noteField()->slotStart(), at(9, 0));
    }
}

// How far a card has come from `from` towards `to`, by its left edge: 0 at
// the one, 1 at the other.
double travelled(const QRect &card, const QRect &from, const QRect &to) {
    return double(card.left() - from.left()) / double(to.left() - from.left());
}

// A confirmed deletion moves the card that takes the deleted one's place to
// the front in the replay spring, under reduced motion too; a step outside a
// deletion is at once then.
TEST_F(DayReplayPartsTest, AConfirmedDeletionMovesTheCardsUnderReducedMotionToo) {
    world.desktopPrefs.setReduceMotion(true);
    const ReplaySegment first = view->session().segments().first();
    view->followSlotJump(first.id);
    world.scheduler.advance(1);
    StillPile *pile = pileOf(first.id);
    ASSERT_TRUE(pile && pile->isVisible());
    ASSERT_EQ(view->session().stillIndex(), 0);
    const QRect front = pile->placedCardRect(0), right = pile->placedCardRect(1);
    StillThumb *second = pile->cardView(first.stills[1].id);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->geometry(), right);

    view->confirmDelete({first.stills[0]});
    ASSERT_EQ(pileOf(first.id), pile);
    ASSERT_EQ(pile->stills().size(), 2);
    EXPECT_TRUE(pile->isAnimating());
    EXPECT_EQ(pile->cardView(first.stills[1].id), second);
    world.scheduler.advance(0.1);
    const double moved = travelled(second->geometry(), right, front);
    EXPECT_GT(moved, 0.2);
    EXPECT_LT(moved, 0.98);
    world.scheduler.advance(1);
    EXPECT_FALSE(pile->isAnimating());
    EXPECT_EQ(second->geometry(), front);

    pile->step(+1);
    EXPECT_EQ(view->session().stillIndex(), 1);
    EXPECT_FALSE(pile->isAnimating());
}

TEST_F(DayReplayPartsTest, AStepMovesTheCardsOnTheSpringAndANewSetIsPlacedAtOnce) {
    // The first slot, three stills, selected and in view.
    const ReplaySegment first = view->session().segments().first();
    view->followSlotJump(first.id);
    world.scheduler.advance(1);
    StillPile *pile = pileOf(first.id);
    ASSERT_TRUE(pile && pile->isVisible());
    const QRect front = pile->placedCardRect(0), right = pile->placedCardRect(1), left = pile->placedCardRect(-1);
    ASSERT_EQ(pile->cardView(first.stills[1].id)->geometry(), right);

    // → through the window: the next card comes to the front on the spring,
    // the front one goes to the left, and both are between places at 0.1 s.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(view->session().stillIndex(), 1);
    EXPECT_EQ(pile->badge()->text(), "2/3");
    world.scheduler.advance(0.1);
    const double coming = travelled(pile->cardView(first.stills[1].id)->geometry(), right, front);
    const double going = travelled(pile->cardView(first.stills[0].id)->geometry(), front, left);
    EXPECT_GT(coming, 0.2);
    EXPECT_LT(coming, 0.98);
    EXPECT_GT(going, 0.2);
    EXPECT_LT(going, 0.98);
    EXPECT_LT(pile->cardView(first.stills[1].id)->opacity(), 1.0);

    // Another step while they move goes on from where they are: no jump.
    const double position = pile->position();
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(view->session().stillIndex(), 2);
    EXPECT_NEAR(pile->position(), position, 1e-9);
    world.scheduler.advance(2);
    EXPECT_FALSE(pile->isAnimating());
    EXPECT_EQ(pile->cardView(first.stills[2].id)->geometry(), front);
    EXPECT_EQ(pile->cardView(first.stills[1].id)->geometry(), left);

    // A still recorded into the shown slot is a new set: placed at once.
    recordSmallStill(*model, world, at(9, 2), "Editor");
    QApplication::processEvents();
    ASSERT_EQ(pile->stills().size(), 4);
    EXPECT_FALSE(pile->isAnimating());
    EXPECT_EQ(pile->cardView(pile->stills().at(view->session().stillIndex()).id)->geometry(), front);

    // Under reduced motion a step is settled at once.
    world.desktopPrefs.setReduceMotion(true);
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_FALSE(pile->isAnimating());
    EXPECT_EQ(pile->cardView(pile->stills().at(view->session().stillIndex()).id)->geometry(), front);
}

TEST_F(DayReplayPartsTest, TheCarouselsFollowTheDesktopsContrast) {
    const auto piles = [this] { return view->findChildren<StillPile *>(); };
    ASSERT_FALSE(piles().isEmpty());
    for (bool increased : {true, false}) {
        world.desktopPrefs.setIncreasedContrast(increased);
        for (StillPile *pile : piles()) {
            EXPECT_EQ(pile->isContrastIncreased(), increased);
            EXPECT_EQ(pile->noteField()->backgroundOpacity() == 0.88, increased);
            EXPECT_EQ(pile->badge()->styleSheet().contains("0.88"), increased);
        }
    }
    // A row made while the desktop asks for more contrast starts with it.
    world.desktopPrefs.setIncreasedContrast(true);
    view->resize(view->width(), view->height() + 400);
    QApplication::processEvents();
    for (StillPile *pile : piles())
        EXPECT_TRUE(pile->isContrastIncreased());
}

TEST_F(DayReplayPartsTest, ANoteTypedInTheCarouselShowsInTheNotesPaneAndGoesToTheFile) {
    ASSERT_TRUE(pane());
    EXPECT_TRUE(pane()->emptyLabel()->isVisible());
    StillPile *pile = pileOf(view->session().segments().last().id);
    ASSERT_TRUE(pile);
    SlotNoteField *field = pile->noteField();
    field->editor()->setFocus();
    QTest::keyClicks(field->editor(), "wrote the parser");
    ASSERT_EQ(pane()->notes().size(), 1);
    EXPECT_EQ(pane()->notes().first().text, "wrote the parser");
    EXPECT_EQ(pane()->notes().first().id, view->session().segments().last().id);
    world.scheduler.advance(0.5);
    ASSERT_TRUE(notesOnDisk());
    EXPECT_TRUE(notesOnDisk()->toVariantMap().values().contains(QVariant("wrote the parser")));

    // The pane's link goes to its slot; its close button hides it.
    view->session().select(view->session().segments().first().id);
    QTest::mouseClick(pane()->rows().first()->link(), Qt::LeftButton);
    EXPECT_EQ(view->session().currentSegment()->id, view->session().segments().last().id);
    EXPECT_EQ(pane()->activeSegmentID(), view->session().segments().last().id);
    QTest::mouseClick(pane()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(view->showNotesPane());
}

// A note typed into a slot stays with that slot whatever happens to the
// list's rows meanwhile: rows that leave the kept range are hidden and reused
// for other slots, and the list is laid out again on every change of its
// width or height. The focus never moves on to another slot's field.
struct RowChange {
    const char *name;
    std::function<void(DayReplayView &, QMainWindow &)> apply;
};

// Revealing a slot shows its whole row, its carousel and the note field on
// it, whatever the window's size and whether the notes pane shows.
struct WindowShape {
    QSize size;
    bool notesShown;
};

void PrintTo(const WindowShape &shape, std::ostream *os) {
    *os << shape.size.width() << "×" << shape.size.height() << (shape.notesShown ? " with notes" : " without notes");
}

class RevealedSlotShowsWhole : public DayReplayPartsTest, public ::testing::WithParamInterface<WindowShape> {};

TEST_P(RevealedSlotShowsWhole, RowCarouselAndNoteField) {
    window.resize(GetParam().size);
    if (view->showNotesPane() != GetParam().notesShown)
        view->toggleNotesPane();
    world.scheduler.advance(1);
    QApplication::processEvents();
    QWidget *viewport = view->slotListView()->viewport();
    const QList<ReplaySegment> segments = view->session().segments();
    for (qsizetype i : {qsizetype(0), segments.size() - 1, qsizetype(1)}) {
        SCOPED_TRACE(segments[i].timeLabel.toStdString());
        view->slotListController().reveal(segments[i].id);
        world.scheduler.advance(1);
        QApplication::processEvents();
        RecapSlotRow *row = view->slotListView()->row(segments[i].id);
        StillPile *pile = pileOf(segments[i].id);
        ASSERT_TRUE(row && pile);
        const auto inViewport = [viewport](const QWidget *w) {
            return QRect(w->mapTo(viewport, QPoint(0, 0)), w->size());
        };
        EXPECT_TRUE(viewport->rect().contains(inViewport(row))) << "row " << inViewport(row).bottom();
        EXPECT_TRUE(viewport->rect().contains(inViewport(row->carousel())));
        ASSERT_TRUE(pile->noteField()->isVisible());
        EXPECT_TRUE(viewport->rect().contains(inViewport(pile->noteField())))
            << "note field bottom " << inViewport(pile->noteField()).bottom() << " of " << viewport->height();
        // The cards keep their shape: the carousel is never cut by its row.
        EXPECT_TRUE(row->rect().contains(QRect(row->carousel()->mapTo(row, QPoint(0, 0)), row->carousel()->size())));
    }
}

INSTANTIATE_TEST_SUITE_P(DayReplayParts, RevealedSlotShowsWhole,
                         ::testing::Values(WindowShape{{980, 600}, true}, WindowShape{{1180, 740}, true},
                                           WindowShape{{1180, 740}, false}, WindowShape{{1920, 1050}, true},
                                           WindowShape{{1920, 1050}, false}, WindowShape{{2560, 1400}, false}),
                         [](const ::testing::TestParamInfo<WindowShape> &info) {
                             return QStringLiteral("%1x%2%3")
                                 .arg(info.param.size.width())
                                 .arg(info.param.size.height())
                                 .arg(info.param.notesShown ? "WithNotes" : "WithoutNotes")
                                 .toStdString();
                         });

class NoteStaysWithItsSlot : public DayReplayPartsTest, public ::testing::WithParamInterface<RowChange> {};

TEST_P(NoteStaysWithItsSlot, WhenRowsArePlacedAgain) {
    // A longer day: 24 back-to-back slots from 9:00.
    QList<StillSample> more;
    for (int i = 3; i < 24; ++i) {
        StillSample s = model->samples().first();
        s.id = QUuid::createUuid();
        s.capturedAt = at(9, 0).addingTimeInterval(i * 900.0 + 60);
        s.setFileName(QStringLiteral("%1.jpg").arg(qint64(s.capturedAt.secondsSince1970)));
        more.append(s);
    }
    model->replaceStills(model->samples() + more);
    world.scheduler.runDue();
    const QList<ReplaySegment> segments = view->session().segments();
    ASSERT_EQ(segments.size(), 24);
    const ReplaySegment target = segments.at(12);
    view->followSlotJump(target.id);
    world.scheduler.advance(1);
    StillPile *pile = pileOf(target.id);
    ASSERT_TRUE(pile);
    pile->noteField()->editor()->setFocus();
    QTest::keyClicks(pile->noteField()->editor(), "first");

    GetParam().apply(*view, window);
    world.scheduler.advance(1);
    QApplication::processEvents();
    world.scheduler.advance(1);

    // The keyboard is with this slot's field or with nothing.
    QWidget *focus = QApplication::focusWidget();
    if (focus) {
        auto *field = qobject_cast<SlotNoteField *>(focus->parentWidget());
        ASSERT_TRUE(field) << "the focus went to " << focus->objectName().toStdString();
        EXPECT_EQ(field->slotStart(), target.start);
        EXPECT_TRUE(field->isVisible());
        QTest::keyClicks(focus, "second");
    }
    for (const ReplaySegment &segment : segments) {
        const QString note = model->slotNote(segment.start, segment.start);
        if (segment.id == target.id)
            EXPECT_TRUE(note.startsWith("first")) << note.toStdString();
        else
            EXPECT_EQ(note, "") << "slot " << segment.timeLabel.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    DayReplayParts, NoteStaysWithItsSlot,
    ::testing::Values(
        RowChange{"NotesPaneHiddenAndShown",
                  [](DayReplayView &v, QMainWindow &) {
                      v.toggleNotesPane();
                      QApplication::processEvents();
                      v.toggleNotesPane();
                  }},
        RowChange{"WindowMaximisedAndRestored",
                  [](DayReplayView &, QMainWindow &w) {
                      w.resize(1900, 1200);
                      QApplication::processEvents();
                      w.resize(1180, 740);
                  }},
        RowChange{"ListScrolledAwayAndBack",
                  [](DayReplayView &v, QMainWindow &) {
                      QScrollBar *bar = v.slotListView()->verticalScrollBar();
                      const int was = bar->value();
                      bar->setValue(bar->minimum());
                      QApplication::processEvents();
                      bar->setValue(bar->maximum());
                      QApplication::processEvents();
                      bar->setValue(was);
                  }}),
    [](const ::testing::TestParamInfo<RowChange> &info) { return std::string(info.param.name); });

} // namespace

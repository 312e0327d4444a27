#include "replay/window/DayReplayView.h"
#include "replay/ReplayWidgetFixture.h"
#include "replay/notes/DayNotesPane.h"
#include "replay/slotlist/RecapSlotRow.h"
#include "replay/slotlist/SlotListView.h"
#include "replay/carousel/StillPile.h"

#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QToolButton>

using namespace velmora;
using velmora::testing::ReplayWidgetFixture;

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

} // namespace

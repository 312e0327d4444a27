// The main window laid out as the user meets it, at the smallest, the
// default and a large size: every label reads whole, the carousels' cards
// end inside their rows, a note capsule keeps clear of its counter badge,
// and nothing of the slot list lies under the settings gear wherever the
// list is scrolled, with the notes pane shown or hidden; the gear keeps off
// the list's scroll bar.
#include "LayoutChecks.h"
#include "ShellFixture.h"

#include "replay/carousel/StillThumb.h"
#include "replay/notes/SlotNoteField.h"
#include "replay/slotlist/RecapSlotRow.h"
#include "replay/slotlist/SlotListView.h"
#include "replay/window/DayReplayView.h"
#include "settings/SettingsGear.h"
#include "shell/VelmoraApp.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScrollBar>
#include <functional>
#include <memory>

using namespace velmora;
using velmora::testing::ShellFixture;

namespace {

class WindowLayoutTest : public ShellFixture {
protected:
    // Six slots of five stills around a break of two and a half hours, on
    // the fixture's day (it is 09:05).
    void fillDay(AppModel &m) {
        const Date day(1738281600.0); // 2025-01-31 00:00 UTC
        QList<StillSample> stills;
        for (const int startMinute : {5 * 60, 5 * 60 + 15, 5 * 60 + 30, 8 * 60 + 15, 8 * 60 + 30, 8 * 60 + 45}) {
            for (int i = 0; i < 5; ++i) {
                StillSample s;
                s.id = QUuid::createUuid();
                s.capturedAt = day.addingTimeInterval((startMinute + 2 * i) * 60.0);
                s.appName = QStringLiteral("Terminal");
                s.bundleID = QStringLiteral("org.example.Terminal");
                s.setFileName(QStringLiteral("%1.jpg").arg(qint64(s.capturedAt.secondsSince1970)));
                s.didVisionSummarize = true;
                s.summaryRevision = StillSample::currentSummaryRevision;
                stills.append(s);
            }
        }
        m.replaceStills(stills);
    }
    // Resizes the window so that its content gets `size`, and lets every
    // animation settle.
    void resizeContent(QMainWindow *window, QSize size) {
        window->resize(window->size() + size - window->centralWidget()->size());
        QApplication::processEvents();
        world.scheduler.advance(1);
        QApplication::processEvents();
    }
    static QRect globalRect(const QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

    // The shell's main window after setup, on the filled day.
    void openFilledDay() {
        world.screenCapture.granted = true;
        world.allowScreenRecording();
        AppModel &m = makeModel();
        m.setHasCompletedOnboarding(true);
        fillDay(m);
        shell = std::make_unique<VelmoraApp>(m);
        window = qobject_cast<QMainWindow *>(findReplayWindow());
        ASSERT_NE(window, nullptr);
        view = window->findChild<DayReplayView *>();
        ASSERT_NE(view, nullptr);
        gear = window->findChild<SettingsGear *>();
        ASSERT_NE(gear, nullptr);
        QApplication::processEvents();
        ASSERT_TRUE(view->showsSlots());
    }
    // Runs `check` with the window's content at the smallest, the default and
    // a large size, each with the notes pane out and in; `where` names the case.
    void atEachLayout(const std::function<void(const std::string &where)> &check) {
        for (const QSize size : {QSize(980, 600), QSize(1180, 740), QSize(1920, 1000)}) {
            for (const bool notes : {true, false}) {
                view->setShowNotesPane(notes);
                resizeContent(window, size);
                const std::string where = std::to_string(size.width()) + "×" + std::to_string(size.height()) +
                                          (notes ? " with notes" : " without notes");
                ASSERT_EQ(window->centralWidget()->size(), size) << where;
                check(where);
            }
        }
    }
    void TearDown() override {
        shell.reset();
        ShellFixture::TearDown();
    }

    std::unique_ptr<VelmoraApp> shell;
    QMainWindow *window = nullptr;
    DayReplayView *view = nullptr;
    SettingsGear *gear = nullptr;
};

TEST_F(WindowLayoutTest, NothingIsCutOrUnderTheGearAtTheSmallestDefaultAndALargeSize) {
    ASSERT_NO_FATAL_FAILURE(openFilledDay());
    SlotListView *list = view->slotListView();

    atEachLayout([&](const std::string &where) {
        const QStringList clipped = clippedLabels(view);
        EXPECT_TRUE(clipped.isEmpty()) << where << ": " << clipped.join(QStringLiteral("; ")).toStdString();

        const QRect gearRect = globalRect(gear);
        const QRect viewport = globalRect(list->viewport());
        ASSERT_TRUE(globalRect(list).intersects(gearRect)) << where << ": the gear lies over the list's corner";
        EXPECT_FALSE(viewport.intersects(gearRect)) << where << ": beside the scrolled part, not over it";
        QScrollBar *bar = list->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << where;
        // Wherever the list is scrolled, from its top to its end.
        for (int offset = 0;; offset = std::min(bar->maximum(), offset + viewport.height() / 4)) {
            bar->setValue(offset);
            QApplication::processEvents();
            const std::string at = where + " scrolled to " + std::to_string(offset);
            QList<QWidget *> entries;
            for (QWidget *entry : list->widget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (entry->isVisible())
                    entries << entry;
            ASSERT_FALSE(entries.isEmpty()) << at;
            for (const QWidget *entry : std::as_const(entries)) {
                const QRect shown = globalRect(entry) & viewport;
                EXPECT_FALSE(shown.intersects(gearRect))
                    << at << ": " << entry->objectName().toStdString() << " under the gear";
            }
            for (const RecapSlotRow *row : list->widget()->findChildren<RecapSlotRow *>()) {
                if (!row->isVisible() || !row->carousel())
                    continue;
                const QRect rowRect = globalRect(row);
                int cards = 0;
                for (const StillThumb *card : row->carousel()->findChildren<StillThumb *>()) {
                    if (!card->isVisible())
                        continue;
                    ++cards;
                    const QRect r = globalRect(card);
                    EXPECT_GE(r.left(), rowRect.left()) << at << ": a card cut at the row's left";
                    EXPECT_LE(r.right(), rowRect.right()) << at << ": a card cut at the row's right";
                    const QWidget *carousel = card->parentWidget();
                    EXPECT_TRUE(QRect(QPoint(0, 0), carousel->size()).contains(card->geometry()))
                        << at << ": a card cut by its carousel";
                }
                EXPECT_GE(cards, 3) << at;
                const auto *note = row->carousel()->findChild<SlotNoteField *>();
                QLabel *badge = nullptr;
                for (QLabel *label : row->carousel()->findChildren<QLabel *>())
                    if (label->isVisible() && label->text().contains(QLatin1Char('/')))
                        badge = label;
                ASSERT_TRUE(note && badge) << at;
                const QRect capsule(note->parentWidget()->mapToGlobal(note->capsuleGeometry().topLeft()),
                                    note->capsuleGeometry().size());
                EXPECT_FALSE(capsule.intersects(globalRect(badge).adjusted(-4, 0, 0, 0)))
                    << at << ": the note capsule runs under the counter badge";
            }
            if (offset == bar->maximum())
                break;
        }
    });
}

// From the smallest window to a large screen, maximised: each slot row is as
// tall as its header and its front card need (with the card's shadow), with
// no empty band above or below the card, and the card as wide as the row lets
// it be; the side cards stay whole.
TEST_F(WindowLayoutTest, EachRowIsOnlyAsTallAsItsCardsAtEverySize) {
    ASSERT_NO_FATAL_FAILURE(openFilledDay());
    view->setShowNotesPane(false);
    SlotListView *list = view->slotListView();
    // The front card's shadow reaches 18 below it (radius 14, down 4), and
    // as much is kept above; a pixel for rounding.
    constexpr int shadowRoom = 18 + 1;
    for (const QSize size : {QSize(980, 600), QSize(1180, 740), QSize(1440, 860), QSize(1920, 1000),
                             QSize(2560, 1360)}) {
        resizeContent(window, size);
        const std::string where = std::to_string(size.width()) + "×" + std::to_string(size.height());
        int rows = 0;
        for (const RecapSlotRow *row : list->widget()->findChildren<RecapSlotRow *>()) {
            if (!row->isVisible() || !row->carousel())
                continue;
            ++rows;
            const StillThumb *front = nullptr;
            for (const StillThumb *card : row->carousel()->findChildren<StillThumb *>())
                if (card->isVisible() && (!front || card->width() > front->width()))
                    front = card;
            ASSERT_NE(front, nullptr) << where;
            // Under the header (8 apart) and over the row's padding (10).
            const EmptyBands carousel = emptyBands(row->carousel(), {front});
            EXPECT_LE(carousel.above, shadowRoom) << where << ": empty above the cards";
            EXPECT_LE(carousel.below, shadowRoom) << where << ": empty below the cards";
            const EmptyBands inRow = emptyBands(row, {row->header(), row->carousel()});
            EXPECT_EQ(inRow.above, 10) << where;
            EXPECT_EQ(inRow.below, 10) << where;
            // Only a list too low for the whole row narrows the carousel.
            const int inner = row->width() - 16;
            if (row->height() < list->viewport()->height() - 20)
                EXPECT_EQ(row->carousel()->width(), inner) << where;
            EXPECT_LE(row->height(), list->viewport()->height()) << where << ": a row taller than the list";
        }
        EXPECT_GE(rows, 1) << where;
    }
}

// The gear never lies over the list's scroll bar: at the smallest, the
// default and a large size, with the notes pane out, in, and on its way.
TEST_F(WindowLayoutTest, TheGearKeepsOffTheListsScrollBar) {
    ASSERT_NO_FATAL_FAILURE(openFilledDay());
    const QScrollBar *bar = view->slotListView()->verticalScrollBar();
    atEachLayout([&](const std::string &where) {
        ASSERT_TRUE(bar->isVisible()) << where;
        EXPECT_FALSE(globalRect(bar).intersects(globalRect(gear))) << where;
        // While the pane slides the other way, step by step.
        view->setShowNotesPane(!view->showNotesPane());
        for (int step = 0; step < 12; ++step) {
            world.scheduler.advance(0.02);
            QApplication::processEvents();
            EXPECT_FALSE(globalRect(bar).intersects(globalRect(gear)))
                << where << ", sliding, " << view->notesPaneReveal() << " out";
        }
    });
}

} // namespace

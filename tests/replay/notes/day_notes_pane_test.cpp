#include "MenuTexts.h"
#include "replay/notes/DayNotesPane.h"
#include "replay/notes/UnderlinedText.h"
#include "replay/ReplayWidgetFixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <optional>

using namespace velmora;
using velmora::testing::ReplayWidgetFixture;

namespace {

class DayNotesPaneTest : public ReplayWidgetFixture {
protected:
    DayNotesPaneTest() {
        pane = std::make_unique<DayNotesPane>(*model, world.scheduler);
        pane->setOnSelect([this](const QUuid &id) { selected.append(id); });
        pane->setOnClose([this] { ++closed; });
        pane->resize(260, 200);
    }
    QList<DayNotesPane::Entry> manyEntries(int n) {
        QList<DayNotesPane::Entry> out;
        for (int i = 0; i < n; ++i)
            out.append({QUuid::createUuid(), at(9, 0), QStringLiteral("09:%1 – 09:%2").arg(i).arg(i + 1),
                        QStringLiteral("note number %1").arg(i)});
        return out;
    }
    std::unique_ptr<DayNotesPane> pane;
    QList<QUuid> selected;
    int closed = 0;
};

// The longest straight run of pixels of `color` (as painted over white) in
// any pixel row of `widget` drawn on white: a line under text, not glyphs.
int longestRunOf(QWidget *widget, const QColor &color) {
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const double a = color.alphaF();
    const auto over = [a](int c) { return int(std::lround(c * a + 255 * (1 - a))); };
    const QColor expected(over(color.red()), over(color.green()), over(color.blue()));
    int longest = 0;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor px = image.pixelColor(x, y);
            const bool same = std::abs(px.red() - expected.red()) <= 2 && std::abs(px.green() - expected.green()) <= 2 &&
                              std::abs(px.blue() - expected.blue()) <= 2;
            run = same ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

TEST_F(DayNotesPaneTest, TheLinkAndTheNoteAreUnderlinedInTheAccentOrSecondaryColourStrongerUnderThePointer) {
    const auto entries = manyEntries(2);
    pane->setNotes(entries);
    pane->setActiveSegmentID(entries[0].id);
    pane->show();
    const QColor accent = pane->palette().color(QPalette::Highlight);
    QColor secondary = pane->palette().color(QPalette::WindowText);
    secondary.setAlphaF(0.6);
    const auto withAlpha = [](QColor c, double factor) {
        c.setAlphaF(c.alphaF() * factor);
        return c;
    };
    struct Case {
        int row;
        bool hovering;
        QColor expected;
    };
    const Case cases[] = {
        {0, false, withAlpha(accent, 0.45)},
        {0, true, withAlpha(accent, 0.9)},
        {1, false, withAlpha(secondary, 0.45)},
        {1, true, withAlpha(secondary, 0.9)},
    };
    for (const Case &c : cases) {
        DayNotesPane::NoteRow *row = pane->rows().at(c.row);
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(row, c.hovering ? static_cast<QEvent *>(&enter) : &leave);
        ASSERT_EQ(row->isHovering(), c.hovering);
        const std::string what = "row " + std::to_string(c.row) + (c.hovering ? " hovered" : "");
        EXPECT_EQ(row->underlineColor(), c.expected) << what;
        auto *note = qobject_cast<UnderlinedLabel *>(row->noteLabel());
        auto *link = qobject_cast<UnderlinedButton *>(row->link());
        ASSERT_TRUE(note && link);
        EXPECT_EQ(note->underlineColor(), c.expected) << what;
        EXPECT_EQ(link->underlineColor(), c.expected) << what;
        // Drawn as a line of that colour under the note's text.
        EXPECT_GE(longestRunOf(note, c.expected), 30) << what;
    }
}

TEST_F(DayNotesPaneTest, EntriesAreTheSlotsWithANoteInSlotOrderTrimmed) {
    const auto &segs = session->segments();
    ASSERT_EQ(segs.size(), 3);
    model->setSlotNote("  second  \n", segs[1].start, segs[1].start, true);
    model->setSlotNote("first", segs[0].start, segs[0].start, true);
    model->setSlotNote("   ", segs[2].start, segs[2].start, true);
    const auto entries = pane->entries(*session);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], (DayNotesPane::Entry{segs[0].id, segs[0].start, segs[0].timeLabel, "first"}));
    EXPECT_EQ(entries[1].text, "second");
    EXPECT_EQ(entries[1].time, segs[1].timeLabel);
    // Entries differing only in their text differ.
    auto changed = entries[1];
    changed.text = "other";
    EXPECT_NE(changed, entries[1]);

    // Notes changed after a listing are what the next one lists.
    model->setSlotNote("third", segs[2].start, segs[2].start, true);
    model->setSlotNote("", segs[0].start, segs[0].start, true);
    const auto later = pane->entries(*session);
    ASSERT_EQ(later.size(), 2);
    EXPECT_EQ(later[0].text, "second");
    EXPECT_EQ(later[1].text, "third");
}

TEST_F(DayNotesPaneTest, ADayWithoutNotesShowsTheHeaderAndTheEmptyText) {
    pane->show();
    EXPECT_EQ(pane->objectName(), "notes.pane");
    EXPECT_EQ(pane->accessibleName(), "Notes");
    EXPECT_EQ(pane->width(), 260);
    EXPECT_TRUE(pane->emptyLabel()->isVisible());
    EXPECT_EQ(pane->emptyLabel()->text(), "No notes yet. Type in a slot's note to see it here.");
    EXPECT_FALSE(pane->scrollArea()->isVisible());
    EXPECT_EQ(pane->closeButton()->objectName(), "notes.close");
    EXPECT_EQ(pane->closeButton()->accessibleName(), "Hide notes");
    EXPECT_EQ(pane->closeButton()->toolTip(), "Hide notes (Ctrl+Alt+0)");
    QTest::mouseClick(pane->closeButton(), Qt::LeftButton);
    EXPECT_EQ(closed, 1);
}

TEST_F(DayNotesPaneTest, RowsMarkTheActiveSlotAndReportClicks) {
    const auto entries = manyEntries(3);
    pane->setNotes(entries);
    pane->setActiveSegmentID(entries[1].id);
    pane->show();
    EXPECT_FALSE(pane->emptyLabel()->isVisible());
    ASSERT_EQ(pane->rows().size(), 3);
    auto *row = pane->row(entries[1].id);
    EXPECT_TRUE(row->isActive());
    EXPECT_FALSE(pane->row(entries[0].id)->isActive());
    EXPECT_EQ(row->link()->objectName(), "notes.slotLink");
    EXPECT_EQ(row->link()->accessibleName(), "Go to 09:1 – 09:2");
    EXPECT_EQ(row->link()->toolTip(), "Go to this slot");
    EXPECT_EQ(row->noteLabel()->text(), "note number 1");

    QTest::mouseClick(row->link(), Qt::LeftButton);
    QTest::mouseClick(row->noteLabel(), Qt::LeftButton);
    EXPECT_EQ(selected, QList<QUuid>({entries[1].id, entries[1].id}));
    ASSERT_EQ(row->menuActions().size(), 2);
    EXPECT_EQ(readText(row->menuActions()[0]->text()), "Copy Note");
    EXPECT_EQ(readText(row->menuActions()[1]->text()), "Go to Slot");
    row->menuActions()[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "note number 1");
    // The focused time link opens the same menu from the keyboard.
    QApplication::clipboard()->clear();
    QStringList offered;
    QTimer::singleShot(0, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *action : menu->actions())
                offered << readText(action->text());
            menu->close();
            if (!menu->actions().isEmpty())
                menu->actions().first()->trigger();
        }
    });
    row->link()->setFocus(Qt::TabFocusReason);
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(2, 2), row->link()->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(row->link(), &menuKey);
    EXPECT_EQ(offered, QStringList({"Copy Note", "Go to Slot"}));
    EXPECT_EQ(QApplication::clipboard()->text(), "note number 1");

    // A row keeps its identity when its text changes.
    auto edited = entries;
    edited[1].text = "changed";
    pane->setNotes(edited);
    EXPECT_EQ(pane->row(entries[1].id), row);
    EXPECT_EQ(row->noteLabel()->text(), "changed");
    // An active slot without a note marks no row.
    pane->setActiveSegmentID(QUuid::createUuid());
    for (auto *r : pane->rows())
        EXPECT_FALSE(r->isActive());
}

// A screen reader hears the title as a heading and each time as a link,
// the active slot's link selected (a state, not a description), pressed as a
// click is.
TEST_F(DayNotesPaneTest, TheTitleIsAHeadingAndEachTimeALinkSelectedWhileActive) {
    const auto entries = manyEntries(2);
    pane->setNotes(entries);
    pane->setActiveSegmentID(entries[1].id);
    pane->show();
    QStringList headings;
    std::function<void(QAccessibleInterface *)> visit = [&](QAccessibleInterface *node) {
        if (node->role() == QAccessible::Heading)
            headings << node->text(QAccessible::Name);
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface *child = node->child(i))
                visit(child);
    };
    visit(QAccessible::queryAccessibleInterface(pane.get()));
    EXPECT_EQ(headings, QStringList{"Notes"});

    const auto link = [&](int i) { return QAccessible::queryAccessibleInterface(pane->row(entries[i].id)->link()); };
    for (const std::optional<int> active : {std::optional<int>(1), std::optional<int>(0), std::optional<int>()}) {
        pane->setActiveSegmentID(active ? std::optional<QUuid>(entries[*active].id) : std::nullopt);
        for (int i = 0; i < 2; ++i) {
            QAccessibleInterface *a = link(i);
            ASSERT_TRUE(a);
            EXPECT_EQ(a->role(), QAccessible::Link);
            EXPECT_EQ(a->text(QAccessible::Name), "Go to " + entries[i].time);
            EXPECT_TRUE(a->state().selectable);
            EXPECT_EQ(bool(a->state().selected), active == i) << i;
            EXPECT_EQ(a->text(QAccessible::Description), "Go to this slot"); // its help, whatever the state
        }
    }
    QAccessibleInterface *a = link(0);
    ASSERT_TRUE(a->actionInterface());
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(selected, QList<QUuid>{entries[0].id});
}

TEST_F(DayNotesPaneTest, FirstShowDoesNotScrollAChangeOfTheActiveSlotDoes) {
    const auto entries = manyEntries(30);
    pane->setNotes(entries);
    pane->setActiveSegmentID(entries[25].id); // before the pane shows
    pane->show();
    QApplication::processEvents();
    QScrollBar *bar = pane->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    world.scheduler.advance(1);
    EXPECT_EQ(bar->value(), 0);

    pane->setActiveSegmentID(entries[20].id);
    EXPECT_TRUE(pane->isScrolling());
    world.scheduler.advance(0.1);
    const int midway = bar->value();
    EXPECT_GT(midway, 0);
    world.scheduler.advance(0.2);
    EXPECT_FALSE(pane->isScrolling());
    auto *row = pane->row(entries[20].id);
    // The least move: the row's bottom at the bottom of the view.
    EXPECT_EQ(bar->value(), row->y() + row->height() - pane->scrollArea()->viewport()->height());
    EXPECT_GT(bar->value(), midway);

    // To none, or to a slot without a note: no scroll.
    pane->setActiveSegmentID(std::nullopt);
    pane->setActiveSegmentID(QUuid::createUuid());
    EXPECT_FALSE(pane->isScrolling());
}

} // namespace

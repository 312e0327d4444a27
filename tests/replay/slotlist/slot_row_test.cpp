#include "replay/slotlist/RecapSlotRow.h"
#include "core/AppIconCache.h"
#include "platform/sim/SimAppIcons.h"
#include "replay/common/ReplayAccessibility.h"

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QApplication>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

ReplayStill still(int n) {
    return ReplayStill{QUuid::createUuid(), QStringLiteral("s%1.jpg").arg(n), Date(1000.0 + n), QStringLiteral("caption"),
                       QStringLiteral("coding")};
}

ReplaySegment segment(int stills, int apps = 2) {
    ReplaySegment s;
    s.id = QUuid::createUuid();
    s.start = Date(1000);
    s.end = Date(1900);
    s.title = QStringLiteral("Xcode");
    s.detail = QStringLiteral("15m");
    s.timeLabel = QStringLiteral("09:00 – 09:15");
    for (int i = 0; i < apps; ++i)
        s.apps.append({QStringLiteral("org.app%1").arg(i), QStringLiteral("App %1").arg(i), QStringLiteral("org.app%1").arg(i)});
    for (int i = 0; i < stills; ++i)
        s.stills.append(still(i));
    return s;
}

int visibleIcons(const RecapSlotRow &row) {
    int n = 0;
    for (QLabel *label : row.header()->findChildren<QLabel *>())
        if (!label->toolTip().isEmpty())
            ++n;
    return n;
}

} // namespace

TEST(RecapSlotRowEquality, ComparesStillIdsNotOnlyTheirNumber) {
    RecapSlotRowInput a{segment(3), true, 1, true};
    RecapSlotRowInput b = a;
    EXPECT_TRUE(sameRowContent(a, b));

    // A caption or a time of a still changing is not a redraw.
    b.segment.stills[1].caption = QStringLiteral("other");
    b.segment.end = Date(5000);
    b.segment.kind = QStringLiteral("ai");
    EXPECT_TRUE(sameRowContent(a, b));

    // One still pruned and another added in one reload: same number, other ids.
    b = a;
    b.segment.stills.removeAt(0);
    b.segment.stills.append(still(9));
    EXPECT_FALSE(sameRowContent(a, b));

    struct Case {
        const char *name;
        std::function<void(RecapSlotRowInput &)> change;
    } cases[] = {
        {"title", [](RecapSlotRowInput &i) { i.segment.title = "Mail"; }},
        {"detail", [](RecapSlotRowInput &i) { i.segment.detail = "14m"; }},
        {"time", [](RecapSlotRowInput &i) { i.segment.timeLabel = "09:15 – 09:30"; }},
        {"app name", [](RecapSlotRowInput &i) { i.segment.apps[0].name = "Other"; }},
        {"app bundle", [](RecapSlotRowInput &i) { i.segment.apps[1].bundleID = "org.other"; }},
        {"a still more", [](RecapSlotRowInput &i) { i.segment.stills.append(still(7)); }},
        {"selection", [](RecapSlotRowInput &i) { i.selected = false; }},
        {"still index", [](RecapSlotRowInput &i) { i.stillIndex = 2; }},
        {"interactions", [](RecapSlotRowInput &i) { i.interactionsEnabled = false; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecapSlotRowInput changed = a;
        c.change(changed);
        EXPECT_FALSE(sameRowContent(a, changed));
    }
}

TEST(RecapSlotRow, RedrawsOnlyWhenItsContentChanges) {
    RecapSlotRow row;
    RecapSlotRowInput input{segment(3), false, 0, true};
    EXPECT_TRUE(row.setInput(input));
    input.segment.stills[0].caption = QStringLiteral("new caption");
    EXPECT_FALSE(row.setInput(input));
    EXPECT_EQ(row.redrawCount(), 1);
    input.segment.stills[0] = still(42);
    EXPECT_TRUE(row.setInput(input));
    EXPECT_EQ(row.input().segment.stills[0].id, input.segment.stills[0].id);
    EXPECT_EQ(row.redrawCount(), 2);
}

// Selecting a slot (as the arrows do, two rows a step) draws nothing of
// either row but what its carousel moves: the header's selection is only
// spoken, and the texts, icons and background stay as they are.
TEST(RecapSlotRow, ASelectionChangeRedrawsNothingOfTheRowButItsCarousel) {
    QWidget window;
    window.resize(900, 500);
    auto *row = new RecapSlotRow(placeholderCarouselFactory(), &window);
    row->setGeometry(window.rect());
    RecapSlotRowInput input{segment(3), false, 0, true};
    row->setInput(input);
    window.show();
    QApplication::processEvents();
    ASSERT_NE(row->carousel(), nullptr);

    QRegion painted;
    struct Paints : QObject {
        QWidget *row;
        QWidget *carousel;
        QRegion *painted;
        bool eventFilter(QObject *watched, QEvent *event) override {
            auto *widget = static_cast<QWidget *>(watched);
            if (event->type() == QEvent::Paint && widget != carousel && !carousel->isAncestorOf(widget))
                *painted += static_cast<QPaintEvent *>(event)->region().translated(widget->mapTo(row, QPoint()));
            return false;
        }
    } paints;
    paints.row = row;
    paints.carousel = row->carousel();
    paints.painted = &painted;
    row->installEventFilter(&paints);
    for (QWidget *child : row->findChildren<QWidget *>())
        child->installEventFilter(&paints);

    for (const bool selected : {true, false, true}) {
        input.selected = selected;
        input.stillIndex = selected ? 2 : 0;
        EXPECT_TRUE(row->setInput(input));
        QApplication::processEvents();
        EXPECT_EQ(row->header()->isSelected(), selected);
        EXPECT_EQ(row->frontIndex(), selected ? 2 : 0);
    }
    EXPECT_EQ(row->redrawCount(), 1);
    // A carousel that moves is drawn over the row's background there.
    painted -= QRect(row->carousel()->mapTo(row, QPoint()), row->carousel()->size());
    EXPECT_TRUE(painted.isEmpty()) << "painted " << painted.boundingRect().width() << "×"
                                   << painted.boundingRect().height();
}

TEST(RecapSlotRow, HeaderAndCarousel) {
    // Icons for every app but App 2, from the app icon cache.
    QTemporaryDir folder;
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString png = folder.path() + QStringLiteral("/icon.png");
    ASSERT_TRUE(image.save(png));
    SimAppIcons icons;
    for (int i = 0; i < 9; ++i)
        if (i != 2)
            icons.byId.insert(QStringLiteral("org.app%1").arg(i), AppIconSource{{}, png});
    appIconCache().setResolver(&icons);

    RecapSlotRow row;
    row.setInput({segment(0, 9), false, 0, true});
    appIconCache().setResolver(nullptr);
    EXPECT_EQ(row.carousel(), nullptr);
    // The first six apps; the one without an icon takes no place.
    EXPECT_EQ(visibleIcons(row), RecapSlotRow::maxAppIcons - 1);
    EXPECT_EQ(row.header()->objectName(), "replay.slotHeader");
    EXPECT_EQ(row.objectName(), "replay.slot");
    EXPECT_EQ(row.header()->combinedText(), "09:00 – 09:15, App 0, App 1, App 3, App 4, App 5, Xcode, 15m");

    ReplaySegment untitled = segment(2, 0);
    untitled.title.clear();
    untitled.detail.clear();
    row.setInput({untitled, true, 0, true});
    ASSERT_NE(row.carousel(), nullptr);
    EXPECT_EQ(visibleIcons(row), 0);
    EXPECT_EQ(row.header()->combinedText(), "09:00 – 09:15, Activity");
    EXPECT_TRUE(row.header()->isSelected());
}

TEST(RecapSlotRow, StepsAreClampedToTheStills) {
    RecapSlotRow row;
    QSignalSpy steps(&row, &RecapSlotRow::stepRequested);
    row.setInput({segment(3), true, 7, true});
    EXPECT_EQ(row.frontIndex(), 2);
    Q_EMIT row.carousel()->stepRequested(+1);
    Q_EMIT row.carousel()->stepRequested(-1);
    row.setInput({row.input().segment, true, 0, true});
    Q_EMIT row.carousel()->stepRequested(-1);
    ASSERT_EQ(steps.count(), 3);
    EXPECT_EQ(steps.at(0).at(0).value<qsizetype>(), 2);
    EXPECT_EQ(steps.at(1).at(0).value<qsizetype>(), 1);
    EXPECT_EQ(steps.at(2).at(0).value<qsizetype>(), 0);
}

TEST(RecapSlotRow, TakesNoClicksWhileInteractionsAreOff) {
    RecapSlotRow row;
    row.resize(400, 300);
    QSignalSpy taps(&row, &RecapSlotRow::tapped);
    row.setInput({segment(2), false, 0, true});
    row.show();
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(200, 12));
    EXPECT_EQ(taps.count(), 1);
    row.setInput({row.input().segment, false, 0, false});
    EXPECT_TRUE(row.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(row.carousel()->testAttribute(Qt::WA_TransparentForMouseEvents));
    row.setInput({row.input().segment, false, 0, true});
    EXPECT_FALSE(row.carousel()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(RecapSlotRow, HeaderIsOneSelectableHeadingWithTheSelectSlotAction) {
    RecapSlotRow row;
    row.setInput({segment(1), true, 0, true});
    QSignalSpy selects(&row, &RecapSlotRow::selectRequested);
    QAccessibleInterface *header = QAccessible::queryAccessibleInterface(row.header());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->role(), QAccessible::Heading);
    EXPECT_EQ(header->childCount(), 0);
    EXPECT_TRUE(header->state().selected);
    EXPECT_EQ(header->text(QAccessible::Name), row.header()->combinedText());
    ASSERT_NE(header->actionInterface(), nullptr);
    EXPECT_EQ(header->actionInterface()->actionNames(), QStringList{"Select slot"});
    header->actionInterface()->doAction(QStringLiteral("Select slot"));
    EXPECT_EQ(selects.count(), 1);
    row.setInput({row.input().segment, false, 0, true});
    EXPECT_FALSE(header->state().selected);
}

#include "replay/timeline/KindBreakdown.h"
#include "replay/common/ReplayAccessibility.h"

#include "core/DesktopPalette.h"

#include "AccessibleTree.h"
#include "replay/ReplayDayFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

QStringList labelTexts(const QWidget *widget) {
    QStringList texts;
    for (const QLabel *label : widget->findChildren<QLabel *>())
        texts.append(label->text());
    return texts;
}

} // namespace

TEST(KindBreakdownTexts, CountsTotalsAndBarPieces) {
    EXPECT_EQ(stillCountText(1), "1 still");
    EXPECT_EQ(stillCountText(2), "2 stills");
    EXPECT_EQ(stillCountText(0), "0 stills");
    EXPECT_EQ(stillCountText(-3), "0 stills");

    const QList<KindShare> mix = {{"coding", 14, 14.0 / 22}, {"communication", 7, 7.0 / 22}, {"ai", 1, 1.0 / 22}};
    EXPECT_EQ(breakdownTotalCount(mix), 22);
    EXPECT_EQ(breakdownTotalAccessibilityText(mix), "Total, 22 stills, about 11 minutes");
    EXPECT_EQ(breakdownRowIdentifier(QStringLiteral(" Coding\n")), "breakdown.row.coding");

    // One kind: one piece W − 1 wide; a sliver is still two points.
    EXPECT_EQ(stackedBarPieceWidths({{"coding", 14, 1.0}}, 60), QList<double>{59});
    EXPECT_EQ(stackedBarPieceWidths({{"coding", 99, 0.99}, {"ai", 1, 0.01}, {"other", 0, 0}}, 100),
              (QList<double>{98, 2}));
}

TEST(KindBreakdownPopup, RowsTotalAndNote) {
    const QList<KindShare> one = {{"communication", 14, 1.0}};
    KindBreakdown popup(one);
    const QStringList texts = labelTexts(&popup);
    EXPECT_TRUE(texts.contains("Communication"));
    EXPECT_FALSE(texts.contains("Comms"));
    EXPECT_TRUE(texts.contains("14 stills"));
    EXPECT_TRUE(texts.contains("≈7m"));
    EXPECT_TRUE(texts.contains("Total"));
    EXPECT_EQ(texts.count("100%"), 2); // the kind and the total
    auto *note = popup.findChild<QLabel *>("breakdown.estimateNote");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "Estimate: one still ≈ 30s. Breaks aren't included.");

    QWidget *row = popup.findChild<QWidget *>("breakdown.row.communication");
    ASSERT_NE(row, nullptr);
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(row);
    EXPECT_EQ(element->text(QAccessible::Name), "Communication, 100%, 14 stills, about 7 minutes");
    EXPECT_EQ(element->childCount(), 0);
    QWidget *total = popup.findChild<QWidget *>("breakdown.row.total");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->accessibleName(), "Total, 14 stills, about 7 minutes");

    KindBreakdown single({{"browsing", 1, 1.0}});
    EXPECT_TRUE(labelTexts(&single).contains("1 still"));
    EXPECT_EQ(single.findChild<QWidget *>("breakdown.row.browsing")->accessibleName(),
              "Web, 100%, 1 still, about 30 seconds");

    KindBreakdown empty({});
    EXPECT_EQ(empty.findChild<QWidget *>("breakdown.row.total"), nullptr);
}

// A row's count is fainter than its share: the tertiary colour, in the kind
// rows and the total alike, taken again from a new palette.
TEST(KindBreakdownPopup, CountsAreInTheTertiaryColour) {
    KindBreakdown popup({{"coding", 14, 1.0}});
    const auto colourOf = [&](const char *row, const QString &text) {
        for (const QLabel *label : popup.findChild<QWidget *>(row)->findChildren<QLabel *>())
            if (label->text() == text)
                return label->palette().color(label->foregroundRole());
        return QColor();
    };
    for (const QColor placeholder : {QColor(0, 0, 0, 200), QColor(40, 40, 40, 150)}) {
        QPalette palette = popup.palette();
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::WindowText, Qt::black);
        palette.setColor(QPalette::PlaceholderText, placeholder);
        popup.setPalette(palette);
        for (const char *row : {"breakdown.row.coding", "breakdown.row.total"}) {
            EXPECT_EQ(colourOf(row, "14 stills"), tertiaryTextColor(palette)) << row;
            EXPECT_EQ(colourOf(row, "100%"), placeholder) << row;
        }
        EXPECT_NE(tertiaryTextColor(palette), placeholder);
    }
}

// Every element of the popover has a role a screen reader knows (none is
// "invalid"); the bar, which repeats the rows, is a picture it does not show.
TEST(KindBreakdownPopup, EveryElementHasARoleAndTheBarIsNotShown) {
    KindBreakdown popup({{"coding", 14, 14.0 / 22}, {"communication", 8, 8.0 / 22}});
    popup.show();
    QStringList roleless;
    std::function<void(QAccessibleInterface *)> visit = [&](QAccessibleInterface *node) {
        if (node->role() == QAccessible::NoRole)
            roleless << (node->object() ? node->object()->metaObject()->className() : "?");
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface *child = node->child(i))
                visit(child);
    };
    visit(QAccessible::queryAccessibleInterface(&popup));
    EXPECT_EQ(roleless.join(", ").toStdString(), "");
    auto *bar = popup.findChild<KindStackedBar *>();
    ASSERT_NE(bar, nullptr);
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(bar);
    EXPECT_EQ(element->role(), QAccessible::Graphic);
    EXPECT_TRUE(element->state().invisible);
}

TEST(ReplayAccessibilityMarks, AnInterfaceMadeBeforeTheMarkGivesWayToTheMarkedOne) {
    // While a screen reader listens, a label's interface is made as soon as
    // its text is set, before the breakdown marks its title as a heading.
    QLabel title(QStringLiteral("Breakdown"));
    ASSERT_EQ(QAccessible::queryAccessibleInterface(&title)->role(), QAccessible::StaticText);
    markSingleAccessibleElement(&title, QAccessible::Heading);
    title.setAccessibleName(QStringLiteral("Breakdown"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&title)->role(), QAccessible::Heading);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&title)->text(QAccessible::Name), "Breakdown");
}

class KindLegendTest : public ::testing::Test, public ReplayDay {
public:
    KindLegendTest() {
        host.resize(300, 200);
        legend = new KindLegend(*model, &host);
        legend->setMix({{"communication", 3, 0.75}, {"coding", 1, 0.25}});
        host.show();
    }
    QWidget host;
    KindLegend *legend;
};

TEST_F(KindLegendTest, ChipTexts) {
    EXPECT_EQ(legend->topKindText(), "Comms 75%");
    QAccessibleInterface *chip = QAccessible::queryAccessibleInterface(legend);
    EXPECT_EQ(chip->text(QAccessible::Name), "Breakdown");
    EXPECT_EQ(chip->text(QAccessible::Value), "Mostly Communication, 75%");
    EXPECT_EQ(chip->text(QAccessible::Description), "Shows time by kind for this day.");
    EXPECT_EQ(legend->objectName(), "replay.breakdownChip");
    EXPECT_EQ(legend->toolTip(), "Show breakdown");
    legend->click();
    EXPECT_EQ(chip->text(QAccessible::Description), "Closes the breakdown.");
}

TEST_F(KindLegendTest, NeverOpenTogetherWithTheSettings) {
    // The chip while the settings show: settings close, breakdown opens.
    model->setShowsSettings(true);
    legend->click();
    EXPECT_FALSE(model->showsSettings());
    EXPECT_TRUE(model->showsBreakdown());
    ASSERT_NE(legend->popup(), nullptr);
    EXPECT_TRUE(legend->popup()->isVisible());

    // The settings opening close the breakdown.
    model->setShowsSettings(true);
    EXPECT_FALSE(model->showsBreakdown());
    EXPECT_EQ(legend->popup(), nullptr);
    model->closeSettings();

    // A second click closes it.
    legend->click();
    EXPECT_TRUE(model->showsBreakdown());
    legend->click();
    EXPECT_FALSE(model->showsBreakdown());

    // Scripting sets the flag: the popup follows; the popup closing itself clears it.
    model->setShowsBreakdown(true);
    ASSERT_NE(legend->popup(), nullptr);
    legend->popup()->close();
    EXPECT_FALSE(model->showsBreakdown());

    // The chip going away closes the breakdown.
    model->setShowsBreakdown(true);
    legend->hide();
    EXPECT_FALSE(model->showsBreakdown());
    EXPECT_EQ(legend->popup(), nullptr);
}

TEST_F(KindLegendTest, ThePopupIsAWindowScreenReadersWalkWithAPopoversManners) {
    host.activateWindow();
    legend->setFocus();
    legend->click();
    QPointer<KindBreakdown> popup = legend->popup();
    ASSERT_NE(popup, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(velmora::testing::isAccessibleWindowOfApplication(popup)) << "a screen reader finds its rows";
    EXPECT_EQ(popup->parentWidget(), &host);

    // Escape closes it and gives the keyboard back to the chip.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(model->showsBreakdown());
    EXPECT_TRUE(popup.isNull() || !popup->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), legend);

    // A press on the chip closes it; the same click does not open it again.
    legend->click();
    ASSERT_NE(legend->popup(), nullptr);
    QTest::mouseClick(legend, Qt::LeftButton);
    EXPECT_FALSE(model->showsBreakdown());
    EXPECT_EQ(legend->popup(), nullptr);

    // A press elsewhere closes it; one inside does not.
    legend->click();
    ASSERT_NE(legend->popup(), nullptr);
    QTest::mouseClick(legend->popup(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(model->showsBreakdown());
    QTest::mouseClick(&host, Qt::LeftButton, {}, QPoint(290, 190));
    EXPECT_FALSE(model->showsBreakdown());
}

// In a window that is not maximised, the breakdown lies beside its chip and
// within the window as it shows on the screen, wherever the chip sits.
TEST_F(KindLegendTest, TheBreakdownStaysWithinTheWindowBesideItsChip) {
    host.setGeometry(40, 60, 420, 320);
    const QRect screen = host.screen()->availableGeometry();
    ASSERT_TRUE(screen.contains(host.geometry())) << "the window fits on the screen";
    struct Case {
        const char *what;
        QPoint chip;
    };
    const Case cases[] = {
        {"chip at the top", {10, 8}},
        {"chip in the middle", {10, 150}},
        {"chip at the bottom", {10, 290}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        legend->move(c.chip);
        legend->click();
        ASSERT_NE(legend->popup(), nullptr);
        const QRect popup = legend->popup()->geometry();
        ASSERT_LT(popup.height(), host.height());
        const QRect chip(legend->mapToGlobal(QPoint(0, 0)), legend->size());
        EXPECT_TRUE(host.geometry().contains(popup))
            << popup.x() << "," << popup.y() << " " << popup.width() << "x" << popup.height();
        EXPECT_GT(popup.left(), chip.right()) << "beside the chip, not over it";
        EXPECT_LE(popup.top(), chip.bottom());
        EXPECT_GE(popup.bottom(), chip.top());
        legend->click();
        ASSERT_EQ(legend->popup(), nullptr);
    }
}

#include "SettingsFixture.h"

#include "AccessibleTree.h"
#include "FocusMarks.h"

#include "settings/AccessibleValue.h"
#include "settings/GeneralPane.h"
#include "settings/PrivacyPane.h"
#include "shell/VelmoraCommands.h"

#include <QAbstractButton>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QImage>
#include <QLineF>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>

using namespace velmora;
using velmora::testing::SettingsFixture;

namespace {

TEST(SettingsGearRules, ReopenGuard) {
    const Date closed(1738314300.0);
    struct Row {
        const char *what;
        Date closedAt, now;
        bool opens;
    };
    const Row rows[] = {
        {"first click after launch", Date::distantPast(), closed, true},
        {"same instant", closed, closed, false},
        {"0.1 s later", closed, closed.addingTimeInterval(0.1), false},
        {"0.3 s later", closed, closed.addingTimeInterval(0.3), false},
        {"0.31 s later", closed, closed.addingTimeInterval(0.31), true},
        {"clock set back a minute", closed, closed.addingTimeInterval(-60), true},
        {"clock set back a hair", closed, closed.addingTimeInterval(-0.01), true},
    };
    for (const Row &r : rows)
        EXPECT_EQ(gearClickOpensSettings(r.closedAt, r.now), r.opens) << r.what;
}

TEST(SettingsGearRules, PopoverSize) {
    struct Row {
        QSizeF container, popover;
    };
    const Row rows[] = {
        {{0, 0}, {380, 400}},
        {{1180, 740}, {495.6, 444}},
        {{980, 600}, {411.6, 400}},
        {{1238.1, 1034}, {520, 620}},
        {{100000, 100000}, {520, 620}},
    };
    for (const Row &r : rows) {
        const QSizeF size = settingsPopoverSize(r.container);
        EXPECT_NEAR(size.width(), r.popover.width(), 1e-9) << r.container.width();
        EXPECT_NEAR(size.height(), r.popover.height(), 1e-9) << r.container.height();
    }
}

TEST(SettingsGearRules, PaneRawValues) {
    EXPECT_EQ(settingsPaneFromRawValue("general"), SettingsPane::general);
    EXPECT_EQ(settingsPaneFromRawValue("privacy"), SettingsPane::privacy);
    EXPECT_EQ(settingsPaneFromRawValue("General"), std::nullopt);
    EXPECT_EQ(settingsPaneFromRawValue(""), std::nullopt);
}

class SettingsGearTest : public SettingsFixture {};

TEST_F(SettingsGearTest, ClicksOpenCloseAndRespectTheGuard) {
    AppModel &m = startShell();
    SettingsGear *g = gear();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->accessibleName(), QStringLiteral("Settings"));
    EXPECT_EQ(g->accessibleDescription(), QStringLiteral("Opens Settings."));
    EXPECT_EQ(accessibleValue(g), QString());

    g->click(); // the first click after launch
    EXPECT_TRUE(m.showsSettings());
    ASSERT_NE(g->popover(), nullptr);
    EXPECT_EQ(g->accessibleDescription(), QStringLiteral("Closes Settings."));
    EXPECT_EQ(accessibleValue(g), QStringLiteral("Open"));

    g->click(); // closes
    EXPECT_FALSE(m.showsSettings());
    EXPECT_EQ(m.settingsClosedAt(), world.clock.now());
    settle();
    EXPECT_EQ(g->popover(), nullptr);
    EXPECT_EQ(accessibleValue(g), QString());

    world.scheduler.advance(0.3);
    g->click();
    EXPECT_FALSE(m.showsSettings()) << "0.3 s after a close the click is dropped";
    world.scheduler.advance(0.01);
    g->click();
    EXPECT_TRUE(m.showsSettings()) << "0.31 s after";

    g->click();
    EXPECT_FALSE(m.showsSettings());
    // The wall clock goes back an hour right after the close.
    world.clock.setNow(world.clock.now().addingTimeInterval(-3600));
    g->click();
    EXPECT_TRUE(m.showsSettings()) << "a clock set back never holds the gear";
}

TEST_F(SettingsGearTest, TheGearShowsTheFocusMarkWhileItHasTheKeyboardAndOpensOnReturn) {
    AppModel &m = startShell();
    SettingsGear *g = gear();
    ASSERT_NE(g, nullptr);
    g->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(g->window()));
    const int ring = g->width() + g->height();
    EXPECT_LT(highlightPixels(g) * 4, ring) << "a mark without the keyboard";
    g->setFocus(Qt::TabFocusReason);
    EXPECT_GE(highlightPixels(g), ring) << "no mark with the keyboard";
    // Also over the window's own Return (here the first screen's Continue).
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_TRUE(m.showsSettings());
}

TEST_F(SettingsGearTest, ThePopoverClosingItselfClosesTheSettingsAndGuardsTheGear) {
    AppModel &m = startShell();
    VelmoraCommands *commands = findReplayWindow()->findChild<VelmoraCommands *>();
    ASSERT_NE(commands, nullptr);
    gear()->click();
    ASSERT_TRUE(gear()->popover());
    EXPECT_FALSE(commands->todayAction()->isEnabled());

    // What a click outside a Qt::Popup does: it closes the popup.
    gear()->popover()->close();
    settle();
    EXPECT_FALSE(m.showsSettings());
    EXPECT_TRUE(commands->todayAction()->isEnabled());
    EXPECT_EQ(gear()->popover(), nullptr);
    // That outside click was on the gear: it must not reopen the settings.
    gear()->click();
    EXPECT_FALSE(m.showsSettings());
}

TEST_F(SettingsGearTest, PopoverIsSizedFromTheWindowBuiltAfreshAndRemembersItsPane) {
    AppModel &m = startShell();
    gear()->click();
    QPointer<SettingsPopover> first = gear()->popover();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->objectName(), QStringLiteral("settings.popover"));
    EXPECT_EQ(first->accessibleName(), QStringLiteral("Settings"));
    EXPECT_EQ(first->size(), settingsPopoverSize(QSizeF(root()->size())).toSize());
    EXPECT_EQ(first->size(), QSize(496, 444)); // 495.6 rounded: the root is 1180 × 740
    EXPECT_EQ(first->form()->objectName(), QStringLiteral("settings.form.general"));
    EXPECT_NE(first->form()->findChild<GeneralPane *>(), nullptr);

    first->paneButton(SettingsPane::privacy)->click();
    EXPECT_EQ(first->form()->objectName(), QStringLiteral("settings.form.privacy"));
    EXPECT_NE(first->form()->findChild<PrivacyPane *>(), nullptr);
    EXPECT_EQ(first->findChild<QWidget *>("settings.pane")->objectName(), QStringLiteral("settings.pane"));

    m.closeSettings(); // from elsewhere (scripting): the popover goes
    settle();
    EXPECT_TRUE(first.isNull());
    world.scheduler.advance(1);
    gear()->click();
    ASSERT_TRUE(gear()->popover());
    EXPECT_EQ(gear()->popover()->pane(), SettingsPane::privacy) << "the gear remembers the pane";
    EXPECT_EQ(gear()->popover()->form()->objectName(), QStringLiteral("settings.form.privacy"));
}

TEST_F(SettingsGearTest, TabInThePopoverGoesFromTheMarkedSectionPickerToTheFormsControls) {
    startShell();
    findReplayWindow()->activateWindow();
    gear()->click();
    QPointer<SettingsPopover> popover = gear()->popover();
    ASSERT_TRUE(popover);
    settle();
    QAbstractButton *general = popover->paneButton(SettingsPane::general);
    ASSERT_EQ(QApplication::focusWidget(), general);
    EXPECT_GE(highlightPixels(general), general->width() + general->height()) << "the section picker shows no mark";
    // The next stop is a control of the form, not the form's scroll area.
    QTest::keyClick(general, Qt::Key_Tab);
    QWidget *next = QApplication::focusWidget();
    ASSERT_TRUE(next);
    EXPECT_TRUE(popover->form()->widget()->isAncestorOf(next)) << next->metaObject()->className();
    EXPECT_LT(highlightPixels(general) * 4, general->width() + general->height()) << "the mark stays behind";
}

// The wheel turned over the settings' pickers, one just chosen with the mouse
// included, scrolls the pane and changes no setting; a picker reached with Tab
// takes it.
TEST_F(SettingsGearTest, TheWheelOverAPickerScrollsThePaneUnlessTheKeyboardIsInIt) {
    AppModel &m = startShell();
    m.setCheckInPromptEnabled(true);
    m.setCheckInMode(FocusCheckInPolicy::Mode::timed);
    findReplayWindow()->activateWindow();
    gear()->click();
    QPointer<SettingsPopover> popover = gear()->popover();
    ASSERT_TRUE(popover);
    settle();
    QScrollArea *form = popover->form();
    QScrollBar *bar = form->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the pane scrolls at this size";
    const auto turnWheel = [](QWidget *over, bool down) {
        QWheelEvent wheel(QPointF(5, 5), over->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, down ? -120 : 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &wheel);
    };
    QStringList pickers;
    for (QComboBox *picker : form->widget()->findChildren<QComboBox *>()) {
        if (!picker->isVisible())
            continue;
        pickers << picker->objectName();
        form->ensureWidgetVisible(picker);
        QTest::mouseClick(picker, Qt::LeftButton); // its list opens
        picker->hidePopup();
        const int index = picker->currentIndex();
        const int scrolled = bar->value();
        turnWheel(picker, scrolled < bar->maximum());
        EXPECT_EQ(picker->currentIndex(), index) << picker->objectName().toStdString();
        EXPECT_NE(bar->value(), scrolled) << picker->objectName().toStdString();
    }
    EXPECT_EQ(pickers, (QStringList{"settings.slotGrain", "settings.stillRetention", "settings.checkInMode",
                                    "settings.checkInUnit"}));
    EXPECT_EQ(m.stillRetention(), StillRetention::oneDay);
    EXPECT_EQ(m.slotGrain(), SlotGrain::fifteenMinutes);

    auto *retention = form->findChild<QComboBox *>(QStringLiteral("settings.stillRetention"));
    retention->setFocus(Qt::TabFocusReason);
    turnWheel(retention, true);
    EXPECT_EQ(m.stillRetention(), StillRetention::threeDays);
}

TEST_F(SettingsGearTest, ThePopoverIsAWindowScreenReadersWalkWithAPopoversManners) {
    AppModel &m = startShell();
    QWidget *window = findReplayWindow();
    window->activateWindow();
    gear()->setFocus();
    gear()->click();
    QPointer<SettingsPopover> popover = gear()->popover();
    ASSERT_TRUE(popover);
    settle();
    EXPECT_TRUE(velmora::testing::isAccessibleWindowOfApplication(popover)) << "a screen reader finds it from the application";
    EXPECT_EQ(popover->parentWidget(), window) << "it stays over the main window";
    EXPECT_EQ(QApplication::focusWidget(), popover->paneButton(SettingsPane::general)) << "the keyboard goes into it";

    // The section picker is a pair of radio buttons; a screen reader's
    // toggle picks a section as a click does.
    QAccessibleInterface *privacy = QAccessible::queryAccessibleInterface(popover->paneButton(SettingsPane::privacy));
    EXPECT_EQ(privacy->role(), QAccessible::RadioButton);
    ASSERT_TRUE(privacy->actionInterface());
    privacy->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(popover->pane(), SettingsPane::privacy);

    // Presses inside it, also on its section picker, leave it open.
    QTest::mouseClick(popover->paneButton(SettingsPane::general), Qt::LeftButton);
    EXPECT_TRUE(m.showsSettings());
    EXPECT_EQ(popover->pane(), SettingsPane::general);
    QTest::mouseClick(popover->paneButton(SettingsPane::privacy), Qt::LeftButton);
    EXPECT_EQ(popover->pane(), SettingsPane::privacy);

    // Escape closes it and gives the keyboard back to the gear.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(m.showsSettings());
    EXPECT_TRUE(popover.isNull());
    EXPECT_EQ(QApplication::focusWidget(), gear());

    // A press elsewhere in the window closes it.
    world.scheduler.advance(1);
    gear()->click();
    ASSERT_TRUE(gear()->popover());
    QTest::mouseClick(root(), Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    EXPECT_FALSE(m.showsSettings());
    EXPECT_EQ(gear()->popover(), nullptr);

    // The keyboard going to another program closes it.
    world.scheduler.advance(1);
    gear()->click();
    ASSERT_TRUE(gear()->popover());
    settle();
    QApplication::setActiveWindow(nullptr);
    settle();
    EXPECT_FALSE(m.showsSettings());
    EXPECT_EQ(gear()->popover(), nullptr);

    // A press on the gear closes it once; the same click does not open it again.
    world.scheduler.advance(1);
    gear()->click();
    ASSERT_TRUE(gear()->popover());
    QTest::mouseClick(gear(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(m.showsSettings());
    EXPECT_EQ(gear()->popover(), nullptr);
}

TEST_F(SettingsGearTest, SettingsMenuItemWithTheWindowOpenShowsThePopover) {
    AppModel &m = startShell();
    VelmoraCommands *commands = findReplayWindow()->findChild<VelmoraCommands *>();
    commands->settingsAction()->trigger();
    EXPECT_TRUE(m.showsSettings());
    ASSERT_TRUE(gear()->popover());
    EXPECT_TRUE(gear()->popover()->isVisible());
    for (QAction *a : {commands->previousDayAction(), commands->nextDayAction(), commands->todayAction()})
        EXPECT_FALSE(a->isEnabled());

    gear()->popover()->close();
    settle();
    for (QAction *a : {commands->previousDayAction(), commands->nextDayAction(), commands->todayAction()})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
}

TEST_F(SettingsGearTest, SettingsFromTheTrayWithTheWindowClosedOpensTheWindowThenThePopover) {
    AppModel &m = startShell();
    QPointer<QWidget> window = findReplayWindow();
    window->close();
    settle();
    ASSERT_EQ(findReplayWindow(), nullptr);
    EXPECT_FALSE(m.showsSettings());

    shell->menuExtra()->settingsAction()->trigger();
    ASSERT_NE(findReplayWindow(), nullptr) << "the window was reopened";
    EXPECT_TRUE(m.settingsPendingWindow() || m.showsSettings());
    settle(); // the new gear's turn after coming on screen
    EXPECT_TRUE(m.showsSettings());
    EXPECT_FALSE(m.settingsPendingWindow());
    ASSERT_NE(gear(), nullptr);
    ASSERT_TRUE(gear()->popover());
    EXPECT_TRUE(gear()->popover()->isVisible());

    // The window manager places the new window only after it shows (here so
    // that its gear lies on the small test screen): the popover stays on the
    // gear, above it with their trailing edges together.
    findReplayWindow()->move(-400, -200);
    settle();
    ASSERT_TRUE(gear()->popover());
    const QRect gearRect(gear()->mapToGlobal(QPoint(0, 0)), gear()->size());
    const QRect popover = gear()->popover()->geometry();
    ASSERT_TRUE(gear()->screen()->availableGeometry().contains(gearRect));
    EXPECT_EQ(popover.right(), gearRect.right());
    EXPECT_EQ(popover.bottom() + 1 + 6, gearRect.top()) << "6 px above the gear";
}

TEST_F(SettingsGearTest, ClosingTheWindowOrSwappingTheScreenClosesTheSettings) {
    AppModel &m = startShell();
    gear()->click();
    ASSERT_TRUE(m.showsSettings());
    QPointer<SettingsGear> onboardingGear = gear();
    m.setHasCompletedOnboarding(true); // the root swaps to the replay
    settle();
    EXPECT_FALSE(m.showsSettings());
    EXPECT_TRUE(onboardingGear.isNull());
    ASSERT_NE(gear(), nullptr);
    EXPECT_EQ(gear()->pane(), SettingsPane::general);

    world.scheduler.advance(1);
    gear()->click();
    ASSERT_TRUE(m.showsSettings());
    findReplayWindow()->close();
    settle();
    EXPECT_FALSE(m.showsSettings());
}

TEST_F(SettingsGearTest, RunSetupAgainClosesTheSettingsAndShowsOnboardingKeepingEverything) {
    AppModel &m = startShell();
    gear()->click();
    auto *pane = gear()->popover()->findChild<GeneralPane *>();
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->runSetupButton()->isEnabled()) << "over the onboarding screen";
    m.closeSettings();
    settle();

    m.setHasCompletedOnboarding(true);
    m.setSlotGrain(SlotGrain::oneHour);
    m.setStillRetention(StillRetention::sevenDays);
    settle();
    EXPECT_EQ(root()->content()->objectName(), QStringLiteral("replay"));
    world.scheduler.advance(1);
    gear()->click();
    pane = gear()->popover()->findChild<GeneralPane *>();
    ASSERT_TRUE(pane->runSetupButton()->isEnabled());
    EXPECT_EQ(pane->runSetupButton()->accessibleDescription(),
              QStringLiteral("Shows the setup screen. Your stills and settings are kept."));
    pane->runSetupButton()->click();
    settle();
    EXPECT_FALSE(m.showsSettings());
    EXPECT_FALSE(m.hasCompletedOnboarding());
    EXPECT_EQ(world.defaults.boolValue("hasCompletedOnboarding"), false);
    EXPECT_EQ(root()->content()->objectName(), QStringLiteral("onboarding"));
    EXPECT_EQ(m.slotGrain(), SlotGrain::oneHour);
    EXPECT_EQ(m.stillRetention(), StillRetention::sevenDays);
}

// The gear's symbol fills the round button as a system symbol does (about
// 20 px in the 36 px circle), whether the theme has a gear icon or the gear
// sign stands in for it.
TEST_F(SettingsGearTest, TheGearsSymbolIsSizedLikeASystemSymbol) {
    startShell();
    SettingsGear *g = gear();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->size(), QSize(36, 36));
    const QImage picture = g->grab().toImage();
    const QPoint centre(picture.width() / 2, picture.height() / 2);
    const QColor background = picture.pixelColor(centre.x() - 12, centre.y());
    // The drawn symbol: what differs clearly from the button's face inside
    // its ring.
    QRect symbol;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            if (QLineF(QPointF(x, y), centre).length() > 14)
                continue;
            const QColor c = picture.pixelColor(x, y);
            const int difference = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                + std::abs(c.blue() - background.blue());
            if (difference > 120)
                symbol |= QRect(x, y, 1, 1);
        }
    EXPECT_GE(symbol.height(), 14) << symbol.width() << "x" << symbol.height();
    EXPECT_GE(symbol.width(), 14) << symbol.width() << "x" << symbol.height();
}

} // namespace

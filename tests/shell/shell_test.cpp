#include "LayoutChecks.h"
#include "MenuTexts.h"
#include "ShellFixture.h"

#include "core/DayCalendar.h"
#include "shell/ReplayWindowAccess.h"
#include "shell/ScriptWindows.h"
#include "shell/VelmoraApp.h"
#include "shell/VelmoraCommands.h"
#include "shell/VelmoraRoot.h"
#include "replay/window/DayReplayToolbar.h"
#include "replay/window/DayReplayView.h"
#include "settings/ConsentDialog.h"
#include "settings/PermissionExplainer.h"
#include "settings/PermissionRequests.h"
#include "settings/WatcherMenuExtra.h"

#include <QAccessible>
#include <QAction>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using namespace velmora;
using velmora::testing::ShellFixture;

namespace {

// ------------------------------------------------------------------ menus

class CommandsTest : public ShellFixture {
protected:
    VelmoraCommands &makeCommands(AppModel &m) {
        auto *window = new QMainWindow; // deleted with the other windows after the test
        return *new VelmoraCommands(window->menuBar(), &m);
    }
    // A model holding one still of ten minutes ago, so the day shows a slot.
    AppModel &makeModelWithOneStill() { return makeModelWithStills(1); }
    // `count` stills 30 s apart in one slot, the first ten minutes ago.
    AppModel &makeModelWithStills(int count) {
        AppModel &m = makeModel();
        QList<StillSample> stills;
        for (int i = 0; i < count; ++i) {
            StillSample still;
            still.id = QUuid::createUuid();
            still.capturedAt = world.clock.now().addingTimeInterval(-600 + 30 * i);
            still.appName = QStringLiteral("Xcode");
            still.setFileName(QStringLiteral("s%1.jpg").arg(i));
            stills.append(still);
        }
        m.replaceStills(stills);
        return m;
    }
};

TEST_F(CommandsTest, WatcherItemFollowsStatusAndPauseLive) {
    world.screenCapture.granted = true;
    world.allowScreenRecording();
    AppModel &m = makeModel();
    VelmoraCommands &commands = makeCommands(m);
    QAction *pause = commands.pauseAction();
    EXPECT_EQ(pause->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+P")));

    struct Step {
        std::function<void()> change;
        QString title;
        bool enabled;
    };
    const Step steps[] = {
        {[] {}, "Pause", true},
        {[&] { m.togglePause(); }, "Resume", true},
        {[&] { m.updateScreenRecordingStatus(false); }, "Resume", false},
        {[&] { m.togglePause(); }, "Resume", false}, // ignored without the permission
        {[&] { m.updateScreenRecordingStatus(true); }, "Resume", true},
        {[&] { pause->trigger(); }, "Pause", true},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].change();
        EXPECT_EQ(readText(pause->text()), steps[i].title) << "step " << i;
        EXPECT_EQ(pause->isEnabled(), steps[i].enabled) << "step " << i;
    }
    EXPECT_TRUE(commands.screenRecordingSettingsAction()->isEnabled());
}

TEST_F(CommandsTest, DayItemsAreDisabledWhileTheSettingsShow) {
    AppModel &m = makeModel();
    VelmoraCommands &commands = makeCommands(m);
    const QList<QAction *> dayItems{commands.previousDayAction(), commands.nextDayAction(), commands.todayAction()};
    const QList<QKeySequence> shortcuts{QKeySequence(QStringLiteral("Ctrl+Left")),
                                        QKeySequence(QStringLiteral("Ctrl+Right")),
                                        QKeySequence(QStringLiteral("Ctrl+T"))};
    for (qsizetype i = 0; i < dayItems.size(); ++i) {
        EXPECT_EQ(dayItems[i]->shortcut(), shortcuts[i]);
        EXPECT_TRUE(dayItems[i]->isEnabled());
    }
    m.setShowsSettings(true);
    for (QAction *a : dayItems)
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(commands.settingsAction()->isEnabled());
    EXPECT_EQ(commands.settingsAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    m.setShowsSettings(false);
    for (QAction *a : dayItems)
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
}

// "Delete Still…" shows the key that asks from a note too (none of the
// desktops' text-editing keys) and asks about the still in view.
TEST_F(CommandsTest, DeleteStillItemShowsItsKeyAndAsks) {
    AppModel &m = makeModelWithOneStill();
    QMainWindow window;
    auto *view = new DayReplayView(m, &window);
    window.setCentralWidget(view);
    auto *commands = new VelmoraCommands(window.menuBar(), &m);
    window.show();
    QApplication::processEvents();
    QAction *item = commands->deleteStillAction();
    EXPECT_EQ(readText(item->text()), "Delete Still…");
    EXPECT_EQ(item->shortcut(), QKeySequence(QStringLiteral("Alt+Del")));
    EXPECT_TRUE(window.findChild<QMenu *>("menu.day")->actions().contains(item));
    m.setShowsSettings(true);
    EXPECT_FALSE(item->isEnabled());
    m.setShowsSettings(false);
    item->trigger();
    EXPECT_EQ(view->pendingDelete().size(), 1);
    view->cancelDelete();
}

// Every menu title and item (the tray's too) has a mnemonic of its own in
// its menu, and reads, on screen and to a screen reader, without the marker.
TEST_F(CommandsTest, EveryMenuTitleAndItemHasItsOwnMnemonic) {
    world.screenCapture.granted = true;
    world.allowScreenRecording();
    AppModel &m = makeModel();
    VelmoraCommands &commands = makeCommands(m);
    auto *bar = qobject_cast<QMenuBar *>(commands.parent());
    ASSERT_NE(bar, nullptr);
    WatcherMenuExtra extra(m, menuExtraWindow([] {}));

    // Each menu, as it is when a state has been reached.
    struct Case {
        const char *what;
        std::function<void()> reach;
        QWidget *menu;
    };
    const auto barMenu = [&](const char *name) { return static_cast<QWidget *>(bar->findChild<QMenu *>(name)); };
    const Case cases[] = {
        {"menu bar", [] {}, bar},
        {"application menu", [] {}, barMenu("menu.app")},
        {"Watcher", [] {}, barMenu("menu.watcher")},
        {"Watcher, paused", [&] { m.togglePause(); }, barMenu("menu.watcher")},
        {"Day", [] {}, barMenu("menu.day")},
        {"tray, paused", [] {}, extra.menu()},
        {"tray, no permission", [&] { m.updateScreenRecordingStatus(false); }, extra.menu()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.reach();
        ASSERT_NE(c.menu, nullptr);
        QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(c.menu);
        ASSERT_NE(menu, nullptr);
        QSet<QKeySequence> mnemonics;
        const QList<QAction *> actions = c.menu->actions();
        for (qsizetype i = 0; i < actions.size(); ++i) {
            QAction *a = actions[i];
            if (a->isSeparator() || a == extra.statusLine())
                continue;
            const QKeySequence mnemonic = QKeySequence::mnemonic(a->text());
            EXPECT_FALSE(mnemonic.isEmpty()) << a->text().toStdString();
            EXPECT_FALSE(mnemonics.contains(mnemonic)) << "taken twice: " << a->text().toStdString();
            mnemonics.insert(mnemonic);
            QAccessibleInterface *item = menu->child(int(i));
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->text(QAccessible::Name), readText(a->text()));
            EXPECT_FALSE(item->text(QAccessible::Name).contains(QLatin1Char('&')));
        }
    }
}

// F10 opens the first menu and Alt with a title's letter opens that menu,
// a note being typed included; an Alt+letter no menu takes types nothing.
TEST_F(CommandsTest, F10AndAltLettersOpenMenusAndNeverTypeIntoANote) {
    AppModel &m = makeModelWithOneStill();
    QMainWindow window;
    auto *view = new DayReplayView(m, &window);
    window.setCentralWidget(view);
    new VelmoraCommands(window.menuBar(), &m);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto *note = window.findChild<QTextEdit *>("replay.slotNote");
    ASSERT_NE(note, nullptr);

    struct Case {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *opens; // the menu's object name, or none
    };
    const Case cases[] = {
        {"F10", Qt::Key_F10, Qt::NoModifier, "menu.app"},
        {"Alt+D", Qt::Key_D, Qt::AltModifier, "menu.day"},
        {"Alt+W", Qt::Key_W, Qt::AltModifier, "menu.watcher"},
        {"Alt+Q", Qt::Key_Q, Qt::AltModifier, nullptr},
        {"Alt+Shift+X", Qt::Key_X, Qt::AltModifier | Qt::ShiftModifier, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        note->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(note->hasFocus());
        QTest::keyClick(note, c.key, c.modifiers);
        QWidget *popup = QApplication::activePopupWidget();
        EXPECT_EQ(popup ? popup->objectName() : QString(), QString::fromLatin1(c.opens ? c.opens : ""));
        if (popup)
            popup->close();
        EXPECT_EQ(note->toPlainText(), QString());
    }
    // Plain letters still type.
    note->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(note, Qt::Key_D);
    EXPECT_EQ(note->toPlainText(), "d");
}

// In an open menu, the left and right arrows go to the menu beside it, as
// Qt's menu bar does with them; the shown still stays where it was.
TEST_F(CommandsTest, ArrowsInAnOpenMenuGoToTheNextMenuAndStepNoStill) {
    AppModel &m = makeModelWithStills(3);
    QMainWindow window;
    auto *view = new DayReplayView(m, &window);
    window.setCentralWidget(view);
    new VelmoraCommands(window.menuBar(), &m);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view->session().setStillIndex(1);
    ASSERT_EQ(view->session().stillIndex(), 1);
    const auto openMenu = [] {
        QWidget *popup = QApplication::activePopupWidget();
        return popup ? popup->objectName() : QString();
    };

    struct Case {
        const char *what;
        std::function<void()> open; // leaves the Velmora menu open
    };
    const Case cases[] = {
        {"opened with F10", [&] { QTest::keyClick(&window, Qt::Key_F10); }},
        {"opened with a click", [&] {
             QMenuBar *bar = window.menuBar();
             QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().first()).center());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        ASSERT_EQ(openMenu().toStdString(), "menu.app");
        for (const auto &[key, opens] : {std::pair{Qt::Key_Right, "menu.watcher"}, {Qt::Key_Right, "menu.day"},
                                         {Qt::Key_Left, "menu.watcher"}}) {
            QWidget *popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr);
            QTest::keyClick(popup, key);
            EXPECT_EQ(openMenu().toStdString(), opens);
        }
        EXPECT_EQ(view->session().stillIndex(), 1);
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }
}

TEST_F(CommandsTest, CtrlWClosesTheWindow) {
    AppModel &m = makeModel();
    VelmoraCommands &commands = makeCommands(m);
    auto *window = qobject_cast<QMainWindow *>(commands.parent()->parent());
    ASSERT_NE(window, nullptr);
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_EQ(readText(commands.closeWindowAction()->text()), "Close Window");
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(CommandsTest, DayItemsStepTheSelectedDayAndReturnToToday) {
    AppModel &m = makeModel();
    VelmoraCommands &commands = makeCommands(m);
    const Date today = m.today();
    commands.previousDayAction()->trigger();
    commands.previousDayAction()->trigger();
    EXPECT_EQ(m.selectedDate(), dayByAdding(-2, today));
    commands.nextDayAction()->trigger();
    EXPECT_EQ(m.selectedDate(), dayByAdding(-1, today));
    // Today refreshes first: past midnight it is the new day that gets selected.
    world.clock.advance(24 * 3600);
    commands.todayAction()->trigger();
    EXPECT_EQ(m.selectedDate(), dayByAdding(1, today));
    EXPECT_EQ(m.today(), m.selectedDate());
}

// ------------------------------------------------------- finding the window

class WindowsTest : public ShellFixture {
protected:
    QWidget *addWindow(const QString &name, Qt::WindowFlags flags = Qt::Window, bool shown = true) {
        auto *w = new QWidget(nullptr, flags);
        w->setObjectName(name);
        w->resize(200, 100);
        if (shown)
            w->show();
        return w;
    }
};

TEST_F(WindowsTest, OnlyPlainVisibleTitledWindowsCount) {
    struct Case {
        const char *what;
        Qt::WindowFlags flags;
        bool shown;
        bool counts;
    };
    const Case cases[] = {
        {"plain window", Qt::Window, true, true},
        {"hidden window", Qt::Window, false, false},
        {"tool window", Qt::Tool, true, false},
        {"popup", Qt::Popup, true, false},
        {"dialog", Qt::Dialog, true, false},
        {"sheet", Qt::Sheet, true, false},
        {"frameless window", Qt::Window | Qt::FramelessWindowHint, true, false},
        {"window that takes no focus", Qt::Window | Qt::WindowDoesNotAcceptFocus, true, false},
    };
    for (const Case &c : cases) {
        QWidget *w = addWindow(replayWindowIdentifier, c.flags, c.shown);
        EXPECT_EQ(findReplayWindow(), c.counts ? w : nullptr) << c.what;
        delete w;
    }
}

TEST_F(WindowsTest, TheDayReplayWindowWinsOverAnEarlierOne) {
    EXPECT_EQ(findReplayWindow(), nullptr);
    QWidget *other = addWindow(QStringLiteral("other"));
    QWidget *second = addWindow(QStringLiteral("second"));
    addWindow(replayWindowIdentifier, Qt::Tool); // not a main window, whatever its name
    EXPECT_EQ(findReplayWindow(), other);
    QWidget *replay = addWindow(replayWindowIdentifier);
    EXPECT_EQ(findReplayWindow(), replay);
    replay->showMinimized();
    EXPECT_EQ(findReplayWindow(), replay) << "a minimised window is still the main window";
    replay->hide();
    EXPECT_EQ(findReplayWindow(), other);
    Q_UNUSED(second);
}

TEST_F(WindowsTest, AScreenshotNeedsTheWindowServerToShowTheWindow) {
    ScriptWindows scripting(world.platform);
    QWidget *window = addWindow(replayWindowIdentifier);
    const quint32 number = quint32(window->winId());
    const WindowInfo shown{.number = number, .ownerName = "Velmora", .bounds = QRectF(0, 0, 200, 100)};
    WindowInfo hidden = shown;
    hidden.isOnScreen = false;
    const WindowInfo cover{.number = number + 1, .ownerName = "Terminal", .bounds = QRectF(0, 0, 400, 300)};
    struct Case {
        const char *what;
        std::optional<QList<WindowInfo>> list;
        bool captured;
    };
    // Qt still thinks the window is shown in every case: only the window
    // server knows that it was minimised, unmapped or left on another desktop.
    const Case cases[] = {
        {"on screen", QList<WindowInfo>{shown}, true},
        {"wholly covered, still on screen", QList<WindowInfo>{cover, shown}, true},
        {"minimised or on another desktop", QList<WindowInfo>{cover, hidden}, false},
        {"unmapped: not listed at all", QList<WindowInfo>{cover}, false},
        {"no window list", std::nullopt, false},
    };
    for (const Case &c : cases) {
        world.windows.windows = c.list;
        const auto result = scripting.grabMainWindow();
        if (c.captured) {
            ASSERT_TRUE(std::holds_alternative<QImage>(result)) << c.what;
            EXPECT_EQ(std::get<QImage>(result).size(), window->size() * window->devicePixelRatio()) << c.what;
        } else {
            ASSERT_TRUE(std::holds_alternative<WindowShotError>(result)) << c.what;
            EXPECT_EQ(std::get<WindowShotError>(result), WindowShotError::notOnScreen) << c.what;
        }
    }
    world.windows.windows = QList<WindowInfo>{shown};
    window->showMinimized();
    EXPECT_EQ(std::get<WindowShotError>(scripting.grabMainWindow()), WindowShotError::notOnScreen)
        << "minimised as Qt sees it";
    window->hide();
    EXPECT_EQ(std::get<WindowShotError>(scripting.grabMainWindow()), WindowShotError::noWindow);
}

TEST_F(WindowsTest, ShowingWithoutWindowOrStoredActionFails) {
    makeModel();
    EXPECT_FALSE(showReplayWindow());
    EXPECT_FALSE(lastReplayOpenRequest().has_value());
}

TEST_F(WindowsTest, RequestsToOpenAreDebouncedOnTheWallClock) {
    makeModel();
    int opened = 0;
    storedOpenWindowAction() = [&opened] { ++opened; };

    struct Step {
        const char *what;
        std::function<void()> move;
        int opened;
    };
    const Step steps[] = {
        {"first request opens", [] {}, 1},
        {"1.4 s later: still the same request", [&] { world.clock.advance(1.4); }, 1},
        {"1.5 s after the first: opens again", [&] { world.clock.advance(0.1); }, 2},
        {"clock set back an hour: not held back", [&] { world.clock.setNow(world.clock.now().addingTimeInterval(-3600)); }, 3},
        {"and debounced from there on", [&] { world.clock.advance(0.5); }, 3},
    };
    for (const Step &s : steps) {
        s.move();
        EXPECT_TRUE(showReplayWindow()) << s.what;
        EXPECT_EQ(opened, s.opened) << s.what;
    }
}

TEST_F(WindowsTest, AnOpenWindowIsBroughtForwardNotOpenedAgain) {
    makeModel();
    int opened = 0;
    storedOpenWindowAction() = [&opened] { ++opened; };
    QWidget *replay = addWindow(replayWindowIdentifier);
    replay->showMinimized();
    ASSERT_TRUE(replay->isMinimized());
    EXPECT_TRUE(showReplayWindow());
    EXPECT_FALSE(replay->isMinimized());
    EXPECT_TRUE(replay->isVisible());
    EXPECT_EQ(opened, 0);
}

TEST_F(WindowsTest, ModelOpensTheSettingsOverTheWindowOrAsksForOne) {
    AppModel &m = makeModel();
    ReplayWindowAccess access;
    m.setMainWindowAccess(&access);
    int opened = 0;
    storedOpenWindowAction() = [&opened] { ++opened; };

    m.openSettings();
    EXPECT_FALSE(m.showsSettings());
    EXPECT_TRUE(m.settingsPendingWindow());
    EXPECT_EQ(opened, 1);

    QWidget *replay = addWindow(replayWindowIdentifier);
    replay->showMinimized();
    m.openSettingsWhenReady(0);
    EXPECT_TRUE(m.showsSettings());
    EXPECT_FALSE(m.settingsPendingWindow());
    EXPECT_FALSE(replay->isMinimized());
    m.setMainWindowAccess(nullptr);
}

// --------------------------------------------------------------- the shell

class ShellTest : public ShellFixture {};

struct QuitEventSpy : QObject {
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Quit)
            seen = true;
        return false;
    }
    bool seen = false;
};

TEST_F(ShellTest, StartsWithOneMainWindowAndHandsTheModelToScripting) {
    AppModel &m = makeModel();
    EXPECT_FALSE(storedOpenWindowAction().has_value());
    VelmoraApp shell(m);
    EXPECT_EQ(scriptingModel().data(), &m);
    auto *window = qobject_cast<QMainWindow *>(findReplayWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), replayWindowIdentifier);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmora"));
    QApplication::processEvents();
    EXPECT_EQ(window->centralWidget()->size(), QSize(1180, 740));
    EXPECT_EQ(window->centralWidget()->minimumSize(), QSize(980, 600));
    EXPECT_TRUE(storedOpenWindowAction().has_value()) << "the shown root stores its open action";
    // The menu bar carries the commands.
    QStringList menus;
    for (QAction *a : window->menuBar()->actions())
        menus << readText(a->text());
    EXPECT_EQ(menus, (QStringList{"Velmora", "Watcher", "Day"}));
}

TEST_F(ShellTest, RootSwitchesBetweenOnboardingAndReplayInPlace) {
    AppModel &m = makeModel();
    QMainWindow window;
    auto *root = new VelmoraRoot([] {}, [&window](AppModel &model) { return new DayReplayView(model, &window); }, &m);
    window.setCentralWidget(root);
    window.show();
    const auto toolbars = [&window] { return window.findChildren<DayReplayToolbar *>().size(); };
    EXPECT_EQ(root->content()->objectName(), QStringLiteral("onboarding"));
    EXPECT_EQ(toolbars(), 0);
    m.setHasCompletedOnboarding(true);
    ASSERT_TRUE(qobject_cast<DayReplayView *>(root->content()));
    EXPECT_EQ(root->content()->objectName(), QStringLiteral("replay"));
    EXPECT_EQ(toolbars(), 1) << "the replay view's toolbar is on the window";
    QCoreApplication::processEvents(); // a widget added to a shown layout shows on the next turn
    EXPECT_EQ(scriptingSession().data(), &qobject_cast<DayReplayView *>(root->content())->session());
    m.setHasCompletedOnboarding(false);
    EXPECT_EQ(root->content()->objectName(), QStringLiteral("onboarding"));
    EXPECT_TRUE(scriptingSession().isNull()) << "the replay view left the window";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(toolbars(), 0) << "its toolbar went with it";
}

// Closes the main window inside a running event loop; answers whether the
// application was asked to quit (Qt posts it a Quit event, and only while
// exec() runs).
bool closingAsksToQuit(QPointer<QWidget> window) {
    QuitEventSpy quitSpy;
    qApp->installEventFilter(&quitSpy);
    QTimer::singleShot(0, window, [window] {
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::exit(0);
    });
    QApplication::exec();
    qApp->removeEventFilter(&quitSpy);
    return quitSpy.seen;
}

TEST_F(ShellTest, ClosingTheWindowKeepsTheProgramAndTheTrayReopensIt) {
    AppModel &m = makeModel();
    VelmoraApp shell(m);
    shell.setTrayAvailability([] { return true; });
    QPointer<QWidget> window = findReplayWindow();
    ASSERT_TRUE(window);
    EXPECT_FALSE(closingAsksToQuit(window));
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()) << "a closed window is gone";
    EXPECT_EQ(findReplayWindow(), nullptr);

    shell.menuExtra()->openAction()->trigger();
    QWidget *reopened = findReplayWindow();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->windowTitle(), QStringLiteral("Velmora"));
}

TEST_F(ShellTest, WithoutATrayClosingTheMainWindowQuitsDecidedAtCloseTime) {
    AppModel &m = makeModel();
    VelmoraApp shell(m);
    bool tray = true;
    shell.setTrayAvailability([&tray] { return tray; });
    // The tray went away after launch: the close follows what is there now.
    tray = false;
    QPointer<QWidget> window = findReplayWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(closingAsksToQuit(window));

    // A tray that came back keeps the program running; another window (the
    // privacy dialog) never does so on its own.
    shell.openMainWindow();
    tray = true;
    EXPECT_FALSE(closingAsksToQuit(findReplayWindow()));
    shell.openMainWindow();
    tray = false;
    QWidget *dialog = new QDialog;
    dialog->show();
    EXPECT_TRUE(closingAsksToQuit(findReplayWindow()));
    delete dialog;
}

TEST_F(ShellTest, TheWatcherMenuOpensThePrivacySettings) {
    AppModel &m = makeModel();
    VelmoraApp shell(m);
    auto *window = qobject_cast<QMainWindow *>(findReplayWindow());
    ASSERT_NE(window, nullptr);
    QAction *item = window->findChild<QAction *>("menu.watcher.screenRecording");
    ASSERT_NE(item, nullptr);
    item->trigger();
    QWidget *privacy = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "privacy" && w->isVisible())
            privacy = w;
    EXPECT_NE(privacy, nullptr) << "no menu item is a dead end";
}

TEST_F(ShellTest, TheWindowExplainsAMissingPermissionAndItsButtonAsksForConsent) {
    screenRecordingRequested() = false;
    world.screenCapture.granted = true; // the display can be read; the user has not allowed it yet
    AppModel &m = makeModel();
    m.setHasCompletedOnboarding(true);
    m.updateScreenRecordingStatus(false);
    ASSERT_EQ(m.status(), WatcherStatus::needsScreenRecording);
    VelmoraApp shell(m);
    auto *window = qobject_cast<QMainWindow *>(findReplayWindow());
    ASSERT_NE(window, nullptr);
    auto *view = window->findChild<DayReplayView *>();
    ASSERT_NE(view, nullptr);
    QApplication::processEvents();

    auto *explainer = qobject_cast<PermissionExplainer *>(view->permissionExplainer());
    ASSERT_NE(explainer, nullptr) << "the real window shows the settings' explainer, not a plain text";
    EXPECT_TRUE(explainer->isVisible());
    EXPECT_EQ(explainer->title()->text(), "Screen Recording Required");
    ASSERT_TRUE(explainer->button()->isVisible());
    EXPECT_EQ(explainer->button()->objectName(), "permissions.openScreenRecording");
    const QStringList clipped = clippedLabels(view);
    EXPECT_TRUE(clipped.isEmpty()) << "title and text read whole at the default size: "
                                   << clipped.join(QStringLiteral("; ")).toStdString();

    // Its button is the grant action: our consent dialog, and "Allow" starts capture.
    explainer->button()->click();
    ConsentDialog *consent = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<ConsentDialog *>(w); d && d->isVisible())
            consent = d;
    ASSERT_NE(consent, nullptr);
    EXPECT_EQ(consent->subject(), ConsentSubject::screenRecording);
    consent->allowButton()->click();
    EXPECT_EQ(m.status(), WatcherStatus::watching);
    EXPECT_FALSE(explainer->isVisible()) << "an empty day shows its plain notice once allowed";
}

} // namespace

#include "capture/ScreenWatcher.h"
#include "core/AppIconCache.h"
#include "model/AppModel.h"
#include "platform/linux/DesktopEntryAppCatalog.h"
#include "platform/sim/SimBackgroundExecutor.h"
#include "platform/sim/SimWorld.h"
#include "settings/ExclusionListSection.h"
#include "settings/PrivacyExclusionRows.h"
#include "settings/PrivacyWindowPicker.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "AlwaysThereWindow.h"
#include "TestFiles.h"
#include "capture/QtPrinting.h"

using namespace velmora;

namespace {

constexpr double kMorning = 1738314300.0; // 2025-01-31 09:05 UTC

PrivacyExclusion exclusion(QString appName, QString bundleID, QString windowTitle = {}) {
    return PrivacyExclusion{QUuid::createUuid(), std::move(appName), std::move(bundleID), std::move(windowTitle), {}, {}};
}

WindowInfo window(quint32 number, QString app, QString bundleID, QString title, qint64 pid) {
    WindowInfo w;
    w.number = number;
    w.ownerPid = pid;
    w.ownerName = std::move(app);
    w.bundleID = std::move(bundleID);
    w.title = std::move(title);
    w.layer = 0;
    w.bounds = QRectF(100, 100, 800, 600);
    return w;
}

// A granted desk whose built-in exclusions are replaced by the test's own.
struct PrivacyDesk {
    PrivacyDesk() {
        world.clock.setNow(Date(kMorning));
        world.screenCapture.granted = true;
        world.allowScreenRecording();
        model = std::make_unique<AppModel>(world.platform);
        model->watcher()->setExecutor(&executor);
        model->setMainWindowAccess(&mainWindow);
        for (const PrivacyExclusion &e : QList<PrivacyExclusion>(model->privacyExclusions()))
            model->removePrivacyExclusion(e.id);
    }
    ~PrivacyDesk() { model->setMainWindowAccess(nullptr); }

    SimWorld world;
    SimBackgroundExecutor executor;
    AlwaysThereWindow mainWindow;
    std::unique_ptr<AppModel> model;
};

} // namespace

TEST(PrivacyExclusionRows, ListsAvailableExclusionsWithScopeAndIcon) {
    PrivacyDesk desk;
    QTemporaryDir icons;
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(icons.path() + "/editor.png"));
    desk.world.appIcons.byId.insert("org.example.Editor", AppIconSource{{}, icons.path() + "/editor.png"});
    desk.world.apps.install("org.example.Editor");
    desk.world.apps.setRunning({{"Notes", ""}});

    AppModel &m = *desk.model;
    const QList<PrivacyExclusion> all = {
        exclusion("Velmora", ownDesktopFileId()),            // this app: always listed
        exclusion("Editor", "org.example.Editor"),           // installed
        exclusion("Editor", "org.example.Editor", " Inbox "), // a window of it
        exclusion("Gone", "org.example.Gone"),               // neither installed nor running
        exclusion("Notes", ""),                              // running, no ID
        exclusion("Notes", "", "Plans"),
        exclusion("Nobody", ""),                             // not running
        exclusion("Editor", "org.example.Editor", "   "),    // blank title: every window (a duplicate)
    };
    for (const PrivacyExclusion &e : all)
        m.addPrivacyExclusion(e);
    // The last one repeats the whole-app Editor exclusion and is dropped.
    ASSERT_EQ(m.privacyExclusions().size(), all.size() - 1);

    struct Row { QString name, scope; bool wholeApp, icon; };
    const QList<Row> expected = {
        {"Velmora", "Every window", true, true}, // its own icon, installed or not
        {"Editor", "Every window", true, true},
        {"Editor", " Inbox ", false, true},
        {"Notes", "Every window", true, false},
        {"Notes", "Plans", false, false},
    };
    const QList<ExclusionRow> rows = exclusionRows(m.privacyExclusions(), desk.world.apps);
    ASSERT_EQ(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows.at(i).appName, expected.at(i).name);
        EXPECT_EQ(rows.at(i).scopeLabel, expected.at(i).scope);
        EXPECT_EQ(rows.at(i).wholeApp, expected.at(i).wholeApp);
        EXPECT_EQ(rows.at(i).icon.has_value(), expected.at(i).icon);
    }
    EXPECT_EQ(rows.at(1).id, all.at(1).id);

    // The widget shows the same rows and removes exactly the clicked one,
    // also among rows of the same app.
    ExclusionListSection section(m);
    ASSERT_EQ(section.rows().size(), expected.size());
    QWidget *inbox = section.rows().at(2);
    EXPECT_EQ(inbox->objectName(), "settings.exclusion");
    auto *remove = inbox->findChild<QToolButton *>("settings.exclusion.remove");
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->accessibleName(), "Remove Editor");
    EXPECT_EQ(remove->toolTip(), "Remove");
    EXPECT_FALSE(inbox->findChild<QLabel *>("settings.exclusion.icon")->property("fallback").toBool());
    EXPECT_TRUE(section.rows().at(4)->findChild<QLabel *>("settings.exclusion.icon")->property("fallback").toBool());
    remove->click();
    ASSERT_EQ(section.rows().size(), expected.size() - 1);
    EXPECT_EQ(m.privacyExclusions().size(), all.size() - 2);
    EXPECT_TRUE(std::none_of(m.privacyExclusions().cbegin(), m.privacyExclusions().cend(),
                             [&](const PrivacyExclusion &e) { return e.id == all.at(2).id; }));
    EXPECT_EQ(m.privacyExclusions().at(1).id, all.at(1).id); // the app-wide one stays
}

TEST(PrivacyWindowPicker, RowLabels) {
    struct Case { OnScreenWindow window; QString scope, accessibility; };
    const Case cases[] = {
        {{1, "Editor", "org.example.Editor", "main.cpp"}, "main.cpp", "Editor, main.cpp"},
        {{2, "Editor", "org.example.Editor", ""}, "Every window", "Editor, every window"},
        {{3, "Unknown", "", " "}, " ", "Unknown,  "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.accessibility.toStdString());
        EXPECT_EQ(windowPickerScopeLabel(c.window), c.scope);
        EXPECT_EQ(windowPickerRowAccessibilityLabel(c.window), c.accessibility);
        const PrivacyExclusion e = windowExclusion(c.window);
        EXPECT_FALSE(e.id.isNull());
        EXPECT_EQ(e.appName, c.window.appName);
        EXPECT_EQ(e.bundleID, c.window.bundleID);
        EXPECT_EQ(e.windowTitle, c.window.title);
        EXPECT_TRUE(e.bundleNeedles.isEmpty() && e.nameNeedles.isEmpty());
    }
    EXPECT_NE(windowExclusion(cases[0].window).id, windowExclusion(cases[0].window).id);
}

TEST(PrivacyWindowPicker, APickedWindowIsSkippedByTheNextTick) {
    PrivacyDesk desk;
    desk.world.apps.install("org.example.Editor");
    desk.world.workspace.front = FrontApplication{10, "Editor", "org.example.Editor"};
    desk.world.windows.windows = QList<WindowInfo>{
        window(42, "Editor", "org.example.Editor", "secret.txt", 10),
        window(43, "Browser", "org.example.Browser", "News", 11),
    };
    desk.world.windowImages.windowImages.insert(42, SimWindowImages::solidImage(QSize(800, 600)));
    AppModel &m = *desk.model;
    desk.world.scheduler.runDue();
    desk.world.scheduler.advance(1.0);
    ASSERT_EQ(desk.model->watcher()->lastTickOutcome(), ScreenWatcher::TickOutcome::captured);

    int cancels = 0, picks = 0;
    PrivacyWindowPicker picker(
        desk.world.platform,
        [&](const OnScreenWindow &w) { ++picks; excludePickedWindow(m, w); }, [&] { ++cancels; });
    picker.resize(360, 300);
    picker.show();
    ASSERT_EQ(picker.list()->count(), 2); // Browser, then Editor
    EXPECT_EQ(picker.list()->item(1)->data(Qt::AccessibleTextRole).toString(), "Editor, secret.txt");
    EXPECT_EQ(picker.list()->item(1)->data(Qt::AccessibleDescriptionRole).toString(), "Excludes it from stills.");
    // A click on the row's empty right-hand part picks it.
    const QRect rect = picker.list()->visualItemRect(picker.list()->item(1));
    QTest::mouseClick(picker.list()->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 4, rect.center().y()));
    EXPECT_EQ(picks, 1);
    ASSERT_EQ(m.privacyExclusions().size(), 1);
    EXPECT_EQ(m.privacyExclusions().first().windowTitle, "secret.txt");

    desk.world.scheduler.advance(30.0);
    EXPECT_EQ(desk.model->watcher()->lastTickOutcome(), ScreenWatcher::TickOutcome::excluded);

    // Picking it again (the picker shown anew) adds nothing.
    picker.hide();
    picker.show();
    Q_EMIT picker.list()->itemActivated(picker.list()->item(1));
    EXPECT_EQ(picks, 2);
    EXPECT_EQ(m.privacyExclusions().size(), 1);
    EXPECT_EQ(cancels, 0);
}

TEST(PrivacyWindowPicker, EscapeCancelsThePickerButNotThePopupAroundIt) {
    SimWorld world;
    world.windows.windows = QList<WindowInfo>{};
    QWidget popup(nullptr, Qt::Popup);
    int cancels = 0;
    auto *picker = new PrivacyWindowPicker(world.platform, [](const OnScreenWindow &) {}, [&] { ++cancels; }, &popup);
    popup.resize(360, 300);
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    EXPECT_EQ(picker->list()->count(), 0); // nothing on screen: an empty list
    picker->list()->setFocus();
    QTest::keyClick(picker->list(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(popup.isVisible());
    // Also with the focus on the Cancel button.
    picker->cancelButton()->setFocus();
    QTest::keyClick(picker->cancelButton(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 2);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(picker->cancelButton()->objectName(), "settings.windowPicker.cancel");
    // Its title is a heading.
    QStringList headings;
    for (QLabel *label : picker->findChildren<QLabel *>())
        if (QAccessible::queryAccessibleInterface(label)->role() == QAccessible::Heading)
            headings << QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
    EXPECT_EQ(headings, QStringList{"On-screen windows"});
}

TEST(PrivacyExclusionRows, AnAppChosenInTheChooserBecomesAnExclusion) {
    QTemporaryDir data;
    const QString apps = data.path() + "/applications";
    writeFile(data.path() + "/bin/editor", "#!/bin/sh\n");
    QFile::setPermissions(data.path() + "/bin/editor", QFile::ReadOwner | QFile::ExeOwner);
    writeFile(apps + "/vendor/org.example.Editor.desktop",
              ("[Desktop Entry]\nType=Application\nName=Text Editor\nName[de]=Texteditor\nExec="
               + data.path() + "/bin/editor %U\n").toUtf8());
    writeFile(apps + "/notes.txt", "not an entry");
    DesktopEntryAppCatalog::Options options;
    options.applicationDirs = {apps};
    options.locale = "C";
    DesktopEntryAppCatalog catalog(options);

    PrivacyDesk desk;
    desk.world.platform.apps = &catalog;
    AppModel &m = *desk.model;
    m.openSettings();
    ASSERT_TRUE(m.showsSettings());

    struct Case { const char *what; std::optional<QString> choice; int added; QString name, id; };
    const Case cases[] = {
        {"cancelled", std::nullopt, 0, {}, {}},
        {"an installed app", "vendor-org.example.Editor", 1, "Text Editor", "vendor-org.example.Editor"},
        {"the same app again", "vendor-org.example.Editor", 0, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype before = m.privacyExclusions().size();
        desk.world.appChooser.choice = c.choice;
        std::optional<bool> shownDuringDialog;
        desk.world.appChooser.whileShown = [&] { shownDuringDialog = m.showsSettings(); };
        addAppToExclude(m);
        EXPECT_EQ(shownDuringDialog, false); // the popover is out of the dialog's way
        EXPECT_TRUE(m.showsSettings());      // and back afterwards
        ASSERT_EQ(m.privacyExclusions().size(), before + c.added);
        if (!c.added)
            continue;
        const PrivacyExclusion &e = m.privacyExclusions().last();
        EXPECT_EQ(e.appName, c.name);
        EXPECT_EQ(e.bundleID, c.id);
        EXPECT_TRUE(e.windowTitle.isEmpty());
    }
    EXPECT_EQ(desk.world.appChooser.messages.first(), "Choose an app to cut out of stills.");
    EXPECT_EQ(desk.world.appChooser.acceptLabels.first(), "Exclude");
    // The chooser was offered the catalog's applications, not its files.
    ASSERT_EQ(desk.world.appChooser.offered.size(), 1);
    EXPECT_EQ(desk.world.appChooser.offered.first().name, "Text Editor");
    // Chosen from the list, the app is installed, so its row shows.
    EXPECT_EQ(exclusionRows(m.privacyExclusions(), catalog).first().appName, "Text Editor");
}

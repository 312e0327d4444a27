#include "shell/ShellFixture.h"
#include "MenuTexts.h"

#include "shell/ReplayWindowAccess.h"
#include "settings/PermissionRequests.h"
#include "settings/StatusIcon.h"
#include "settings/WatcherMenuExtra.h"
#include "core/ReadableEdgesStyle.h"
#include "core/TextContrast.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

using namespace velmora;
using velmora::testing::ShellFixture;

namespace {

class MenuExtraTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        screenRecordingRequested() = false;
    }
    QStringList commandTitles(const WatcherMenuExtra &extra) const {
        QStringList titles;
        for (QAction *a : extra.menu()->actions())
            if (!a->isSeparator())
                titles << readText(a->text());
        return titles;
    }
};

TEST_F(MenuExtraTest, TitleIconAndItemsFollowTheStatusLive) {
    world.screenCapture.granted = true;
    world.allowScreenRecording();
    AppModel &m = makeModel();
    WatcherMenuExtra extra(m, menuExtraWindow([] {}));

    struct Row {
        const char *what;
        std::function<void()> change;
        QString title, icon, statusLine, watcherItem;
    };
    const Row rows[] = {
        {"watching", [] {}, "Velmora, Watching", "media-record", "Watching", "Pause"},
        {"paused", [&] { m.togglePause(); }, "Velmora, Paused", "media-playback-pause", "Paused", "Resume"},
        {"permission lost", [&] { m.updateScreenRecordingStatus(false); }, "Velmora, Needs Screen Recording",
         "dialog-warning", "Needs Screen Recording", "Open Screen Recording Settings…"},
        {"permission back, still paused", [&] { m.updateScreenRecordingStatus(true); }, "Velmora, Paused",
         "media-playback-pause", "Paused", "Resume"},
        {"resumed from the menu", [&] { extra.watcherAction()->trigger(); }, "Velmora, Watching", "media-record",
         "Watching", "Pause"},
    };
    for (const Row &r : rows) {
        r.change();
        EXPECT_EQ(extra.title(), r.title) << r.what;
        EXPECT_EQ(extra.trayIcon()->toolTip(), r.title) << r.what;
        EXPECT_EQ(extra.menu()->accessibleName(), r.title) << r.what;
        EXPECT_EQ(extra.iconName(), r.icon) << r.what;
        EXPECT_FALSE(extra.trayIcon()->icon().isNull()) << r.what;
        EXPECT_EQ(extra.statusLine()->text(), r.statusLine) << r.what;
        EXPECT_EQ(readText(extra.watcherAction()->text()), r.watcherItem) << r.what;
        EXPECT_EQ(commandTitles(extra),
                  (QStringList{r.statusLine, r.watcherItem, "Settings…", "Open Velmora", "Quit Velmora"}))
            << r.what;
    }
    for (QAction *a : extra.menu()->actions()) {
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
        EXPECT_EQ(a->isEnabled(), a != extra.statusLine()) << a->text().toStdString();
    }
}

TEST_F(MenuExtraTest, EveryStatusHasAVisibleIconThemedOrDrawn) {
    for (WatcherStatus s : {WatcherStatus::watching, WatcherStatus::paused, WatcherStatus::needsScreenRecording}) {
        const QImage image = statusIcon(s).pixmap(22, 22).toImage();
        ASSERT_FALSE(image.isNull());
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                painted += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(painted, 20) << rawValue(s).toStdString();
    }
}

// Without an icon theme the drawn icons stand out 3:1 from a black panel and
// from a white one, the paused one too: a tray's panel may be either.
TEST_F(MenuExtraTest, TheDrawnIconsStandOutOnADarkAndALightPanel) {
    const QString theme = QIcon::themeName();
    const QStringList paths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths({});
    QIcon::setThemeName(QStringLiteral("velmora-test-none"));
    for (WatcherStatus s : {WatcherStatus::watching, WatcherStatus::paused, WatcherStatus::needsScreenRecording}) {
        const QImage image = statusIcon(s).pixmap(22, 22).toImage();
        ASSERT_FALSE(image.isNull());
        QColor ink = Qt::transparent;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > ink.alpha())
                    ink = image.pixelColor(x, y);
        ASSERT_EQ(ink.alpha(), 255) << rawValue(s).toStdString();
        for (const QColor panel : {QColor(Qt::black), QColor(Qt::white)})
            EXPECT_GE(contrastRatio(ink, panel), minimumEdgeContrast)
                << rawValue(s).toStdString() << " " << ink.name().toStdString() << " on " << panel.name().toStdString();
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(theme);
}

TEST_F(MenuExtraTest, WindowItemsStoreTheirOpenActionOnlyWhenNoneIsStored) {
    AppModel &m = makeModel();
    ReplayWindowAccess access;
    m.setMainWindowAccess(&access);
    int menuOpens = 0, rootOpens = 0;
    WatcherMenuExtra extra(m, menuExtraWindow([&menuOpens] { ++menuOpens; }));

    // Before any main window was shown: the menu's own action opens one.
    extra.openAction()->trigger();
    EXPECT_EQ(menuOpens, 1);
    world.clock.advance(2);
    extra.settingsAction()->trigger();
    EXPECT_EQ(menuOpens, 2) << "settings without a window open the window";
    EXPECT_TRUE(m.settingsPendingWindow());

    // A stored action is kept.
    storedOpenWindowAction() = [&rootOpens] { ++rootOpens; };
    world.clock.advance(2);
    extra.openAction()->trigger();
    EXPECT_EQ(menuOpens, 2);
    EXPECT_EQ(rootOpens, 1);
    m.setMainWindowAccess(nullptr);
}

} // namespace

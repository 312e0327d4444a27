#include "SettingsFixture.h"

#include "settings/ExclusionListSection.h"
#include "settings/GeneralPane.h"
#include "settings/OpenAtLoginRow.h"
#include "settings/PrivacyPane.h"
#include "settings/PrivacyWindowPicker.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

using namespace velmora;
using velmora::testing::SettingsFixture;

namespace {

class PrivacyPopoverTest : public SettingsFixture {
protected:
    SettingsPopover *openPrivacy(AppModel &m) {
        m.openSettings();
        settle();
        SettingsPopover *popover = gear()->popover();
        if (popover)
            popover->setPane(SettingsPane::privacy);
        return popover;
    }
    static PrivacyPane *privacyPane(SettingsPopover *popover) {
        return popover->form() ? qobject_cast<PrivacyPane *>(popover->form()->widget()) : nullptr;
    }
};

} // namespace

TEST_F(PrivacyPopoverTest, AddWindowShowsThePickerInPlaceOfTheContentAndAPickReturns) {
    world.windows.windows = QList<WindowInfo>{[] {
        WindowInfo w;
        w.number = 7;
        w.ownerPid = 30;
        w.ownerName = "Terminal";
        w.bundleID = "org.example.Terminal";
        w.layer = 0;
        w.bounds = QRectF(0, 0, 640, 480);
        return w;
    }()};
    world.apps.install("org.example.Terminal");
    AppModel &m = startShell();
    const qsizetype before = m.privacyExclusions().size();
    SettingsPopover *popover = openPrivacy(m);
    ASSERT_TRUE(popover);
    ASSERT_TRUE(privacyPane(popover));
    const qsizetype rows = privacyPane(popover)->exclusions()->rows().size();

    // Escape in the picker goes back to the form; the settings stay open.
    privacyPane(popover)->exclusions()->addWindowButton()->click();
    ASSERT_TRUE(popover->pickingWindow());
    EXPECT_EQ(popover->form(), nullptr);
    EXPECT_FALSE(popover->findChild<QWidget *>("settings.pane")->isVisible());
    ASSERT_TRUE(popover->windowPicker());
    QTest::keyClick(popover->windowPicker()->list(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(popover->pickingWindow());
    EXPECT_TRUE(m.showsSettings());
    EXPECT_EQ(gear()->popover(), popover);
    ASSERT_TRUE(privacyPane(popover));
    EXPECT_EQ(m.privacyExclusions().size(), before);

    // Picking the untitled window excludes the whole app and brings the form back.
    privacyPane(popover)->exclusions()->addWindowButton()->click();
    QListWidget *list = popover->windowPicker()->list();
    ASSERT_EQ(list->count(), 1);
    Q_EMIT list->itemClicked(list->item(0));
    settle();
    EXPECT_FALSE(popover->pickingWindow());
    EXPECT_TRUE(popover->findChild<QWidget *>("settings.pane")->isVisible());
    ASSERT_EQ(m.privacyExclusions().size(), before + 1);
    EXPECT_EQ(m.privacyExclusions().last().appName, "Terminal");
    EXPECT_TRUE(m.privacyExclusions().last().windowTitle.isEmpty());
    ASSERT_TRUE(privacyPane(popover));
    EXPECT_EQ(privacyPane(popover)->exclusions()->rows().size(), rows + 1);
}

// "Add App…" offers the desktop's applications by name and icon (not files)
// and excludes the one chosen under its name and desktop-file ID.
TEST_F(PrivacyPopoverTest, AddAppOffersTheDesktopsAppsAndReopensTheSettingsAfterTheDialog) {
    const QList<InstalledApp> installed{{"Files", "org.gnome.Nautilus", {{"system-file-manager"}, {}}},
                                        {"Mail", "org.example.Mail", {{"mail-client"}, {}}}};
    world.apps.setInstalledApps(installed);
    world.appChooser.choice = "org.example.Mail";
    AppModel &m = startShell();
    SettingsPopover *popover = openPrivacy(m);
    ASSERT_TRUE(popover && privacyPane(popover));
    bool shownDuringDialog = true;
    // (The popover's deletion waits for the event loop, as it would
    // under a real modal dialog.)
    world.appChooser.whileShown = [&] { shownDuringDialog = m.showsSettings() || gear()->popover(); };
    privacyPane(popover)->exclusions()->addAppButton()->click();
    settle();
    EXPECT_FALSE(shownDuringDialog);
    EXPECT_TRUE(m.showsSettings());
    ASSERT_TRUE(gear()->popover());
    EXPECT_EQ(world.appChooser.offered, installed);
    EXPECT_EQ(world.appChooser.messages, QStringList{"Choose an app to cut out of stills."});
    EXPECT_EQ(world.appChooser.acceptLabels, QStringList{"Exclude"});
    EXPECT_EQ(m.privacyExclusions().last().appName, "Mail");
    EXPECT_EQ(m.privacyExclusions().last().bundleID, "org.example.Mail");
    EXPECT_TRUE(m.privacyExclusions().last().windowTitle.isEmpty());

    // Cancelled: nothing is added.
    const qsizetype before = m.privacyExclusions().size();
    world.appChooser.choice.reset();
    privacyPane(gear()->popover())->exclusions()->addAppButton()->click();
    settle();
    EXPECT_EQ(m.privacyExclusions().size(), before);
}

TEST_F(PrivacyPopoverTest, TheGeneralPaneStartsWithOpenAtLogin) {
    AppModel &m = startShell();
    m.openSettings();
    settle();
    ASSERT_TRUE(gear()->popover());
    gear()->popover()->setPane(SettingsPane::general);
    auto *general = qobject_cast<GeneralPane *>(gear()->popover()->form()->widget());
    ASSERT_TRUE(general && general->openAtLoginRow());
    QCheckBox *toggle = general->openAtLoginRow()->toggle();
    EXPECT_EQ(toggle->objectName(), "settings.openAtLogin");
    EXPECT_FALSE(toggle->isChecked());
    toggle->click();
    EXPECT_EQ(world.loginItem.calls, QStringList{"register"});
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(m.showsSettings());
}

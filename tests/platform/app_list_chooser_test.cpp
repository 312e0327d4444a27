#include "platform/AppListChooser.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

QList<InstalledApp> someApps(const QString &iconFile) {
    return {{"Files", "org.gnome.Nautilus", {{"no-such-icon-name"}, iconFile}},
            {"Mail", "org.example.Mail", {}},
            {"Terminal", "org.gnome.Terminal", {{}, iconFile}},
            {"Web", "firefox-esr", {}}};
}

} // namespace

// Typing narrows the list by name or desktop-file ID; arrows in the field
// move through what shows; Return chooses the current app.
TEST(AppListDialog, TypingNarrowsTheListAndReturnChoosesTheCurrentApp) {
    QTemporaryDir tmp;
    const QString icon = tmp.path() + "/icon.png";
    QImage(16, 16, QImage::Format_RGB32).save(icon);
    AppListDialog dialog(someApps(icon), "Choose an app to cut out of stills.", "Exclude");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.shownNames(), (QStringList{"Files", "Mail", "Terminal", "Web"}));
    EXPECT_EQ(dialog.acceptButton()->text(), "Exclude");
    // Each app with its icon where the entry names one that can be found.
    EXPECT_FALSE(dialog.list()->item(0)->icon().isNull());
    EXPECT_TRUE(dialog.list()->item(1)->icon().isNull());
    EXPECT_FALSE(dialog.list()->item(2)->icon().isNull());

    QTest::keyClicks(dialog.searchField(), "GNOME");
    EXPECT_EQ(dialog.shownNames(), (QStringList{"Files", "Terminal"}));
    QTest::keyClick(dialog.searchField(), Qt::Key_Down);
    EXPECT_EQ(dialog.list()->currentItem()->text(), "Terminal");
    dialog.searchField()->clear();
    QTest::keyClicks(dialog.searchField(), "nothing like it");
    EXPECT_TRUE(dialog.shownNames().isEmpty());
    EXPECT_FALSE(dialog.acceptButton()->isEnabled());
    QTest::keyClick(dialog.searchField(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible()) << "nothing to choose";
    dialog.searchField()->clear();
    QTest::keyClicks(dialog.searchField(), "ma");
    EXPECT_EQ(dialog.shownNames(), (QStringList{"Mail"}));
    QTest::keyClick(dialog.searchField(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(dialog.chosen());
    EXPECT_EQ(dialog.chosen()->desktopFileId, "org.example.Mail");
}

TEST(AppListChooser, EscapeChoosesNothing) {
    AppListChooser chooser;
    QTimer::singleShot(0, [] {
        if (QWidget *dialog = QApplication::activeModalWidget())
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_FALSE(chooser.chooseApp(someApps(QString()), "Choose an app to cut out of stills.", "Exclude"));
}

#include "LayoutChecks.h"
#include "MenuTexts.h"
#include "shell/ShellFixture.h"

#include "capture/AccessibilityPermission.h"
#include "capture/PrivacySettings.h"
#include "capture/ScreenRecordingSettings.h"
#include "capture/ScreenWatcher.h"
#include "platform/Permissions.h"
#include "platform/sim/SimBackgroundExecutor.h"
#include "settings/ConsentDialog.h"
#include "settings/PermissionRequests.h"
#include "settings/PrivacyDialog.h"
#include "settings/WatcherMenuExtra.h"
#include "shell/VelmoraCommands.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using velmora::testing::ShellFixture;

namespace {

constexpr qint64 kPid = 10;
constexpr quint32 kWindow = 42;
const FrontApplication editorApp{kPid, "Editor", "org.example.Editor"};

// An ordinary window in front, its pixels readable, the desktop's
// accessibility support on (a screen reader, say): everything Velmora could
// record, with no consent given yet.
class ConsentTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        screenRecordingRequested() = false;
        accessibilityPromptShown() = false;
        world.screenCapture.granted = true;
        world.accessibility.trusted = true;
        world.workspace.front = editorApp;
        WindowInfo w;
        w.number = kWindow;
        w.ownerPid = kPid;
        w.ownerName = "Editor";
        w.bundleID = "org.example.Editor";
        w.title = "notes.txt";
        w.layer = 0;
        w.bounds = QRectF(100, 100, 900, 600);
        world.windows.windows = QList<WindowInfo>{w};
        world.windowImages.windowImages.insert(kWindow, SimWindowImages::solidImage(QSize(900, 600)));
        world.accessibilityBackend.addApplication(kPid, "Editor");
    }
    void TearDown() override {
        setPrivacySettingsOpener({});
        ShellFixture::TearDown();
    }

    AppModel &open() {
        AppModel &m = makeModel();
        m.watcher()->setExecutor(&executor);
        installPrivacySettings(m);
        return m;
    }

    template <class T> static T *shown(const QString &objectName) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == objectName && w->isVisible())
                return qobject_cast<T *>(w);
        return nullptr;
    }
    static void click(QWidget *dialog, const QString &buttonName) {
        auto *button = dialog->findChild<QPushButton *>(buttonName);
        ASSERT_NE(button, nullptr) << buttonName.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    int stillFiles() const {
        return int(QDir(world.supportPath() + "/stills").entryList(QDir::Files).size());
    }

    SimBackgroundExecutor executor;
};

TEST_F(ConsentTest, NothingIsRecordedUntilAllowStillsWithinThirtySecondsAfterNoneOnceRevoked) {
    AppModel &m = open();
    world.scheduler.advance(120);
    EXPECT_EQ(m.status(), WatcherStatus::needsScreenRecording);
    EXPECT_FALSE(m.accessibilityTrusted());
    EXPECT_TRUE(m.samples().isEmpty());
    EXPECT_TRUE(m.tape().isEmpty());
    EXPECT_EQ(stillFiles(), 0);
    EXPECT_TRUE(world.windowImages.calls.isEmpty()) << "no pixels were read";

    // The request shows our own question; the answer comes from the click.
    requestScreenRecording(m);
    ConsentDialog *ask = shown<ConsentDialog>("consent.screenRecording");
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->findChild<QLabel *>("consent.needsX11"), nullptr) << "an X11 session needs no warning";
    EXPECT_TRUE(ask->findChild<QLabel *>("consent.staysHere")->text().contains("stays on this computer"));
    world.scheduler.advance(10);
    EXPECT_TRUE(m.samples().isEmpty()) << "an open question grants nothing";
    click(ask, "consent.allow");
    EXPECT_EQ(m.status(), WatcherStatus::watching);
    EXPECT_EQ(world.defaults.boolValue(ConsentKey::screenRecordingAllowed), true);
    world.scheduler.advance(30);
    EXPECT_GE(m.samples().size(), 1);
    EXPECT_TRUE(m.tape().isEmpty()) << "screen recording does not allow the tape";

    // Revoked in the privacy settings: capture stops there and then.
    ASSERT_TRUE(openScreenRecordingSettings());
    PrivacyDialog *privacy = shown<PrivacyDialog>("privacy");
    ASSERT_NE(privacy, nullptr);
    EXPECT_EQ(privacy->screenRecordingButton()->text(), "Revoke");
    click(privacy, "privacy.screenRecording.toggle");
    EXPECT_EQ(m.status(), WatcherStatus::needsScreenRecording);
    EXPECT_EQ(privacy->screenRecordingButton()->text(), "Allow");
    const qsizetype stills = m.samples().size();
    world.scheduler.advance(120);
    EXPECT_EQ(m.samples().size(), stills);
}

TEST_F(ConsentTest, TheTapeStartsOnlyOnAllowAndStopsAtOnceWhenRevoked) {
    AppModel &m = open();
    world.scheduler.advance(60);
    EXPECT_TRUE(m.tape().isEmpty());
    EXPECT_EQ(world.accessibilityBackend.observedPids(), QList<qint64>{});

    requestAccessibility(m);
    ConsentDialog *ask = shown<ConsentDialog>("consent.accessibility");
    ASSERT_NE(ask, nullptr);
    // It promises only what the tape records: the desktop reports no menu
    // choices, so none are taped.
    const QString records = ask->findChild<QLabel *>("consent.whatIsRecorded")->text();
    EXPECT_TRUE(records.startsWith("While capture runs, Velmora notes which app is in front and which control has "
                                   "focus."))
        << records.toStdString();
    EXPECT_FALSE(records.contains("menu")) << records.toStdString();
    world.accessibility.trusted = false; // the allow turns the desktop's support on again
    click(ask, "consent.allow");
    EXPECT_TRUE(world.accessibility.trusted);
    EXPECT_TRUE(m.accessibilityTrusted());
    ASSERT_FALSE(m.tape().isEmpty());
    EXPECT_EQ(m.tape().first().appName, "Editor");

    ASSERT_TRUE(openAccessibilitySettings());
    PrivacyDialog *privacy = shown<PrivacyDialog>("privacy");
    ASSERT_NE(privacy, nullptr);
    click(privacy, "privacy.accessibility.toggle");
    EXPECT_FALSE(m.accessibilityTrusted());
    EXPECT_TRUE(world.accessibility.trusted) << "revoking leaves the desktop's support to others";
    EXPECT_EQ(world.accessibilityBackend.observedPids(), QList<qint64>{}) << "nothing observed any more";
    const qsizetype events = m.tape().size();
    world.accessibilityBackend.addApplication(kPid + 1, "Mail");
    world.workspace.front = FrontApplication{kPid + 1, "Mail", "org.example.Mail"};
    world.scheduler.advance(60);
    EXPECT_EQ(m.tape().size(), events);
}

TEST_F(ConsentTest, DontAllowOrClosingGrantsNothingAndGoesOnToThePrivacySettings) {
    struct Case {
        const char *what;
        std::function<void(ConsentDialog *)> answer;
    };
    const Case cases[] = {
        {"Don't Allow", [](ConsentDialog *d) { click(d, "consent.dontAllow"); }},
        {"closed", [](ConsentDialog *d) { d->close(); }},
        {"Escape", [](ConsentDialog *d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"Return: Don't Allow is the default", [](ConsentDialog *d) { QTest::keyClick(d, Qt::Key_Return); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        screenRecordingRequested() = false;
        AppModel &m = open();
        requestScreenRecording(m);
        ConsentDialog *ask = shown<ConsentDialog>("consent.screenRecording");
        ASSERT_NE(ask, nullptr);
        c.answer(ask);
        QApplication::processEvents();
        EXPECT_EQ(shown<ConsentDialog>("consent.screenRecording"), nullptr);
        EXPECT_NE(world.defaults.boolValue(ConsentKey::screenRecordingAllowed), true);
        // The action goes on to the privacy settings, where the user may
        // still allow it, and polls for a while.
        PrivacyDialog *privacy = shown<PrivacyDialog>("privacy");
        ASSERT_NE(privacy, nullptr);
        EXPECT_EQ(m.activePollCount(), 1);
        privacy->close();
        QApplication::processEvents();
        world.scheduler.advance(60);
        EXPECT_TRUE(m.samples().isEmpty());
        EXPECT_EQ(m.activePollCount(), 0) << "45 checks at most";

        // A second action (the tray item) goes there at once and polls.
        WatcherMenuExtra extra(m, menuExtraWindow([] {}));
        extra.watcherAction()->trigger();
        EXPECT_EQ(shown<ConsentDialog>("consent.screenRecording"), nullptr) << "asked once per run";
        privacy = shown<PrivacyDialog>("privacy");
        ASSERT_NE(privacy, nullptr);
        EXPECT_EQ(m.activePollCount(), 1);
        privacy->close();
        QApplication::processEvents();
    }
}

TEST_F(ConsentTest, AlreadyGrantedOnlySetsTheStatusAndTheTrust) {
    world.allowScreenRecording();
    world.allowAccessibility();
    AppModel &m = open();
    m.updateScreenRecordingStatus(false);
    requestScreenRecording(m);
    requestAccessibility(m);
    EXPECT_EQ(m.status(), WatcherStatus::watching);
    EXPECT_TRUE(m.accessibilityTrusted());
    EXPECT_EQ(shown<ConsentDialog>("consent.screenRecording"), nullptr);
    EXPECT_EQ(shown<ConsentDialog>("consent.accessibility"), nullptr);
    EXPECT_EQ(m.activePollCount(), 0);
}

TEST_F(ConsentTest, AnUnreadableSessionIsExplainedAndAllowDoesNotStartCapture) {
    world.screenCapture.granted = false; // Wayland, or an XWayland server
    AppModel &m = open();
    requestScreenRecording(m);
    ConsentDialog *ask = shown<ConsentDialog>("consent.screenRecording");
    ASSERT_NE(ask, nullptr);
    auto *note = ask->findChild<QLabel *>("consent.needsX11");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().contains("Velmora needs an X11 session"));
    click(ask, "consent.allow");
    EXPECT_EQ(m.status(), WatcherStatus::needsScreenRecording);
    // Not granted: on to the privacy settings, which say why, and a poll.
    PrivacyDialog *privacy = shown<PrivacyDialog>("privacy");
    ASSERT_NE(privacy, nullptr);
    EXPECT_EQ(m.activePollCount(), 1);
    world.scheduler.advance(60);
    EXPECT_TRUE(m.samples().isEmpty());

    EXPECT_TRUE(privacy->screenRecordingState()->text().contains("Velmora needs an X11 session"));
    EXPECT_EQ(privacy->screenRecordingButton()->text(), "Revoke") << "the consent itself is kept";
}

TEST_F(ConsentTest, ThePrivacyDialogFollowsGrantsMadeElsewhere) {
    AppModel &m = open();
    PrivacyDialog *privacy = showPrivacyDialog(m);
    EXPECT_EQ(privacy->screenRecordingButton()->text(), "Allow");
    EXPECT_EQ(privacy->accessibilityButton()->text(), "Allow");
    EXPECT_EQ(privacy->screenRecordingButton()->accessibleName(), "Allow Screen Recording");
    allowScreenRecording(m);
    allowAccessibility(m);
    EXPECT_EQ(privacy->screenRecordingButton()->text(), "Revoke");
    EXPECT_EQ(privacy->accessibilityButton()->text(), "Revoke");
    EXPECT_EQ(showPrivacyDialog(m), privacy) << "one privacy window";

    // The desktop's support turned off by someone else: the button turns it on.
    world.accessibility.trusted = false;
    m.refreshAccessibilityTrust();
    EXPECT_EQ(privacy->accessibilityButton()->text(), "Turn On");
    click(privacy, "privacy.accessibility.toggle");
    EXPECT_TRUE(m.accessibilityTrusted());
}

// The consent's footnote names the window that holds the grant and the menu
// item, as the menu spells it, that opens that window.
TEST_F(ConsentTest, TheConsentNamesTheWindowThatHoldsItsGrantAndTheMenuItemThatOpensIt) {
    struct Case {
        ConsentSubject subject;
        const char *dialog;
        const char *grant;
        const char *toggle;
    };
    const Case cases[] = {
        {ConsentSubject::screenRecording, "consent.screenRecording", "Screen Recording", "privacy.screenRecording.toggle"},
        {ConsentSubject::accessibility, "consent.accessibility", "Accessibility", "privacy.accessibility.toggle"},
    };
    AppModel &m = open();
    QMenuBar bar;
    VelmoraCommands commands(&bar, &m);
    QAction *item = commands.screenRecordingSettingsAction();
    auto *menu = qobject_cast<QMenu *>(item->parent());
    ASSERT_NE(menu, nullptr);
    const QString menuPath = readText(menu->title()) + QStringLiteral(" ▸ ") + readText(item->text());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dialog);
        ConsentDialog *ask = showConsentDialog(c.subject, true, {});
        const QString footnote = ask->findChild<QLabel *>("consent.changeLater")->text();
        ask->close();
        QApplication::processEvents();
        EXPECT_TRUE(footnote.contains(menuPath)) << footnote.toStdString();
        EXPECT_TRUE(footnote.contains(c.grant)) << footnote.toStdString();

        item->trigger();
        PrivacyDialog *privacy = shown<PrivacyDialog>("privacy");
        ASSERT_NE(privacy, nullptr);
        EXPECT_TRUE(footnote.contains(privacy->windowTitle())) << footnote.toStdString();
        auto *toggle = privacy->findChild<QPushButton *>(c.toggle);
        ASSERT_NE(toggle, nullptr);
        EXPECT_TRUE(toggle->isVisible());
        privacy->close();
        QApplication::processEvents();
    }
}

// Made as small as they let themselves be, and at wider sizes, the consent
// dialogs and the privacy window keep every line of their paragraphs.
TEST_F(ConsentTest, AtAnyWidthTheDialogsAreTallEnoughForTheirParagraphs) {
    AppModel &m = open();
    struct Case {
        const char *what;
        std::function<QDialog *()> show;
    };
    const Case cases[] = {
        {"screen recording", [] { return showConsentDialog(ConsentSubject::screenRecording, true, {}); }},
        {"screen recording, session unreadable",
         [] { return showConsentDialog(ConsentSubject::screenRecording, false, {}); }},
        {"accessibility", [] { return showConsentDialog(ConsentSubject::accessibility, true, {}); }},
        {"privacy", [&] { return showPrivacyDialog(m); }},
    };
    for (const Case &c : cases) {
        QDialog *dialog = c.show();
        ASSERT_NE(dialog, nullptr) << c.what;
        QApplication::processEvents();
        for (const int width : {1, dialog->minimumWidth() + 40, 900}) {
            dialog->resize(width, 1);
            QApplication::processEvents();
            const QStringList clipped = clippedLabels(dialog);
            EXPECT_TRUE(clipped.isEmpty()) << c.what << " at " << dialog->width() << "×" << dialog->height() << ": "
                                           << clipped.join(QStringLiteral("; ")).toStdString();
        }
        dialog->close();
        QApplication::processEvents();
    }
}

// A style that puts the desktop's icons on standard dialog buttons, as many
// desktop styles do.
class ButtonIconsStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// "Done" ends the privacy dialog through its button box as an accepting
// button, and carries no closing ✕ even where standard buttons have icons.
TEST_F(ConsentTest, ThePrivacyDialogsDoneAcceptsAndCarriesNoIcon) {
    AppModel &m = open();
    auto *style = new ButtonIconsStyle;
    style->setParent(qApp);
    QStyle *before = QApplication::style();
    const QString beforeName = before->name();
    QApplication::setStyle(style);
    PrivacyDialog *privacy = showPrivacyDialog(m);
    auto *done = privacy->findChild<QPushButton *>("privacy.done");
    ASSERT_NE(done, nullptr);
    auto *box = qobject_cast<QDialogButtonBox *>(done->parentWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(done->text(), "Done");
    EXPECT_TRUE(done->icon().isNull());
    EXPECT_EQ(box->buttonRole(done), QDialogButtonBox::AcceptRole);
    QSignalSpy finished(privacy, &QDialog::finished);
    QTest::mouseClick(done, Qt::LeftButton);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().first().toInt(), int(QDialog::Accepted));
    QApplication::processEvents();
    QApplication::setStyle(beforeName);
}

} // namespace

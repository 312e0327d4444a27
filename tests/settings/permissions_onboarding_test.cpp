#include "SettingsFixture.h"

#include "capture/AccessibilityPermission.h"
#include "settings/AccessibleValue.h"
#include "settings/ConsentDialog.h"
#include "settings/OnboardingView.h"
#include "settings/PermissionExplainer.h"
#include "settings/PermissionGrantRow.h"
#include "replay/window/DayTitlePicker.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace velmora;
using velmora::testing::ShellFixture;

namespace {

class PermissionsTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        screenRecordingRequested() = false;
    }
};

// The consent dialog on screen, if any.
ConsentDialog *shownConsent() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<ConsentDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

TEST_F(PermissionsTest, ScreenRecordingRequestStates) {
    enum class Answer { none, allow, dontAllow };
    struct Row {
        const char *what;
        bool allowedBefore, askedBefore;
        Answer answer;  // to the consent dialog; none: no dialog comes
        bool polling;   // a poll runs afterwards
        WatcherStatus status;
    };
    const Row rows[] = {
        {"already allowed", true, false, Answer::none, false, WatcherStatus::watching},
        {"first ask, allowed", false, false, Answer::allow, false, WatcherStatus::watching},
        {"first ask, refused", false, false, Answer::dontAllow, true, WatcherStatus::needsScreenRecording},
        {"asked before in this run", false, true, Answer::none, true, WatcherStatus::needsScreenRecording},
    };
    for (const Row &r : rows) {
        SimWorld w;
        w.screenCapture.granted = true;
        if (r.allowedBefore)
            w.allowScreenRecording();
        screenRecordingRequested() = r.askedBefore;
        AppModel m(w.platform);
        requestScreenRecording(m);
        ConsentDialog *ask = shownConsent();
        EXPECT_EQ(ask != nullptr, r.answer != Answer::none) << r.what;
        if (ask)
            (r.answer == Answer::allow ? ask->allowButton() : ask->dontAllowButton())->click();
        EXPECT_EQ(m.activePollCount() > 0, r.polling) << r.what;
        EXPECT_EQ(m.status(), r.status) << r.what;
        EXPECT_TRUE(screenRecordingRequested() || r.allowedBefore) << r.what;
    }
}

TEST_F(PermissionsTest, APollFollowsALaterGrant) {
    AppModel &m = makeModel();
    screenRecordingRequested() = true; // the user was asked earlier in this run
    requestScreenRecording(m);
    ASSERT_GT(m.activePollCount(), 0);
    world.scheduler.advance(3);
    world.screenCapture.granted = true;
    world.allowScreenRecording();
    world.scheduler.advance(1);
    EXPECT_EQ(m.status(), WatcherStatus::watching);
    EXPECT_EQ(m.activePollCount(), 0);
}

TEST_F(PermissionsTest, AccessibilityGrantStates) {
    struct Row {
        const char *what;
        bool allowedBefore;
        bool clickAllow; // the answer to the consent dialog, when one comes
        bool trustedAfter;
        bool polling; // a poll of the trust runs afterwards
    };
    const Row rows[] = {
        {"already trusted", true, false, true, false},
        {"allowed on request", false, true, true, false},
        {"refused", false, false, false, true},
    };
    for (const Row &r : rows) {
        SimWorld w;
        accessibilityPromptShown() = false;
        if (r.allowedBefore) {
            w.accessibility.trusted = true;
            w.allowAccessibility();
        }
        AppModel m(w.platform);
        grantAccessibility(m);
        if (ConsentDialog *ask = shownConsent())
            (r.clickAllow ? ask->allowButton() : ask->dontAllowButton())->click();
        EXPECT_EQ(m.accessibilityTrusted(), r.trustedAfter) << r.what;
        EXPECT_EQ(m.activePollCount(), r.polling ? 1 : 0) << r.what;
    }
    accessibilityPromptShown() = false;
}

TEST_F(PermissionsTest, GrantRowsShowButtonOrOnAndFollowTheModel) {
    AppModel &m = makeModel();
    std::unique_ptr<PermissionGrantRow> screen(makeScreenRecordingRow(m));
    std::unique_ptr<PermissionGrantRow> access(makeAccessibilityRow(m));
    screen->show();
    access->show();
    EXPECT_EQ(screen->objectName(), "permission.ScreenRecording");
    EXPECT_EQ(access->objectName(), "permission.Accessibility");
    EXPECT_EQ(screen->button()->accessibleName(), "Grant Screen Recording");
    EXPECT_TRUE(screen->button()->isVisible());
    EXPECT_FALSE(screen->onLabel()->isVisible());
    EXPECT_EQ(accessibleValue(screen->texts()), "Off");

    world.screenCapture.granted = true;
    screen->button()->click();
    ASSERT_NE(shownConsent(), nullptr) << "the grant asks in our own dialog";
    shownConsent()->allowButton()->click();
    EXPECT_EQ(m.status(), WatcherStatus::watching);
    EXPECT_FALSE(screen->button()->isVisible());
    EXPECT_TRUE(screen->onLabel()->isVisible());
    EXPECT_EQ(accessibleValue(screen->texts()), "On");

    world.accessibility.trusted = true;
    world.allowAccessibility();
    m.refreshAccessibilityTrust();
    EXPECT_EQ(accessibleValue(access->texts()), "On");
    EXPECT_FALSE(access->button()->isVisible());
}

TEST_F(PermissionsTest, ExplainerNamesTheX11SessionOnWayland) {
    AppModel &m = makeModel();
    PermissionExplainer x11(m, false);
    PermissionExplainer wayland(m, true);
    EXPECT_EQ(x11.title()->text(), "Screen Recording Required");
    EXPECT_EQ(wayland.title()->text(), "X11 Session Required");
    EXPECT_TRUE(wayland.message()->text().contains("X11 session"));
    EXPECT_EQ(x11.button()->objectName(), "permissions.openScreenRecording");
    world.screenCapture.granted = true;
    world.allowScreenRecording();
    x11.show(); // coming on screen re-reads the permissions
    EXPECT_EQ(m.status(), WatcherStatus::watching);
}

TEST_F(PermissionsTest, TheExplainerShowsItsSymbolQuietlyUnderAHeadingTitle) {
    AppModel &m = makeModel();
    PermissionExplainer explainer(m, false);
    explainer.show();
    QAccessibleInterface *title = QAccessible::queryAccessibleInterface(explainer.title());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->role(), QAccessible::Heading);
    EXPECT_EQ(title->text(QAccessible::Name), "Screen Recording Required");

    // The symbol: 36 points, in the secondary colour, passed by screen readers.
    QWidget *symbol = explainer.symbol();
    ASSERT_NE(symbol, nullptr);
    EXPECT_TRUE(symbol->isVisible());
    EXPECT_LT(symbol->y(), explainer.title()->y());
    EXPECT_EQ(symbol->size(), QSize(36, 36));
    // Drawn in the colour of the secondary text under it.
    const QImage image = symbol->grab().toImage();
    const QRgb secondary = explainer.message()->palette().color(QPalette::WindowText).rgb();
    EXPECT_EQ(symbol->palette().color(QPalette::WindowText).rgb(), secondary);
    bool inSecondary = false;
    for (int y = 0; y < image.height() && !inSecondary; ++y)
        for (int x = 0; x < image.width() && !inSecondary; ++x)
            inSecondary = image.pixel(x, y) == secondary;
    EXPECT_TRUE(inSecondary);
    QAccessibleInterface *symbolElement = QAccessible::queryAccessibleInterface(symbol);
    ASSERT_NE(symbolElement, nullptr);
    EXPECT_TRUE(symbolElement->state().invisible);
}

TEST_F(PermissionsTest, AGrantedRowsOnLabelIsLeftToTheRowsValue) {
    AppModel &m = makeModel();
    world.screenCapture.granted = true;
    world.allowScreenRecording();
    m.updateScreenRecordingStatus(true);
    std::unique_ptr<PermissionGrantRow> row(makeScreenRecordingRow(m));
    row->show();
    ASSERT_TRUE(row->onLabel()->isVisible());
    EXPECT_EQ(accessibleValue(row->texts()), "On");
    QAccessibleInterface *on = QAccessible::queryAccessibleInterface(row->onLabel());
    ASSERT_NE(on, nullptr);
    EXPECT_TRUE(on->state().invisible);
}

// ---------------------------------------------------------------- onboarding

class OnboardingTest : public ShellFixture {};

TEST_F(OnboardingTest, ContinueRules) {
    struct Row {
        const char *what;
        bool screenRecording, accessibility;
        bool enabled;
        const char *hint;
    };
    const Row rows[] = {
        {"nothing allowed", false, false, false, "Unavailable until Screen Recording is on."},
        {"only accessibility", false, true, false, "Unavailable until Screen Recording is on."},
        {"screen recording", true, false, true, "Opens Replay."},
        {"both", true, true, true, "Opens Replay."},
    };
    for (const Row &r : rows) {
        world.screenCapture.granted = r.screenRecording;
        world.accessibility.trusted = r.accessibility;
        world.allowScreenRecording();
        world.allowAccessibility();
        AppModel &m = makeModel();
        OnboardingView view(m);
        view.show();
        QApplication::processEvents();
        QPushButton *cont = view.continueButton();
        EXPECT_EQ(cont->objectName(), "onboarding.continue");
        EXPECT_EQ(cont->isEnabled(), r.enabled) << r.what;
        EXPECT_EQ(cont->accessibleDescription(), r.hint) << r.what;
        // Return clicks Continue only while it is enabled.
        view.activateWindow();
        QTest::keyClick(&view, Qt::Key_Return);
        EXPECT_EQ(m.hasCompletedOnboarding(), r.enabled) << r.what;
        model.reset();
    }
}

// A screen reader reads a picker by its label and its choice as the value,
// not the choice as its name, and its opened list by the same label: the
// onboarding's slot length and the day picker.
TEST_F(OnboardingTest, PickersAreNamedByTheirLabelsNotByTheirChoice) {
    AppModel &m = makeModel();
    OnboardingView view(m);
    DayTitlePicker day(m);
    const struct {
        QComboBox *box;
        const char *name;
    } cases[] = {{view.slotGrainPicker(), "Group stills every"}, {&day, "Day"}};
    for (const auto &c : cases) {
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(c.box);
        ASSERT_NE(element, nullptr) << c.name;
        EXPECT_EQ(element->role(), QAccessible::ComboBox) << c.name;
        EXPECT_EQ(element->text(QAccessible::Name).toStdString(), c.name);
        EXPECT_EQ(element->text(QAccessible::Value), c.box->currentText()) << c.name;
        ASSERT_EQ(element->childCount(), 1) << c.name;
        EXPECT_EQ(element->child(0)->text(QAccessible::Name).toStdString(), c.name) << "its list of choices";
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view.slotGrainPicker())->text(QAccessible::Value), "15 minutes");
}

TEST_F(OnboardingTest, ShowsTheLabelsReReadsPermissionsAndPicksTheSlotLength) {
    AppModel &m = makeModel();
    OnboardingView view(m);
    EXPECT_EQ(view.objectName(), "onboarding");
    EXPECT_EQ(view.accessibleName(), "Set up Velmora");
    EXPECT_EQ(view.slotGrainPicker()->objectName(), "onboarding.slotGrain");
    EXPECT_FALSE(view.continueButton()->isEnabled());
    world.screenCapture.granted = true; // allowed while the screen was away
    world.allowScreenRecording();
    view.show();
    EXPECT_TRUE(view.continueButton()->isEnabled());
    EXPECT_TRUE(view.screenRecordingRow()->isGranted());

    Q_EMIT view.slotGrainPicker()->activated(3);
    EXPECT_EQ(m.slotGrain(), SlotGrain::oneHour);
    EXPECT_EQ(world.defaults.integerValue("slotGrainMinutes"), 60);
    view.continueButton()->click();
    EXPECT_TRUE(m.hasCompletedOnboarding());
    EXPECT_EQ(world.defaults.boolValue("hasCompletedOnboarding"), true);
}

} // namespace

// Every text of the setup screen gets the height it needs at the width it is
// given, in a window as wide as the main window (a form narrower than its
// window, centred in it) and in a narrow one: nothing is cut, descenders
// included.
TEST_F(OnboardingTest, EveryTextGetsTheHeightItNeeds) {
    AppModel &m = makeModel();
    for (const QSize size : {QSize(1180, 740), QSize(600, 700)}) {
        SCOPED_TRACE(size.width());
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *view = new OnboardingView(m);
        layout->addWidget(view);
        window.resize(size);
        window.show();
        QApplication::processEvents();
        int checked = 0;
        for (QLabel *label : view->findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
            EXPECT_GE(label->height(), needed) << label->text().toStdString();
            ++checked;
        }
        EXPECT_GT(checked, 4);
    }
}

#include "SettingsFixture.h"

#include "settings/AccessibleValue.h"
#include "settings/OnboardingView.h"
#include "settings/PermissionExplainer.h"
#include "settings/PermissionGrantRow.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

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

TEST_F(PermissionsTest, ScreenRecordingRequestStates) {
    struct Row {
        const char *what;
        bool grantedBefore, grantOnRequest, askedBefore;
        int requests;   // times the user was asked
        bool polling;   // a poll runs afterwards
        WatcherStatus status;
    };
    const Row rows[] = {
        {"already allowed", true, false, false, 0, false, WatcherStatus::watching},
        {"first ask, allowed", false, true, false, 1, false, WatcherStatus::watching},
        {"first ask, refused", false, false, false, 1, true, WatcherStatus::needsScreenRecording},
        {"asked before in this run", false, true, true, 0, true, WatcherStatus::needsScreenRecording},
    };
    for (const Row &r : rows) {
        world.screenCapture = {};
        world.screenCapture.granted = r.grantedBefore;
        world.screenCapture.grantOnRequest = r.grantOnRequest;
        screenRecordingRequested() = r.askedBefore;
        AppModel &m = makeModel();
        requestScreenRecording(m);
        EXPECT_EQ(world.screenCapture.requestCalls, r.requests) << r.what;
        EXPECT_EQ(m.activePollCount() > 0, r.polling) << r.what;
        EXPECT_EQ(m.status(), r.status) << r.what;
        EXPECT_TRUE(screenRecordingRequested() || r.grantedBefore) << r.what;
        model.reset();
    }
}

TEST_F(PermissionsTest, APollFollowsALaterGrant) {
    AppModel &m = makeModel();
    requestScreenRecording(m); // refused: poll
    ASSERT_GT(m.activePollCount(), 0);
    world.scheduler.advance(3);
    world.screenCapture.granted = true;
    world.scheduler.advance(1);
    EXPECT_EQ(m.status(), WatcherStatus::watching);
    EXPECT_EQ(m.activePollCount(), 0);
}

TEST_F(PermissionsTest, AccessibilityGrantStates) {
    struct Row {
        const char *what;
        bool trustedBefore, grantOnRequest;
        bool trustedAfter, polling;
    };
    const Row rows[] = {
        {"already trusted", true, false, true, false},
        {"allowed on request", false, true, true, false},
        {"refused", false, false, false, true},
    };
    for (const Row &r : rows) {
        world.accessibility = {};
        world.accessibility.trusted = r.trustedBefore;
        world.accessibility.grantOnRequest = r.grantOnRequest;
        AppModel &m = makeModel();
        grantAccessibility(m);
        EXPECT_EQ(m.accessibilityTrusted(), r.trustedAfter) << r.what;
        EXPECT_EQ(m.activePollCount() > 0, r.polling) << r.what;
        model.reset();
    }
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

    world.screenCapture.grantOnRequest = true;
    screen->button()->click();
    EXPECT_EQ(m.status(), WatcherStatus::watching);
    EXPECT_FALSE(screen->button()->isVisible());
    EXPECT_TRUE(screen->onLabel()->isVisible());
    EXPECT_EQ(accessibleValue(screen->texts()), "On");

    world.accessibility.trusted = true;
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
    x11.show(); // coming on screen re-reads the permissions
    EXPECT_EQ(m.status(), WatcherStatus::watching);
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

TEST_F(OnboardingTest, ShowsTheLabelsReReadsPermissionsAndPicksTheSlotLength) {
    AppModel &m = makeModel();
    OnboardingView view(m);
    EXPECT_EQ(view.objectName(), "onboarding");
    EXPECT_EQ(view.accessibleName(), "Set up Velmora");
    EXPECT_EQ(view.slotGrainPicker()->objectName(), "onboarding.slotGrain");
    EXPECT_FALSE(view.continueButton()->isEnabled());
    world.screenCapture.granted = true; // allowed while the screen was away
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

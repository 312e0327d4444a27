#include "platform/sim/SimLoginItem.h"
#include "settings/OpenAtLoginRow.h"
#include "settings/OpenAtLoginSetting.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "capture/QtPrinting.h"

using namespace velmora;

namespace {

constexpr auto kUnknown = static_cast<LoginItemStatus>(7);

} // namespace

TEST(OpenAtLoginSetting, EachStatusShowsItsToggleSubtitleAndButtons) {
    struct Case {
        LoginItemStatus status;
        bool on;
        QString subtitle;
        bool approval;
    };
    const Case cases[] = {
        {LoginItemStatus::notRegistered, false, "", false},
        {LoginItemStatus::enabled, true, "", false},
        {LoginItemStatus::requiresApproval, false, "Off until you allow Velmora in Login Items settings.", true},
        {LoginItemStatus::notFound, false,
         "Your desktop couldn’t find a login item for Velmora. Turn this on to register it.", false},
        {kUnknown, false, "Login status is unavailable.", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.status));
        SimLoginItem item;
        item.currentStatus = c.status;
        OpenAtLoginRow row(item);
        EXPECT_EQ(row.setting().isOn(), c.on);
        EXPECT_EQ(row.toggle()->isChecked(), c.on);
        EXPECT_EQ(row.setting().subtitle(), c.subtitle);
        EXPECT_EQ(row.subtitle()->text(), c.subtitle);
        EXPECT_EQ(row.subtitle()->isVisibleTo(&row), !c.subtitle.isEmpty());
        EXPECT_EQ(row.approveButton()->isVisibleTo(&row), c.approval);
        EXPECT_EQ(row.cancelRequestButton()->isVisibleTo(&row), c.approval);
        EXPECT_FALSE(row.errorLabel()->isVisibleTo(&row));
        EXPECT_TRUE(item.calls.isEmpty()); // showing it changes nothing
    }
}

TEST(OpenAtLoginSetting, TurningOnOrOffMakesTheCallTheStatusAsks) {
    struct Case {
        LoginItemStatus before;
        bool wanted;
        QStringList calls;
        LoginItemStatus after;
    };
    const Case cases[] = {
        {LoginItemStatus::notRegistered, true, {"register"}, LoginItemStatus::enabled},
        {LoginItemStatus::enabled, true, {}, LoginItemStatus::enabled},
        {LoginItemStatus::requiresApproval, true, {"openSettings"}, LoginItemStatus::requiresApproval},
        {LoginItemStatus::notFound, true, {"register"}, LoginItemStatus::enabled},
        {kUnknown, true, {"register"}, LoginItemStatus::enabled},
        {LoginItemStatus::notRegistered, false, {}, LoginItemStatus::notRegistered},
        {LoginItemStatus::enabled, false, {"unregister"}, LoginItemStatus::notRegistered},
        {LoginItemStatus::requiresApproval, false, {"unregister"}, LoginItemStatus::notRegistered},
        {LoginItemStatus::notFound, false, {}, LoginItemStatus::notFound},
        {kUnknown, false, {}, kUnknown},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.before) << (c.wanted ? " on" : " off"));
        SimLoginItem item;
        item.currentStatus = c.before;
        OpenAtLoginSetting setting(item);
        setting.setOpenAtLogin(c.wanted);
        EXPECT_EQ(item.calls, c.calls);
        EXPECT_EQ(setting.status(), c.after);
        EXPECT_FALSE(setting.errorMessage());
    }
}

// A click that leaves the status as it was still leaves the toggle showing it.
TEST(OpenAtLoginSetting, TheToggleShowsTheStatusAfterAClickThatChangesNothing) {
    // Registering or unregistering leaves each of these as it was; from
    // requiresApproval the click only opens the settings.
    const LoginItemStatus cases[] = {LoginItemStatus::notFound, LoginItemStatus::notRegistered, kUnknown,
                                     LoginItemStatus::requiresApproval, LoginItemStatus::enabled};
    for (const LoginItemStatus status : cases) {
        SCOPED_TRACE(int(status));
        SimLoginItem item;
        item.currentStatus = status;
        item.statusAfterRegister = status;
        item.statusAfterUnregister = status;
        OpenAtLoginRow row(item);
        const bool on = status == LoginItemStatus::enabled;
        row.toggle()->click();
        EXPECT_FALSE(item.calls.isEmpty());
        EXPECT_EQ(row.setting().status(), status);
        EXPECT_EQ(row.toggle()->isChecked(), on);
    }
}

TEST(OpenAtLoginSetting, ApprovalFailuresAndRefreshes) {
    SimLoginItem item;
    item.statusAfterRegister = LoginItemStatus::requiresApproval;
    OpenAtLoginRow row(item);

    // Registered but held for approval: off, with the approval buttons.
    row.toggle()->click();
    EXPECT_EQ(item.calls, QStringList({"register"}));
    EXPECT_FALSE(row.toggle()->isChecked());
    EXPECT_TRUE(row.approveButton()->isVisibleTo(&row));
    row.approveButton()->click();
    EXPECT_EQ(item.calls.last(), "openSettings");

    // Approved elsewhere: the application's return reads it back.
    item.currentStatus = LoginItemStatus::enabled;
    row.setting().refreshStatus();
    EXPECT_TRUE(row.toggle()->isChecked());
    EXPECT_FALSE(row.approveButton()->isVisibleTo(&row));

    // "Cancel login request" unregisters.
    item.currentStatus = LoginItemStatus::requiresApproval;
    row.setting().refreshStatus();
    row.cancelRequestButton()->click();
    EXPECT_EQ(item.calls.last(), "unregister");
    EXPECT_EQ(row.setting().status(), LoginItemStatus::notRegistered);
    EXPECT_FALSE(row.cancelRequestButton()->isVisibleTo(&row));

    // A failure shows the system's words under the toggle; a refresh keeps
    // it, the next attempt clears it first.
    item.registerError = "Permission denied";
    row.toggle()->click();
    EXPECT_FALSE(row.toggle()->isChecked());
    ASSERT_TRUE(row.setting().errorMessage());
    EXPECT_EQ(*row.setting().errorMessage(), "Couldn’t update Open at login: Permission denied");
    EXPECT_EQ(row.errorLabel()->text(), "Couldn’t update Open at login: Permission denied");
    EXPECT_TRUE(row.errorLabel()->isVisibleTo(&row));
    row.setting().refreshStatus();
    EXPECT_TRUE(row.errorLabel()->isVisibleTo(&row));
    item.registerError.reset();
    item.statusAfterRegister = LoginItemStatus::enabled;
    row.toggle()->click();
    EXPECT_TRUE(row.toggle()->isChecked());
    EXPECT_FALSE(row.setting().errorMessage());
    EXPECT_FALSE(row.errorLabel()->isVisibleTo(&row));

    // Turning off from notFound only clears the error and reads the status.
    item.currentStatus = LoginItemStatus::notFound;
    item.unregisterError = "x";
    row.setting().refreshStatus();
    item.calls.clear();
    row.setting().setOpenAtLogin(false);
    EXPECT_TRUE(item.calls.isEmpty());
    EXPECT_FALSE(row.setting().errorMessage());

    EXPECT_EQ(row.toggle()->objectName(), "settings.openAtLogin");
    EXPECT_EQ(row.toggle()->accessibleName(), "Open at login");
}

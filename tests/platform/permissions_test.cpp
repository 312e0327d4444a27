#include "platform/Permissions.h"
#include "platform/sim/SimWorld.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The consent states: what the session allows × what the user allowed.
TEST(ConsentStates, EachGrantNeedsTheSessionAndTheUsersOwnYes) {
    struct Case {
        const char *what;
        bool sessionReady; // display readable / accessibility bus on
        std::optional<DefaultsValue> allowed;
        bool granted;
    };
    const Case cases[] = {
        {"session ready, never asked", true, std::nullopt, false},
        {"session ready, allowed", true, true, true},
        {"session ready, revoked", true, false, false},
        {"session ready, a text that reads as yes", true, QStringLiteral("true"), false},
        {"session ready, a number", true, qint64(1), false},
        {"session not ready, allowed", false, true, false},
        {"session not ready, never asked", false, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SimWorld world;
        world.screenCapture.granted = c.sessionReady;
        world.accessibility.trusted = c.sessionReady;
        if (c.allowed) {
            world.defaults.set(ConsentKey::screenRecordingAllowed, *c.allowed);
            world.defaults.set(ConsentKey::accessibilityAllowed, *c.allowed);
        }
        EXPECT_EQ(world.screenCapture.preflight(), c.granted);
        EXPECT_EQ(world.accessibility.isTrusted(), c.granted);
    }
}

TEST(ConsentStates, AllowStoresTheYesRevokeTheNoAndOnlyTheTapeTurnsTheDesktopOn) {
    SimWorld world;
    world.screenCapture.granted = true;
    EXPECT_TRUE(world.screenCapture.request());
    EXPECT_EQ(world.defaults.value(ConsentKey::screenRecordingAllowed), DefaultsValue(true));
    world.screenCapture.revoke();
    EXPECT_FALSE(world.screenCapture.preflight());
    EXPECT_EQ(world.defaults.value(ConsentKey::screenRecordingAllowed), DefaultsValue(false));

    EXPECT_TRUE(world.accessibility.requestTrust());
    EXPECT_EQ(world.accessibility.requests, 1) << "allowing turns the desktop's support on";
    EXPECT_TRUE(world.accessibility.trusted);
    EXPECT_TRUE(world.accessibility.requestTrust());
    EXPECT_EQ(world.accessibility.requests, 1) << "already on: left alone";
    world.accessibility.revoke();
    EXPECT_FALSE(world.accessibility.isTrusted());
    EXPECT_TRUE(world.accessibility.trusted) << "revoking leaves the desktop's support on";

    SimWorld failing;
    failing.accessibility.enableFails = true;
    EXPECT_FALSE(failing.accessibility.requestTrust()) << "allowed, but the desktop's support stayed off";
    EXPECT_TRUE(failing.accessibility.userAllowed());
}

TEST(ConsentStates, TheDesktopIsNotAskedBeforeTheUserHasAllowed) {
    SimWorld world;
    world.screenCapture.granted = true;
    world.accessibility.trusted = true;
    EXPECT_FALSE(world.screenCapture.preflight());
    EXPECT_FALSE(world.accessibility.isTrusted());
    EXPECT_EQ(world.screenCapture.preflightCalls, 0);
    EXPECT_EQ(world.accessibility.checks, 0);
}

} // namespace

#include "platform/Permissions.h"
#include "platform/linux/X11ScreenCapturePermission.h"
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

// The X11 display probe opens a connection of its own; the capture loop asks
// on every pass. A readable display is probed once, an unreadable one on
// every ask (so it can still become readable), and nothing is probed before
// the user has allowed capture.
TEST(X11ScreenCapture, AReadableDisplayIsProbedOnceAndAnUnreadableOneEveryTime) {
    SimWorld world;
    int probes = 0;
    bool readable = false;
    X11ScreenCapturePermission permission(world.defaults, [&] {
        ++probes;
        return readable;
    });
    EXPECT_FALSE(permission.preflight());
    EXPECT_EQ(probes, 0);

    world.defaults.set(ConsentKey::screenRecordingAllowed, true);
    EXPECT_FALSE(permission.preflight());
    EXPECT_FALSE(permission.preflight());
    EXPECT_EQ(probes, 2);

    readable = true;
    for (int pass = 0; pass < 5; ++pass)
        EXPECT_TRUE(permission.preflight());
    EXPECT_EQ(probes, 3);

    // Revoking still answers at once: consent is read on every ask.
    permission.revoke();
    EXPECT_FALSE(permission.preflight());
}

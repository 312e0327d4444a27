// Velmora started as a user starts it, on a fresh support folder, under a
// virtual X11 desktop with the accessibility bus on: the window shows the
// setup screen, whose controls a screen reader can find by the names they
// carry; pressing Continue through accessibility brings up the Day Replay and
// is remembered in the preferences.
#include "shell/AtspiTree.h"
#include "shell/RunningVelmora.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace velmora::testing;

namespace {

// A generous bound on each wait: a start on a machine busy with other work
// can take many times its usual second.
constexpr int waitMs = 60000;

TEST(FirstStart, SetupScreenIsAccessibleAndContinueOpensTheReplay) {
    atspi_init();
    RunningVelmora velmora;
    // The user has allowed stills (a fresh folder otherwise): Continue needs it.
    ASSERT_TRUE(velmora.writePreferences("{\"screenRecordingAllowed\": true}\n"));
    ASSERT_TRUE(velmora.start());

    AtspiAccessible *app = nullptr;
    QStringList names;
    const QStringList expected{
        QStringLiteral("filler: Set up Velmora"),
        QStringLiteral("combo box: Group stills every"),
        QStringLiteral("label: Group stills every"),
        QStringLiteral("panel: Permissions"),
        QStringLiteral("filler: Screen Recording"),
        QStringLiteral("filler: Accessibility"),
        QStringLiteral("push button: Continue"),
        QStringLiteral("push button: Settings"),
    };
    const bool ready = QTest::qWaitFor(
        [&] {
            if (!app)
                app = findAtspiApplication(QStringLiteral("Velmora"), velmora.process.processId());
            return app && showsAllNames(app, expected, names);
        },
        waitMs);
    ASSERT_TRUE(ready) << names.join(QStringLiteral("\n")).toStdString();

    // Continue, pressed as a screen reader presses it, once it is enabled.
    const bool enabled = QTest::qWaitFor(
        [&] { return pressAtspiNode(app, QStringLiteral("push button"), QStringLiteral("Continue")); }, waitMs);
    ASSERT_TRUE(enabled) << "Continue never became enabled";

    const bool replay = QTest::qWaitFor(
        [&] {
            names = showingNames(app);
            return !names.contains(QStringLiteral("filler: Set up Velmora"))
                   && names.contains(QStringLiteral("frame: Velmora"))
                   && names.contains(QStringLiteral("push button: Settings"));
        },
        waitMs);
    EXPECT_TRUE(replay) << names.join(QStringLiteral("\n")).toStdString();
    EXPECT_EQ(velmora.preferences().value(QStringLiteral("hasCompletedOnboarding")).toBool(), true);

    g_object_unref(app);
}

// Set up, but without the Screen Recording permission, on a day without
// stills: the window explains what is missing under a heading, and its
// symbol stays out of the screen reader's way.
TEST(FirstStart, TheMissingPermissionIsExplainedUnderAHeading) {
    atspi_init();
    RunningVelmora velmora;
    ASSERT_TRUE(velmora.writePreferences("{\"hasCompletedOnboarding\": true}\n"));
    ASSERT_TRUE(velmora.start());

    AtspiAccessible *app = nullptr;
    QStringList names;
    const bool shown = QTest::qWaitFor(
        [&] {
            if (!app)
                app = findAtspiApplication(QStringLiteral("Velmora"), velmora.process.processId());
            return app
                   && showsAllNames(app,
                                    {QStringLiteral("heading: Screen Recording Required"),
                                     QStringLiteral("push button: Open Screen Recording Settings")},
                                    names);
        },
        waitMs);
    EXPECT_TRUE(shown) << names.join(QStringLiteral("\n")).toStdString();
    // Nothing beside the title, the text and the button.
    if (AtspiAccessible *heading =
            app ? findAtspiNode(app, QStringLiteral("heading"), QStringLiteral("Screen Recording Required")) : nullptr) {
        AtspiAccessible *explainer = atspi_accessible_get_parent(heading, nullptr);
        QStringList parts;
        walkShowing(explainer, [&](AtspiAccessible *, const AtspiNode &n) {
            parts << n.role + QStringLiteral(": ") + n.name;
            return false;
        });
        parts.removeFirst(); // the explainer itself
        EXPECT_EQ(parts.size(), 3) << parts.join(QStringLiteral("\n")).toStdString();
        g_object_unref(explainer);
        g_object_unref(heading);
    }
    if (app)
        g_object_unref(app);
    velmora.stop();
}

} // namespace

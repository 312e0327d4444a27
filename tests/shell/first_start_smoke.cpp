// Velmora started as a user starts it, on a fresh support folder, under a
// virtual X11 desktop with the accessibility bus on: the window shows the
// setup screen, whose controls a screen reader can find by the names they
// carry; pressing Continue through accessibility brings up the Day Replay and
// is remembered in the preferences.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

extern "C" {
#include <atspi/atspi.h>
}

namespace {

constexpr int waitMs = 15000;

struct Node {
    QString role, name;
    bool enabled = true;
};

QString text(gchar *raw) {
    QString out = QString::fromUtf8(raw ? raw : "");
    g_free(raw);
    return out;
}

AtspiAccessible *findApplication(const QString &name) {
    AtspiAccessible *desktop = atspi_get_desktop(0);
    AtspiAccessible *found = nullptr;
    const int count = atspi_accessible_get_child_count(desktop, nullptr);
    for (int i = 0; i < count && !found; ++i) {
        AtspiAccessible *app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!app)
            continue;
        if (text(atspi_accessible_get_name(app, nullptr)).compare(name, Qt::CaseInsensitive) == 0)
            found = app;
        else
            g_object_unref(app);
    }
    g_object_unref(desktop);
    return found;
}

// Visits the showing elements under `node`; `visit` answers true to stop.
bool walk(AtspiAccessible *node, const std::function<bool(AtspiAccessible *, const Node &)> &visit, int depth = 0) {
    if (depth > 30)
        return false;
    AtspiStateSet *states = atspi_accessible_get_state_set(node);
    const bool showing = atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    Node info{text(atspi_accessible_get_role_name(node, nullptr)), text(atspi_accessible_get_name(node, nullptr)),
              bool(atspi_state_set_contains(states, ATSPI_STATE_ENABLED))};
    g_object_unref(states);
    if (depth > 0 && !showing)
        return false;
    if (visit(node, info))
        return true;
    const int count = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < count; ++i) {
        AtspiAccessible *child = atspi_accessible_get_child_at_index(node, i, nullptr);
        if (!child)
            continue;
        const bool stop = walk(child, visit, depth + 1);
        g_object_unref(child);
        if (stop)
            return true;
    }
    return false;
}

QStringList showingNames(AtspiAccessible *app) {
    QStringList names;
    walk(app, [&](AtspiAccessible *, const Node &n) {
        if (!n.name.isEmpty())
            names << n.role + QStringLiteral(": ") + n.name;
        return false;
    });
    return names;
}

QJsonObject preferences(const QString &configHome) {
    QFile file(configHome + QStringLiteral("/Velmora/preferences.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

TEST(FirstStart, SetupScreenIsAccessibleAndContinueOpensTheReplay) {
    atspi_init();
    QTemporaryDir home;
    const QString data = home.path() + QStringLiteral("/data");
    const QString config = home.path() + QStringLiteral("/config");
    QDir().mkpath(config + QStringLiteral("/Velmora"));
    // The user has allowed stills (a fresh folder otherwise): Continue needs it.
    QFile prefs(config + QStringLiteral("/Velmora/preferences.json"));
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write("{\"screenRecordingAllowed\": true}\n");
    prefs.close();

    QProcess velmora;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    velmora.setProcessEnvironment(env);
    velmora.setProcessChannelMode(QProcess::ForwardedChannels);
    velmora.start(QStringLiteral(VELMORA_BINARY), {});
    ASSERT_TRUE(velmora.waitForStarted(5000));

    AtspiAccessible *app = nullptr;
    QStringList names;
    const QStringList expected{
        QStringLiteral("filler: Set up Velmora"),
        QStringLiteral("combo box: 15 minutes"),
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
                app = findApplication(QStringLiteral("Velmora"));
            if (!app)
                return false;
            names = showingNames(app);
            for (const QString &n : expected)
                if (!names.contains(n))
                    return false;
            return true;
        },
        waitMs);
    ASSERT_TRUE(ready) << names.join(QStringLiteral("\n")).toStdString();

    // Continue, pressed as a screen reader presses it, once it is enabled.
    bool pressed = false;
    const bool enabled = QTest::qWaitFor(
        [&] {
            walk(app, [&](AtspiAccessible *node, const Node &n) {
                if (n.role != QStringLiteral("push button") || n.name != QStringLiteral("Continue") || !n.enabled)
                    return false;
                AtspiAction *action = atspi_accessible_get_action_iface(node);
                pressed = action && atspi_action_do_action(action, 0, nullptr);
                if (action)
                    g_object_unref(action);
                return true;
            });
            return pressed;
        },
        waitMs);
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
    EXPECT_EQ(preferences(config).value(QStringLiteral("hasCompletedOnboarding")).toBool(), true);

    g_object_unref(app);
    velmora.terminate();
    if (!velmora.waitForFinished(5000))
        velmora.kill();
}

} // namespace

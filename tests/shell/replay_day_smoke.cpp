// Velmora started as a user starts it on a day of stills, under a virtual X11
// desktop with the accessibility bus on: the Day Replay shows the day, and a
// screen reader finds the slot rows' headers, the adjustable "Day timeline"
// and the "Breakdown" chip by the names they carry.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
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


// A day of stills ending a few minutes ago, in the support folder the program reads.
bool writeFixtureDay(const QString &data, int stills) {
    const QString folder = data + QStringLiteral("/Velmora");
    if (!QDir().mkpath(folder + QStringLiteral("/stills")))
        return false;
    QImage image(320, 200, QImage::Format_RGB32);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QStringList apps{QStringLiteral("Mail"), QStringLiteral("Firefox"), QStringLiteral("Terminal")};
    QJsonArray samples;
    for (int i = stills; i >= 1; --i) {
        // One still every 2 minutes, with a break of 20 minutes in the middle.
        const QDateTime at = now.addSecs(-i * 120 - (i > stills / 2 ? 1200 : 0));
        if (at.date() != now.date())
            continue;
        const QString app = apps[(i / 6) % apps.size()];
        image.fill(QColor::fromHsv((i * 37) % 360, 120, 200));
        const QString name = at.toString(QStringLiteral("yyyy-MM-ddTHH-mm-ssZ")) + QLatin1Char('_') + app + ".jpg";
        if (!image.save(folder + QStringLiteral("/stills/") + name, "JPEG"))
            return false;
        samples.append(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                                   {"capturedAt", at.toString(Qt::ISODate)},
                                   {"appName", app},
                                   {"bundleID", ""},
                                   {"windowTitle", ""},
                                   {"fileName", name},
                                   {"didVisionSummarize", true},
                                   {"summaryRevision", 15},
                                   {"isWallpaperOnly", false}});
    }
    QFile file(folder + QStringLiteral("/samples.json"));
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(samples).toJson()) > 0;
}

TEST(ReplayDay, SlotRowsTimelineAndBreakdownAreAccessible) {
    if (QTime::currentTime().hour() < 2)
        GTEST_SKIP() << "too close to midnight for a day of stills";
    atspi_init();
    QTemporaryDir home;
    const QString data = home.path() + QStringLiteral("/data");
    const QString config = home.path() + QStringLiteral("/config");
    QDir().mkpath(config + QStringLiteral("/Velmora"));
    QFile prefs(config + QStringLiteral("/Velmora/preferences.json"));
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write("{\"hasCompletedOnboarding\": true, \"screenRecordingAllowed\": true}\n");
    prefs.close();
    ASSERT_TRUE(writeFixtureDay(data, 40));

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
    int headings = 0;
    QString timelineValue;
    const bool ready = QTest::qWaitFor(
        [&] {
            if (!app)
                app = findApplication(QStringLiteral("Velmora"));
            if (!app)
                return false;
            names = showingNames(app);
            headings = 0;
            for (const QString &n : names)
                if (n.startsWith(QStringLiteral("heading: ")))
                    ++headings;
            walk(app, [&](AtspiAccessible *node, const Node &n) {
                if (n.role != QStringLiteral("slider") || n.name != QStringLiteral("Day timeline"))
                    return false;
                AtspiValue *value = atspi_accessible_get_value_iface(node);
                timelineValue = value ? text(atspi_value_get_text(value, nullptr)) : QString();
                if (value)
                    g_object_unref(value);
                return true;
            });
            return headings > 0 && names.contains(QStringLiteral("slider: Day timeline"))
                   && names.contains(QStringLiteral("push button: Breakdown"));
        },
        waitMs);
    ASSERT_TRUE(ready) << names.join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("filler: Slots")) || names.contains(QStringLiteral("scroll pane: Slots")))
        << names.join(QStringLiteral("\n")).toStdString();
    if (!qEnvironmentVariableIsEmpty("VELMORA_SMOKE_SHOT"))
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                     qEnvironmentVariable("VELMORA_SMOKE_SHOT")});
    std::fprintf(stderr, "%s\ntimeline value: %s\n", qPrintable(names.join(QStringLiteral("\n"))),
                 qPrintable(timelineValue));

    g_object_unref(app);
    velmora.terminate();
    if (!velmora.waitForFinished(5000))
        velmora.kill();
}

} // namespace

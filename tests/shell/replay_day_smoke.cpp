// Velmora started as a user starts it on a day of stills, under a virtual X11
// desktop with the accessibility bus on, walked as a screen reader walks it:
// the Day Replay shows the day, the slot rows' headers, the adjustable "Day
// timeline" with its spoken value and the "Breakdown" chip carry their names;
// the settings and the breakdown, opened through their controls' actions,
// show every control in the tree; the previous day shows its own slots only;
// and no control goes without a name.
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
#include <QTimeZone>
#include <QUuid>
#include <algorithm>
#include <functional>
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

// Visits the showing elements under `node` (with `all`, also those scrolled
// or covered out of sight, but not hidden ones); `visit` answers true to stop.
bool walk(AtspiAccessible *node, const std::function<bool(AtspiAccessible *, const Node &)> &visit, int depth = 0,
          bool all = false) {
    if (depth > 30)
        return false;
    AtspiStateSet *states = atspi_accessible_get_state_set(node);
    const bool showing = atspi_state_set_contains(states, all ? ATSPI_STATE_VISIBLE : ATSPI_STATE_SHOWING);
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
        const bool stop = walk(child, visit, depth + 1, all);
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


// Presses the element's first action whose name is one of `names` (Qt names
// a button's "Press", a radio button's "Toggle"); false when it has none.
bool pressAction(AtspiAccessible *node,
                 const QStringList &names = {QStringLiteral("Press"), QStringLiteral("Toggle")}) {
    AtspiAction *action = atspi_accessible_get_action_iface(node);
    if (!action)
        return false;
    bool done = false;
    const int count = atspi_action_get_n_actions(action, nullptr);
    for (int i = 0; i < count && !done; ++i)
        if (names.contains(text(atspi_action_get_action_name(action, i, nullptr)), Qt::CaseInsensitive))
            done = atspi_action_do_action(action, i, nullptr);
    g_object_unref(action);
    return done;
}

// The first showing element with this role and name; a new reference.
AtspiAccessible *findNode(AtspiAccessible *app, const QString &role, const QString &name) {
    AtspiAccessible *found = nullptr;
    walk(app, [&](AtspiAccessible *node, const Node &n) {
        if (n.role != role || n.name != name)
            return false;
        found = static_cast<AtspiAccessible *>(g_object_ref(node));
        return true;
    });
    return found;
}

// The names of the elements that label this one (a list picker's title).
QStringList labelledBy(AtspiAccessible *node) {
    QStringList out;
    GArray *relations = atspi_accessible_get_relation_set(node, nullptr);
    if (!relations)
        return out;
    for (guint i = 0; i < relations->len; ++i) {
        AtspiRelation *relation = g_array_index(relations, AtspiRelation *, i);
        if (atspi_relation_get_relation_type(relation) == ATSPI_RELATION_LABELLED_BY)
            for (gint t = 0; t < atspi_relation_get_n_targets(relation); ++t) {
                AtspiAccessible *target = atspi_relation_get_target(relation, t);
                out << text(atspi_accessible_get_name(target, nullptr));
                g_object_unref(target);
            }
        g_object_unref(relation);
    }
    g_array_free(relations, TRUE);
    return out;
}

// What a screen reader reads as the element's value text.
QString valueText(AtspiAccessible *node) {
    AtspiValue *value = atspi_accessible_get_value_iface(node);
    if (!value)
        return {};
    QString out = text(atspi_value_get_text(value, nullptr));
    g_object_unref(value);
    return out;
}

// One still every 2 minutes ending a few minutes ago, with a break of 20
// minutes in the middle, and a few stills yesterday half a day away from
// today's, so that the two days' slot times never meet.
constexpr int yesterdayHourOffset = 12;

bool writeFixtureDay(const QString &data, int stills) {
    const QString folder = data + QStringLiteral("/Velmora");
    if (!QDir().mkpath(folder + QStringLiteral("/stills")))
        return false;
    QImage image(320, 200, QImage::Format_RGB32);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QStringList apps{QStringLiteral("Mail"), QStringLiteral("Firefox"), QStringLiteral("Terminal")};
    QList<QDateTime> times;
    for (int i = stills; i >= 1; --i) {
        const QDateTime at = now.addSecs(-i * 120 - (i > stills / 2 ? 1200 : 0));
        if (at.date() == now.date())
            times << at;
    }
    const QDateTime yesterday(now.date().addDays(-1),
                              QTime((now.time().hour() + yesterdayHourOffset) % 24, 5), Qt::UTC);
    for (int i = 0; i < 6; ++i)
        times << yesterday.addSecs(i * 120);
    std::sort(times.begin(), times.end());
    QJsonArray samples;
    int n = 0;
    for (const QDateTime &at : times) {
        const QString app = apps[(n++ / 6) % apps.size()];
        image.fill(QColor::fromHsv((n * 37) % 360, 120, 200));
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

// The program on the fixture's folders, seen through the accessibility bus.
class ReplayDay : public ::testing::Test {
protected:
    void SetUp() override {
        if (QTime::currentTime().hour() < 2)
            GTEST_SKIP() << "too close to midnight for a day of stills";
        atspi_init();
        ASSERT_TRUE(home.isValid());
        const QString data = home.path() + QStringLiteral("/data");
        const QString config = home.path() + QStringLiteral("/config");
        QDir().mkpath(config + QStringLiteral("/Velmora"));
        QFile prefs(config + QStringLiteral("/Velmora/preferences.json"));
        ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
        prefs.write("{\"hasCompletedOnboarding\": true, \"screenRecordingAllowed\": true}\n");
        prefs.close();
        ASSERT_TRUE(writeFixtureDay(data, 40));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        velmora.setProcessEnvironment(env);
        velmora.setProcessChannelMode(QProcess::ForwardedChannels);
        velmora.start(QStringLiteral(VELMORA_BINARY), {});
        ASSERT_TRUE(velmora.waitForStarted(5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return (app = findApplication(QStringLiteral("Velmora"))) != nullptr; },
                                    waitMs));
    }
    void TearDown() override {
        if (app)
            g_object_unref(app);
        if (velmora.state() != QProcess::NotRunning) {
            velmora.terminate();
            if (!velmora.waitForFinished(5000))
                velmora.kill();
        }
    }

    // Waits until the showing tree holds every "role: name" of `wanted`.
    bool waitForNames(const QStringList &wanted, QStringList &names) {
        return QTest::qWaitFor(
            [&] {
                names = showingNames(app);
                for (const QString &w : wanted)
                    if (!names.contains(w))
                        return false;
                return true;
            },
            waitMs);
    }
    QStringList headings() const {
        QStringList out;
        for (const QString &n : showingNames(app))
            if (n.startsWith(QStringLiteral("heading: ")))
                out << n;
        return out;
    }
    // Presses the showing element with this role and name.
    bool press(const QString &role, const QString &name) {
        AtspiAccessible *node = findNode(app, role, name);
        if (!node)
            return false;
        const bool done = pressAction(node);
        g_object_unref(node);
        return done;
    }

    QTemporaryDir home;
    QProcess velmora;
    AtspiAccessible *app = nullptr;
};

std::string lines(const QStringList &names) { return names.join(QStringLiteral("\n")).toStdString(); }

TEST_F(ReplayDay, SlotRowsTimelineAndBreakdownAreAccessible) {
    QStringList names;
    ASSERT_TRUE(waitForNames({QStringLiteral("slider: Day timeline"), QStringLiteral("push button: Breakdown")}, names))
        << lines(names);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !headings().isEmpty(); }, waitMs)) << lines(showingNames(app));
    names = showingNames(app);
    EXPECT_TRUE(names.contains(QStringLiteral("filler: Slots")) || names.contains(QStringLiteral("scroll pane: Slots")))
        << lines(names);

    // The timeline's spoken value reaches the value text a screen reader reads.
    AtspiAccessible *timeline = findNode(app, QStringLiteral("slider"), QStringLiteral("Day timeline"));
    ASSERT_TRUE(timeline);
    QString spoken;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (spoken = valueText(timeline)).contains(QStringLiteral(" of ")); },
                                waitMs))
        << "timeline value text: " << spoken.toStdString();
    EXPECT_TRUE(spoken.contains(QStringLiteral("slot "))) << spoken.toStdString();
    g_object_unref(timeline);
    if (!qEnvironmentVariableIsEmpty("VELMORA_SMOKE_SHOT"))
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                     qEnvironmentVariable("VELMORA_SMOKE_SHOT")});
}

TEST_F(ReplayDay, SettingsAndBreakdownShowEveryControlInTheTree) {
    QStringList names;
    ASSERT_TRUE(waitForNames({QStringLiteral("push button: Settings"), QStringLiteral("push button: Breakdown")}, names))
        << lines(names);

    // The settings, opened with the gear's own action.
    ASSERT_TRUE(press(QStringLiteral("push button"), QStringLiteral("Settings")));
    const QStringList general{QStringLiteral("radio button: General"), QStringLiteral("radio button: Privacy"),
                              QStringLiteral("check box: Open at login"), QStringLiteral("label: Keep stills")};
    EXPECT_TRUE(waitForNames(general, names)) << lines(names);
    // The retention picker is read with its title.
    bool retentionLabelled = false;
    walk(app, [&](AtspiAccessible *node, const Node &n) {
        retentionLabelled = n.role == QStringLiteral("combo box")
                            && labelledBy(node).contains(QStringLiteral("Keep stills"));
        return retentionLabelled;
    });
    EXPECT_TRUE(retentionLabelled);
    ASSERT_TRUE(press(QStringLiteral("radio button"), QStringLiteral("Privacy")));
    const QStringList privacy{QStringLiteral("push button: Add App…"), QStringLiteral("push button: Add Window…")};
    EXPECT_TRUE(waitForNames(privacy, names)) << lines(names);
    // The window picker in place of the form, and back.
    ASSERT_TRUE(press(QStringLiteral("push button"), QStringLiteral("Add Window…")));
    EXPECT_TRUE(waitForNames({QStringLiteral("push button: Cancel")}, names)) << lines(names);
    ASSERT_TRUE(press(QStringLiteral("push button"), QStringLiteral("Cancel")));
    EXPECT_TRUE(waitForNames(privacy, names)) << lines(names);

    // The breakdown, opened with the chip's action, closes the settings.
    ASSERT_TRUE(press(QStringLiteral("push button"), QStringLiteral("Breakdown")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            names = showingNames(app);
            return !names.contains(QStringLiteral("push button: Add App…"))
                   && std::any_of(names.cbegin(), names.cend(), [](const QString &n) {
                          return n.startsWith(QStringLiteral("label: Total, "));
                      });
        },
        waitMs))
        << lines(names);
    EXPECT_TRUE(names.contains(QStringLiteral("heading: Breakdown"))) << lines(names);
    EXPECT_TRUE(std::any_of(names.cbegin(), names.cend(), [](const QString &n) {
        return n.startsWith(QStringLiteral("label: ")) && n.contains(QStringLiteral("%, ")) && !n.contains("Total");
    })) << lines(names);

    // No control without a name, with the breakdown open or closed, also
    // among those scrolled out of sight.
    const QStringList controls{QStringLiteral("push button"), QStringLiteral("toggle button"),
                               QStringLiteral("check box"),   QStringLiteral("radio button"),
                               QStringLiteral("combo box"),   QStringLiteral("slider"),
                               QStringLiteral("spin button"), QStringLiteral("text"),
                               QStringLiteral("entry"),       QStringLiteral("list"),
                               QStringLiteral("menu item"),   QStringLiteral("page tab"),
                               QStringLiteral("image"),       QStringLiteral("scroll bar")};
    const auto unnamed = [&] {
        QStringList out;
        walk(app, [&](AtspiAccessible *node, const Node &n) {
            if (controls.contains(n.role) && n.name.trimmed().isEmpty()) {
                AtspiAccessible *parent = atspi_accessible_get_parent(node, nullptr);
                out << n.role + QStringLiteral(" in ")
                           + (parent ? text(atspi_accessible_get_role_name(parent, nullptr)) + QStringLiteral(" ")
                                           + text(atspi_accessible_get_name(parent, nullptr))
                                     : QString());
                if (parent)
                    g_object_unref(parent);
            }
            return false;
        }, 0, true);
        return out;
    };
    EXPECT_EQ(lines(unnamed()), "") << lines(showingNames(app));
    ASSERT_TRUE(press(QStringLiteral("push button"), QStringLiteral("Breakdown")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !showingNames(app).contains(QStringLiteral("heading: Breakdown")); },
                                waitMs));
    EXPECT_EQ(lines(unnamed()), "") << lines(showingNames(app));
}

TEST_F(ReplayDay, ThePreviousDayShowsOnlyItsOwnSlots) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !headings().isEmpty(); }, waitMs)) << lines(showingNames(app));
    const QString yesterdayHour =
        QStringLiteral("%1:").arg((QDateTime::currentDateTimeUtc().time().hour() + yesterdayHourOffset) % 24, 2, 10,
                                  QLatin1Char('0'));
    ASSERT_TRUE(press(QStringLiteral("push button"), QStringLiteral("Previous day")));
    QStringList shown;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            shown = headings();
            return !shown.isEmpty() && std::all_of(shown.cbegin(), shown.cend(), [&](const QString &h) {
                return h.startsWith(QStringLiteral("heading: ") + yesterdayHour);
            });
        },
        waitMs))
        << "looking for " << yesterdayHour.toStdString() << " only:\n" << lines(shown);
}

} // namespace

// Velmora started as a user starts it on a day of stills, under a virtual X11
// desktop with the accessibility bus on, walked as a screen reader walks it:
// the Day Replay shows the day, the slot rows' headers, the adjustable "Day
// timeline" with its spoken value and the "Breakdown" chip carry their names;
// the settings and the breakdown, opened through their controls' actions,
// show every control in the tree; the open breakdown follows a day shown by
// a script; the previous day shows its own slots only;
// and no control goes without a name.
#include "shell/AtspiTree.h"
#include "shell/RunningVelmora.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QUuid>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

using namespace velmora::testing;

namespace {

constexpr int waitMs = 15000;

// One still every 2 minutes ending a few minutes ago, with a break of 20
// minutes in the middle, and a few stills yesterday half a day away from
// today's, so that the two days' slot times never meet.
constexpr int yesterdayHourOffset = 12;

// The test and the program it starts run in a time zone where it is now
// about two in the afternoon, so that the day of stills never reaches back
// past midnight, whatever the hour the test runs at.
void liveInTheAfternoon() {
    const int utcHour = QDateTime::currentDateTimeUtc().time().hour();
    int offset = 14 - utcHour; // local = UTC + offset
    if (offset > 12)
        offset -= 24;
    // POSIX zones count westwards: "UTC+3" reads as three hours behind.
    qputenv("TZ", QStringLiteral("VLM%1%2").arg(offset > 0 ? "-" : "+").arg(std::abs(offset)).toLatin1());
    tzset();
}

bool writeFixtureDay(const QString &folder, int stills) {
    if (!QDir().mkpath(folder + QStringLiteral("/stills")))
        return false;
    QImage image(320, 200, QImage::Format_RGB32);
    const QDateTime now = QDateTime::currentDateTime();
    const QStringList apps{QStringLiteral("Mail"), QStringLiteral("Firefox"), QStringLiteral("Terminal")};
    QList<QDateTime> times;
    for (int i = stills; i >= 1; --i) {
        const QDateTime at = now.addSecs(-i * 120 - (i > stills / 2 ? 1200 : 0));
        if (at.date() == now.date())
            times << at;
    }
    const QDateTime yesterday(now.date().addDays(-1),
                              QTime((now.time().hour() + yesterdayHourOffset) % 24, 5));
    for (int i = 0; i < 6; ++i)
        times << yesterday.addSecs(i * 120);
    std::sort(times.begin(), times.end());
    QJsonArray samples;
    int n = 0;
    for (const QDateTime &local : times) {
        const QDateTime at = local.toUTC();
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
        liveInTheAfternoon();
        atspi_init();
        ASSERT_TRUE(velmora.home.isValid());
        ASSERT_TRUE(velmora.writePreferences("{\"hasCompletedOnboarding\": true, \"screenRecordingAllowed\": true}\n"));
        ASSERT_TRUE(writeFixtureDay(velmora.supportFolder(), 40));
        ASSERT_TRUE(velmora.start());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (app = findAtspiApplication(QStringLiteral("Velmora"))) != nullptr; }, waitMs));
    }
    void TearDown() override {
        if (app)
            g_object_unref(app);
        velmora.stop();
    }

    // Waits until the showing tree holds every "role: name" of `wanted`.
    bool waitForNames(const QStringList &wanted, QStringList &names) {
        return QTest::qWaitFor([&] { return showsAllNames(app, wanted, names); }, waitMs);
    }
    QStringList headings() const {
        QStringList out;
        for (const QString &n : showingNames(app))
            if (n.startsWith(QStringLiteral("heading: ")))
                out << n;
        return out;
    }
    bool press(const QString &role, const QString &name) { return pressAtspiNode(app, role, name); }

    RunningVelmora velmora;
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
    AtspiAccessible *timeline = findAtspiNode(app, QStringLiteral("slider"), QStringLiteral("Day timeline"));
    ASSERT_TRUE(timeline);
    QString spoken;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (spoken = atspiValueText(timeline)).contains(QStringLiteral(" of ")); },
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
    walkShowing(app, [&](AtspiAccessible *node, const AtspiNode &n) {
        retentionLabelled = n.role == QStringLiteral("combo box")
                            && atspiLabelledBy(node).contains(QStringLiteral("Keep stills"));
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
        walkShowing(app, [&](AtspiAccessible *node, const AtspiNode &n) {
            if (controls.contains(n.role) && n.name.trimmed().isEmpty()) {
                AtspiAccessible *parent = atspi_accessible_get_parent(node, nullptr);
                out << n.role + QStringLiteral(" in ")
                           + (parent ? atspiText(atspi_accessible_get_role_name(parent, nullptr)) + QStringLiteral(" ")
                                           + atspiText(atspi_accessible_get_name(parent, nullptr))
                                     : QString());
                if (parent)
                    g_object_unref(parent);
            }
            return false;
        }, true);
        return out;
    };
    EXPECT_EQ(lines(unnamed()), "") << lines(showingNames(app));
    ASSERT_TRUE(press(QStringLiteral("push button"), QStringLiteral("Breakdown")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !showingNames(app).contains(QStringLiteral("heading: Breakdown")); },
                                waitMs));
    EXPECT_EQ(lines(unnamed()), "") << lines(showingNames(app));
}

// The breakdown shows the day that is shown, also when a script switches it.
TEST_F(ReplayDay, TheOpenBreakdownFollowsADayShownByAScript) {
    QStringList names;
    ASSERT_TRUE(waitForNames({QStringLiteral("push button: Breakdown")}, names)) << lines(names);
    ASSERT_TRUE(press(QStringLiteral("push button"), QStringLiteral("Breakdown")));
    const auto total = [&] {
        for (const QString &n : showingNames(app))
            if (n.startsWith(QStringLiteral("label: Total, ")))
                return n;
        return QString();
    };
    QString today;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(today = total()).isEmpty(); }, waitMs)) << lines(showingNames(app));

    QProcess ctl;
    ctl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ctl.start(QStringLiteral(VELMORACTL_BINARY), {QStringLiteral("show"), QStringLiteral("date"),
                                                    QStringLiteral("yesterday")});
    ASSERT_TRUE(ctl.waitForFinished(waitMs));
    EXPECT_EQ(ctl.exitCode(), 0);
    // Yesterday's six stills, in the breakdown that stayed open.
    QString yesterday;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (yesterday = total()) == QStringLiteral("label: Total, 6 stills, about 3 minutes"); }, waitMs))
        << "today: " << today.toStdString() << "\nnow: " << yesterday.toStdString() << "\n"
        << lines(showingNames(app));
    EXPECT_TRUE(showingNames(app).contains(QStringLiteral("heading: Breakdown")));
}

TEST_F(ReplayDay, ThePreviousDayShowsOnlyItsOwnSlots) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !headings().isEmpty(); }, waitMs)) << lines(showingNames(app));
    const QString yesterdayHour =
        QStringLiteral("%1:").arg((QDateTime::currentDateTime().time().hour() + yesterdayHourOffset) % 24, 2, 10,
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

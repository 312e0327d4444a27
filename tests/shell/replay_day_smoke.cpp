// Velmora started as a user starts it on a day of stills, under a virtual X11
// desktop with the accessibility bus on, walked as a screen reader walks it:
// the Day Replay shows the day, the slot rows' headers, the adjustable "Day
// timeline" with its spoken value and the "Breakdown" chip carry their names;
// the settings and the breakdown, opened through their controls' actions,
// show every control in the tree; the open breakdown follows a day shown by
// a script; the previous day shows its own slots only;
// no control goes without a name; and titles are headings, the notes pane's
// times links, a carousel one element and the storage row one sentence.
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
#include <QRegularExpression>
#include <QTest>
#include <QUuid>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <gtest/gtest.h>

using namespace velmora::testing;

namespace {

// A generous bound on each wait: a start on a machine busy with other work
// can take many times its usual second.
constexpr int waitMs = 60000;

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
        const QString app = apps[(n++ / 6) % apps.size()];
        image.fill(QColor::fromHsv((n * 37) % 360, 120, 200));
        if (!placeStill(folder, local, app, image, samples))
            return false;
    }
    if (!writeSamples(folder, samples))
        return false;
    // A note in each of today's slots of 15 minutes, under the key of its day
    // and slot starts (the zone's offset is whole hours: slots start on
    // quarter hours of UTC too).
    QJsonObject notes;
    const qint64 dayStart = QDateTime(now.date(), QTime(0, 0)).toSecsSinceEpoch();
    for (const QDateTime &local : std::as_const(times))
        if (local.date() == now.date()) {
            const qint64 slot = local.toSecsSinceEpoch() / 900 * 900;
            notes.insert(QStringLiteral("%1-%2").arg(dayStart).arg(slot), QStringLiteral("Worked on %1").arg(slot));
        }
    QFile notesFile(folder + QStringLiteral("/slot-notes.json"));
    return notesFile.open(QIODevice::WriteOnly) && notesFile.write(QJsonDocument(notes).toJson()) > 0;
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
        const qint64 pid = velmora.process.processId();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (app = findAtspiApplication(QStringLiteral("Velmora"), pid)) != nullptr; }, waitMs))
            << "not on the accessibility bus; the program is "
            << (velmora.process.state() == QProcess::Running
                    ? std::string("running")
                    : "ended with " + std::to_string(velmora.process.exitCode()));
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
    // The slot rows' headings (not the notes pane's title).
    QStringList headings() const {
        QStringList out;
        for (const QString &n : showingNames(app))
            if (n.startsWith(QStringLiteral("heading: ")) && n != QStringLiteral("heading: Notes"))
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

// The program as a user in the United States runs it, whose short time
// style has AM and PM.
class ReplayDayInUsEnglish : public ReplayDay {
protected:
    void SetUp() override {
        savedLocale = qgetenv("LC_ALL");
        qputenv("LC_ALL", "en_US.UTF-8");
        ReplayDay::SetUp();
    }
    void TearDown() override {
        ReplayDay::TearDown();
        if (savedLocale.isEmpty())
            qunsetenv("LC_ALL");
        else
            qputenv("LC_ALL", savedLocale);
    }
    QByteArray savedLocale;
};

// The showing children of `node`, each with every name in its own subtree.
QList<QStringList> showingChildren(AtspiAccessible *node) {
    QList<QStringList> out;
    const int count = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < count; ++i) {
        AtspiAccessible *child = atspi_accessible_get_child_at_index(node, i, nullptr);
        if (!child)
            continue;
        if (atspiHasState(child, ATSPI_STATE_SHOWING)) {
            QStringList names;
            walkShowing(child, [&](AtspiAccessible *, const AtspiNode &n) {
                names << n.role + QStringLiteral(": ") + n.name;
                return false;
            });
            out << names;
        }
        g_object_unref(child);
    }
    return out;
}

TEST_F(ReplayDayInUsEnglish, TitlesAreHeadingsTimesAreLinksAndACarouselIsOneElement) {
    QStringList names;
    ASSERT_TRUE(waitForNames({QStringLiteral("heading: Notes"), QStringLiteral("push button: Settings")}, names))
        << lines(names);

    // Each slot's time in the notes pane is a link; the slot in view's is
    // selected, as a state.
    QStringList links, selected;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            links.clear();
            selected.clear();
            walkShowing(app, [&](AtspiAccessible *node, const AtspiNode &n) {
                if (n.role != QStringLiteral("link"))
                    return false;
                links << n.name;
                if (atspiHasState(node, ATSPI_STATE_SELECTED))
                    selected << n.name;
                // Its description is its help, whatever its state.
                EXPECT_EQ(atspiText(atspi_accessible_get_description(node, nullptr)), QStringLiteral("Go to this slot"))
                    << n.name.toStdString();
                EXPECT_TRUE(atspiHasState(node, ATSPI_STATE_SELECTABLE)) << n.name.toStdString();
                return false;
            });
            return selected.size() == 1;
        },
        waitMs))
        << "links:\n" << lines(links) << "\nselected:\n" << lines(selected) << "\n" << lines(showingNames(app));
    EXPECT_TRUE(selected.first().startsWith(QStringLiteral("Go to "))) << lines(selected);

    // A carousel is one element, its value the capture time in the short time
    // style; inside it only the note field the front card carries.
    QStringList carousels;
    walkShowing(app, [&](AtspiAccessible *node, const AtspiNode &n) {
        if (n.role != QStringLiteral("image") || !n.name.startsWith(QStringLiteral("Still ")))
            return false;
        const QString value = atspiValueText(node);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Captured \\d{1,2}:\\d\\d [AP]M, [A-Z]")).match(value).hasMatch())
            << value.toStdString();
        const QList<QStringList> children = showingChildren(node);
        EXPECT_EQ(children.size(), 1) << n.name.toStdString();
        for (const QStringList &child : children)
            EXPECT_TRUE(std::any_of(child.cbegin(), child.cend(),
                                    [](const QString &name) { return name.contains(QStringLiteral(": Note for ")); }))
                << n.name.toStdString() << " holds " << lines(child);
        carousels << n.name;
        return false;
    });
    EXPECT_FALSE(carousels.isEmpty()) << lines(showingNames(app));

    // The storage row is one element, read as its sentence; the window
    // picker's title is a heading.
    ASSERT_TRUE(press(QStringLiteral("push button"), QStringLiteral("Settings")));
    AtspiAccessible *storage = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            walkShowing(app, [&](AtspiAccessible *node, const AtspiNode &n) {
                if (n.role != QStringLiteral("label") || !n.name.startsWith(QStringLiteral("Velmora uses ")))
                    return false;
                storage = static_cast<AtspiAccessible *>(g_object_ref(node));
                return true;
            });
            return storage != nullptr;
        },
        waitMs))
        << lines(showingNames(app));
    if (storage) {
        EXPECT_EQ(atspi_accessible_get_child_count(storage, nullptr), 0);
        g_object_unref(storage);
    }
    ASSERT_TRUE(press(QStringLiteral("radio button"), QStringLiteral("Privacy")));
    ASSERT_TRUE(waitForNames({QStringLiteral("push button: Add Window…")}, names)) << lines(names);
    ASSERT_TRUE(press(QStringLiteral("push button"), QStringLiteral("Add Window…")));
    EXPECT_TRUE(waitForNames({QStringLiteral("heading: On-screen windows")}, names)) << lines(names);
}

} // namespace

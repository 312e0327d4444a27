// Velmora started as a user starts it on a day of stills, under a virtual X11
// desktop with the accessibility bus on: the Day Replay shows the day, and a
// screen reader finds the slot rows' headers, the adjustable "Day timeline"
// and the "Breakdown" chip by the names they carry.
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
#include <gtest/gtest.h>

using namespace velmora::testing;

namespace {

constexpr int waitMs = 15000;

// A day of stills ending a few minutes ago, in the support folder the program reads.
bool writeFixtureDay(const QString &folder, int stills) {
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
    RunningVelmora velmora;
    ASSERT_TRUE(velmora.writePreferences("{\"hasCompletedOnboarding\": true, \"screenRecordingAllowed\": true}\n"));
    ASSERT_TRUE(writeFixtureDay(velmora.supportFolder(), 40));
    ASSERT_TRUE(velmora.start());

    AtspiAccessible *app = nullptr;
    QStringList names;
    int headings = 0;
    QString timelineValue;
    const bool ready = QTest::qWaitFor(
        [&] {
            if (!app)
                app = findAtspiApplication(QStringLiteral("Velmora"));
            if (!app)
                return false;
            names = showingNames(app);
            headings = 0;
            for (const QString &n : names)
                if (n.startsWith(QStringLiteral("heading: ")))
                    ++headings;
            walkShowing(app, [&](AtspiAccessible *node, const AtspiNode &n) {
                if (n.role != QStringLiteral("slider") || n.name != QStringLiteral("Day timeline"))
                    return false;
                AtspiValue *value = atspi_accessible_get_value_iface(node);
                timelineValue = value ? atspiText(atspi_value_get_text(value, nullptr)) : QString();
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
}

} // namespace

// Velmora started as a user starts it, on a day with stills, under a virtual
// X11 desktop: text typed into the selected slot's note and the program told
// to quit at once (before the note's delayed save) is in "slot-notes.json".
#include "core/StillSample.h"
#include "platform/SupportFolder.h"
#include "platform/sim/MemoryUserDefaults.h"
#include "platform/sim/SimClock.h"
#include "shell/RunningVelmora.h"
#include "store/StillStore.h"
#include "Requirements.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::RunningVelmora;

namespace {

// Runs xdotool with `args`; its output, trimmed.
QString xdotool(const QStringList &args, int timeoutMs = 15000) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(timeoutMs);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST(NoteAtQuitSmoke, ANoteTypedJustBeforeQuittingIsKept) {
    VELMORA_REQUIRE_TOOL("xdotool");
    RunningVelmora velmora;
    ASSERT_TRUE(velmora.writePreferences("{\"hasCompletedOnboarding\": true}\n"));

    // Three stills of the last minutes: the window opens on their slot.
    SimClock clock;
    MemoryUserDefaults defaults;
    StillStore store(SupportFolderLocation(velmora.supportFolder()), clock, defaults);
    QList<StillSample> samples;
    const double now = double(QDateTime::currentSecsSinceEpoch());
    for (int i = 3; i >= 1; --i) {
        StillSample s;
        s.id = QUuid::createUuid();
        s.capturedAt = Date(now - 30 * i);
        s.appName = QStringLiteral("Terminal");
        s.bundleID = QStringLiteral("org.example.Terminal");
        s.windowTitle = QStringLiteral("shell");
        s.fileName = QStringLiteral("still-%1.jpg").arg(i);
        s.didVisionSummarize = true;
        s.summaryRevision = StillSample::currentSummaryRevision;
        samples.append(s);
    }
    ASSERT_TRUE(store.writeJSON(samples, store.supportFilePath(StillStore::samplesFile)));

    ASSERT_TRUE(velmora.start(RunningVelmora::Accessibility::off));

    const QString window = xdotool({"search", "--sync", "--onlyvisible", "--name", "^Velmora$"}).section('\n', 0, 0);
    ASSERT_FALSE(window.isEmpty());
    xdotool({"windowactivate", "--sync", window});
    QTest::qWait(1500); // the selected slot's note takes the keyboard
    xdotool({"type", "--delay", "15", "typed right before quitting"});
    velmora.process.terminate(); // at once: well within the note's 0.45 s save delay
    ASSERT_TRUE(velmora.process.waitForFinished(10000));

    QFile notes(velmora.supportFolder() + QStringLiteral("/slot-notes.json"));
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly)) << "no slot-notes.json";
    const QJsonObject map = QJsonDocument::fromJson(notes.readAll()).object();
    EXPECT_TRUE(map.toVariantMap().values().contains(QVariant("typed right before quitting")))
        << QJsonDocument(map).toJson().toStdString();
}

} // namespace

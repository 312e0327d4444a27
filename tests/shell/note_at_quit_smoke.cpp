// Velmora started as a user starts it, on a day with stills, under a virtual
// X11 desktop: text typed into the selected slot's note and the program told
// to quit at once (before the note's delayed save) is in "slot-notes.json";
// a note changed in that file outside the program while it runs survives
// the next note typed in it.
#include "core/StillSample.h"
#include "platform/SupportFolder.h"
#include "platform/sim/MemoryUserDefaults.h"
#include "platform/sim/SimClock.h"
#include "shell/AtspiTree.h"
#include "shell/RunningVelmora.h"
#include "store/StillStore.h"
#include "Requirements.h"

#include <QDateTime>
#include <QDir>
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

constexpr int kWaitMs = 15000;

// Runs xdotool with `args`; its output, trimmed.
QString xdotool(const QStringList &args, int timeoutMs = 15000) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(timeoutMs);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Starts the program on three stills of the last minutes (the window opens
// on their slot) and waits until the selected slot's note has the keyboard,
// as a screen reader sees it.
void startOnTodaysStills(RunningVelmora &velmora) {
    ASSERT_TRUE(velmora.writePreferences("{\"hasCompletedOnboarding\": true}\n"));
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
        s.setFileName(QStringLiteral("still-%1.jpg").arg(i));
        s.didVisionSummarize = true;
        s.summaryRevision = StillSample::currentSummaryRevision;
        samples.append(s);
    }
    ASSERT_TRUE(store.writeJSON(samples, store.supportFilePath(StillStore::samplesFile)));

    ASSERT_TRUE(velmora.start());
    const QString window = xdotool({"search", "--sync", "--onlyvisible", "--name", "^Velmora$"}).section('\n', 0, 0);
    ASSERT_FALSE(window.isEmpty());
    xdotool({"windowactivate", "--sync", window});
    atspi_init();
    AtspiAccessible *app = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (app = velmora::testing::findAtspiApplication(QStringLiteral("Velmora"),
                                                                    velmora.process.processId())) != nullptr; },
        kWaitMs));
    velmora::testing::Focused focused;
    const bool noteHasTheKeyboard = QTest::qWaitFor(
        [&] {
            focused = velmora::testing::focusedElement(app);
            return focused.element.startsWith(QStringLiteral("text: Note for "));
        },
        kWaitMs);
    g_object_unref(app);
    ASSERT_TRUE(noteHasTheKeyboard) << focused.element.toStdString();
}

QJsonObject notesOnDisk(const RunningVelmora &velmora) {
    QFile notes(velmora.supportFolder() + QStringLiteral("/slot-notes.json"));
    return notes.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(notes.readAll()).object() : QJsonObject();
}

// Waits until the notes on disk hold `text` (the note's delayed save).
bool savedOnDisk(const RunningVelmora &velmora, const QString &text) {
    return QTest::qWaitFor([&] { return notesOnDisk(velmora).toVariantMap().values().contains(QVariant(text)); },
                           kWaitMs);
}

TEST(NoteAtQuitSmoke, ANoteTypedJustBeforeQuittingIsKept) {
    VELMORA_REQUIRE_TOOL("xdotool");
    RunningVelmora velmora;
    ASSERT_NO_FATAL_FAILURE(startOnTodaysStills(velmora));
    xdotool({"type", "--delay", "15", "typed right before quitting"});
    velmora.process.terminate(); // at once: well within the note's 0.45 s save delay
    ASSERT_TRUE(velmora.process.waitForFinished(10000));

    const QJsonObject map = notesOnDisk(velmora);
    EXPECT_TRUE(map.toVariantMap().values().contains(QVariant("typed right before quitting")))
        << QJsonDocument(map).toJson().toStdString();
}

// A sync tool or an editor changes "slot-notes.json" while the program runs:
// the next keystroke in a note of the program keeps that change.
TEST(NoteAtQuitSmoke, ANoteChangedOutsideTheProgramSurvivesANoteTypedInIt) {
    VELMORA_REQUIRE_TOOL("xdotool");
    RunningVelmora velmora;
    const QJsonObject before{{"1738278000-1738314000", "an older note"}};
    {
        QFile notes(velmora.supportFolder() + QStringLiteral("/slot-notes.json"));
        QDir().mkpath(velmora.supportFolder());
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write(QJsonDocument(before).toJson());
    }
    ASSERT_NO_FATAL_FAILURE(startOnTodaysStills(velmora));
    xdotool({"type", "--delay", "15", "first"});
    ASSERT_TRUE(savedOnDisk(velmora, QStringLiteral("first"))) << QJsonDocument(notesOnDisk(velmora)).toJson().toStdString();
    QJsonObject edited = notesOnDisk(velmora);
    ASSERT_EQ(edited.size(), 2) << QJsonDocument(edited).toJson().toStdString();
    edited.insert("1738278000-1738314000", "an older note, edited outside");
    edited.insert("1738191600-1738227600", "a note added outside");
    {
        QFile notes(velmora.supportFolder() + QStringLiteral("/slot-notes.json"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly | QIODevice::Truncate));
        notes.write(QJsonDocument(edited).toJson());
    }
    xdotool({"type", "--delay", "15", " and second"});
    EXPECT_TRUE(savedOnDisk(velmora, QStringLiteral("first and second")));
    velmora.process.terminate();
    ASSERT_TRUE(velmora.process.waitForFinished(10000));

    const QJsonObject map = notesOnDisk(velmora);
    const QVariantList texts = map.toVariantMap().values();
    EXPECT_TRUE(texts.contains(QVariant("an older note, edited outside"))) << QJsonDocument(map).toJson().toStdString();
    EXPECT_TRUE(texts.contains(QVariant("a note added outside"))) << QJsonDocument(map).toJson().toStdString();
    EXPECT_TRUE(texts.contains(QVariant("first and second"))) << QJsonDocument(map).toJson().toStdString();
}

} // namespace

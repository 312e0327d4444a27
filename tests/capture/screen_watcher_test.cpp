#include "model/AppModel.h"
#include "capture/ScreenWatcher.h"
#include "platform/sim/SimBackgroundExecutor.h"
#include "platform/Permissions.h"
#include "platform/sim/SimWorld.h"
#include "QtPrinting.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLoggingCategory>
#include <functional>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

// 2025-01-31 09:05:00 UTC.
constexpr double kMorning = 1738314300.0;
constexpr qint64 kPid = 10;
constexpr quint32 kWindow = 42;

using Outcome = ScreenWatcher::TickOutcome;

WindowInfo editorWindow(quint32 number = kWindow, QRectF bounds = QRectF(200, 100, 1200, 800),
                        QString title = "main.cpp") {
    WindowInfo w;
    w.number = number;
    w.ownerPid = kPid;
    w.ownerName = "Editor";
    w.bundleID = "org.example.Editor";
    w.title = title;
    w.layer = 0;
    w.bounds = bounds;
    return w;
}

PrivacyExclusion exclusion(QString appName, QString windowTitle = {}) {
    return PrivacyExclusion{QUuid::createUuid(), appName, "", windowTitle, {}, {}};
}

// A granted session with the editor in front, its window capturable.
struct Desk {
    Desk() {
        world.clock.setNow(Date(kMorning));
        world.screenCapture.granted = true;
        world.allowScreenRecording();
        world.workspace.front = FrontApplication{kPid, "Editor", "org.example.Editor"};
        world.windows.windows = QList<WindowInfo>{editorWindow()};
        world.windowImages.windowImages.insert(kWindow, SimWindowImages::solidImage(QSize(1200, 800)));
    }
    // The model, with the loop's first tick still to come.
    AppModel &open() {
        model = std::make_unique<AppModel>(world.platform);
        model->watcher()->setExecutor(&executor);
        return *model;
    }
    ScreenWatcher &watcher() { return *model->watcher(); }

    SimWorld world;
    SimBackgroundExecutor executor;
    std::unique_ptr<AppModel> model;
};

} // namespace

TEST(ScreenWatcher, EachRuleSkipsTheTickAndCaptureRunsOtherwise) {
    struct Case {
        const char *name;
        std::function<void(Desk &)> setUp;
        Outcome outcome;
        bool captureTried; // window pixels were asked for
    };
    const auto idle = [](double seconds, int inhibitors) {
        return [=](Desk &d) {
            d.world.session.idleSeconds = seconds;
            d.world.session.inhibitorCount = inhibitors;
        };
    };
    const Case cases[] = {
        {"all clear", [](Desk &) {}, Outcome::captured, true},
        {"no permission", [](Desk &d) { d.world.screenCapture.granted = false; }, Outcome::permissionMissing, false},
        {"no front app", [](Desk &d) { d.world.workspace.front.reset(); }, Outcome::noFrontApplication, false},
        {"only a small window, titled by the focused window",
         [](Desk &d) {
             d.world.windows.windows = QList<WindowInfo>{editorWindow(kWindow, QRectF(200, 100, 80, 800))};
             d.world.windows.active = editorWindow(kWindow, QRectF(200, 100, 80, 800), "Find");
         },
         Outcome::noFrontWindow, false},
        {"no window list", [](Desk &d) { d.world.windows.windows.reset(); }, Outcome::noFrontWindow, false},
        {"paused", [](Desk &d) { d.model->togglePause(); }, Outcome::paused, false},
        {"locked", [](Desk &d) { d.world.session.locked = true; }, Outcome::screenLocked, false},
        {"not on console", [](Desk &d) { d.world.session.onConsole = false; }, Outcome::screenLocked, false},
        {"display asleep", [](Desk &d) { d.world.session.displayAsleep = true; }, Outcome::displayAsleep, false},
        {"idle 119 s", idle(119, 0), Outcome::captured, true},
        {"idle 120 s", idle(120, 0), Outcome::idle, false},
        {"idle 600 s, display held awake", idle(600, 1), Outcome::captured, true},
        {"idle 1199 s, display held awake", idle(1199, 2), Outcome::captured, true},
        {"idle 1200 s, display held awake", idle(1200, 1), Outcome::idle, false},
        {"idle unreadable", [](Desk &d) { d.world.session.idleSeconds.reset(); }, Outcome::captured, true},
        {"excluded app", [](Desk &d) { d.model->addPrivacyExclusion(exclusion("Editor")); }, Outcome::excluded, false},
        {"excluded title",
         [](Desk &d) {
             d.model->addPrivacyExclusion(exclusion("Editor", "Secret"));
             d.world.windows.windows = QList<WindowInfo>{editorWindow(kWindow, QRectF(200, 100, 1200, 800), "my secret plan")};
         },
         Outcome::excluded, false},
        {"window number 0",
         [](Desk &d) { d.world.windows.windows = QList<WindowInfo>{editorWindow(0)}; },
         Outcome::noWindowNumber, false},
        {"every capture fails",
         [](Desk &d) {
             d.world.windowImages.failWindowCaptures = 3;
             d.world.windowImages.failScreenCaptures = true;
         },
         Outcome::captureFailed, true},
        {"encoder gives nothing",
         [](Desk &d) { d.watcher().setEncoder([](const QImage &, int, double) { return std::optional<QByteArray>(); }); },
         Outcome::emptyImage, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        AppModel &model = desk.open();
        c.setUp(desk);
        EXPECT_EQ(desk.watcher().tickCount(), 0); // not inside the model's start-up
        desk.world.scheduler.runDue();
        desk.world.scheduler.advance(1.0); // room for the retries
        EXPECT_EQ(desk.watcher().tickCount(), 1);
        EXPECT_EQ(desk.watcher().lastTickOutcome(), c.outcome);
        EXPECT_EQ(!desk.world.windowImages.calls.isEmpty(), c.captureTried);
        if (c.outcome != Outcome::captured) {
            EXPECT_TRUE(model.samples().isEmpty());
            continue;
        }
        ASSERT_EQ(model.samples().size(), 1);
        const StillSample &still = model.samples().first();
        EXPECT_EQ(still.appName, "Editor");
        EXPECT_EQ(still.bundleID, "org.example.Editor");
        EXPECT_EQ(still.windowTitle, "main.cpp");
    }
}

TEST(ScreenWatcher, RulesReadTheSystemInOrderAndTheAssertionOnlyWhenIdle) {
    Desk desk;
    desk.world.allowAccessibility(); // the desktop is asked only once the user has allowed the tape
    AppModel &model = desk.open();
    model.togglePause();
    desk.world.windows.calls.clear();
    const int trustChecks = desk.world.accessibility.checks;
    desk.world.scheduler.runDue();
    // Paused: the status and trust are refreshed and the front window is
    // still read, but no session probe is asked.
    EXPECT_EQ(desk.watcher().lastTickOutcome(), Outcome::paused);
    EXPECT_GT(desk.world.accessibility.checks, trustChecks);
    EXPECT_TRUE(desk.world.windows.calls.contains("windowList:onScreen"));
    EXPECT_TRUE(desk.world.session.calls.isEmpty());

    model.togglePause();
    desk.world.session.idleSeconds = 119;
    desk.world.scheduler.advance(30);
    EXPECT_EQ(desk.watcher().lastTickOutcome(), Outcome::captured);
    EXPECT_FALSE(desk.world.session.calls.contains("displaySleepInhibitorCount"));
}

TEST(ScreenWatcher, TicksEveryOneAndAHalfSecondsUntilTheGrantThenEveryThirty) {
    Desk desk;
    desk.world.screenCapture.granted = false;
    AppModel &model = desk.open();
    ScreenWatcher &watcher = desk.watcher();
    desk.world.scheduler.runDue();
    struct Step {
        double advance;
        int ticks;
        qsizetype stills;
    };
    for (const Step &s : {Step{1.49, 1, 0}, Step{0.01, 2, 0}, Step{1.5, 3, 0}, Step{1.5, 4, 0}}) {
        desk.world.scheduler.advance(s.advance);
        EXPECT_EQ(watcher.tickCount(), s.ticks);
        EXPECT_EQ(model.samples().size(), s.stills);
    }
    EXPECT_EQ(model.status(), WatcherStatus::needsScreenRecording);

    // The first tick after the grant sets the status and captures at once.
    desk.world.screenCapture.granted = true;
    desk.world.allowScreenRecording();
    desk.world.scheduler.advance(1.5);
    EXPECT_EQ(watcher.tickCount(), 5);
    EXPECT_EQ(model.status(), WatcherStatus::watching);
    EXPECT_EQ(model.samples().size(), 1);
    for (const Step &s : {Step{29.99, 5, 1}, Step{0.01, 6, 2}, Step{30, 7, 3}}) {
        desk.world.scheduler.advance(s.advance);
        EXPECT_EQ(watcher.tickCount(), s.ticks);
        EXPECT_EQ(model.samples().size(), s.stills);
    }

    // Losing the permission brings the short pause back.
    desk.world.screenCapture.granted = false;
    desk.world.scheduler.advance(30);
    EXPECT_EQ(model.status(), WatcherStatus::needsScreenRecording);
    desk.world.scheduler.advance(1.5);
    EXPECT_EQ(watcher.tickCount(), 9);
}

TEST(ScreenWatcher, TheCapturesOwnTimeAddsToThePause) {
    Desk desk;
    desk.world.windowImages.failWindowCaptures = 2; // the third attempt, 0.24 s in, succeeds
    AppModel &model = desk.open();
    desk.world.scheduler.runDue();
    desk.world.scheduler.advance(0.24);
    ASSERT_EQ(model.samples().size(), 1);
    EXPECT_NEAR(desk.world.scheduler.secondsToNextTimer(), 30.0, 1e-9);
}

// The still's file and its synced record wait for the disk: that is the
// executor's work, not the turn that hears of the capture.
TEST(ScreenWatcher, AStillIsWrittenOnTheExecutorAfterItsCapture) {
    Desk desk;
    desk.executor.hold = true;
    AppModel &model = desk.open();
    desk.world.scheduler.runDue();
    ASSERT_EQ(desk.executor.pendingCount(), 1);
    desk.executor.finishNext(); // the capture
    EXPECT_EQ(desk.watcher().lastTickOutcome(), Outcome::captured);
    EXPECT_TRUE(model.samples().isEmpty());
    EXPECT_TRUE(QDir(desk.world.supportPath() + "/stills").isEmpty(QDir::Files));
    ASSERT_EQ(desk.executor.pendingCount(), 1);
    desk.executor.finishNext(); // the write
    ASSERT_EQ(model.samples().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(desk.world.supportPath() + "/stills/" + model.samples().first().fileName()));
}

TEST(ScreenWatcher, ACaptureOvertakenByPauseOrExclusionIsNotStored) {
    struct Case {
        const char *name;
        std::function<void(AppModel &)> meanwhile;
        Outcome outcome;
    };
    const Case cases[] = {
        {"nothing changed", [](AppModel &) {}, Outcome::captured},
        {"paused", [](AppModel &m) { m.togglePause(); }, Outcome::changedDuringCapture},
        {"app excluded", [](AppModel &m) { m.addPrivacyExclusion(exclusion("Editor")); }, Outcome::changedDuringCapture},
        {"window excluded", [](AppModel &m) { m.addPrivacyExclusion(exclusion("Editor", "main")); },
         Outcome::changedDuringCapture},
        {"permission revoked",
         [](AppModel &m) {
             m.platform().screenCapture->revoke();
             m.updateScreenRecordingStatus(m.platform().screenCapture->preflight());
         },
         Outcome::changedDuringCapture},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        desk.executor.hold = true;
        AppModel &model = desk.open();
        desk.world.scheduler.runDue();
        ASSERT_EQ(desk.executor.pendingCount(), 1);
        c.meanwhile(model);
        desk.executor.finishPending();
        EXPECT_EQ(desk.watcher().lastTickOutcome(), c.outcome);
        EXPECT_EQ(model.samples().size(), c.outcome == Outcome::captured ? 1 : 0);
    }
}

namespace {

QStringList captureLogLines;
void keepCaptureLog(QtMsgType, const QMessageLogContext &context, const QString &message) {
    if (context.category && QByteArray(context.category) == "velmora.capture")
        captureLogLines.append(message);
}

} // namespace

// Silent by default; the debug category tells each change of reason once.
TEST(ScreenWatcher, ARepeatedReasonIsLoggedOncePerChangeWhenAskedFor) {
    const auto run = [] {
        Desk desk;
        desk.world.session.locked = true;
        desk.open();
        captureLogLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepCaptureLog);
        desk.world.scheduler.runDue();
        desk.world.scheduler.advance(90); // four locked ticks
        desk.world.session.locked = false;
        desk.world.scheduler.advance(60); // two captures
        desk.world.session.locked = true;
        desk.world.scheduler.advance(60); // two locked ticks
        qInstallMessageHandler(previous);
        EXPECT_EQ(desk.watcher().tickCount(), 8);
    };
    run();
    EXPECT_EQ(captureLogLines, QStringList());
    QLoggingCategory::setFilterRules(QStringLiteral("velmora.capture.debug=true"));
    run();
    QLoggingCategory::setFilterRules(QString());
    ASSERT_EQ(captureLogLines.size(), 3) << captureLogLines.join(" | ").toStdString();
    EXPECT_TRUE(captureLogLines[0].contains("locked"));
    EXPECT_TRUE(captureLogLines[1].contains("capturing"));
    EXPECT_TRUE(captureLogLines[2].contains("locked"));
    for (const QString &line : captureLogLines)
        EXPECT_FALSE(line.contains("Editor") || line.contains("main.cpp")); // nothing about the window
}

// The pause's timer stands still while the machine sleeps; a wake ends it.
TEST(ScreenWatcher, AWakeFromSleepBringsTheNextTickAtOnce) {
    Desk desk;
    desk.open();
    desk.world.scheduler.runDue();
    desk.world.scheduler.advance(10);
    ASSERT_EQ(desk.watcher().tickCount(), 1);
    Q_EMIT desk.world.dayEvents.didWake();
    desk.world.scheduler.runDue();
    EXPECT_EQ(desk.watcher().tickCount(), 2);
    EXPECT_EQ(desk.model->samples().size(), 2);
    // The usual pause follows, counted from the wake's tick.
    desk.world.scheduler.advance(29);
    EXPECT_EQ(desk.watcher().tickCount(), 2);
    desk.world.scheduler.advance(1);
    EXPECT_EQ(desk.watcher().tickCount(), 3);

    // A wake while a capture runs: no second tick beside it, the next one
    // as soon as it ends.
    desk.executor.hold = true;
    desk.world.scheduler.advance(30);
    ASSERT_EQ(desk.executor.pendingCount(), 1);
    Q_EMIT desk.world.dayEvents.didWake();
    desk.world.scheduler.runDue();
    EXPECT_EQ(desk.watcher().tickCount(), 4);
    desk.executor.hold = false;
    desk.executor.finishPending();
    desk.world.scheduler.runDue();
    EXPECT_EQ(desk.watcher().tickCount(), 5);
}

TEST(ScreenWatcher, PixelsKeptBetweenCapturesAreLetGoOnceWhileCaptureStops) {
    struct Case {
        const char *name;
        std::function<void(Desk &, bool)> set; // on, or back off
        int releases;                          // once the reason holds
    };
    const PrivacyExclusion editor = exclusion("Editor");
    const Case cases[] = {
        {"paused", [](Desk &d, bool) { d.model->togglePause(); }, 1},
        {"locked", [](Desk &d, bool on) { d.world.session.locked = on; }, 1},
        {"display asleep", [](Desk &d, bool on) { d.world.session.displayAsleep = on; }, 1},
        {"idle", [](Desk &d, bool on) { d.world.session.idleSeconds = on ? 300 : 0; }, 1},
        // Another app in front: captures go on with the next window.
        {"excluded app",
         [editor](Desk &d, bool on) {
             if (on)
                 d.model->addPrivacyExclusion(editor);
             else
                 d.model->removePrivacyExclusion(editor.id);
         },
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        desk.open();
        desk.world.scheduler.runDue();
        ASSERT_EQ(desk.watcher().lastTickOutcome(), Outcome::captured);
        EXPECT_EQ(desk.world.windowImages.releases, 0);
        c.set(desk, true);
        desk.world.scheduler.advance(90); // three ticks for the same reason
        EXPECT_NE(desk.watcher().lastTickOutcome(), Outcome::captured);
        EXPECT_EQ(desk.world.windowImages.releases, c.releases);
        c.set(desk, false);
        desk.world.scheduler.advance(30);
        EXPECT_EQ(desk.watcher().lastTickOutcome(), Outcome::captured);
        EXPECT_EQ(desk.world.windowImages.releases, c.releases);
    }
}

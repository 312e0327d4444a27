// The Day Replay window on a full day in 5-minute slots: 288 slots, a still
// every 30 s (2,880), on Qt's offscreen platform with the real scheduler and
// event loop. Prints, in milliseconds:
//   open                 from making the window to its first frame drawn
//                        (session reload, slot rows, timeline, layout, paint)
//   scrolling            the list scrolled from top to bottom by 60 px a
//                        frame, one frame every 16 ms: the longest time one
//                        frame kept the main thread (scroll, rows made or
//                        reused, measuring, timeline highlight, paint), as
//                        wall time and as the thread's own cpu time (wall
//                        time includes waiting for a busy machine), with the
//                        median and the 99th percentile
//   stepping             the down arrow through the day, one press every
//                        33 ms: each move reveals the next slot with the
//                        spring on the scheduler

#include "core/DayCalendar.h"
#include "core/TimeZoneOverride.h"
#include "model/AppModel.h"
#include "platform/linux/QtScheduler.h"
#include "platform/sim/SimWorld.h"
#include "replay/session/DayReplaySession.h"
#include "replay/window/DayReplayView.h"
#include "replay/slotlist/SlotListView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace velmora;

namespace {

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Stalls {
    double longestWall = 0; // what the user waits, machine load included
    double longestCpu = 0;  // the main thread's own work in that frame
    double medianWall = 0;
    double p99Wall = 0;
};

// Runs `step` once a frame (every `frameMs`) until it answers false; each
// frame's time covers the step and the events and painting it causes.
Stalls frameStalls(const std::function<bool()> &step, int frameMs) {
    QElapsedTimer clock;
    clock.start();
    std::vector<double> walls;
    Stalls stalls;
    bool done = false;
    QTimer frames;
    frames.setTimerType(Qt::PreciseTimer);
    QObject::connect(&frames, &QTimer::timeout, [&] {
        const qint64 start = clock.nsecsElapsed();
        const double cpuStart = threadCpuMs();
        done = !step();
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        const double wall = double(clock.nsecsElapsed() - start) / 1e6;
        const double cpu = threadCpuMs() - cpuStart;
        walls.push_back(wall);
        stalls.longestWall = std::max(stalls.longestWall, wall);
        stalls.longestCpu = std::max(stalls.longestCpu, cpu);
    });
    frames.start(frameMs);
    while (!done)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::sort(walls.begin(), walls.end());
    stalls.medianWall = walls[walls.size() / 2];
    stalls.p99Wall = walls[walls.size() * 99 / 100];
    return stalls;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const TimeZoneOverride zone(QTimeZone::utc());
    SimWorld world;
    QtScheduler scheduler;
    world.platform.scheduler = &scheduler; // real timers on the event loop
    world.clock.setNow(Date(1738281600.0 + 20 * 3600)); // 2025-01-31 20:00 UTC

    AppModel model(world.platform);
    model.setSlotGrain(SlotGrain::fiveMinutes);
    const QStringList apps{QStringLiteral("Xcode"), QStringLiteral("Safari"), QStringLiteral("Slack"),
                           QStringLiteral("Mail"), QStringLiteral("Figma")};
    QList<StillSample> stills;
    const Date day(1738281600.0);
    for (int i = 0; i < 2880; ++i) {
        StillSample s;
        s.id = QUuid::createUuid();
        s.capturedAt = day.addingTimeInterval(i * 30.0 + 1);
        s.appName = apps[(i / 7) % apps.size()];
        s.bundleID = QStringLiteral("org.example.") + s.appName;
        s.setFileName(QStringLiteral("%1.jpg").arg(i));
        s.didVisionSummarize = true;
        s.summaryRevision = StillSample::currentSummaryRevision;
        stills.append(s);
    }
    model.replaceStills(stills);
    model.selectDay(day);

    QElapsedTimer timer;
    timer.start();
    QMainWindow window;
    auto *view = new DayReplayView(model, &window);
    window.setCentralWidget(view);
    window.resize(1180, 740);
    window.show();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    window.grab(); // the first frame, drawn
    const double openMs = double(timer.nsecsElapsed()) / 1e6;
    const qsizetype slots = view->session().segments().size();

    QScrollBar *bar = view->slotListView()->verticalScrollBar();
    bar->setValue(0);
    QApplication::processEvents();
    const Stalls scroll = frameStalls(
        [&] {
            bar->setValue(bar->value() + 60);
            return bar->value() < bar->maximum();
        },
        16);

    view->followSlotJump(view->session().segments().first().id);
    QApplication::processEvents();
    qsizetype moves = 0;
    const Stalls stepping = frameStalls(
        [&] {
            view->moveSlot(+1);
            return ++moves < slots;
        },
        33);

    std::printf("slot list, %lld slots of 5 minutes, %lld stills\n", (long long)slots, (long long)stills.size());
    std::printf("  open (first frame drawn)           %8.1f ms   (target <= 150)\n", openMs);
    std::printf("  scrolling end to end, 60 px a frame: longest frame %6.1f ms (target <= 16), its own cpu at most "
                "%.1f ms, median %.1f ms, 99th percentile %.1f ms\n",
                scroll.longestWall, scroll.longestCpu, scroll.medianWall, scroll.p99Wall);
    std::printf("  stepping every slot (down arrow):    longest frame %6.1f ms (target <= 16), its own cpu at most %.1f "
                "ms, median %.1f ms\n",
                stepping.longestWall, stepping.longestCpu, stepping.medianWall);
    std::printf("  list height                        %8d px\n", bar->maximum() + bar->pageStep());
    std::printf("  row widgets made                   %8d\n", view->slotListView()->rowsMade());
    return 0;
}

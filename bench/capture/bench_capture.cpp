// CPU cost of one still through our capture path: the window's pixels, the
// first encoding (full quality), the store's write of the file and of
// "samples.json", and its re-encoding at 1280 pixels wide. The window is
// 2560 x 1440 with busy, editor-like content.
//
// Always prints the figure on the simulated platform (pixels handed over in
// memory). When DISPLAY is set and an X server answers, it also shows a real
// 2560 x 1440 window, captures it through the real window-pixels layer, and
// times `scrot -u` on the same (focused) window for comparison; the CPU time
// of scrot is its own, read from wait4's rusage.
//
// Usage: bench_capture [stills]   (default 20)

#include "model/AppModel.h"
#include "store/JpegEncoding.h"
#include "capture/ScreenCaptureClient.h"
#include "capture/ScreenWatcher.h"
#include "platform/BackgroundExecutor.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/sim/SimBackgroundExecutor.h"
#include "platform/sim/SimWorld.h"

#include "BenchWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::bench;

namespace {

struct Figure {
    double cpuPerStill = 0;
    double wallPerStill = 0;
    int stills = 0;
    QSize captured; // pixels of the first capture, where known
};

// Our path on the simulated platform, driven by the capture loop itself.
Figure simulatedPath(int stills, const QImage &content) {
    SimWorld world;
    world.screenCapture.granted = true;
    world.allowScreenRecording();
    world.workspace.front = FrontApplication{10, QStringLiteral("Editor"), QStringLiteral("org.example.Editor")};
    WindowInfo w;
    w.number = 42;
    w.ownerPid = 10;
    w.ownerName = QStringLiteral("Editor");
    w.bundleID = QStringLiteral("org.example.Editor");
    w.title = QStringLiteral("main.cpp");
    w.layer = 0;
    w.bounds = QRectF(QPointF(0, 0), kWindowSize);
    world.windows.windows = QList<WindowInfo>{w};
    world.displays.screenList = {{QRectF(QPointF(0, 0), kWindowSize)}};
    world.windowImages.windowImages.insert(42, content);
    SimBackgroundExecutor inline_;

    AppModel model(world.platform);
    model.watcher()->setExecutor(&inline_);
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = processCpuSeconds();
    world.scheduler.runDue();
    for (int i = 1; i < stills; ++i)
        world.scheduler.advance(ScreenWatcher::captureIntervalSeconds);
    const double cpu = processCpuSeconds() - cpu0;
    Figure f;
    f.stills = int(model.samples().size());
    f.cpuPerStill = f.stills ? cpu / f.stills : 0;
    f.wallPerStill = f.stills ? wall.nsecsElapsed() / 1e9 / f.stills : 0;
    return f;
}

// Our path on the real display: the pixels through the window-pixels layer
// on the thread pool, then the store, as the loop does it.
Figure realPath(int stills, quint32 windowID, const QString &title, LinuxPlatform &desktop) {
    SimWorld world; // clock, preferences and a throw-away support folder
    world.platform.windows = desktop.platform().windows;
    world.platform.windowImages = desktop.platform().windowImages;
    world.platform.displays = desktop.platform().displays;
    // The capture's retries wait on the scheduler: the real one, or a failed
    // first attempt would wait for simulated time that never passes.
    world.platform.scheduler = desktop.platform().scheduler;
    AppModel model(world.platform);
    const FrontmostInfo front{QStringLiteral("Bench"), QString(), title, windowID};
    ScreenCaptureClient client(world.platform, sharedBackgroundExecutor());
    QObject context;
    QElapsedTimer wall;
    wall.start();
    double cpu = 0;
    QSize captured;
    for (int i = 0; i < stills; ++i) {
        const double cpu0 = processCpuSeconds();
        std::optional<JPEGCapture> result;
        QEventLoop loop;
        client.captureWindowJPEG(windowID, &context, [&](JPEGCapture r) {
            result = std::move(r);
            loop.quit();
        });
        if (!result)
            loop.exec();
        if (!result->jpeg || result->jpeg->data.isEmpty())
            return Figure{};
        model.recordStill(*result->jpeg, front);
        cpu += processCpuSeconds() - cpu0;
        if (i == 0)
            captured = QSize(result->jpeg->width, result->jpeg->height);
        world.clock.advance(30);
    }
    Figure f;
    f.stills = int(model.samples().size());
    f.cpuPerStill = f.stills ? cpu / f.stills : 0;
    f.wallPerStill = f.stills ? wall.nsecsElapsed() / 1e9 / f.stills : 0;
    f.captured = captured;
    return f;
}

void print(const char *label, const Figure &f) {
    std::printf("%-44s %8.1f ms CPU/still  %8.1f ms wall/still  (%d stills", label, f.cpuPerStill * 1e3,
                f.wallPerStill * 1e3, f.stills);
    if (f.captured.isValid())
        std::printf(", captured %dx%d", f.captured.width(), f.captured.height());
    std::printf(")\n");
}

} // namespace

int main(int argc, char **argv) {
    const bool hasDisplay = !qEnvironmentVariableIsEmpty("DISPLAY");
    if (!hasDisplay)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("velmora.*=false"));
    const int stills = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const QImage content = busyContent(kWindowSize);

    std::printf("One %dx%d window still: capture, first encoding (quality 1.0), store, re-encoding (%d px, %.2f)\n",
                kWindowSize.width(), kWindowSize.height(), storedStillMaxWidth, storedStillJPEGQuality);
    print("ours, simulated platform (pixels in memory)", simulatedPath(stills, content));

    if (!hasDisplay) {
        std::printf("No DISPLAY: the real window capture and scrot were not measured.\n");
        return 0;
    }
    LinuxPlatform desktop;
    if (!desktop.platform().windowImages) {
        std::printf("No real window-pixels layer in this build: only the simulated figure.\n");
        return 0;
    }
    QLabel window;
    const QString title = QStringLiteral("Velmora capture bench");
    const std::optional<quint32> id = showFocusedWindow(window, content, title, desktop);
    if (!id) {
        std::printf("The bench window never became the active window: no real figures.\n");
        return 0;
    }
    const Figure ours = realPath(stills, *id, title, desktop);
    if (ours.stills == 0) {
        std::printf("The real capture of the bench window failed: no real figures.\n");
        return 0;
    }
    print("ours, X server", ours);
    QTemporaryDir folder;
    const std::optional<ScrotFigure> scrot = scrotShots(stills, folder.path());
    if (!scrot) {
        std::printf("scrot is not installed or failed: no comparison.\n");
        return 0;
    }
    print("scrot -u -q 100 (JPEG, written once)", Figure{scrot->cpuPerShot, scrot->wallPerShot, scrot->shots, {}});
    std::printf("ratio ours / scrot (CPU): %.2f\n", ours.cpuPerStill / scrot->cpuPerShot);
    return 0;
}

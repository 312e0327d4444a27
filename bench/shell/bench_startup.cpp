// Launching the real program with a month of stills stored: how long until
// its window shows, the CPU it spent by then, until it went idle (a whole
// second without CPU) and by 30 seconds after the launch, and its peak
// resident memory. Runs the built `velmora` under the X display in
// DISPLAY (tests/virtual-desktop.sh starts one), with its XDG folders pointed
// at a temporary home filled with one still every 30 seconds for 30 days,
// ending now, and a tape event every three minutes. The still files are a
// dozen real stored-size JPEGs, hard-linked under every name.
//
// Usage: bench_startup [--stills N] [--runs N] [--program PATH] [--settle SECONDS]
//        bench_startup --prepare HOME [--stills N]   (fills HOME/data and
//        HOME/config and exits; for runs by hand)

#include "core/StillSample.h"
#include "core/TapeEvent.h"
#include "platform/Clock.h"
#include "platform/sim/SimWorld.h"
#include "store/JpegEncoding.h"
#include "store/StillStore.h"

#include "BenchRecords.h"

#include <QGuiApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

using namespace velmora;

namespace {

constexpr double goalShownSeconds = 1.0;
constexpr double goalCpuSeconds = 1.0;
constexpr double goalPeakMiB = 100.0;

QImage textWindow(int variant) {
    QImage image(storedStillMaxWidth, 720, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 246));
    QPainter painter(&image);
    for (int y = 0; y < image.height(); y += 18) {
        painter.setPen(QColor((y * 7 + variant * 40) % 200, (y * 3) % 160, 90));
        painter.drawText(12 + (y * variant) % 200, y + 14,
                         QStringLiteral("%1 line %2 – text as a window shows it").arg(kBenchApps[variant % 6]).arg(y));
    }
    painter.fillRect(image.width() * variant / 14, image.height() / 3, 300, 160,
                     QColor::fromHsv(variant * 30 % 360, 140, 190));
    return image;
}

// Fills `home`/data (the support folder) and `home`/config (preferences).
bool prepareHome(const QString &home, int count) {
    const QString config = home + QStringLiteral("/config/Velmora");
    QDir().mkpath(config);
    QFile prefs(config + QStringLiteral("/preferences.json"));
    if (!prefs.open(QIODevice::WriteOnly) ||
        prefs.write("{\"hasCompletedOnboarding\": true, \"screenRecordingAllowed\": true, "
                    "\"stillRetentionHours\": 720}\n") <= 0)
        return false;
    prefs.close();

    SimWorld world;
    world.platform.supportFolder = SupportFolderLocation(home + QStringLiteral("/data/Velmora"));
    StillStore store(world.platform.supportFolder, world.clock, world.defaults);
    const QString stills = store.stillsFolder();
    std::vector<QString> originals;
    for (int v = 0; v < 12; ++v) {
        const QString path = stills + QStringLiteral("/.original-%1.jpg").arg(v);
        QFile file(path);
        const auto jpeg = encodeJPEG(textWindow(v), storedStillJPEGQuality);
        if (!jpeg || !file.open(QIODevice::WriteOnly) || file.write(*jpeg) != jpeg->size())
            return false;
        originals.push_back(path);
    }
    const Date now(QDateTime::currentMSecsSinceEpoch() / 1000.0);
    QList<StillSample> samples;
    samples.reserve(count);
    QList<TapeEvent> tape;
    for (int i = 0; i < count; ++i) {
        StillSample s = benchStill(i, count, now);
        const QByteArray target = QFile::encodeName(stills + QLatin1Char('/') + s.fileName());
        if (::link(QFile::encodeName(originals[i % originals.size()]).constData(), target.constData()) != 0 &&
            errno != EEXIST)
            return false;
        samples.append(s);
        if (i % 6 == 0)
            tape.append(TapeEvent{QUuid::createUuid(), s.capturedAt.addingTimeInterval(7), TapeEventKind::frontmost,
                                  s.appName, s.bundleID, QString(), QString()});
    }
    for (const QString &path : originals)
        QFile::remove(path);
    return store.writeJSON(samples, store.supportFilePath(StillStore::samplesFile)) &&
           store.writeJSON(tape, store.supportFilePath(StillStore::tapeFile));
}

// The largest viewable top-level window titled "Velmora" (Qt also maps a 1x1
// leader window of that name), searched a few levels down (the window
// manager reparents).
bool velmoraWindowShown(xcb_connection_t *c, xcb_window_t window, int depth) {
    xcb_get_property_reply_t *name = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
    bool found = false;
    if (name) {
        const int length = xcb_get_property_value_length(name);
        if (length == 7 && std::memcmp(xcb_get_property_value(name), "Velmora", 7) == 0) {
            auto *attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
            auto *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
            found = attrs && geometry && attrs->map_state == XCB_MAP_STATE_VIEWABLE &&
                    geometry->width * geometry->height > 1;
            free(attrs);
            free(geometry);
        }
        free(name);
    }
    if (found || depth > 3)
        return found;
    auto *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree)
        return false;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
        found = velmoraWindowShown(c, children[i], depth + 1);
    free(tree);
    return found;
}

struct ProcStatus {
    double cpuSeconds = -1;
    double peakMiB = -1;
    double residentMiB = -1;
};

ProcStatus readProc(pid_t pid) {
    ProcStatus out;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            out.cpuSeconds = (fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                out.peakMiB = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
            if (line.startsWith("VmRSS:"))
                out.residentMiB = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return out;
}

struct Run {
    double shown = -1, cpuAtShown = -1, rssAtShown = -1;
    double idleAfter = -1, cpuUntilIdle = -1, peakMiB = -1, cpuSettled = -1;
};

// One launch. `settleSeconds` after it the CPU is read again, so that work
// spread out over the seconds after the start is seen too.
Run launch(const QString &program, const QString &home, xcb_connection_t *c, xcb_window_t root,
           double settleSeconds) {
    Run run;
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/data")).constData(), 1);
        setenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/config")).constData(), 1);
        setenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/cache")).constData(), 1);
        unsetenv("QT_QPA_PLATFORM");
        const QByteArray path = QFile::encodeName(program);
        execl(path.constData(), path.constData(), static_cast<char *>(nullptr));
        _exit(127);
    }
    while (clock.elapsed() < 60'000) {
        if (velmoraWindowShown(c, root, 0)) {
            run.shown = clock.nsecsElapsed() / 1e9;
            const ProcStatus at = readProc(pid);
            run.cpuAtShown = at.cpuSeconds;
            run.rssAtShown = at.residentMiB;
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return run;
        usleep(2000);
    }
    // Idle: no CPU spent for a whole second.
    double last = readProc(pid).cpuSeconds;
    double changedAt = clock.nsecsElapsed() / 1e9;
    while (clock.elapsed() < 60'000) {
        usleep(100'000);
        const double cpu = readProc(pid).cpuSeconds;
        const double t = clock.nsecsElapsed() / 1e9;
        if (cpu != last) {
            last = cpu;
            changedAt = t;
        } else if (t - changedAt >= 1.0) {
            run.idleAfter = changedAt;
            break;
        }
    }
    const ProcStatus end = readProc(pid);
    run.cpuUntilIdle = end.cpuSeconds;
    while (clock.nsecsElapsed() / 1e9 < settleSeconds)
        usleep(100'000);
    const ProcStatus settled = readProc(pid);
    run.cpuSettled = settled.cpuSeconds;
    run.peakMiB = settled.peakMiB;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

double worst(const std::vector<double> &v) { return v.empty() ? -1 : *std::max_element(v.begin(), v.end()); }

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    int stills = 86'400;
    int runs = 5;
    double settle = 30;
    QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../velmora");
    QString prepareOnly;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray flag = argv[i];
        if (flag == "--stills")
            stills = std::atoi(argv[i + 1]);
        else if (flag == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (flag == "--program")
            program = QString::fromLocal8Bit(argv[i + 1]);
        else if (flag == "--settle")
            settle = std::atof(argv[i + 1]);
        else if (flag == "--prepare")
            prepareOnly = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (!prepareOnly.isEmpty()) {
        if (!prepareHome(prepareOnly, stills)) {
            std::fprintf(stderr, "could not fill %s\n", qPrintable(prepareOnly));
            return 1;
        }
        std::printf("filled %s with %d stills\n", qPrintable(prepareOnly), stills);
        return 0;
    }
    if (!QFile::exists(program)) {
        std::fprintf(stderr, "no program at %s (--program PATH)\n", qPrintable(program));
        return 2;
    }
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display (run under tests/virtual-desktop.sh or set DISPLAY)\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    QTemporaryDir home;
    if (!prepareHome(home.path(), stills)) {
        std::fprintf(stderr, "could not fill the temporary home\n");
        return 1;
    }
    std::vector<double> shown, cpuShown, rssShown, idle, cpuIdle, peak, cpuSettled;
    for (int r = 0; r < runs; ++r) {
        const Run run = launch(program, home.path(), c, root, settle);
        if (run.shown < 0) {
            std::fprintf(stderr, "run %d: the window never showed\n", r + 1);
            return 1;
        }
        shown.push_back(run.shown);
        cpuShown.push_back(run.cpuAtShown);
        rssShown.push_back(run.rssAtShown);
        idle.push_back(run.idleAfter);
        cpuIdle.push_back(run.cpuUntilIdle);
        peak.push_back(run.peakMiB);
        cpuSettled.push_back(run.cpuSettled);
    }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("start-up with %d stills stored, %d runs (median / worst), load average %.2f %.2f %.2f\n", stills,
                runs, load[0], load[1], load[2]);
    std::printf("  window shown          %7.3f / %7.3f s    goal <= %.1f s\n", median(shown), worst(shown),
                goalShownSeconds);
    std::printf("  cpu by then           %7.3f / %7.3f s\n", median(cpuShown), worst(cpuShown));
    std::printf("  resident by then      %7.1f / %7.1f MiB\n", median(rssShown), worst(rssShown));
    std::printf("  idle after            %7.3f / %7.3f s\n", median(idle), worst(idle));
    std::printf("  cpu until idle        %7.3f / %7.3f s    goal <= %.1f s\n", median(cpuIdle), worst(cpuIdle),
                goalCpuSeconds);
    std::printf("  cpu %2.0f s after launch  %7.3f / %7.3f s    (with the work spread out after the start)\n", settle,
                median(cpuSettled), worst(cpuSettled));
    std::printf("  peak resident         %7.1f / %7.1f MiB  goal <= %.0f MiB\n", median(peak), worst(peak),
                goalPeakMiB);
    xcb_disconnect(c);
    return 0;
}

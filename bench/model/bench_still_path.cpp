// The whole road of one still with 0, 2,880 (a day) and 86,400 (a month)
// stills already stored, retention thirty days: the real capture of a busy
// 2560 x 1440 window on the X server, the first encoding, the store's write
// of the file, its record (a journal line; the whole "samples.json" when the
// journal is due), the re-encoding, the retention pass (which, with a full
// month, removes the oldest still every time), the day index and the
// check-in's still times read as the replay and the check-in read them.
//
// For each size, in a process of its own, it prints CPU per still (every
// thread of the process) and bytes written per still (write calls, from
// /proc/self/io), over enough stills that the journal is folded into the
// file once (its cost is spread over them), beside `scrot -u` on the same
// window; twice: the first stills after the start (whose fold writes every
// record out) and as many again (whose fold copies the records the file
// holds, as in a program that has been running); and the process's resident
// memory after the load and at the end.
//
// Needs DISPLAY (an X server of at least 2560 x 1440, e.g. Xvfb with a
// window manager) and scrot for the comparison.
//
// Usage: bench_still_path [stored [stills]]   (no argument: all three sizes)
//        bench_still_path --prepare <support folder> <stored>
//            writes a support folder for the real program (its records, one
//            empty file per still), to measure the program itself
//        bench_still_path --window <seconds>
//            shows the busy window, focused, for the real program to capture

#include "model/AppModel.h"
#include "core/DayCalendar.h"
#include "capture/ScreenCaptureClient.h"
#include "checkin/FocusCheckInService.h"
#include "platform/BackgroundExecutor.h"
#include "platform/sim/SimWorld.h"

#include "../capture/BenchWindow.h"

#include "BenchRecords.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>

using namespace velmora;
using namespace velmora::bench;

namespace {

// One compaction falls in this many stills (the journal's hour at 30 s).
constexpr int kDefaultStills = 121;

qint64 writtenBytes() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

double statusMebibytes(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// `count` stills, one every 30 s up to `now`, the oldest exactly at the edge
// of the thirty days; an empty file per still with its time set to match, and
// a tape event every three minutes.
void prepareSupportFolder(const SupportFolderLocation &location, Clock &clock, UserDefaults &defaults, int count,
                          Date now) {
    StillStore store(location, clock, defaults);
    QList<StillSample> samples;
    samples.reserve(count);
    QList<TapeEvent> tape;
    const QByteArray stills = QFile::encodeName(store.stillsFolder());
    for (int i = 0; i < count; ++i) {
        StillSample s = benchStill(i, count, now.addingTimeInterval(1));
        const QByteArray path = stills + '/' + QFile::encodeName(s.fileName());
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const timespec at{time_t(s.capturedAt.secondsSince1970), 0};
            const timespec times[2] = {at, at};
            ::futimens(fd, times);
            ::close(fd);
        }
        samples.append(s);
        if (i % 6 == 0)
            tape.append(TapeEvent{QUuid::createUuid(), s.capturedAt.addingTimeInterval(7), TapeEventKind::frontmost,
                                  s.appName, s.bundleID, QString(), QString()});
    }
    store.writeJSON(samples, store.supportFilePath(StillStore::samplesFile));
    store.writeJSON(tape, store.supportFilePath(StillStore::tapeFile));
}

int runOne(int stored, int stills) {
    LinuxPlatform desktop;
    if (!desktop.platform().windowImages) {
        std::printf("No real window-pixels layer in this build.\n");
        return 1;
    }
    QLabel window;
    const QString title = QStringLiteral("Velmora still path bench");
    const std::optional<quint32> id = showFocusedWindow(window, busyContent(kWindowSize), title, desktop);
    if (!id) {
        std::printf("The bench window never became the active window.\n");
        return 1;
    }

    // The simulated world gives the clock (moved 30 s per still), the
    // preferences and a throw-away support folder; the rest is the desktop's.
    SimWorld world;
    const Date now(double(QDateTime::currentSecsSinceEpoch()));
    world.clock.setNow(now);
    world.defaults.set(QStringLiteral("stillRetentionHours"), qint64(720));
    world.defaults.set(QStringLiteral("checkInPromptEnabled"), true);
    world.platform.windows = desktop.platform().windows;
    world.platform.windowImages = desktop.platform().windowImages;
    world.platform.displays = desktop.platform().displays;
    world.platform.scheduler = desktop.platform().scheduler;
    prepareSupportFolder(world.platform.supportFolder, world.clock, world.defaults, stored, now);

    const double rssBeforeLoad = statusMebibytes("VmRSS:");
    auto model = std::make_unique<AppModel>(world.platform);
    // The start-up listing of the stills folder runs on a worker.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    const double rssLoaded = statusMebibytes("VmRSS:");

    const FrontmostInfo front{QStringLiteral("Bench"), QStringLiteral("org.example.bench"), title, *id};
    ScreenCaptureClient client(world.platform, sharedBackgroundExecutor());
    QObject context;
    struct Run {
        int recorded = 0;
        double cpu = 0;
        qint64 written = 0;
        double seconds = 0;
        WrittenRecordFile::Counts folds;
    };
    const auto run = [&](int count) {
        Run r;
        const double cpu0 = processCpuSeconds();
        const qint64 written0 = writtenBytes();
        const WrittenRecordFile::Counts folds0 = model->store().samplesFoldCounts();
        QElapsedTimer wall;
        wall.start();
        for (int i = 0; i < count; ++i) {
            world.clock.advance(30);
            std::optional<JPEGCapture> result;
            QEventLoop loop;
            client.captureWindowJPEG(*id, &context, [&](JPEGCapture c) {
                result = std::move(c);
                loop.quit();
            });
            if (!result)
                loop.exec();
            if (!result->jpeg || result->jpeg->data.isEmpty())
                continue;
            model->recordStill(*result->jpeg, front);
            ++r.recorded;
            // What reads the stills after each one: the replay's day and blocks,
            // the check-in's look at recent stills.
            const Date today = startOfDay(world.clock.now());
            model->samplesOn(today);
            model->inferredBlocks(today);
            model->checkInService()->hasRecordedStill(world.clock.now(), 120);
            QCoreApplication::processEvents();
        }
        // Background writes (the compaction) are part of the cost.
        model->store().flush();
        QThreadPool::globalInstance()->waitForDone();
        r.cpu = processCpuSeconds() - cpu0;
        r.written = writtenBytes() - written0;
        r.seconds = wall.nsecsElapsed() / 1e9;
        const WrittenRecordFile::Counts folds = model->store().samplesFoldCounts();
        r.folds = {folds.writtenOut - folds0.writtenOut, folds.copied - folds0.copied};
        return r;
    };
    // The first run's compaction is the first since the start: it writes
    // every record. Later ones copy what the file holds, as they do in a
    // program that has been running.
    const Run first = run(stills);
    const Run later = run(stills);
    const double rssEnd = statusMebibytes("VmRSS:");
    const double rssPeak = statusMebibytes("VmHWM:");
    const qsizetype held = model->samples().size();

    QTemporaryDir folder;
    const std::optional<ScrotFigure> scrot = scrotShots(20, folder.path());
    model.reset();

    if (first.recorded == 0 || later.recorded == 0) {
        std::printf("stored=%d: the capture of the bench window failed\n", stored);
        return 1;
    }
    std::printf("stored=%-6d held=%lld", stored, qlonglong(held));
    if (scrot)
        std::printf("  scrot -u: %6.1f ms CPU/shot %7.1f KB/shot %6.1f ms wall/shot", scrot->cpuPerShot * 1e3,
                    scrot->bytesPerShot / 1e3, scrot->wallPerShot * 1e3);
    for (const auto &[label, r] : {std::pair{"first after start", first}, std::pair{"running", later}}) {
        std::printf("\n    %-17s stills=%d  ours: %6.1f ms CPU/still %8.1f KB written/still %6.1f ms wall/still"
                    "  (samples.json records written out %lld, copied %lld)",
                    label, r.recorded, r.cpu / r.recorded * 1e3, double(r.written) / r.recorded / 1e3,
                    r.seconds / r.recorded * 1e3, qlonglong(r.folds.writtenOut), qlonglong(r.folds.copied));
        if (scrot)
            std::printf("\n        ratio to scrot -u: CPU %.2f (goal <= 0.35), wall %.2f",
                        r.cpu / r.recorded / scrot->cpuPerShot, r.seconds / r.recorded / scrot->wallPerShot);
    }
    std::printf("\n    rss_mib before_load=%.1f loaded=%.1f end=%.1f peak=%.1f\n", rssBeforeLoad, rssLoaded, rssEnd,
                rssPeak);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 4 && qstrcmp(argv[1], "--prepare") == 0) {
        QCoreApplication app(argc, argv);
        SimClock clock;
        MemoryUserDefaults defaults;
        const Date now(double(QDateTime::currentSecsSinceEpoch()));
        prepareSupportFolder(SupportFolderLocation(QString::fromLocal8Bit(argv[2])), clock, defaults, atoi(argv[3]), now);
        return 0;
    }
    if (argc == 3 && qstrcmp(argv[1], "--window") == 0) {
        QApplication app(argc, argv);
        LinuxPlatform desktop;
        QLabel window;
        if (!showFocusedWindow(window, busyContent(kWindowSize), QStringLiteral("Busy window"), desktop))
            return 1;
        QTimer::singleShot(atoi(argv[2]) * 1000, &app, &QCoreApplication::quit);
        return app.exec();
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("No DISPLAY: this benchmark needs an X server (e.g. Xvfb -screen 0 2560x1440x24).\n");
        return 0;
    }
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("velmora.*=false"));
    const int stills = argc > 2 ? std::max(1, atoi(argv[2])) : kDefaultStills;
    if (argc > 1)
        return runOne(atoi(argv[1]), stills);
    for (int stored : {0, 2'880, 86'400}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QString::number(stored), QString::number(stills)});
        child.waitForFinished(-1);
    }
    return 0;
}

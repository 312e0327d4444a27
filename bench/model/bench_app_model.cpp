// The application model over one day, one week and thirty days of stills (one
// every 30 seconds), each size in a fresh process so its memory figure is its
// own. For each size it prints:
//   load_ms          AppModel construction (reads "samples.json" and "tape.json",
//                    scans the stills folder for retention)
//   record_still_ms  one recordStill on the calling thread, median of a few,
//                    with a 2560x1440 capture (JPEG write, re-encode, pruning
//                    scan, handing "samples.json" to its writer)
//   write_ms         what the background writer spends on "samples.json"
//   day_blocks_ms    one day's slot blocks right after a recorded still
//   rss_mib          resident memory after the load (nothing trimmed); records_mib
//                    the part the load added
// and the parts: the samples file's read and decode, the retention scan of
// the stills folder (run on every still and twice at start-up), the JPEG work,
// the copy an append makes of the list, handing the list to the writer, and
// one day's blocks with no cache.
//
// Usage: bench_app_model [stills]   (no argument: 2880, 20160 and 86400)

#include "model/AppModel.h"
#include "core/DayCalendar.h"
#include "store/StillStore.h"
#include "store/JpegEncoding.h"
#include "platform/sim/SimWorld.h"

#include "BenchRecords.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace velmora;

namespace {

constexpr int kRecordRuns = 7;

double residentMebibytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

void releaseFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename F>
double milliseconds(F &&work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// A screen-sized picture with enough detail that its JPEG is not trivially small.
QByteArray screenCapture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(245, 245, 240));
    QPainter painter(&image);
    for (int y = 0; y < height; y += 22) {
        painter.setPen(QColor((y * 7) % 200, (y * 3) % 160, 90));
        painter.drawText(20 + (y % 300), y + 16, QStringLiteral("Velmora bench line %1 – some text on the screen").arg(y));
    }
    painter.fillRect(width / 2, height / 4, width / 3, height / 3, QColor(40, 90, 160));
    painter.end();
    return *encodeJPEG(image, captureJPEGQuality);
}

// Writes `count` stills (and a tape event every three minutes) ending 30 s
// before `now`, with an empty file per still in the stills folder.
void prepareSupportFolder(StillStore &store, int count, Date now) {
    QList<StillSample> samples;
    samples.reserve(count);
    QList<TapeEvent> tape;
    const QString stills = store.stillsFolder();
    for (int i = 0; i < count; ++i) {
        StillSample s = benchStill(i, count, now);
        QFile(stills + QLatin1Char('/') + s.fileName()).open(QIODevice::WriteOnly);
        samples.append(s);
        if (i % 6 == 0)
            tape.append(TapeEvent{QUuid::createUuid(), s.capturedAt.addingTimeInterval(7), TapeEventKind::frontmost,
                                  s.appName, s.bundleID, QString(), QString()});
    }
    store.writeJSON(samples, store.supportFilePath(StillStore::samplesFile));
    store.writeJSON(tape, store.supportFilePath(StillStore::tapeFile));
}

int runOne(int count) {
    SimWorld world;
    const Date now(1'750'000'000.0);
    world.clock.setNow(now);
    world.screenCapture.granted = true;
    world.allowScreenRecording();
    // Thirty days keeps a month of stills; the retention scan runs on every still.
    world.defaults.set(QStringLiteral("stillRetentionHours"), qint64(720));
    {
        StillStore store(world.platform.supportFolder, world.clock, world.defaults);
        prepareSupportFolder(store, count, now);
    }
    releaseFreedMemory();
    const double rssBefore = residentMebibytes();

    std::unique_ptr<AppModel> model;
    const double loadMs = milliseconds([&] { model = std::make_unique<AppModel>(world.platform); });
    if (model->samples().size() != count)
        std::fprintf(stderr, "loaded %lld of %d stills\n", qlonglong(model->samples().size()), count);
    const double rssAfter = residentMebibytes();

    const CapturedJPEG capture{screenCapture(2560, 1440), 2560, 1440, false};
    const FrontmostInfo front{QStringLiteral("Code"), QStringLiteral("org.example.code"),
                              QStringLiteral("RecordJson.cpp – velmora"), 7u};
    StillStore &store = model->store();
    std::vector<double> recordMs;
    std::vector<double> blocksMs;
    for (int r = 0; r < kRecordRuns; ++r) {
        store.flush(); // each run starts with the writer idle, as every 30 s
        world.clock.advance(30);
        recordMs.push_back(milliseconds([&] { model->recordStill(capture, front); }));
        blocksMs.push_back(milliseconds([&] { model->inferredBlocks(startOfDay(world.clock.now())); }));
    }
    store.flush();

    // What the background writer does for each still, timed on this thread.
    const QString samplesPath = store.supportFilePath(StillStore::samplesFile);
    std::vector<double> writeMs;
    for (int r = 0; r < 3; ++r)
        writeMs.push_back(milliseconds([&] { store.writeJSON(model->samples(), samplesPath); }));

    // Parts of recordStill, each on its own.
    std::vector<double> jpegMs, scanMs, handOverMs, appendCopyMs;
    for (int r = 0; r < 3; ++r) {
        world.clock.advance(1);
        jpegMs.push_back(milliseconds([&] {
            if (const auto name = store.writeStillFile(capture.data, front.appName))
                store.recompressStill(*name);
        }));
        scanMs.push_back(milliseconds([&] { store.deleteExpiredStills(world.clock.now(), 720 * 3600.0); }));
        handOverMs.push_back(milliseconds([&] { store.writeJSONInBackground(model->samples(), samplesPath); }));
        store.flush();
        // recordStill keeps the previous list for the day index while it
        // appends, which makes the append copy the whole list.
        QList<StillSample> list = model->samples();
        appendCopyMs.push_back(milliseconds([&] {
            const QList<StillSample> old = list;
            list.append(old.constLast());
        }));
    }

    // Parts of the load.
    QList<StillSample> reloaded;
    const double samplesLoadMs = milliseconds([&] { reloaded = store.loadSamples(); });
    reloaded.clear();

    model->resetDayCaches();
    const double coldBlocksMs = milliseconds([&] { model->inferredBlocks(startOfDay(world.clock.now())); });

    std::printf("stills=%d load_ms=%.1f record_still_ms=%.1f write_ms=%.1f day_blocks_ms=%.2f rss_mib=%.1f "
                "records_mib=%.1f\n",
                count, loadMs, median(recordMs), median(writeMs), median(blocksMs), rssAfter,
                rssAfter - rssBefore);
    std::printf("  stills=%d parts: load_samples_json_ms=%.1f retention_scan_ms=%.1f jpeg_write_and_reencode_ms=%.1f "
                "append_copy_ms=%.1f hand_over_ms=%.3f day_blocks_cold_ms=%.2f samples_json_mb=%.1f\n",
                count, samplesLoadMs, median(scanMs), median(jpegMs), median(appendCopyMs), median(handOverMs),
                coldBlocksMs, QFileInfo(samplesPath).size() / 1e6);
    std::fflush(stdout);
    model.reset();
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1)
        return runOne(QString::fromLocal8Bit(argv[1]).toInt());
    for (int count : {2'880, 20'160, 86'400}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QString::number(count)});
        child.waitForFinished(-1);
    }
    return 0;
}

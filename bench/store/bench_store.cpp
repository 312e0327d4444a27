// Cost of the stills' records at the sizes a user reaches: one day, one week
// and thirty days of stills every 30 seconds. Prints, for each size, the time
// to load "samples.json" at start-up, the time to write it once (what the
// background writer spends for every recorded still) and the resident memory
// after the load.

#include "store/StillStore.h"
#include "platform/linux/SystemClock.h"
#include "platform/sim/MemoryUserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace velmora;

namespace {

constexpr int kRepeats = 3;

// Resident set size in kB, from /proc/self/status.
long residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

QList<StillSample> makeSamples(int count) {
    const char *apps[] = {"Firefox", "Terminal", "Code", "Slack", "Evince"};
    QList<StillSample> samples;
    samples.reserve(count);
    const Date start(1'750'000'000.0);
    for (int i = 0; i < count; ++i) {
        StillSample s;
        s.id = QUuid::createUuid();
        s.capturedAt = start.addingTimeInterval(30.0 * i);
        s.appName = QString::fromLatin1(apps[i % 5]);
        s.bundleID = QStringLiteral("org.example.") + s.appName.toLower();
        s.windowTitle = QStringLiteral("Project notes – draft %1").arg(i % 97);
        s.setFileName(stillFileName(s.capturedAt, s.appName));
        s.didVisionSummarize = true;
        s.summaryRevision = StillSample::currentSummaryRevision;
        samples.append(s);
    }
    return samples;
}

template <typename F>
double bestMilliseconds(F &&work) {
    double best = 1e18;
    for (int r = 0; r < kRepeats; ++r) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    SystemClock clock;
    MemoryUserDefaults defaults;

    std::printf("%10s %12s %14s %14s %12s\n", "stills", "file (MB)", "load (ms)", "write (ms)", "RSS (MB)");
    for (int count : {2'880, 20'160, 86'400}) {
        QTemporaryDir dir;
        StillStore store(SupportFolderLocation(dir.path()), clock, defaults);
        const QString path = store.supportFilePath(StillStore::samplesFile);

        QList<StillSample> samples = makeSamples(count);
        const double writeMs = bestMilliseconds([&] { store.writeJSON(samples, path); });
        samples.clear();
        samples.squeeze();

        QList<StillSample> loaded;
        const double loadMs = bestMilliseconds([&] { loaded = store.loadSamples(); });
        if (loaded.size() != count)
            std::fprintf(stderr, "loaded %lld of %d stills\n", static_cast<long long>(loaded.size()), count);

        std::printf("%10d %12.1f %14.1f %14.1f %12.1f\n", count, QFileInfo(path).size() / 1e6, loadMs, writeMs,
                    residentKilobytes() / 1024.0);
    }
    return 0;
}

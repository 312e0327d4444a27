// Day index and slot blocks over a month of stills (one every 30 s, around
// the clock) and a month of tape events, in a zone with clock changes.
// Prints the median time of each step in milliseconds.

#include "model/DayIndex.h"
#include "core/TimeZoneOverride.h"

#include "BenchTiming.h"

#include <QElapsedTimer>
#include <cstdio>
#include <vector>

using namespace velmora;

int main() {
    const TimeZoneOverride zone(QTimeZone("Europe/Berlin"));
    const QStringList apps{QStringLiteral("Xcode"), QStringLiteral("Safari"), QStringLiteral("Slack"),
                           QStringLiteral("Terminal"), QStringLiteral("Figma"), QStringLiteral("Mail")};
    // 2025-03-10 00:00 in Berlin; the month holds the spring clock change,
    // so its last day ends an hour early on the UTC clock.
    const double first = 1741561200;
    const int days = 30;
    const qint64 stillCount = qint64(days) * 2880 - 120;

    QList<StillSample> samples;
    for (qint64 i = 0; i < stillCount; ++i) {
        StillSample s;
        s.id = QUuid::createUuid();
        s.capturedAt = Date(first + double(i) * 30);
        s.appName = apps[(i / 7) % apps.size()];
        s.bundleID = QStringLiteral("org.example.") + s.appName;
        s.windowTitle = QStringLiteral("Window");
        s.setFileName(QStringLiteral("still-%1.jpg").arg(i));
        s.didVisionSummarize = true;
        s.summaryRevision = StillSample::currentSummaryRevision;
        s.isWallpaperOnly = i % 50 == 0;
        samples.append(s);
    }
    QList<TapeEvent> tape;
    for (qint64 i = 0; i < qint64(days) * 24 * 20; ++i) {
        TapeEvent e;
        e.id = QUuid::createUuid();
        e.at = Date(first + double(i) * 180 + 7);
        e.appName = apps[(i / 3) % apps.size()];
        tape.append(e);
    }
    QList<SlotSummary> summaries;
    QHash<QString, QString> notes;
    for (int d = 0; d < days; ++d) {
        const double slot = first + d * 86400.0 + 3600 * 10;
        notes.insert(QStringLiteral("%1-%2").arg(qint64(first + d * 86400.0)).arg(qint64(slot)),
                     QStringLiteral("note"));
    }
    qint64 revision = 0;
    SlotGrain grain = SlotGrain::fifteenMinutes;
    DayIndex index(DayIndexSources{&samples, &tape, &summaries, &notes, &revision, &grain});
    index.stillsChanged({StillsChange::Kind::replaced, {}, {}});

    // The last day is a full one; appended stills land on it.
    const Date lastDay = samples.constLast().capturedAt;
    const int runs = 15;
    std::printf("stills %lld, tape events %lld, notes %lld\n", qlonglong(samples.size()), qlonglong(tape.size()),
                qlonglong(notes.size()));

    std::printf("cold index + tape index + one day's blocks: %.2f ms\n",
                medianMs(
                    runs, [&] { index.resetDayCaches(); index.tapeChanged(); },
                    [&] { index.inferredBlocks(lastDay); }));

    std::printf("cold index + one day's blocks (tape index kept): %.2f ms\n",
                medianMs(
                    runs, [&] { index.resetDayCaches(); }, [&] { index.inferredBlocks(lastDay); }));

    std::printf("cold still index alone (samplesOn): %.2f ms\n",
                medianMs(
                    runs, [&] { index.resetDayCaches(); }, [&] { index.samplesOn(lastDay); }));

    double at = samples.constLast().capturedAt.secondsSince1970;
    std::printf("append one still + that day's blocks: %.2f ms\n",
                medianMs(
                    runs,
                    [&] {
                        index.inferredBlocks(lastDay);
                        StillSample s = samples.constLast();
                        s.id = QUuid::createUuid();
                        at += 30;
                        s.capturedAt = Date(at);
                        samples.append(s);
                        index.stillsChanged({StillsChange::Kind::appended, {s}, {}});
                    },
                    [&] { index.inferredBlocks(lastDay); }));

    std::printf("cached day's blocks: %.3f ms\n",
                medianMs(
                    runs, [&] { index.inferredBlocks(lastDay); }, [&] { index.inferredBlocks(lastDay); }));

    std::printf("availableDays (index built): %.3f ms\n",
                medianMs(
                    runs, [&] { index.samplesOn(lastDay); }, [&] { index.availableDays(lastDay, lastDay); }));

    grain = SlotGrain::fiveMinutes;
    std::printf("one day's blocks at 5 minutes (index built): %.2f ms\n",
                medianMs(
                    runs, [&] { ++revision; index.samplesOn(lastDay); }, [&] { index.inferredBlocks(lastDay); }));
    return 0;
}

// One reload of the Day Replay session for a full day of stills (2,880, one
// every 30 s around the clock, 15-minute slots, a note a day) inside a month
// of history. Prints the median time in milliseconds of:
//   reload after a new still   one still appended to the day, then reload
//                              (the day's blocks brought up to date,
//                              segments, timeline, comparisons)
//   a new still taken in       what runs on every captured still while the
//                              window is open: the still taken into its slot
//                              without building the day again
//   reload, nothing changed    the model's caches warm, an equal result
//   cold reload                day caches dropped first: the month's still
//                              index and the day's blocks are built again
//   the model's part of it     samplesOn and inferredBlocks after a new still,
//                              which the reload above includes
//   timeline build alone       the day's timeline model from its segments

#include "replay/session/DayReplaySession.h"
#include "core/DayCalendar.h"
#include "core/TimeZoneOverride.h"
#include "model/AppModel.h"
#include "platform/sim/SimWorld.h"
#include "store/JpegEncoding.h"

#include "BenchTiming.h"

#include <QCoreApplication>
#include <QImage>
#include <cstdio>

using namespace velmora;

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const TimeZoneOverride zone(QTimeZone("Europe/Berlin"));
    const QStringList apps{QStringLiteral("Xcode"), QStringLiteral("Safari"), QStringLiteral("Slack"),
                           QStringLiteral("Terminal"), QStringLiteral("Figma"), QStringLiteral("Mail")};
    // 2025-01-06 00:00 in Berlin; thirty whole days without a clock change.
    const double first = 1736118000;
    const int days = 30;
    const qint64 stillCount = qint64(days) * 2880;

    QList<StillSample> samples;
    samples.reserve(stillCount + 64);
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
        if (i % 11 == 0)
            s.setSummary(QStringLiteral(" A caption "));
        samples.append(s);
    }

    SimWorld world;
    const Date lastDay(first + double(days - 1) * 86400);
    world.clock.setNow(lastDay.addingTimeInterval(86400 - 10)); // the last day is today
    AppModel model(world.platform);
    model.replaceStills(samples);
    for (int d = 0; d < days; ++d) {
        const Date day(first + d * 86400.0);
        model.setSlotNote(QStringLiteral("note"), day, day.addingTimeInterval(10 * 3600), true);
    }
    model.selectDay(lastDay);

    DayReplaySession session(world.clock.now());
    session.reload(model, true);
    std::printf("month: %lld stills; day: %lld stills in %lld slots\n", qlonglong(model.samples().size()),
                qlonglong(model.samplesOn(lastDay).size()), qlonglong(session.segments().size()));

    const int runs = 21;
    const QByteArray jpeg = [] {
        QImage image(64, 40, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        return *encodeJPEG(image, storedStillJPEGQuality);
    }();
    const auto recordStill = [&] {
        world.clock.advance(0.25);
        model.recordStill(CapturedJPEG{jpeg, 64, 40, false}, FrontmostInfo{"Terminal", "org.example.Terminal", "Window", 7u});
    };
    std::printf("reload after a new still: %.2f ms\n",
                medianMs(
                    runs,
                    // Recorded as a capture records it: the day index extends the day.
                    recordStill,
                    [&] { session.reload(model, false); }));

    // What the open window does: the still taken into its slot.
    StillsChange lastChange;
    QObject::connect(&model, &AppModel::stillsChanged, [&](const StillsChange &change) { lastChange = change; });
    std::printf("a new still taken into its slot (the open window): %.2f ms\n",
                medianMs(
                    runs, recordStill, [&] { session.stillsChanged(model, lastChange); }));

    std::printf("the model's part of it (samplesOn + inferredBlocks after a new still): %.2f ms\n",
                medianMs(
                    runs,
                    recordStill,
                    [&] {
                        model.samplesOn(lastDay);
                        model.inferredBlocks(lastDay);
                    }));

    std::printf("reload, nothing changed: %.2f ms\n",
                medianMs(
                    runs, [] {}, [&] { session.reload(model, false); }));

    std::printf("cold reload (day caches dropped): %.2f ms\n",
                medianMs(
                    runs, [&] { model.resetDayCaches(); }, [&] { session.reload(model, false); }));

    const QList<ReplaySegment> segments = session.segments();
    std::printf("timeline build alone: %.3f ms\n",
                medianMs(
                    runs, [] {}, [&] { DayTimelineModel::build(lastDay, segments, world.clock.now()); }));
    return 0;
}

// Thumbnails of a full day (2,880 stills, one every 30 s, 15-minute slots)
// inside a month of history, with real JPEG files of the stored size
// (1280 × 800, quality 62) on disk, decoded on the real executor's decode
// lane. Prints:
//   resident memory   with the Day Replay window open on the last day of the
//                     month and the front cards' thumbnails decoded
//   longest stall     the longest single turn of the main thread while a
//                     column of slot carousels (one per slot, 700 points
//                     wide) scrolls from the first slot to the last, rows
//                     built only while near the viewport as a lazy list
//                     does, and then until every started decode has ended
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include "core/TimeZoneOverride.h"
#include "model/AppModel.h"
#include "platform/sim/SimWorld.h"
#include "replay/session/DayReplaySession.h"
#include "replay/window/DayReplayView.h"
#include "replay/carousel/StillPile.h"
#include "replay/carousel/StillThumbCache.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace velmora;

namespace {

double statusKiB(const char *field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble();
    return -1;
}

QImage picture(int seed) {
    QImage image(1280, 800, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor::fromHsv((seed * 37) % 360, 60, 230));
    p.setPen(Qt::black);
    for (int y = 20; y < 800; y += 18)
        p.drawText(20 + (seed % 7) * 10, y, QStringLiteral("line %1 of some window text at seed %2").arg(y).arg(seed));
    return image;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const TimeZoneOverride zone(QTimeZone::utc());
    const double first = 1736121600; // 2025-01-06 00:00 UTC
    const int days = 30;
    const qint64 perDay = 2880;

    SimWorld world;
    // Thumbnails are asked for at the scale of the screen they show on.
    world.screenScale.scale = app.primaryScreen() ? app.primaryScreen()->devicePixelRatio() : 1.0;
    const Date lastDay(first + double(days - 1) * 86400);
    world.clock.setNow(lastDay.addingTimeInterval(86400 - 10));
    QList<StillSample> samples;
    for (qint64 i = 0; i < qint64(days) * perDay; ++i) {
        StillSample s;
        s.id = QUuid::createUuid();
        s.capturedAt = Date(first + double(i) * 30);
        s.appName = QStringLiteral("App%1").arg((i / 7) % 6);
        s.bundleID = QStringLiteral("org.example.") + s.appName;
        s.windowTitle = QStringLiteral("Window");
        s.fileName = QStringLiteral("still-%1.jpg").arg(i);
        s.didVisionSummarize = true;
        s.summaryRevision = StillSample::currentSummaryRevision;
        samples.append(s);
    }

    AppModel model(world.platform);
    // The last day's files: 48 distinct pictures, hard-linked to every name.
    const QString stills = model.store().stillsFolder();
    QStringList sources;
    for (int k = 0; k < 48; ++k) {
        const QString path = QDir(stills).filePath(QStringLiteral("source-%1.jpg").arg(k));
        picture(k).save(path, "JPEG", 62);
        sources << path;
    }
    for (qint64 i = qint64(days - 1) * perDay; i < qint64(days) * perDay; ++i) {
        const QString name = QDir(stills).filePath(QStringLiteral("still-%1.jpg").arg(i));
        if (::link(QFile::encodeName(sources[int(i % sources.size())]).constData(), QFile::encodeName(name).constData()) != 0)
            std::perror("link");
    }
    model.replaceStills(samples);
    model.selectDay(lastDay);

    // --- Resident memory with the window open -----------------------------
    const double before = statusKiB("VmRSS:");
    {
        QMainWindow window;
        auto *view = new DayReplayView(model, &window);
        window.setCentralWidget(view);
        window.resize(1180, 740);
        window.show();
        StillThumbCache &cache = StillThumbCache::shared(model);
        QElapsedTimer wait;
        wait.start();
        do {
            app.processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        } while ((cache.inFlightCount() > 0 || cache.cachedCount() == 0) && wait.elapsed() < 10000);
        std::printf("month: %lld stills; day: %lld slots\n", qlonglong(model.samples().size()),
                    qlonglong(view->session().segments().size()));
        std::printf("resident memory, window open on the last day: %.1f MiB (%.1f MiB before the window; peak %.1f MiB)\n",
                    statusKiB("VmRSS:") / 1024, before / 1024, statusKiB("VmHWM:") / 1024);
    }

    // --- Longest main-thread stall while the slot column scrolls ----------
    DayReplaySession session(world.clock.now());
    session.reload(model, true);
    StillThumbCache &cache = StillThumbCache::shared(model);
    QScrollArea area;
    area.resize(760, 740);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    const int pileWidth = 700;
    const int pileHeight = pileWidth / 2;
    QList<StillPile *> piles;
    for (const ReplaySegment &segment : session.segments()) {
        // A placeholder of the row's height; the carousel lives in it only
        // while near the viewport.
        auto *row = new QWidget;
        row->setFixedSize(pileWidth, pileHeight);
        auto *pile = new StillPile(model, session, cache, *world.platform.scheduler, *world.platform.clock,
                                   world.platform.screenScale, {}, {}, row);
        pile->resize(pileWidth, pileHeight);
        pile->setNoteSlot(segment.start, segment.start);
        pile->setStills(segment.stills, 0);
        pile->hide();
        piles.append(pile);
        layout->addWidget(row);
    }
    area.setWidget(column);
    area.show();
    app.processEvents();

    const auto buildNearViewport = [&] {
        const int top = area.verticalScrollBar()->value() - pileHeight;
        const int bottom = top + area.viewport()->height() + 2 * pileHeight;
        for (StillPile *pile : piles) {
            const int y = pile->parentWidget()->y();
            pile->setVisible(y + pileHeight > top && y < bottom);
        }
    };
    double longest = 0;
    std::vector<double> turns;
    const auto turn = [&](const std::function<void()> &work) {
        QElapsedTimer t;
        t.start();
        work();
        app.processEvents();
        turns.push_back(double(t.nsecsElapsed()) / 1e6);
        longest = std::max(longest, turns.back());
    };
    QElapsedTimer total;
    total.start();
    QScrollBar *bar = area.verticalScrollBar();
    int frames = 0;
    for (int y = 0; y <= bar->maximum(); y += 40) {
        turn([&] {
            bar->setValue(y);
            buildNearViewport();
        });
        ++frames;
        QThread::usleep(16000 - 0); // one display frame between scroll steps
    }
    const double scrollMs = double(total.nsecsElapsed()) / 1e6;
    while (cache.inFlightCount() > 0)
        turn([] { QThread::msleep(1); });
    std::printf("scroll end to end: %d frames in %.0f ms; %d decodes started, %lld thumbnails cached\n", frames,
                scrollMs, cache.decodesStarted(), qlonglong(cache.cachedCount()));
    std::printf("longest main-thread stall while scrolling and decoding: %.2f ms\n", longest);
    std::sort(turns.begin(), turns.end());
    std::printf("turns: %zu, median %.2f ms, 99th percentile %.2f ms, over 16 ms: %lld\n", turns.size(),
                turns[turns.size() / 2], turns[turns.size() * 99 / 100],
                qlonglong(std::count_if(turns.begin(), turns.end(), [](double t) { return t > 16; })));
    return 0;
}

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
//                     does, and then until every started decode has ended;
//                     the first turn, which builds the carousels of the
//                     opening view at once, is given apart
//   decodes           thumbnails decoded while → steps 40 times through the
//                     shown slot, and while the window widens 8 points at
//                     a time from 1180 to 1580
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include "core/TimeZoneOverride.h"
#include "model/AppModel.h"
#include "platform/linux/QtScheduler.h"
#include "platform/BackgroundExecutor.h"
#include "platform/sim/SimWorld.h"
#include "store/JpegEncoding.h"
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
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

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

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The simulated wall time with a monotonic time that runs, so that springs
// and scroll animations play at their real pace on the real timers.
class RunningClock final : public Clock {
public:
    explicit RunningClock(const Clock &wall) : m_wall(wall) { m_timer.start(); }
    Date now() const override { return m_wall.now(); }
    double monotonicSeconds() const override { return double(m_timer.nsecsElapsed()) / 1e9; }

private:
    const Clock &m_wall;
    QElapsedTimer m_timer;
};

struct Frames {
    std::vector<double> walls;
    double longestCpu = 0;
    double longestWall() const { return walls.empty() ? 0 : *std::max_element(walls.begin(), walls.end()); }
    double percentile(double p) const {
        if (walls.empty())
            return 0;
        std::vector<double> sorted = walls;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * p))];
    }
    long over(double ms) const { return long(std::count_if(walls.begin(), walls.end(), [ms](double w) { return w > ms; })); }
};

// Every turn of the event loop (timers, input, painting) while `drive` runs
// once every `everyMs` until it answers false, then `settleMs` more: wall
// time and the thread's own cpu time of each turn.
Frames turnsWhile(const std::function<bool()> &drive, int everyMs, int settleMs) {
    Frames frames;
    bool driving = true;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] { driving = drive(); });
    ticks.start(everyMs);
    QElapsedTimer since;
    QElapsedTimer settle;
    while (driving || !settle.isValid() || settle.elapsed() < settleMs) {
        if (!driving && !settle.isValid()) {
            ticks.stop();
            settle.start();
        }
        since.start();
        const double cpu = threadCpuMs();
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QApplication::sendPostedEvents();
        frames.walls.push_back(double(since.nsecsElapsed()) / 1e6);
        frames.longestCpu = std::max(frames.longestCpu, threadCpuMs() - cpu);
        QThread::usleep(500);
    }
    return frames;
}

// Runs the event loop until no thumbnail load is in flight (10 s at most).
void settleLoads(const StillThumbCache &cache) {
    QElapsedTimer wait;
    wait.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    } while (cache.inFlightCount() > 0 && wait.elapsed() < 10000);
}

void printFrames(const char *what, const Frames &f) {
    std::printf("  %-44s longest turn %6.1f ms (goal <= 16), its cpu at most %5.1f ms, p99 %5.1f ms, median %4.1f ms, "
                "over 16 ms: %ld of %zu\n",
                what, f.longestWall(), f.longestCpu, f.percentile(0.99), f.percentile(0.5), f.over(16), f.walls.size());
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool maximisedOnly = app.arguments().contains(QStringLiteral("--maximised-only"));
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
        s.setFileName(QStringLiteral("still-%1.jpg").arg(i));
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
    // Handed over as the loaded records are, so the model's list is its own
    // and a capture's append does not copy the month.
    model.replaceStills(std::move(samples));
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
    StillThumbCache &cache = StillThumbCache::shared(model);
    if (!maximisedOnly) {
    DayReplaySession session(world.clock.now());
    session.reload(model, true);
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
    // The first turn apart; then every turn's wall time and the most cpu
    // the thread spent in one.
    std::optional<std::pair<double, double>> opening; // wall, cpu
    Frames scrolling;
    const auto turn = [&](const std::function<void()> &work) {
        QElapsedTimer t;
        t.start();
        const double cpuBefore = threadCpuMs();
        work();
        app.processEvents();
        const double wall = double(t.nsecsElapsed()) / 1e6;
        const double cpu = threadCpuMs() - cpuBefore;
        if (!opening) {
            opening = {wall, cpu};
            return;
        }
        scrolling.walls.push_back(wall);
        scrolling.longestCpu = std::max(scrolling.longestCpu, cpu);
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
    std::printf("first turn, building the opening view's carousels: %.2f ms (its cpu %.2f ms)\n", opening->first,
                opening->second);
    printFrames("scrolling and decoding, after the first turn", scrolling);
    }

    // --- Decodes while stepping and resizing -------------------------------
    // The real view at 1180 × 740 on the simulated timers: 40 → steps through
    // the shown slot, then the window widened 8 points at a time.
    {
        QMainWindow window;
        auto *view = new DayReplayView(model, &window);
        window.setCentralWidget(view);
        window.resize(1180, 740);
        window.show();
        settleLoads(cache);
        const int beforeSteps = cache.decodesStarted();
        for (int i = 0; i < 40; ++i) {
            view->session().stepStill(+1, true, false);
            world.scheduler.advance(0.05);
            settleLoads(cache);
        }
        world.scheduler.advance(2);
        settleLoads(cache);
        const int stepping = cache.decodesStarted() - beforeSteps;
        const int beforeSweep = cache.decodesStarted();
        int sizes = 0;
        for (int width = 1180; width <= 1580; width += 8, ++sizes) {
            window.resize(width, 740);
            world.scheduler.advance(0.02);
            settleLoads(cache);
        }
        std::printf("decodes: 40 steps through the shown slot %d; widening the window 1180 -> 1580 (%d sizes, 8 "
                    "points apart) %d\n",
                    stepping, sizes, cache.decodesStarted() - beforeSweep);
    }

    // --- A maximised window -------------------------------------------------
    // The real view at 2560 × 1440 with its springs and scrolls on real
    // timers; a small widget over the list's bottom corner stands for the
    // settings gear the shell lays there.
    {
        QtScheduler timers;
        RunningClock running(world.clock);
        world.platform.scheduler = &timers;
        world.platform.clock = &running;
        QMainWindow window;
        auto *view = new DayReplayView(model, &window);
        window.setCentralWidget(view);
        window.resize(2560, 1440);
        window.show();
        // Laid where the shell lays it.
        auto *gear = new QWidget(view);
        gear->setAutoFillBackground(true);
        gear->resize(28, 28);
        view->setSettingsGearSize(gear->size());
        gear->move(view->width() - int(view->settingsGearTrailingPadding()) - gear->width(),
                   view->height() - 16 - gear->height());
        gear->show();
        settleLoads(cache);
        std::printf("maximised window (2560 x 1440), %lld slots:\n", qlonglong(view->session().segments().size()));

        QScrollBar *list = view->slotListView()->verticalScrollBar();
        list->setValue(list->maximum());
        settleLoads(cache);
        // A wheel notch every 12 ms, 60 px each, up to the first slot and down again.
        int direction = -1;
        printFrames("wheel, end to end and back (60 px / 12 ms)", turnsWhile(
                                                               [&] {
                                                                   list->setValue(list->value() + direction * 60);
                                                                   if (list->value() == list->minimum())
                                                                       direction = +1;
                                                                   return !(direction > 0 && list->value() == list->maximum());
                                                               },
                                                               12, 500));
        settleLoads(cache);
        int presses = 0;
        printFrames("up arrow x100, then right arrow x60 (60 ms)", turnsWhile(
                                                                     [&] {
                                                                         if (presses < 100)
                                                                             view->moveSlot(-1);
                                                                         else
                                                                             view->session().stepStill(+1, true, false);
                                                                         return ++presses < 160;
                                                                     },
                                                                     60, 800));
        settleLoads(cache);
        view->moveSlot(+100);
        settleLoads(cache);
        // A capture landing in the day's last slot while the window shows it.
        CapturedJPEG still;
        still.data = *encodeJPEG(picture(7), 62);
        still.width = 1280;
        still.height = 800;
        still.isStoredForm = true;
        const FrontmostInfo front{QStringLiteral("App3"), QStringLiteral("org.example.App3"), QStringLiteral("Window"),
                                  std::nullopt};
        int captures = 0;
        printFrames("three captures landing, 300 ms apart", turnsWhile(
                                                              [&] {
                                                                  world.clock.setNow(lastDay.addingTimeInterval(86400 - 100 + 30 * captures));
                                                                  // As the capture loop hands it over: written
                                                                  // on a worker, taken in on a later turn.
                                                                  model.recordStillInBackground(still, front,
                                                                                                sharedBackgroundExecutor());
                                                                  return ++captures < 3;
                                                              },
                                                              300, 1000));
    }
    return 0;
}

// Time of one check-in service tick over a month of stills (one every 30 s)
// at the 5-minute grain, in a zone with clock changes as a desktop's usually
// is. In session-end mode a tick without a prompt looks for a finished slot
// to ask about, working it out again whenever a still, a note, a setting or
// the current slot changed; each prompt is dismissed at once. Every 30 s a
// still is recorded and, the retention being full, the oldest one pruned, as
// capture does all day.

#include "core/SlotKeys.h"
#include "core/TimeZoneOverride.h"
#include "checkin/CheckInModel.h"
#include "checkin/FocusCheckInPresenter.h"
#include "checkin/FocusCheckInService.h"
#include "platform/sim/SimWorld.h"

#include <QCoreApplication>
#include <QHash>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace velmora;

namespace {

class BenchModel final : public QObject, public CheckInModelAccess {
public:
    bool checkInPromptEnabled() const override { return true; }
    FocusCheckInPolicy::Mode checkInMode() const override { return mode; }
    FocusCheckInPolicy::Interval checkInInterval() const override { return {}; }
    int checkInMinimumSessionMinutes() const override { return 2; }
    bool isPaused() const override { return false; }
    WatcherStatus status() const override { return WatcherStatus::watching; }
    SlotGrain slotGrain() const override { return SlotGrain::fiveMinutes; }
    const QList<StillSample> &samples() const override { return stills; }
    // The stills are edited directly here: any edit that changes the length
    // or an end counts as a new revision.
    qint64 stillsRevision() const override {
        return stills.isEmpty() ? 0
                                : qint64(qHashMulti(0, stills.size(), stills.constFirst().id, stills.constLast().id));
    }
    // The notes are written only before the ticks are timed.
    qint64 slotNotesRevision() const override { return 1; }
    QString slotNote(Date day, Date slotStart) const override {
        for (const QString &key : candidateSlotKeys(day, slotStart, 5))
            if (const auto it = notes.constFind(key); it != notes.constEnd() && !it->trimmed().isEmpty())
                return *it;
        return {};
    }
    void setSlotNote(const QString &, Date, Date, bool) override {}
    void showCheckInSaveBanner(const QList<Date> &) override {}

    void addStill(Date at) {
        StillSample s;
        s.id = QUuid::createUuid();
        s.capturedAt = at;
        s.isWallpaperOnly = stills.size() % 40 == 0;
        stills.append(s);
    }

    FocusCheckInPolicy::Mode mode = FocusCheckInPolicy::Mode::sessionEnd;
    QList<StillSample> stills;
    QHash<QString, QString> notes;
};

class NoPresenter final : public FocusCheckInPresenter {
public:
    void show(const FocusCheckInController::Prompt &, std::function<void(const QString &)>,
              std::function<void()>) override {}
    void hide(std::function<void(const QString &)>) override {}
    void setTitle(const QString &) override {}
};

double microseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

struct Figures {
    double median, p99, max;
};

Figures summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[samples.size() * 99 / 100], samples.back()};
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    SimWorld world;
    TimeZoneOverride berlin(QTimeZone("Europe/Berlin"));
    BenchModel model;
    const int stillCount = 30 * 24 * 120; // 86,400
    const Date now = world.clock.now();
    const Date first = now.addingTimeInterval(-30.0 * stillCount);
    for (int i = 0; i < stillCount; ++i) {
        model.addStill(first.addingTimeInterval(30.0 * i));
        if (i % 10 == 0) // a note every five minutes
            model.notes.insert(candidateSlotKeys(model.stills.last().capturedAt, model.stills.last().capturedAt, 5)
                                   .first(),
                               QStringLiteral("Worked on the parser"));
    }

    FocusCheckInService service(&model, world.platform, std::make_unique<NoPresenter>());
    service.setEnabled(true);

    const auto tick = [&] {
        // The simulated probes keep a record of every call; start it afresh
        // so that its growth is not timed.
        world.session.calls.clear();
        world.windows.calls.clear();
        world.media.calls.clear();
        world.displays.calls.clear();
        const auto started = std::chrono::steady_clock::now();
        service.tick();
        return microseconds(std::chrono::steady_clock::now() - started);
    };
    const auto capture = [&] {
        service.controller().recordStill();
        model.addStill(world.clock.now());
        model.stills.removeFirst();
    };

    // The first tick copies and sorts the still times.
    const double cold = tick();
    if (service.controller().prompt())
        service.dismissPrompt();

    std::vector<double> sessionTicks;
    for (int i = 0; i < 3000; ++i) {
        world.clock.advance(2.0);
        if (i % 15 == 14)
            capture();
        sessionTicks.push_back(tick());
        if (service.controller().prompt())
            service.dismissPrompt();
    }

    // A still deleted by the user changes the list in a way capture never
    // does: the next tick copies and sorts the times again.
    model.stills.removeAt(model.stills.size() / 2);
    world.clock.advance(2.0);
    const double afterDeletion = tick();
    if (service.controller().prompt())
        service.dismissPrompt();

    model.mode = FocusCheckInPolicy::Mode::timed;
    std::vector<double> timedTicks;
    for (int i = 0; i < 3000; ++i) {
        world.clock.advance(2.0);
        if (i % 15 == 14)
            capture();
        timedTicks.push_back(tick());
    }

    const Figures session = summarise(sessionTicks);
    const Figures timed = summarise(timedTicks);
    std::printf("check-in service tick, %d stills at the 5-minute grain, Europe/Berlin (target: 2000 us)\n", stillCount);
    std::printf("  first tick (copies and sorts the still times): %9.1f us\n", cold);
    std::printf("  tick after a still was deleted:                %9.1f us\n", afterDeletion);
    std::printf("  session-end tick: median %7.1f us, p99 %7.1f us, max %7.1f us\n", session.median, session.p99,
                session.max);
    std::printf("  timed tick:       median %7.1f us, p99 %7.1f us, max %7.1f us\n", timed.median, timed.p99,
                timed.max);
    return 0;
}

#include "core/DayCalendar.h"
#include "core/SlotKeys.h"
#include "core/TimeZoneOverride.h"
#include "checkin/FakeCheckInModel.h"
#include "checkin/FocusCheckInService.h"
#include "platform/sim/SimWorld.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <functional>

using namespace velmora;
using Mode = FocusCheckInPolicy::Mode;

namespace {

Date utc(const char *iso) {
    const QDateTime dt = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    EXPECT_TRUE(dt.isValid()) << iso;
    return Date::fromQDateTime(dt);
}

class FakePresenter final : public FocusCheckInPresenter {
public:
    void show(const FocusCheckInController::Prompt &prompt, std::function<void(const QString &)> onSave,
              std::function<void()> onDismiss) override {
        shown.append(prompt.title);
        save = std::move(onSave);
        dismiss = std::move(onDismiss);
        visible = true;
    }
    void hide(std::function<void(const QString &)> = {}) override {
        ++hides;
        visible = false;
    }
    void setTitle(const QString &title) override { shown.append(title); }

    QStringList shown;
    int hides = 0;
    bool visible = false;
    std::function<void(const QString &)> save;
    std::function<void()> dismiss;
};

// A service over a simulated desktop and a fake model, at 09:20 UTC.
struct Rig {
    Rig() {
        world.clock.setNow(utc("2023-11-14T09:20:00Z"));
        auto owned = std::make_unique<FakePresenter>();
        presenter = owned.get();
        service = std::make_unique<FocusCheckInService>(model.get(), world.platform, std::move(owned));
    }

    bool gateAsked() const {
        return !world.windows.calls.isEmpty() || !world.media.calls.isEmpty() || !world.displays.calls.isEmpty();
    }
    void forgetCalls() {
        world.session.calls.clear();
        world.windows.calls.clear();
        world.media.calls.clear();
        world.displays.calls.clear();
    }
    // Stills every 30 seconds from `from` up to and including `to`.
    void work(const char *from, const char *to) {
        for (Date t = utc(from); t <= utc(to); t = t.addingTimeInterval(30))
            model->addStill(t);
    }
    std::optional<QString> lastPrompted() const {
        return world.defaults.stringValue(CheckInDefaultsKey::lastPromptedSlot);
    }

    SimWorld world;
    std::unique_ptr<FakeCheckInModel> model = std::make_unique<FakeCheckInModel>();
    FakePresenter *presenter = nullptr;
    std::unique_ptr<FocusCheckInService> service;
};

struct CheckInService : testing::Test, Rig {};

WindowInfo zoomMeeting() {
    WindowInfo w;
    w.ownerPid = 4242;
    w.ownerName = QStringLiteral("zoom.us");
    w.bundleID = QStringLiteral("us.zoom.xos");
    w.title = QStringLiteral("Zoom Meeting");
    return w;
}

TEST_F(CheckInService, BlockingRulesRunInOrderAndTheGateComesLast) {
    // The idle time (one question to the X server) comes first: an idle time
    // past every threshold blocks before the session's bus is asked anything.
    const QStringList idleOnly{"inputIdleSeconds"};
    const QStringList upToAsleep = idleOnly + QStringList{"screenLocked", "sessionOnConsole", "mainDisplayAsleep"};
    const QStringList upToInhibitors = upToAsleep + QStringList{"displaySleepInhibitorCount"};
    struct Case {
        const char *name;
        std::function<void(Rig &)> arrange;
        bool blocked;
        QStringList sessionCalls;
        bool asksGate;
    };
    const Case cases[] = {
        {"nothing blocks", [](Rig &) {}, false, upToAsleep, true},
        {"paused", [](Rig &t) { t.model->paused = true; }, true, {}, false},
        {"no Screen Recording",
         [](Rig &t) { t.model->watcherStatus = WatcherStatus::needsScreenRecording; }, true, {}, false},
        {"locked", [](Rig &t) { t.world.session.locked = true; }, true, {"inputIdleSeconds", "screenLocked"}, false},
        {"not on console", [](Rig &t) { t.world.session.onConsole = false; }, true,
         {"inputIdleSeconds", "screenLocked", "sessionOnConsole"}, false},
        {"display asleep", [](Rig &t) { t.world.session.displayAsleep = true; }, true,
         upToAsleep, false},
        {"idle 119 s", [](Rig &t) { t.world.session.idleSeconds = 119; }, false, upToAsleep, true},
        {"idle 119 s in a meeting",
         [](Rig &t) {
             t.world.session.idleSeconds = 119;
             t.world.windows.windows = QList<WindowInfo>{zoomMeeting()};
         },
         true, upToAsleep, true},
        {"idle 120 s", [](Rig &t) { t.world.session.idleSeconds = 120; }, true, upToInhibitors, false},
        {"idle 1199 s, display kept awake",
         [](Rig &t) {
             t.world.session.idleSeconds = 1199;
             t.world.session.inhibitorCount = 1;
         },
         false, upToInhibitors, true},
        {"idle 1200 s, display kept awake",
         [](Rig &t) {
             t.world.session.idleSeconds = 1200;
             t.world.session.inhibitorCount = 1;
         },
         true, idleOnly, false},
        {"idle 1200 s, locked",
         [](Rig &t) {
             t.world.session.idleSeconds = 1200;
             t.world.session.locked = true;
         },
         true, idleOnly, false},
        {"unreadable idle time is uncertain", [](Rig &t) { t.world.session.idleSeconds.reset(); },
         true, idleOnly, false},
        {"no window list", [](Rig &t) { t.world.windows.windows.reset(); }, true, upToAsleep, true},
        {"mirrored display",
         [](Rig &t) {
             t.world.displays.online = QList<OnlineDisplay>{{"a", QRectF(0, 0, 800, 600), true},
                                                            {"b", QRectF(0, 0, 800, 600), true}};
         },
         true, upToAsleep, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig t;
        c.arrange(t);
        t.forgetCalls();
        EXPECT_EQ(t.service->isBlocked(), c.blocked);
        EXPECT_EQ(t.world.session.calls, c.sessionCalls);
        EXPECT_EQ(t.gateAsked(), c.asksGate);
    }
}

TEST_F(CheckInService, AGoneModelBlocksAndAnswersNeutrally) {
    work("2023-11-14T09:00:00Z", "2023-11-14T09:14:30Z");
    service->setEnabled(true);
    model.reset();
    forgetCalls();
    EXPECT_TRUE(service->isBlocked());
    EXPECT_TRUE(world.session.calls.isEmpty());
    EXPECT_FALSE(gateAsked());
    EXPECT_EQ(service->workInterval(), 900);
    EXPECT_EQ(service->currentMode(), Mode::sessionEnd);
    EXPECT_EQ(service->sessionTarget(world.clock.now()), std::nullopt);
    EXPECT_FALSE(service->hasRecordedStill(world.clock.now(), 3600));
    service->writeCheckInNotes({"Reviewed", world.clock.now(), 900, std::nullopt});
    // With nothing shown, the next firing stops the timer.
    world.scheduler.advance(2);
    EXPECT_FALSE(service->isTimerRunning());
    EXPECT_TRUE(presenter->shown.isEmpty());
}

TEST_F(CheckInService, TimerRunsWhileEnabledAndStopsItselfWhenSwitchedOffBehindItsBack) {
    service->setEnabled(true);
    service->setEnabled(true);
    EXPECT_EQ(world.scheduler.pendingCount(), 1);
    world.scheduler.advance(2);
    EXPECT_EQ(service->controller().lastCheckedAt(), world.clock.now());

    model->promptEnabled = false;
    world.scheduler.advance(FocusCheckInService::longestRest);
    EXPECT_FALSE(service->isTimerRunning());
    EXPECT_EQ(world.scheduler.pendingCount(), 0);
    EXPECT_TRUE(service->controller().isEnabled); // stopped, not reset

    service->setEnabled(false);
    EXPECT_FALSE(service->controller().isEnabled);
    EXPECT_EQ(world.scheduler.pendingCount(), 0);
}

TEST_F(CheckInService, AShownPromptKeepsTheTimerUntilItAgesOut) {
    work("2023-11-14T09:00:00Z", "2023-11-14T09:14:30Z");
    service->setEnabled(true);
    world.scheduler.advance(2);
    ASSERT_TRUE(presenter->visible);
    model->promptEnabled = false;
    world.scheduler.advance(56);
    EXPECT_TRUE(service->isTimerRunning());
    EXPECT_TRUE(presenter->visible);
    world.scheduler.advance(4);
    EXPECT_FALSE(presenter->visible);
    EXPECT_FALSE(service->isTimerRunning());
    EXPECT_EQ(lastPrompted(), QStringLiteral("1699920000-1699952400"));
}

TEST_F(CheckInService, DisablingHidesAShownPromptAtOnce) {
    work("2023-11-14T09:00:00Z", "2023-11-14T09:14:30Z");
    service->setEnabled(true);
    world.scheduler.advance(2);
    ASSERT_TRUE(presenter->visible);
    service->setEnabled(false);
    EXPECT_FALSE(presenter->visible);
    EXPECT_FALSE(service->controller().prompt());
    EXPECT_EQ(lastPrompted(), std::nullopt);
}

TEST_F(CheckInService, SessionAnswerIsSavedToItsSlotAndTheSlotRemembered) {
    work("2023-11-14T09:00:00Z", "2023-11-14T09:14:30Z");
    service->setEnabled(true);
    world.scheduler.advance(2);
    ASSERT_EQ(presenter->shown, QStringList{"What have you done in the last session (09:00 – 09:15)?"});
    presenter->save(QStringLiteral(" Reviewed the patch\n"));
    EXPECT_FALSE(presenter->visible);
    EXPECT_EQ(model->noteWrites,
              (QList<FakeCheckInModel::NoteWrite>{{"Reviewed the patch", utc("2023-11-14T09:00:00Z"), true}}));
    EXPECT_EQ(model->banners, (QList<QList<Date>>{{utc("2023-11-14T09:00:00Z")}}));
    EXPECT_EQ(lastPrompted(), QStringLiteral("1699920000-1699952400"));
    world.scheduler.advance(10);
    EXPECT_EQ(presenter->shown.size(), 1);
}

TEST_F(CheckInService, DismissRemembersTheSlotAndResets) {
    work("2023-11-14T09:00:00Z", "2023-11-14T09:14:30Z");
    service->setEnabled(true);
    world.scheduler.advance(2);
    ASSERT_TRUE(presenter->visible);
    presenter->dismiss();
    EXPECT_FALSE(presenter->visible);
    EXPECT_EQ(lastPrompted(), QStringLiteral("1699920000-1699952400"));
    EXPECT_TRUE(model->noteWrites.isEmpty());

    // Without a prompt a dismiss still zeroes the counted work.
    model->mode = Mode::timed;
    world.clock.setNow(utc("2023-11-14T09:30:00Z"));
    service->controller().tick();
    for (int i = 0; i < 3; ++i) {
        world.scheduler.advance(30);
        service->controller().recordStill();
    }
    ASSERT_GT(service->controller().accumulatedWork(), 0);
    service->dismissPrompt();
    EXPECT_EQ(service->controller().accumulatedWork(), 0);
}

TEST_F(CheckInService, RememberingAnEmptyKeyForgetsTheSlot) {
    service->rememberPromptedSlot(QStringLiteral("1-2"));
    EXPECT_EQ(lastPrompted(), QStringLiteral("1-2"));
    service->rememberPromptedSlot(QString());
    EXPECT_FALSE(world.defaults.contains(CheckInDefaultsKey::lastPromptedSlot));
}

// Idle ticks keep the target they worked out; whatever it depends on, once
// changed (and announced, as the model does), is seen at the next tick.
TEST_F(CheckInService, AnIdleTickWorksTheTargetOutAgainOnlyWhenWhatItDependsOnChanged) {
    const Date slot = utc("2023-11-14T09:00:00Z");
    const QString noteKey = candidateSlotKeys(slot, slot, 15).first();
    work("2023-11-14T09:00:00Z", "2023-11-14T09:14:30Z");
    service->rememberPromptedSlot(QStringLiteral("1699920000-1699952400"));
    service->setEnabled(true);
    world.scheduler.advance(2);
    ASSERT_EQ(model->noteReads, 1);
    world.scheduler.advance(60);
    EXPECT_EQ(model->noteReads, 1);
    EXPECT_TRUE(presenter->shown.isEmpty());

    // Forgetting the slot asked about brings the question.
    service->rememberPromptedSlot(QString());
    world.scheduler.advance(2);
    ASSERT_EQ(presenter->shown, QStringList{"What have you done in the last session (09:00 – 09:15)?"});
    presenter->dismiss();

    // A note blocks the question; taking it away again brings it back.
    service->rememberPromptedSlot(QString());
    model->notes.insert(noteKey, QStringLiteral("Planned"));
    service->reconsider();
    world.scheduler.advance(2);
    EXPECT_EQ(presenter->shown.size(), 1);
    model->notes.remove(noteKey);
    service->reconsider();
    world.scheduler.advance(2);
    ASSERT_EQ(presenter->shown.size(), 2);
    presenter->dismiss();

    // A longer minimum session rules the slot out, a shorter one back in.
    service->rememberPromptedSlot(QString());
    model->minimumSessionMinutes = 16;
    service->reconsider();
    world.scheduler.advance(2);
    EXPECT_EQ(presenter->shown.size(), 2);
    model->minimumSessionMinutes = 2;
    service->reconsider();
    world.scheduler.advance(2);
    ASSERT_EQ(presenter->shown.size(), 3);
    presenter->dismiss();

    // Another grain makes another slot: 09:00 – 10:00 is not finished at
    // 09:2x, and back at 15 minutes the slot was already asked about.
    model->grain = SlotGrain::oneHour;
    service->reconsider();
    world.scheduler.advance(2);
    EXPECT_EQ(service->sessionTarget(world.clock.now()), std::nullopt);
    model->grain = SlotGrain::fifteenMinutes;
    service->reconsider();
    const int reads = model->noteReads;
    world.scheduler.advance(2);
    EXPECT_EQ(model->noteReads, reads + 1);

    // The next slot's stills are asked about once their slot is over.
    world.clock.setNow(utc("2023-11-14T09:29:00Z"));
    work("2023-11-14T09:15:00Z", "2023-11-14T09:28:30Z");
    world.scheduler.advance(2);
    EXPECT_EQ(presenter->shown.size(), 3);
    world.scheduler.advance(60);
    ASSERT_EQ(presenter->shown.size(), 4);
    EXPECT_EQ(presenter->shown.last(), "What have you done in the last session (09:15 – 09:30)?");
}

// With nothing to ask about, the ticks rest until the current slot ends (or
// at most a minute); a prompt, a slot forgotten or another mode brings them
// back to their pace.
TEST_F(CheckInService, AnIdleSessionEndTickRestsUntilItsSlotEnds) {
    work("2023-11-14T09:00:00Z", "2023-11-14T09:14:30Z");
    service->rememberPromptedSlot(QStringLiteral("1699920000-1699952400"));
    service->setEnabled(true);
    world.scheduler.advance(2);
    EXPECT_TRUE(service->isResting());
    EXPECT_EQ(world.scheduler.secondsToNextTimer(), FocusCheckInService::longestRest);

    // Forgetting the slot asked about ends the rest: the question comes at
    // the next tick.
    service->rememberPromptedSlot(QString());
    EXPECT_FALSE(service->isResting());
    world.scheduler.advance(2);
    ASSERT_TRUE(presenter->visible);
    EXPECT_EQ(world.scheduler.secondsToNextTimer(), FocusCheckInService::tickInterval);
    presenter->dismiss();

    // Near the slot's end the rest ends with the slot, and the stills of the
    // slot just over are asked about then.
    work("2023-11-14T09:15:00Z", "2023-11-14T09:29:00Z");
    world.clock.setNow(utc("2023-11-14T09:29:18Z"));
    world.scheduler.advance(2);
    EXPECT_TRUE(service->isResting());
    EXPECT_DOUBLE_EQ(world.scheduler.secondsToNextTimer(), 40);
    world.scheduler.advance(39.5);
    EXPECT_EQ(presenter->shown.size(), 1);
    world.scheduler.advance(0.5);
    EXPECT_EQ(presenter->shown.last(), "What have you done in the last session (09:15 – 09:30)?");
    presenter->dismiss();

    // Stills deleted end the rest; one more captured does not.
    world.scheduler.advance(2);
    ASSERT_TRUE(service->isResting());
    StillSample captured;
    captured.capturedAt = world.clock.now();
    service->stillsChanged({StillsChange::Kind::appended, {captured}, {}}, model->stillsRevision());
    EXPECT_TRUE(service->isResting());
    const StillSample deleted = model->stills.takeLast();
    service->stillsChanged({StillsChange::Kind::removed, {deleted}, {qsizetype(model->stills.size())}},
                           model->stillsRevision());
    EXPECT_FALSE(service->isResting());

    // In timed mode the ticks keep their pace.
    world.scheduler.advance(2);
    ASSERT_TRUE(service->isResting());
    model->mode = Mode::timed;
    service->reconsider();
    for (int i = 0; i < 3; ++i) {
        world.scheduler.advance(2);
        EXPECT_FALSE(service->isResting());
        EXPECT_EQ(world.scheduler.secondsToNextTimer(), FocusCheckInService::tickInterval);
    }
}

// A target found while something blocked is named in the zone of the moment
// the question comes.
TEST_F(CheckInService, AKeptTargetFollowsAChangeOfTimeZone) {
    work("2023-11-14T09:00:00Z", "2023-11-14T09:14:30Z");
    model->paused = true;
    service->setEnabled(true);
    world.scheduler.advance(2);
    ASSERT_TRUE(presenter->shown.isEmpty());
    TimeZoneOverride kolkata(QTimeZone("Asia/Kolkata"));
    model->paused = false;
    world.scheduler.advance(2);
    EXPECT_EQ(presenter->shown, QStringList{"What have you done in the last session (14:30 – 14:45)?"});
}

TEST_F(CheckInService, WallpaperStillsCountAsRecordedButNotAsASession) {
    for (Date t = utc("2023-11-14T09:00:00Z"); t <= utc("2023-11-14T09:14:30Z"); t = t.addingTimeInterval(30))
        model->addStill(t, true);
    EXPECT_EQ(service->sessionTarget(world.clock.now()), std::nullopt);
    const Date end = utc("2023-11-14T09:15:00Z");
    const struct {
        double window;
        bool expected;
    } cases[] = {{0, false}, {-60, false}, {30, true}, {29.5, false}, {3600, true}};
    for (const auto &c : cases)
        EXPECT_EQ(service->hasRecordedStill(end, c.window), c.expected) << c.window;
    // The end itself is outside the window.
    model->stills.clear();
    model->addStill(end);
    EXPECT_FALSE(service->hasRecordedStill(end, 60));
}

TEST_F(CheckInService, AnswerGoesToOneSlotWithoutRepeatingItself) {
    struct Case {
        const char *name;
        QList<std::pair<const char *, bool>> stills; // time, wallpaper-only
        std::optional<const char *> promptSlot;
        double interval;
        QString note; // existing note of the expected slot
        std::optional<const char *> slot;
        QString finalNote;
        bool writes;
    };
    const Case cases[] = {
        {"timed: the slot of the latest still", {{"2023-11-14T10:05:00Z", false}}, {}, 900, "",
         "2023-11-14T10:00:00Z", "Reviewed", true},
        {"timed: no still in the interval", {{"2023-11-14T09:52:29Z", false}}, {}, 900, "", "2023-11-14T10:00:00Z",
         "Reviewed", true},
        {"timed: the work stopped in the previous slot",
         {{"2023-11-14T09:59:30Z", false}, {"2023-11-14T10:30:00Z", false}}, {}, 900, "", "2023-11-14T09:45:00Z",
         "Reviewed", true},
        {"timed: a wallpaper still counts", {{"2023-11-14T09:58:00Z", true}}, {}, 900, "", "2023-11-14T09:45:00Z",
         "Reviewed", true},
        {"timed: no interval and no slot", {{"2023-11-14T10:05:00Z", false}}, {}, 0, "", {}, "", false},
        {"session: its slot, stills or not", {}, "2023-11-14T09:15:00Z", 900, "", "2023-11-14T09:15:00Z",
         "Reviewed", true},
        {"session: an unrounded slot start", {}, "2023-11-14T09:17:10Z", 900, "", "2023-11-14T09:15:00Z",
         "Reviewed", true},
        {"duplicate answer", {}, "2023-11-14T09:15:00Z", 900, "Planned\nReviewed", "2023-11-14T09:15:00Z",
         "Planned\nReviewed", false},
        {"blank note is replaced", {}, "2023-11-14T09:15:00Z", 900, " \n ", "2023-11-14T09:15:00Z", "Reviewed",
         true},
        {"a second line", {}, "2023-11-14T09:15:00Z", 900, "Planned\n", "2023-11-14T09:15:00Z",
         "Planned\nReviewed", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig t;
        for (const auto &[at, wallpaper] : c.stills)
            t.model->addStill(utc(at), wallpaper);
        if (c.slot)
            t.model->notes.insert(candidateSlotKeys(utc(*c.slot), utc(*c.slot), 15).first(), c.note);
        const std::optional<Date> promptSlot = c.promptSlot ? std::optional(utc(*c.promptSlot)) : std::nullopt;
        t.service->writeCheckInNotes({"Reviewed", utc("2023-11-14T10:07:30Z"), c.interval, promptSlot});

        const QList<Date> written = c.writes ? QList<Date>{utc(*c.slot)} : QList<Date>{};
        EXPECT_EQ(t.model->banners, QList<QList<Date>>{written});
        EXPECT_EQ(t.model->noteWrites.size(), c.writes ? 1 : 0);
        if (c.slot)
            EXPECT_EQ(t.model->slotNote(startOfDay(utc(*c.slot)), utc(*c.slot)), c.finalNote);
    }
}

QStringList checkInLines;
void collectCheckInLines(QtMsgType, const QMessageLogContext &context, const QString &message) {
    if (QByteArray(context.category) == "velmora.checkin")
        checkInLines.append(message);
}

TEST_F(CheckInService, SavedAnswersAreLogged) {
    const Date slot = utc("2023-11-14T09:15:00Z");
    model->notes.insert(candidateSlotKeys(slot, slot, 15).first(), QStringLiteral("Planned"));
    checkInLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectCheckInLines);
    // "e" and a combining accent make one character.
    service->writeCheckInNotes({QString::fromUtf8("Revie\u0301wed"), utc("2023-11-14T10:07:30Z"), 900, slot});
    service->writeCheckInNotes({QString::fromUtf8("Revie\u0301wed"), utc("2023-11-14T10:07:30Z"), 900, slot});
    qInstallMessageHandler(previous);
    EXPECT_EQ(checkInLines,
              (QStringList{"Check-in answer (8 characters) wrote 1 slot(s): 09:15; read-back characters: 16",
                           "Check-in answer (8 characters) wrote no slot notes"}));
}

} // namespace

#include "checkin/FocusCheckInService.h"

#include "core/DayCalendar.h"
#include "core/TimeTexts.h"
#include "core/SessionChecks.h"
#include "checkin/CheckInAnswerMerge.h"
#include "checkin/CheckInLog.h"
#include "checkin/CheckInModel.h"
#include "checkin/FocusCheckInSystemSignals.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/SessionProbe.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QThread>
#include <utility>

namespace velmora {

namespace {

// Characters as the user sees them (extended grapheme clusters).
long perceivedLength(const QString &text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    long count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

void storeLastPromptedSlot(UserDefaults &defaults, const QString &key) {
    if (key.isEmpty())
        defaults.remove(CheckInDefaultsKey::lastPromptedSlot);
    else
        defaults.set(CheckInDefaultsKey::lastPromptedSlot, key);
}

} // namespace

FocusCheckInService::FocusCheckInService(CheckInModelAccess *model, const Platform &platform,
                                         std::unique_ptr<FocusCheckInPresenter> presenter, QObject *parent)
    : QObject(parent),
      m_model(model),
      m_modelObject(dynamic_cast<QObject *>(model)),
      m_clock(platform.clock),
      m_scheduler(platform.scheduler),
      m_defaults(platform.defaults),
      m_session(platform.session),
      m_windows(platform.windows),
      m_media(platform.media),
      m_displays(platform.displays),
      m_presenter(std::move(presenter)) {
    // Without a QObject to watch the model cannot be held weakly; it then
    // counts as gone, which blocks every check-in.
    Q_ASSERT(!model || m_modelObject);

    QPointer<FocusCheckInService> self(this);
    // The signals are read until the first that is not clear; a service that
    // is gone blocks.
    m_gate.anyNotClear = [self]() {
        return !self || FocusCheckInSystemSignals::anyNotClear(*self->m_windows, *self->m_media, *self->m_displays,
                                                               QCoreApplication::applicationPid());
    };

    FocusCheckInController &c = m_controller;
    Clock *clock = m_clock;
    c.now = [clock]() { return clock->now(); };
    c.isBlocked = [self]() { return !self || self->isBlocked(); };
    c.workInterval = [self]() { return self ? self->workInterval() : fallbackWorkInterval; };
    c.autoHideTimeout = 60.0;
    c.mode = [self]() { return self ? self->currentMode() : FocusCheckInPolicy::Mode::sessionEnd; };
    c.sessionTarget = [self](Date now) {
        return self ? self->sessionTarget(now) : std::optional<FocusCheckInSessions::Target>();
    };
    UserDefaults *defaults = m_defaults;
    c.rememberPrompted = [defaults](const QString &key) { storeLastPromptedSlot(*defaults, key); };
    c.interval = [self]() { return self ? self->currentInterval() : FocusCheckInPolicy::Interval{}; };
    c.onPromptChanged = [self](const std::optional<FocusCheckInController::Prompt> &prompt) {
        if (self)
            self->promptChanged(prompt);
    };
    c.hasRecordedStill = [self](Date end, double window) { return self && self->hasRecordedStill(end, window); };
    c.fillNotes = [self](const FocusCheckInController::NoteWrite &write) {
        if (self)
            self->writeCheckInNotes(write);
    };
    c.promptInUse = [self]() { return self && self->m_presenter->holdsInput(); };
}

FocusCheckInService::~FocusCheckInService() = default;

CheckInModelAccess *FocusCheckInService::model() const {
    return m_modelObject ? m_model : nullptr;
}

void FocusCheckInService::setEnabled(bool flag) {
    m_controller.isEnabled = flag;
    if (!flag)
        m_controller.reset();
    m_timer.reset();
    m_resting = false;
    if (flag)
        startTimer();
}

void FocusCheckInService::startTimer() {
    if (m_timer)
        return;
    QPointer<FocusCheckInService> self(this);
    m_timer = m_scheduler->every(tickInterval, this, [self]() {
        if (self)
            self->tick();
    });
}

void FocusCheckInService::reconsider() {
    if (!m_resting)
        return;
    m_resting = false;
    m_timer.reset();
    startTimer();
}

void FocusCheckInService::tick() {
    Q_ASSERT(QThread::currentThread() == thread());
    m_controller.tick();
    const CheckInModelAccess *m = model();
    // A safety net for a switch turned off without setEnabled: stop, but let
    // a shown prompt run its course (it ages out, or a gone model blocks it).
    if ((!m || !m->checkInPromptEnabled()) && !m_controller.prompt()) {
        m_timer.reset();
        m_resting = false;
        return;
    }
    // Each tick wakes the whole program; one that can change nothing is
    // better not taken.
    const std::optional<double> rest = restAfterTick();
    if (!rest) {
        reconsider();
        return;
    }
    m_resting = true;
    QPointer<FocusCheckInService> self(this);
    m_timer = m_scheduler->after(*rest, this, [self]() {
        if (!self)
            return;
        self->reconsider();
        self->tick();
    });
}

std::optional<double> FocusCheckInService::restAfterTick() const {
    const FocusCheckInController &c = m_controller;
    if (!c.isEnabled || c.prompt() || c.lastStillAt() || m_presenter->holdsInput())
        return std::nullopt;
    if (currentMode() != FocusCheckInPolicy::Mode::sessionEnd)
        return std::nullopt;
    // The tick has just looked for a slot to ask about and kept what it found.
    const Date now = m_clock->now();
    if (!m_keptTarget || m_keptTarget->target || now < m_keptTarget->from || !(now < m_keptTarget->until))
        return std::nullopt;
    const double untilSlotEnds = m_keptTarget->until.timeIntervalSince(now);
    if (untilSlotEnds <= tickInterval)
        return std::nullopt;
    return std::min(untilSlotEnds, longestRest);
}

bool FocusCheckInService::isBlocked() {
    const CheckInModelAccess *m = model();
    if (!m)
        return true;
    if (m->isPaused())
        return true;
    if (m->status() == WatcherStatus::needsScreenRecording)
        return true;
    // The cheapest reading first (one question to the X server), and the one
    // that decides while the user is away: the session's bus questions are
    // asked only when it does not.
    // An idle time that no source answers is uncertain: the user may be
    // away, so no prompt (capture, by contrast, carries on).
    const std::optional<double> idleSeconds = m_session->inputIdleSeconds();
    if (!idleSeconds)
        return true;
    const double idle = *idleSeconds;
    if (idle >= idleThresholdWhileDisplayKeptAwake)
        return true;
    if (isScreenLocked(*m_session))
        return true;
    if (isMainDisplayAsleep(*m_session))
        return true;
    if (idle < idleThreshold)
        return m_gate.shouldBlock();
    if (isDisplaySleepPrevented(*m_session))
        return m_gate.shouldBlock();
    return true;
}

FocusCheckInSignals FocusCheckInService::checkInSignals() const {
    return FocusCheckInSystemSignals::currentSignals(*m_windows, *m_media, *m_displays,
                                                     QCoreApplication::applicationPid());
}

double FocusCheckInService::workInterval() const {
    const CheckInModelAccess *m = model();
    if (!m)
        return fallbackWorkInterval;
    const FocusCheckInPolicy::Interval interval = m->checkInInterval();
    return double(interval.value) * FocusCheckInPolicy::seconds(interval.unit);
}

FocusCheckInPolicy::Mode FocusCheckInService::currentMode() const {
    const CheckInModelAccess *m = model();
    return m ? m->checkInMode() : FocusCheckInPolicy::Mode::sessionEnd;
}

FocusCheckInPolicy::Interval FocusCheckInService::currentInterval() const {
    const CheckInModelAccess *m = model();
    return m ? m->checkInInterval() : FocusCheckInPolicy::Interval{};
}

const StillTimeIndex &FocusCheckInService::syncedStills(const CheckInModelAccess &model) {
    const qint64 revision = model.stillsRevision();
    if (m_stillsRevision != revision) {
        m_stills.sync(model.samples());
        m_stillsRevision = revision;
    }
    return m_stills;
}

void FocusCheckInService::stillsChanged(const StillsChange &change, qint64 revision) {
    // A still captured now lands in the current slot, and capture ticks the
    // controller itself; stills deleted or a list loaded can change which
    // finished slot waits.
    if (change.kind == StillsChange::Kind::removed || change.kind == StillsChange::Kind::replaced)
        reconsider();
    // Only a change that follows the one seen last can be applied; anything
    // else leaves the revisions apart and the next read checks the list.
    if (!m_stillsRevision || *m_stillsRevision + 1 != revision)
        return;
    if (m_stills.apply(change))
        m_stillsRevision = revision;
}

std::optional<FocusCheckInSessions::Target> FocusCheckInService::sessionTarget(Date now) {
    const CheckInModelAccess *m = model();
    if (!m) {
        m_keptTarget.reset();
        return std::nullopt;
    }
    const StillTimeIndex &stills = syncedStills(*m);
    KeptSessionTarget::Inputs inputs{m->stillsRevision(),
                                     m->slotNotesRevision(),
                                     rawValue(m->slotGrain()),
                                     m->checkInMinimumSessionMinutes() * 60.0,
                                     m_defaults->stringValue(CheckInDefaultsKey::lastPromptedSlot),
                                     appTimeZone()};
    if (m_keptTarget && m_keptTarget->inputs == inputs && m_keptTarget->from <= now && now < m_keptTarget->until)
        return m_keptTarget->target;

    m_keptTarget.reset();
    std::optional<FocusCheckInSessions::Target> target = FocusCheckInSessions::target(
        now, inputs.grainMinutes, stills.workTimes(), inputs.rememberedKey,
        [m](Date day, Date slot) { return m->slotNote(day, slot); }, inputs.minimumSeconds);
    if (const std::optional<Date> until = FocusCheckInSessions::evenSlotEnd(now, inputs.grainMinutes, inputs.zone))
        m_keptTarget = KeptSessionTarget{std::move(inputs), now, *until, target};
    return target;
}

void FocusCheckInService::rememberPromptedSlot(const QString &key) {
    storeLastPromptedSlot(*m_defaults, key);
    reconsider();
}

void FocusCheckInService::promptChanged(const std::optional<FocusCheckInController::Prompt> &prompt) {
    QPointer<FocusCheckInService> self(this);
    if (!prompt) {
        // Withdrawn (not answered, not dismissed): what was typed is kept.
        const std::optional<FocusCheckInController::Prompt> withdrawn = std::exchange(m_shownPrompt, std::nullopt);
        m_presenter->hide([self, withdrawn](const QString &typed) {
            if (self && withdrawn)
                self->m_controller.keepAnswer(*withdrawn, typed);
        });
        return;
    }
    m_shownPrompt = prompt;
    reconsider();
    m_presenter->show(
        *prompt,
        [self](const QString &text) {
            if (self)
                self->saveAnswer(text);
        },
        [self, shown = *prompt]() {
            if (self)
                self->dismissPrompt(shown);
        });
}

void FocusCheckInService::saveAnswer(const QString &text) {
    m_controller.submit(text);
}

void FocusCheckInService::dismissPrompt(const std::optional<FocusCheckInController::Prompt> &closed) {
    m_controller.dismiss(closed);
}

bool FocusCheckInService::hasRecordedStill(Date end, double window) {
    const CheckInModelAccess *m = model();
    if (!m || !(window > 0))
        return false;
    return StillTimeIndex::containsTimeIn(syncedStills(*m).allTimes(), end.addingTimeInterval(-window), end);
}

void FocusCheckInService::writeCheckInNotes(const FocusCheckInController::NoteWrite &write) {
    CheckInModelAccess *m = model();
    if (!m)
        return;
    const QTimeZone zone = appTimeZone();
    const int grain = rawValue(m->slotGrain());
    const QString answer = write.text.trimmed();

    // The one slot the answer belongs to: a session-end prompt's own slot, or
    // for a timed prompt the slot of the latest still of the work interval.
    std::optional<Date> slot;
    if (!answer.isEmpty()) {
        if (write.slotStart) {
            slot = slotStart(*write.slotStart, grain, zone);
        } else if (write.interval > 0) {
            const double window = std::max(write.interval, 1.0);
            const std::optional<Date> latest = StillTimeIndex::latestTimeIn(
                syncedStills(*m).allTimes(), write.end.addingTimeInterval(-window), write.end);
            slot = slotStart(latest ? *latest : write.end.addingTimeInterval(-1), grain, zone);
        }
    }

    QList<Date> written;
    if (slot) {
        const Date day = startOfDay(*slot, zone);
        if (const std::optional<QString> merged = mergeCheckInAnswer(answer, m->slotNote(day, *slot))) {
            m->setSlotNote(*merged, day, *slot, true);
            written.append(*slot);
        }
    }

    const long characters = perceivedLength(write.text);
    if (written.isEmpty()) {
        qCInfo(checkInLog, "Check-in answer (%ld characters) wrote no slot notes", characters);
    } else {
        QStringList times;
        QStringList readBack;
        for (Date start : written) {
            times.append(timeLabel(start));
            readBack.append(QString::number(perceivedLength(m->slotNote(startOfDay(start, zone), start).trimmed())));
        }
        qCInfo(checkInLog, "Check-in answer (%ld characters) wrote %ld slot(s): %s; read-back characters: %s",
               characters, long(written.size()), qUtf8Printable(times.join(QStringLiteral(", "))),
               qUtf8Printable(readBack.join(QStringLiteral(", "))));
    }

    m->showCheckInSaveBanner(written);
}

} // namespace velmora

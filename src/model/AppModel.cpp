#include "model/AppModel.h"

#include "core/DayCalendar.h"
#include "model/MainWindowAccess.h"
#include "core/ObservedProperty.h"
#include "core/AppIconCache.h"
#include "core/PrivacyExclusions.h"
#include "platform/AppCatalog.h"
#include "platform/AppChooser.h"
#include "core/SlotKeys.h"
#include "core/TimeTexts.h"
#include "capture/AccessibilityTape.h"
#include "capture/ScreenWatcher.h"
#include "checkin/FocusCheckInService.h"
#include "checkin/HeadlessCheckInPresenter.h"
#include "platform/BackgroundExecutor.h"
#include "platform/Clock.h"
#include "platform/MemoryPolicy.h"
#include "platform/DayEvents.h"
#include "platform/Permissions.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <QFutureWatcher>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <mutex>
#include <utility>

namespace velmora {

bool showsSettingsMirror = false;

namespace {

bool isInTimeOrder(const QList<TapeEvent> &tape) {
    return std::adjacent_find(tape.cbegin(), tape.cend(),
                              [](const TapeEvent &a, const TapeEvent &b) { return !(a.at <= b.at); }) == tape.cend();
}

AppModel *g_shared = nullptr;

namespace Key {
const QString hasCompletedOnboarding = QStringLiteral("hasCompletedOnboarding");
const QString slotGrainMinutes = QStringLiteral("slotGrainMinutes");
const QString stillRetentionHours = QStringLiteral("stillRetentionHours");
// Set while pruning waits for the user to choose a retention again.
const QString stillRetentionAwaitingChoice = QStringLiteral("stillRetentionAwaitingChoice");
} // namespace Key

constexpr double pollInterval = 1.0;
constexpr int pollChecks = 45;
constexpr double settingsRetryDelay = 0.05;
constexpr int settingsRetryLimit = 19;
constexpr double slotNoteSaveDelay = 0.45;

bool isBlank(const QString &text) { return text.trimmed().isEmpty(); }

// A preference that must be stored as a whole number (text does not count).
std::optional<qint64> storedInteger(const UserDefaults &defaults, const QString &key) {
    const auto value = defaults.value(key);
    if (!value)
        return std::nullopt;
    if (const qint64 *i = std::get_if<qint64>(&*value))
        return *i;
    return std::nullopt;
}

QHash<QString, QString> toHash(const SlotNotes &notes) {
    QHash<QString, QString> hash;
    hash.reserve(notes.size());
    for (auto it = notes.begin(); it != notes.end(); ++it)
        hash.insert(it.key(), it.value());
    return hash;
}

SlotNotes toMap(const QHash<QString, QString> &notes) {
    SlotNotes map;
    for (auto it = notes.begin(); it != notes.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

} // namespace

AppModel *AppModel::shared() { return g_shared; }
void AppModel::setShared(AppModel *model) { g_shared = model; }

AppModel::AppModel(Platform &platform, std::unique_ptr<FocusCheckInPresenter> presenter, QObject *parent,
                   RecordsLoad load)
    : QObject(parent), m_platform(platform),
      m_store(platform.supportFolder, *platform.clock, *platform.defaults),
      m_dayIndex(DayIndexSources{&m_samples, &m_tape, &m_slotSummaries, &m_slotNotes, &m_slotNotesRevision,
                                 &m_slotGrain}),
      m_clockHold(*platform.defaults, platform.clock->monotonicRun()) {
    UserDefaults &defaults = *m_platform.defaults;

    // Starting state.
    m_status = WatcherStatus::needsScreenRecording;
    m_isPaused = false;
    m_selectedDate = startOfDay(m_platform.clock->now());
    m_today = startOfDay(m_platform.clock->now());

    // Preferences, stored directly (no handler runs, nothing is written back).
    m_hasCompletedOnboarding = defaults.boolValue(Key::hasCompletedOnboarding).value_or(false);
    m_checkInPromptEnabled = defaults.boolValue(CheckInDefaultsKey::promptEnabled).value_or(false);
    m_checkInInterval = loadCheckInInterval(defaults);
    m_checkInMode = defaults.stringValue(CheckInDefaultsKey::promptMode) == QStringLiteral("timed")
                        ? FocusCheckInPolicy::Mode::timed
                        : FocusCheckInPolicy::Mode::sessionEnd;
    m_checkInMinimumSessionMinutes = loadMinimumSessionMinutes(defaults);

    // The exclusions in force (reads "privacy.json" once for the process).
    exclusionRegistry().configure([store = &m_store] { return store->loadPrivacyExclusionsFile(); },
                                  [store = &m_store](const QList<PrivacyExclusion> &list) {
                                      store->writeJSON(list, store->supportFilePath(StillStore::privacyFile));
                                  });
    m_privacyExclusions = effectiveExclusions();
    // The exclusion rows, the window picker and the slot rows draw app icons
    // from the process's cache, looked up through this platform.
    appIconCache().setResolver(m_platform.appIcons);

    // The capture loop and the tape.
    m_watcher = std::make_unique<ScreenWatcher>();
    m_tapeRecorder = std::make_unique<AccessibilityTape>(m_platform);

    // Files. The two large record files are read first when read here, as
    // they always were; in the background, the rest goes on meanwhile (the
    // worker touches only those two files and their journals).
    m_store.migrateEventsToTape();
    if (load == RecordsLoad::atOnce) {
        replaceStills(m_store.loadSamples());
        setTape(m_store.loadTape());
        m_recordsLoaded = true;
    } else {
        StillStore *store = &m_store;
        m_recordsLoad = QtConcurrent::run([store] {
            StoredRecords records;
            records.stills = store->loadSamples();
            records.tape = store->loadTape();
            // Decoding leaves a month of short-lived texts behind.
            giveBackFreedMemory();
            return records;
        });
        auto *watcher = new QFutureWatcher<StoredRecords>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
            watcher->deleteLater();
            StoredRecords records = m_recordsLoad.takeResult();
            m_recordsLoad = {};
            adoptRecords(std::move(records));
        });
        watcher->setFuture(m_recordsLoad);
    }
    setSlotSummaries(m_store.loadSummaries());
    m_savedSlotNotes = m_store.loadSlotNotes();
    setSlotNotes(toHash(m_savedSlotNotes));

    // Stored grain and retention, through their setters.
    if (const auto minutes = storedInteger(defaults, Key::slotGrainMinutes))
        if (const auto grain = slotGrainFromRawValue(*minutes))
            setSlotGrain(*grain);
    if (const auto hours = storedInteger(defaults, Key::stillRetentionHours))
        if (const auto retention = stillRetentionFromRawValue(*hours))
            setStillRetention(*retention);

    // Permissions.
    updateScreenRecordingStatus(m_platform.screenCapture->preflight());
    refreshAccessibilityTrust();

    // The retention hold, old stills, pruning, the capture loop and the tape.
    if (m_recordsLoaded)
        adoptRecords(std::nullopt);

    // Day tracking.
    installDayObservers();

    // Check-ins.
    if (!presenter)
        presenter = std::make_unique<HeadlessCheckInPresenter>();
    m_checkInService = std::make_unique<FocusCheckInService>(this, m_platform, std::move(presenter));
    m_checkInService->setEnabled(m_checkInPromptEnabled);
}

AppModel::~AppModel() {
    // The read works on this model's store: it ends first (and then nothing
    // was taken in, so no record file is written from empty lists).
    m_recordsLoad.waitForFinished();
    flushWrites();
    // The registry's loader and writer point into this model's store.
    exclusionRegistry().configure({}, {});
    if (appIconCache().resolver() == m_platform.appIcons)
        appIconCache().setResolver(nullptr);
    if (g_shared == this)
        g_shared = nullptr;
}

void AppModel::adoptRecords(std::optional<StoredRecords> records) {
    const bool arrived = records.has_value();
    if (arrived) {
        replaceStills(std::move(records->stills));
        setTape(std::move(records->tape));
        m_recordsLoaded = true;
    }
    if (retentionChoiceWasLost()) {
        setRetentionOnHold(true);
        m_platform.defaults->set(Key::stillRetentionAwaitingChoice, true);
        qWarning("The preferences were missing or damaged: no still is deleted until a retention is chosen");
    }

    // Bring old stills up to date, prune. Listing a month of stills
    // would hold up the start; the pass runs on a worker like the one after
    // every still.
    upgradeStillRevisions();
    m_unrecordedStillsDue = true;
    pruneInBackground();
    removeUnrecordedStillsInBackground();

    // Capture loop and tape.
    m_watcher->model = this;
    m_watcher->start();
    m_tapeRecorder->start(this);
    applyTapeRule();
    m_tapeRecorder->refresh();
    if (arrived)
        Q_EMIT recordsLoadedChanged();
}

// ---------------------------------------------------------------- properties

void AppModel::setStatus(WatcherStatus status) {
    if (storeIfChanged(m_status, status))
        Q_EMIT statusChanged();
}

void AppModel::setIsPaused(bool paused) {
    if (storeIfChanged(m_isPaused, paused))
        Q_EMIT isPausedChanged();
    if (m_checkInService)
        m_checkInService->controller().tick();
}

void AppModel::setSelectedDate(Date date) {
    if (storeIfChanged(m_selectedDate, date))
        Q_EMIT selectedDateChanged();
}

void AppModel::setToday(Date date) {
    if (!storeIfChanged(m_today, date))
        return;
    // Once a day the pruning lists the stills folder again, for whatever
    // changed there without us.
    m_store.stillFiles().markStale();
    Q_EMIT todayChanged();
}

void AppModel::replaceStills(QList<StillSample> stills) {
    if (storeIfChanged(m_samples, std::move(stills)))
        stillsDidChange(StillsChange{StillsChange::Kind::replaced, {}, {}});
    else
        m_dayIndex.stillsChanged(StillsChange{StillsChange::Kind::replaced, {}, {}});
}

void AppModel::appendStill(StillSample still) {
    if (!m_samples.isEmpty())
        still.shareEqualTexts(m_samples.constLast());
    m_samples.append(still);
    stillsDidChange(StillsChange{StillsChange::Kind::appended, {std::move(still)}, {}});
}

StillsChange AppModel::removeStills(const std::function<bool(const StillSample &)> &matches,
                                    StillsChange::Kind kind) {
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < m_samples.size(); ++i) {
        if (matches(m_samples.at(i)))
            positions.append(i);
    }
    return removeStillsAt(positions, kind);
}

StillsChange AppModel::removeStillsAt(const QList<qsizetype> &positions, StillsChange::Kind kind) {
    StillsChange change{kind, {}, positions};
    if (positions.isEmpty())
        return change;
    change.stills.reserve(positions.size());
    for (qsizetype i : positions)
        change.stills.append(m_samples.at(i));
    // By position: a month of stills is not matched a second time. The
    // oldest (what pruning removes) go without moving the rest.
    if (change.positions.constLast() == change.positions.size() - 1) {
        m_samples.remove(0, change.positions.size());
        stillsDidChange(change);
        return change;
    }
    qsizetype at = 0;
    qsizetype next = 0;
    m_samples.removeIf([&](const StillSample &) {
        const bool drop = next < change.positions.size() && change.positions.at(next) == at;
        next += drop ? 1 : 0;
        ++at;
        return drop;
    });
    stillsDidChange(change);
    return change;
}

void AppModel::stillsDidChange(const StillsChange &change) {
    ++m_stillsRevision;
    m_fileNameHashes.stillsChanged(change);
    m_store.samplesChanged(change);
    m_dayIndex.stillsChanged(change);
    if (m_checkInService)
        m_checkInService->stillsChanged(change, m_stillsRevision);
    Q_EMIT samplesChanged();
    Q_EMIT stillsRevisionChanged();
    Q_EMIT stillsChanged(change);
}

void AppModel::setAccessibilityTrusted(bool trusted) {
    if (storeIfChanged(m_accessibilityTrusted, trusted))
        Q_EMIT accessibilityTrustedChanged();
}

void AppModel::setTape(QList<TapeEvent> tape) {
    if (storeIfChanged(m_tape, std::move(tape)))
        Q_EMIT tapeChanged();
    m_tapeInTimeOrder = isInTimeOrder(m_tape);
    m_dayIndex.tapeChanged();
}

void AppModel::setSlotSummaries(QList<SlotSummary> summaries) {
    if (storeIfChanged(m_slotSummaries, std::move(summaries)))
        Q_EMIT slotSummariesChanged();
    m_dayIndex.summariesChanged();
}

void AppModel::setSlotNotes(QHash<QString, QString> notes) {
    if (storeIfChanged(m_slotNotes, std::move(notes)))
        Q_EMIT slotNotesChanged();
}

void AppModel::raiseSlotNotesRevision() {
    ++m_slotNotesRevision;
    Q_EMIT slotNotesRevisionChanged();
    if (m_checkInService)
        m_checkInService->reconsider();
}

void AppModel::raiseSupportFolderEpoch() {
    ++m_supportFolderEpoch;
    Q_EMIT supportFolderEpochChanged();
}

void AppModel::setCheckInSaveBanner(std::optional<QString> banner) {
    if (storeIfChanged(m_checkInSaveBanner, std::move(banner)))
        Q_EMIT checkInSaveBannerChanged();
}

void AppModel::setPendingCheckInSlotStart(std::optional<Date> start) {
    if (storeIfChanged(m_pendingCheckInSlotStart, start))
        Q_EMIT pendingCheckInSlotStartChanged();
}

void AppModel::setHasCompletedOnboarding(bool done) {
    if (storeIfChanged(m_hasCompletedOnboarding, done))
        Q_EMIT hasCompletedOnboardingChanged();
    m_platform.defaults->set(Key::hasCompletedOnboarding, m_hasCompletedOnboarding);
}

void AppModel::setCheckInPromptEnabled(bool enabled) {
    if (storeIfChanged(m_checkInPromptEnabled, enabled))
        Q_EMIT checkInPromptEnabledChanged();
    m_platform.defaults->set(CheckInDefaultsKey::promptEnabled, m_checkInPromptEnabled);
    if (m_checkInService)
        m_checkInService->setEnabled(m_checkInPromptEnabled);
}

void AppModel::setCheckInInterval(FocusCheckInPolicy::Interval interval) {
    if (storeIfChanged(m_checkInInterval, interval))
        Q_EMIT checkInIntervalChanged();
    m_platform.defaults->set(CheckInDefaultsKey::interval, m_checkInInterval.value);
    m_platform.defaults->set(CheckInDefaultsKey::unit, FocusCheckInPolicy::rawValue(m_checkInInterval.unit));
    checkInSettingsDidChange();
}

void AppModel::setCheckInMode(FocusCheckInPolicy::Mode mode) {
    if (storeIfChanged(m_checkInMode, mode))
        Q_EMIT checkInModeChanged();
    m_platform.defaults->set(CheckInDefaultsKey::promptMode, FocusCheckInPolicy::rawValue(m_checkInMode));
    checkInSettingsDidChange();
}

void AppModel::setCheckInMinimumSessionMinutes(int minutes) {
    // Held within range before it is stored, so observers only ever see the
    // settled value.
    const int held = std::clamp(minutes, int(FocusCheckInPolicy::minimumSessionMinutesLowest),
                                int(FocusCheckInPolicy::minimumSessionMinutesHighest));
    if (storeIfChanged(m_checkInMinimumSessionMinutes, held))
        Q_EMIT checkInMinimumSessionMinutesChanged();
    m_platform.defaults->set(CheckInDefaultsKey::minimumSessionMinutes, qint64(m_checkInMinimumSessionMinutes));
    checkInSettingsDidChange();
}

void AppModel::checkInSettingsDidChange() {
    if (!m_checkInService)
        return;
    FocusCheckInController &controller = m_checkInService->controller();
    m_checkInService->reconsider();
    controller.tick();
    if (const auto &prompt = controller.prompt())
        m_checkInService->presenter().setTitle(prompt->title);
}

void AppModel::setPrivacyExclusions(QList<PrivacyExclusion> exclusions, bool notifyAlways) {
    if (storeIfChanged(m_privacyExclusions, std::move(exclusions)) || notifyAlways)
        Q_EMIT privacyExclusionsChanged();
}

void AppModel::setSlotGrain(SlotGrain grain) {
    const SlotGrain old = m_slotGrain;
    if (storeIfChanged(m_slotGrain, grain))
        Q_EMIT slotGrainChanged();
    m_platform.defaults->set(Key::slotGrainMinutes, qint64(rawValue(m_slotGrain)));
    if (old != m_slotGrain) {
        resetDayCaches();
        if (m_checkInService)
            m_checkInService->reconsider();
    }
}

void AppModel::setStillRetention(StillRetention retention) {
    const StillRetention old = m_stillRetention;
    const bool wasOnHold = m_retentionOnHold;
    if (storeIfChanged(m_stillRetention, retention))
        Q_EMIT stillRetentionChanged();
    setRetentionOnHold(false);
    m_platform.defaults->set(Key::stillRetentionHours, qint64(rawValue(m_stillRetention)));
    if (wasOnHold)
        m_platform.defaults->remove(Key::stillRetentionAwaitingChoice);
    if (old != m_stillRetention || wasOnHold)
        applyRetention();
}

void AppModel::setRetentionOnHold(bool onHold) {
    if (storeIfChanged(m_retentionOnHold, onHold))
        Q_EMIT stillRetentionAwaitingChoiceChanged();
}

bool AppModel::retentionChoiceWasLost() const {
    const UserDefaults &defaults = *m_platform.defaults;
    if (storedInteger(defaults, Key::stillRetentionHours))
        return false;
    // Once held, the hold outlives restarts until the user chooses.
    if (defaults.boolValue(Key::stillRetentionAwaitingChoice).value_or(false))
        return true;
    if (defaults.origin() == UserDefaults::Origin::stored)
        return false;
    // A fresh install has no stills the default could delete.
    const auto period = retentionPeriodSeconds(m_stillRetention);
    if (!period)
        return false;
    const Date cutoff = m_platform.clock->now().addingTimeInterval(-*period);
    return std::any_of(m_samples.cbegin(), m_samples.cend(),
                       [cutoff](const StillSample &s) { return s.capturedAt < cutoff; });
}

void AppModel::setShowsSettings(bool shows) {
    if (storeIfChanged(m_showsSettings, shows))
        Q_EMIT showsSettingsChanged();
    showsSettingsMirror = m_showsSettings;
}

void AppModel::setShowsBreakdown(bool shows) {
    if (storeIfChanged(m_showsBreakdown, shows))
        Q_EMIT showsBreakdownChanged();
}

// ------------------------------------------------- pause, settings, permissions

void AppModel::togglePause() {
    if (m_status == WatcherStatus::needsScreenRecording)
        return;
    setIsPaused(!m_isPaused);
    setStatus(m_isPaused ? WatcherStatus::paused : WatcherStatus::watching);
    applyTapeRule();
}

void AppModel::applyTapeRule() {
    m_tapeRecorder->isRecording = !m_isPaused;
    if (m_isPaused) {
        m_tapeRecorder->stopObserving();
    } else if (m_platform.accessibility->isTrusted()) {
        if (const auto front = m_platform.workspace->frontmostApplication())
            m_tapeRecorder->recordFrontmost(*front);
    } else {
        m_tapeRecorder->stopObserving();
    }
}

void AppModel::openSettings() {
    if (m_mainWindow)
        m_mainWindow->activateApplication();
    if (m_showsSettings)
        return;
    if (m_mainWindow && m_mainWindow->hasReplayWindow()) {
        m_settingsPendingWindow = false;
        setShowsBreakdown(false);
        m_mainWindow->bringReplayWindowForward();
        m_mainWindow->setArrowCursor();
        setShowsSettings(true);
        return;
    }
    m_settingsPendingWindow = true;
    if (m_mainWindow)
        m_mainWindow->showReplayWindow();
}

void AppModel::closeSettings() {
    if (!m_showsSettings)
        return;
    setShowsSettings(false);
    m_settingsClosedAt = m_platform.clock->now();
    if (m_mainWindow)
        m_mainWindow->setArrowCursor();
}

void AppModel::openSettingsWhenReady(int attempt) {
    if (!m_settingsPendingWindow)
        return;
    if (m_mainWindow && m_mainWindow->hasReplayWindow()) {
        m_settingsPendingWindow = false;
        openSettings();
        return;
    }
    if (attempt > settingsRetryLimit) {
        m_settingsPendingWindow = false;
        return;
    }
    m_settingsRetry = m_platform.scheduler->after(settingsRetryDelay, this,
                                                  [this, attempt] { openSettingsWhenReady(attempt + 1); });
}

void AppModel::updateScreenRecordingStatus(bool granted) {
    if (!granted)
        setStatus(WatcherStatus::needsScreenRecording);
    else
        setStatus(m_isPaused ? WatcherStatus::paused : WatcherStatus::watching);
}

void AppModel::refreshAccessibilityTrust() {
    const bool before = m_accessibilityTrusted;
    setAccessibilityTrusted(m_platform.accessibility->isTrusted());
    if (before != m_accessibilityTrusted)
        applyTapeRule();
    m_tapeRecorder->refresh();
}

void AppModel::pollScreenRecordingPermission() {
    runPoll([this] {
        updateScreenRecordingStatus(m_platform.screenCapture->preflight());
        refreshAccessibilityTrust();
        return m_status != WatcherStatus::needsScreenRecording;
    });
}

void AppModel::pollAccessibilityPermission() {
    runPoll([this] {
        refreshAccessibilityTrust();
        return m_accessibilityTrusted;
    });
}

int AppModel::activePollCount() const {
    return int(std::count_if(m_polls.begin(), m_polls.end(), [](const auto &p) { return !p->done; }));
}

void AppModel::runPoll(std::function<bool()> check) {
    std::erase_if(m_polls, [](const std::unique_ptr<Poll> &p) { return p->done; });
    auto poll = std::make_unique<Poll>();
    Poll *p = poll.get();
    p->timer = m_platform.scheduler->every(pollInterval, this, [p, check = std::move(check)] {
        if (p->done)
            return;
        ++p->passes;
        if (check() || p->passes >= pollChecks) {
            p->done = true;
            p->timer->cancel();
        }
    });
    m_polls.push_back(std::move(poll));
}

// ---------------------------------------------------------------------- store

// One captured still on its way to the store. Its write runs once, on the
// executor's thread or, when the model must have it at once (quitting),
// here; whoever comes second waits for the first.
struct AppModel::PendingStill {
    CapturedJPEG still;
    StillSample record;
    BackgroundExecutor *executor = nullptr;
    StillWrite write;
    std::once_flag written;

    void writeOnce(StillStore &store) {
        std::call_once(written, [&] { write = store.writeStill(still.data, record); });
    }
};

void AppModel::recordStill(const CapturedJPEG &still, const FrontmostInfo &front) {
    StillSample record = m_store.makeStillRecord(QString(), front, still);
    m_store.beginStillWrite();
    const StillWrite write = m_store.writeStill(still.data, record);
    adoptStill(still, std::move(record), write);
}

void AppModel::recordStillInBackground(const CapturedJPEG &still, const FrontmostInfo &front,
                                       BackgroundExecutor &executor) {
    // The file and its synced journal line wait for the disk, which may take
    // tens of milliseconds when it is busy: not on this thread.
    auto pending = std::make_shared<PendingStill>();
    pending->still = still;
    pending->record = m_store.makeStillRecord(QString(), front, still);
    pending->executor = &executor;
    m_store.beginStillWrite();
    m_pendingStills.push_back(std::move(pending));
    if (m_pendingStills.size() == 1)
        startStillWrite();
}

void AppModel::startStillWrite() {
    const std::shared_ptr<PendingStill> pending = m_pendingStills.front();
    StillStore *store = &m_store;
    pending->executor->run(
        this, [pending, store] { pending->writeOnce(*store); }, [this, pending] { finishStillWrite(pending); });
}

void AppModel::finishStillWrite(const std::shared_ptr<PendingStill> &pending) {
    // Taken in already when the model had to have it at once.
    if (m_pendingStills.empty() || m_pendingStills.front() != pending)
        return;
    pending->writeOnce(m_store);
    m_pendingStills.pop_front();
    adoptStill(pending->still, std::move(pending->record), pending->write);
    if (!m_pendingStills.empty())
        startStillWrite();
}

void AppModel::finishPendingStills() {
    while (!m_pendingStills.empty()) {
        const std::shared_ptr<PendingStill> pending = m_pendingStills.front();
        pending->writeOnce(m_store);
        m_pendingStills.pop_front();
        adoptStill(pending->still, std::move(pending->record), pending->write);
    }
}

void AppModel::adoptStill(const CapturedJPEG &still, StillSample record, const StillWrite &write) {
    // A still whose record could not be written (a disk that filled up in
    // between) is gone already: it would outlive every quit. One journal
    // line per still; the whole file only now and then.
    if (!m_store.stillWritten(write, record))
        return;
    const QString fileName = record.fileName();
    if (m_checkInService)
        m_checkInService->controller().recordStill();
    appendStill(std::move(record));
    if (m_store.samplesCompactionDue())
        m_store.compactSamplesInBackground(m_samples);
    if (!still.isWallpaperOnly && !still.isStoredForm) {
        // The captured pixels, when they came along, spare decoding the file.
        if (!still.image.isNull())
            m_store.writeReencodedStill(fileName, still.image);
        else
            m_store.recompressStill(fileName);
    }
    pruneInBackground();
}

void AppModel::appendTapeEvent(const TapeEvent &event) {
    // A time that goes back (the clock set back) leaves the pruning to look
    // at every event.
    if (m_tape.isEmpty())
        m_tapeInTimeOrder = true;
    else if (!(m_tape.constLast().at <= event.at))
        m_tapeInTimeOrder = false;
    m_tape.append(event);
    Q_EMIT tapeChanged();
    m_dayIndex.tapeEventAppended();
    m_store.journalTapeEvent(event);
    if (m_store.tapeCompactionDue())
        m_store.compactTapeInBackground(m_tape);
}

void AppModel::deleteStills(const QSet<QUuid> &ids) {
    QStringList files;
    for (const StillSample &s : std::as_const(m_samples))
        if (ids.contains(s.id))
            files.append(s.fileName());
    if (files.isEmpty())
        return;
    m_store.deleteStillFiles(files);
    const StillsChange change =
        removeStills([&ids](const StillSample &s) { return ids.contains(s.id); }, StillsChange::Kind::removed);
    QList<QUuid> removedIDs;
    for (const StillSample &s : change.stills)
        removedIDs.append(s.id);
    // The removal goes to the journal first, so a crash before the file is
    // rewritten cannot bring the records back.
    m_store.journalRemovedSamples(removedIDs);
    m_store.compactSamplesInBackground(m_samples);
    // Deleting by hand is rare; let the next pruning list the folder afresh.
    m_store.stillFiles().markStale();
    raiseSupportFolderEpoch();
}

void AppModel::upgradeStillRevisions() {
    bool changed = false;
    for (qsizetype i = 0; i < m_samples.size(); ++i) {
        if (m_samples.at(i).hasCurrentEncodingMark())
            continue;
        StillSample &s = m_samples[i];
        s.didVisionSummarize = true;
        s.summaryRevision = StillSample::currentSummaryRevision;
        m_store.recompressStill(s.fileName());
        changed = true;
    }
    if (!changed)
        return;
    stillsDidChange(StillsChange{StillsChange::Kind::replaced, {}, {}});
    m_store.compactSamplesInBackground(m_samples);
}

void AppModel::applyRetention() {
    // Before the records are in, the pass that follows them prunes.
    if (m_retentionOnHold || !m_recordsLoaded)
        return;
    const auto period = retentionPeriodSeconds(m_stillRetention);
    if (!period)
        return;
    const Date now = m_platform.clock->now();
    if (!m_clockHold.allowsPruning(now, m_platform.clock->monotonicSeconds()))
        return;
    applyPruning(now, m_store.deleteExpiredStills(now, *period));
}

void AppModel::pruneInBackground() {
    if (m_retentionOnHold || !m_recordsLoaded)
        return;
    const auto period = retentionPeriodSeconds(m_stillRetention);
    if (!period)
        return;
    if (m_pruneRunning) {
        // One pass at a time; the next still asks again.
        return;
    }
    const Date now = m_platform.clock->now();
    if (!m_clockHold.allowsPruning(now, m_platform.clock->monotonicSeconds()))
        return;
    StillFileList &files = m_store.stillFiles();
    if (files.isCurrent()) {
        // The store knows its files: no listing, only the expired ones go.
        applyPruning(now, files.pruneExpired(m_store.stillsFolder(), now, *period));
        // Unless a file had changed behind our back: then the folder is
        // listed as it would have been.
        if (files.isCurrent())
            return;
    }
    // Listing a month of stills takes longer than a tick should block the
    // main thread; the listing runs on a worker and comes back here.
    m_pruneRunning = true;
    const quint64 ticket = files.beginListing();
    const QString folder = m_store.stillsFolder();
    const double seconds = *period;
    ListingPace pace;
    if (m_firstListingPauses && !m_listedStills)
        pace = {m_firstListingSlice, [pauses = m_firstListingPauses] { return pauses->rest(); }};
    m_listedStills = true;
    // The start-up's removal of unrecorded files rides on this listing: two
    // listings of a month of stills at once would hold the records' names
    // twice.
    const std::optional<Date> unrecordedBefore = takeUnrecordedStillsCutoff();
    runInBackground<StillFolderListing>(
        *m_executor, this,
        [folder, now, seconds, names = StillNameSet(m_samples), pace = std::move(pace), unrecordedBefore]() mutable {
            return listAndPruneStillsFolder(folder, now, seconds, std::exchange(names, {}), pace, unrecordedBefore);
        },
        [this, now, ticket](StillFolderListing listing) {
            m_pruneRunning = false;
            forgetUnrecordedStills(listing.unrecorded);
            if (listing.listed)
                m_store.stillFiles().adoptListing(ticket, std::move(listing.kept));
            applyPruning(now, listing.removed);
            // What the listing and the pruning used for a while is free now.
            if (listing.listed)
                m_executor->run(this, [] { giveBackFreedMemory(); }, [] {});
        });
}

std::optional<Date> AppModel::takeUnrecordedStillsCutoff() {
    if (!std::exchange(m_unrecordedStillsDue, false))
        return std::nullopt;
    // Without records, or with some of them lost to damage, nothing tells
    // which files are without a record.
    if (m_retentionOnHold || m_samples.isEmpty() || m_store.keepsDamagedStillRecords())
        return std::nullopt;
    Date newest = m_samples.constFirst().capturedAt;
    for (const StillSample &s : std::as_const(m_samples))
        newest = std::max(newest, s.capturedAt);
    return newest;
}

void AppModel::removeUnrecordedStillsInBackground() {
    // Unless the pruning's listing took it along.
    const std::optional<Date> newest = takeUnrecordedStillsCutoff();
    if (!newest)
        return;
    ListingPace pace;
    if (m_firstListingPauses)
        pace = {m_firstListingSlice, [pauses = m_firstListingPauses] { return pauses->rest(); }};
    runInBackground<QStringList>(
        *m_executor, this,
        [folder = m_store.stillsFolder(), names = StillNameSet(m_samples), newest = *newest, pace = std::move(pace)] {
            return removeUnrecordedStills(folder, names, newest, pace);
        },
        [this](QStringList removed) { forgetUnrecordedStills(removed); });
}

void AppModel::forgetUnrecordedStills(const QStringList &removed) {
    if (removed.isEmpty())
        return;
    m_store.stillFiles().forget(removed);
    qInfo("Removed %lld still file(s) that no record names, left by a write cut short", qlonglong(removed.size()));
}

void AppModel::applyPruning(Date now, const QSet<QString> &removed) {
    // The retention may have become "forever" while a pass ran: the files
    // are gone, so their records go too, but the tape then stays.
    const auto period = retentionPeriodSeconds(m_stillRetention);
    const Date cutoff = period ? now.addingTimeInterval(-*period) : Date::distantPast();
    if (!removed.isEmpty()) {
        const StillsChange change =
            removeStillsAt(m_fileNameHashes.positionsOf(removed, m_samples), StillsChange::Kind::pruned);
        QList<QUuid> ids;
        for (const StillSample &s : change.stills)
            ids.append(s.id);
        // Pruning goes on with every still once the retention is full: the
        // removal is a journal line, the file follows at the next compaction.
        m_store.journalRemovedSamples(ids);
        if (m_store.samplesCompactionDue())
            m_store.compactSamplesInBackground(m_samples);
    }
    QList<QUuid> prunedEvents;
    QList<qsizetype> prunedPositions;
    QList<Date> prunedTimes;
    if (m_tapeInTimeOrder) {
        // Only a front run can be past the cutoff: nothing after it is older.
        const auto firstKept = std::find_if(m_tape.cbegin(), m_tape.cend(),
                                            [cutoff](const TapeEvent &e) { return !(e.at < cutoff); });
        const qsizetype count = firstKept - m_tape.cbegin();
        if (count > 0) {
            prunedEvents.reserve(count);
            prunedPositions.reserve(count);
            prunedTimes.reserve(count);
            for (qsizetype i = 0; i < count; ++i) {
                prunedEvents.append(m_tape.at(i).id);
                prunedPositions.append(i);
                prunedTimes.append(m_tape.at(i).at);
            }
            m_tape.remove(0, count);
        }
    } else {
        for (qsizetype i = 0; i < m_tape.size(); ++i) {
            const TapeEvent &e = m_tape.at(i);
            if (e.at < cutoff) {
                prunedEvents.append(e.id);
                prunedPositions.append(i);
                prunedTimes.append(e.at);
            }
        }
        if (!prunedEvents.isEmpty())
            m_tape.removeIf([cutoff](const TapeEvent &e) { return e.at < cutoff; });
        // Once what came out of order is gone, the front is enough again.
        m_tapeInTimeOrder = isInTimeOrder(m_tape);
    }
    const bool tapeChangedCount = !prunedEvents.isEmpty();
    if (tapeChangedCount) {
        // Only its days' blocks go; the index of the tape by day keeps the
        // rest.
        m_dayIndex.tapeEventsRemoved(prunedPositions, prunedTimes);
        Q_EMIT tapeChanged();
        m_store.journalRemovedTapeEvents(prunedEvents);
        if (m_store.tapeCompactionDue())
            m_store.compactTapeInBackground(m_tape);
    }
    if (!removed.isEmpty() || tapeChangedCount)
        raiseSupportFolderEpoch();
}

// --------------------------------------------------------------- days, blocks

void AppModel::resetDayCaches() { m_dayIndex.resetDayCaches(); }

QList<StillSample> AppModel::samplesOn(Date day) { return m_dayIndex.samplesOn(day); }

bool AppModel::endsDayAlone(Date day, const QUuid &id) { return m_dayIndex.endsDayAlone(day, id); }

QList<Date> AppModel::availableDays() { return m_dayIndex.availableDays(m_today, m_selectedDate); }

QList<ActualBlock> AppModel::inferredBlocks(Date day) { return m_dayIndex.inferredBlocks(day); }

// ---------------------------------------------------------------- day tracking

void AppModel::selectDay(Date date) {
    const Date day = startOfDay(date);
    if (appCalendar().isDateInSameDay(day, m_selectedDate))
        return;
    setSelectedDate(day);
}

void AppModel::refreshToday() {
    const Date newToday = startOfDay(m_platform.clock->now());
    if (!appCalendar().isDateInSameDay(newToday, m_today))
        setToday(newToday);
    scheduleMidnightTimer();
}

void AppModel::scheduleMidnightTimer() {
    const Date now = m_platform.clock->now();
    const double wait = std::max(0.0, nextMidnight(now).timeIntervalSince(now));
    m_midnightTimer = m_platform.scheduler->after(wait, this, [this] {
        // Hand over to the event loop rather than refreshing inside the timer.
        QMetaObject::invokeMethod(this, &AppModel::refreshToday, Qt::QueuedConnection);
    });
}

void AppModel::installDayObservers() {
    refreshToday();
    DayEvents *events = m_platform.dayEvents;
    if (!events)
        return;
    auto later = [this] { QMetaObject::invokeMethod(this, &AppModel::refreshToday, Qt::QueuedConnection); };
    connect(events, &DayEvents::calendarDayChanged, this, later);
    connect(events, &DayEvents::applicationBecameActive, this, later);
    connect(events, &DayEvents::systemClockChanged, this, later);
    connect(events, &DayEvents::timeZoneChanged, this, [this, later] {
        // Day keys depend on the zone: every index built in the old one is wrong now.
        m_dayIndex.resetDayCaches();
        m_dayIndex.tapeChanged();
        m_dayIndex.summariesChanged();
        later();
    });
    connect(events, &DayEvents::didWake, this, later);
}

// ------------------------------------------------------------------ slot notes

QString AppModel::slotNote(Date day, Date slotStart) const {
    for (const QString &key : candidateSlotKeys(day, slotStart, grainMinutes())) {
        const QString text = m_slotNotes.value(key);
        if (!isBlank(text))
            return text;
    }
    return {};
}

void AppModel::setSlotNote(const QString &text, Date day, Date slotStart, bool immediately) {
    const QStringList candidates = candidateSlotKeys(day, slotStart, grainMinutes());
    const QString &primary = candidates.first();
    const std::optional<QString> newText = isBlank(text) ? std::nullopt : std::optional<QString>(text);
    std::optional<QString> existing;
    for (const QString &key : candidates) {
        const auto it = m_slotNotes.constFind(key);
        if (it != m_slotNotes.constEnd()) {
            existing = *it;
            break;
        }
    }
    if (existing == newText) {
        if (immediately)
            writeSlotNotes();
        return;
    }
    QHash<QString, QString> notes = m_slotNotes;
    if (newText)
        notes.insert(primary, *newText);
    else
        notes.remove(primary);
    for (const QString &key : candidates)
        if (key != primary)
            notes.remove(key);
    setSlotNotes(std::move(notes));
    raiseSlotNotesRevision();
    m_slotNoteSaveTask.reset();
    if (immediately) {
        writeSlotNotes();
        return;
    }
    m_slotNoteSaveTask = m_platform.scheduler->after(slotNoteSaveDelay, this, [this] { saveSlotNotesAfterDelay(); });
}

void AppModel::saveSlotNotesAfterDelay() {
    m_slotNoteSaveTask.reset();
    writeSlotNotes();
}

void AppModel::writeSlotNotes() {
    const SlotNotesSave save = m_store.saveSlotNotes(toMap(m_slotNotes), m_savedSlotNotes);
    m_savedSlotNotes = save.saved;
    // Notes changed in the file outside the program show here too.
    QHash<QString, QString> notes = toHash(save.notes);
    if (notes == m_slotNotes)
        return;
    setSlotNotes(std::move(notes));
    raiseSlotNotesRevision();
}

void AppModel::flushPendingSlotNotes() {
    if (m_slotNoteSaveTask && m_slotNoteSaveTask->isActive()) {
        m_slotNoteSaveTask.reset();
        writeSlotNotes();
    }
}

void AppModel::paceFirstStillsListing(qsizetype entries, std::chrono::milliseconds pause) {
    m_firstListingSlice = entries;
    m_firstListingPauses = std::make_shared<ListingPauses>(pause);
}

void AppModel::flushWrites() {
    // A paced listing still running stops, deleting nothing: the quit waits
    // for it, and a deletion whose records nobody removes would leave them
    // without their files.
    if (m_firstListingPauses)
        m_firstListingPauses->hurry();
    finishPendingStills();
    flushPendingSlotNotes();
    // Fold the journals into their files, so they start the next launch empty.
    if (m_store.samplesJournalPending())
        m_store.compactSamples(m_samples);
    if (m_store.tapeJournalPending())
        m_store.compactTape(m_tape);
    m_store.flush();
}

void AppModel::showCheckInSaveBanner(const QList<Date> &slotStarts) {
    const int grain = grainMinutes();
    const DayCalendar calendar = appCalendar();
    QList<Date> starts;
    QStringList labels;
    for (Date s : slotStarts) {
        const Date start = slotStart(s, grain);
        starts.append(start);
        const Date end = calendar.dateByAddingMinutes(grain, start).value_or(start.addingTimeInterval(grain * 60.0));
        labels.append(timeRangeLabel(start, end));
    }
    QString banner;
    if (starts.isEmpty())
        banner = QStringLiteral("Check-in was not saved to a slot");
    else if (starts.size() == 1)
        banner = QStringLiteral("Saved to ") + labels.first();
    else
        banner = QStringLiteral("Saved to %1 slots: ").arg(starts.size()) + labels.join(QStringLiteral(", "));
    setCheckInSaveBanner(banner);
    if (!starts.isEmpty()) {
        const Date latest = *std::max_element(starts.begin(), starts.end());
        setPendingCheckInSlotStart(latest);
        setSelectedDate(startOfDay(latest));
    }
    raiseSlotNotesRevision();
}

// ------------------------------------------------------------------ exclusions

void AppModel::addPrivacyExclusion(const PrivacyExclusion &exclusion) {
    QList<PrivacyExclusion> list = m_privacyExclusions;
    if (!addExclusion(list, exclusion))
        return;
    setPrivacyExclusions(list, false);
    saveExclusions(m_privacyExclusions);
}

void AppModel::removePrivacyExclusion(const QUuid &id) {
    QList<PrivacyExclusion> list = m_privacyExclusions;
    removeExclusion(list, id);
    // Observers hear of it even when nothing matched; the file is written anyway.
    setPrivacyExclusions(list, true);
    saveExclusions(m_privacyExclusions);
}

void AppModel::chooseAppToExclude() {
    if (!m_platform.appChooser)
        return;
    // A popup closes under a modal dialog anyway; closing it first keeps the
    // model's flag true to what shows.
    closeSettings();
    // The desktop's applications by name and icon, as its own app picker
    // offers them.
    const QList<InstalledApp> apps = m_platform.apps ? m_platform.apps->installedApps() : QList<InstalledApp>();
    const std::optional<InstalledApp> app = m_platform.appChooser->chooseApp(
        apps, QStringLiteral("Choose an app to cut out of stills."), QStringLiteral("Exclude"));
    if (!app)
        return;
    PrivacyExclusion exclusion;
    exclusion.id = QUuid::createUuid();
    exclusion.appName = app->name;
    exclusion.bundleID = app->desktopFileId;
    addPrivacyExclusion(exclusion);
}

} // namespace velmora

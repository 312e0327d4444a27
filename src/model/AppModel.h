#pragma once

#include "core/ActualBlock.h"
#include "core/ForwardClockHold.h"
#include "model/DayIndex.h"
#include "model/FileNameHashes.h"
#include "core/PrivacyExclusion.h"
#include "core/SlotGrain.h"
#include "core/SlotSummary.h"
#include "core/StillRetention.h"
#include "core/StillSample.h"
#include "core/StillsChange.h"
#include "store/StillStore.h"
#include "core/TapeEvent.h"
#include "core/WatcherStatus.h"
#include "core/CapturedJPEG.h"
#include "core/FrontmostInfo.h"
#include "capture/CaptureModelAccess.h"
#include "checkin/CheckInModel.h"
#include "checkin/FocusCheckInPolicy.h"
#include "checkin/FocusCheckInPresenter.h"
#include "platform/BackgroundExecutor.h"
#include "platform/Date.h"
#include "platform/Scheduler.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <deque>
#include <functional>
#include <memory>
#include <vector>
#include <optional>

namespace velmora {

class AccessibilityTape;
class FocusCheckInService;
class MainWindowAccess;
class ScreenWatcher;

struct Platform;

// Mirrors AppModel::showsSettings for the replay window's key and scroll
// monitors, which read it without going through the model.
extern bool showsSettingsMirror;

// The one application model. Lives on the main thread. Every observed
// property emits its signal only when its value changes; a property with a
// change handler runs it after every assignment, equal values included.
class AppModel : public QObject,
                 public CheckInModelAccess,
                 public CaptureModelAccess,
                 public TapeModelAccess {
    Q_OBJECT
public:
    // How the stills' and the tape's records are read at start-up: at once,
    // in the constructor; or on a worker thread, so the program's window can
    // show while a month of records is read (recordsLoaded says when).
    enum class RecordsLoad { atOnce, inBackground };

    // Runs the whole start-up: preferences, files, permissions, capture loop,
    // tape, day tracking and the check-in service. With the records read in
    // the background, the capture loop, the tape and the pruning start once
    // they are in.
    // Without a presenter, check-in prompts are kept but not shown.
    explicit AppModel(Platform &platform, std::unique_ptr<FocusCheckInPresenter> presenter = nullptr,
                      QObject *parent = nullptr, RecordsLoad load = RecordsLoad::atOnce);
    ~AppModel() override;

    // The process's model, once main() has made it.
    static AppModel *shared();
    static void setShared(AppModel *model);

    Platform &platform() const override { return m_platform; }
    StillStore &store() { return m_store; }

    // --- Observed state ---
    // Whether the stills' and the tape's records are in (at once unless read
    // in the background). Until then the lists are empty and nothing is
    // captured, taped or pruned.
    bool recordsLoaded() const { return m_recordsLoaded; }
    WatcherStatus status() const override { return m_status; }
    bool isPaused() const override { return m_isPaused; }
    Date selectedDate() const { return m_selectedDate; }
    Date today() const { return m_today; }
    const QList<StillSample> &samples() const override { return m_samples; }
    // Raised by one on every change of the stills list; stillsChanged says
    // what the change was.
    qint64 stillsRevision() const override { return m_stillsRevision; }
    // Replaces the whole list (the load at start-up; tests seeding a model):
    // every index over the stills starts over. The other changes have their
    // own operations (recordStill, deleteStills, the pruning).
    void replaceStills(QList<StillSample> stills);
    bool accessibilityTrusted() const { return m_accessibilityTrusted; }
    void setAccessibilityTrusted(bool trusted) override;
    const QList<TapeEvent> &tape() const { return m_tape; }
    void setTape(QList<TapeEvent> tape);
    const QList<SlotSummary> &slotSummaries() const { return m_slotSummaries; }
    void setSlotSummaries(QList<SlotSummary> summaries);
    const QHash<QString, QString> &slotNotes() const { return m_slotNotes; }
    qint64 slotNotesRevision() const override { return m_slotNotesRevision; }
    std::optional<QString> checkInSaveBanner() const { return m_checkInSaveBanner; }
    void setCheckInSaveBanner(std::optional<QString> banner);
    std::optional<Date> pendingCheckInSlotStart() const { return m_pendingCheckInSlotStart; }
    void setPendingCheckInSlotStart(std::optional<Date> start);

    bool hasCompletedOnboarding() const { return m_hasCompletedOnboarding; }
    void setHasCompletedOnboarding(bool done);
    bool checkInPromptEnabled() const override { return m_checkInPromptEnabled; }
    void setCheckInPromptEnabled(bool enabled);
    FocusCheckInPolicy::Interval checkInInterval() const override { return m_checkInInterval; }
    void setCheckInInterval(FocusCheckInPolicy::Interval interval);
    FocusCheckInPolicy::Mode checkInMode() const override { return m_checkInMode; }
    void setCheckInMode(FocusCheckInPolicy::Mode mode);
    int checkInMinimumSessionMinutes() const override { return m_checkInMinimumSessionMinutes; }
    void setCheckInMinimumSessionMinutes(int minutes);

    const QList<PrivacyExclusion> &privacyExclusions() const { return m_privacyExclusions; }
    SlotGrain slotGrain() const override { return m_slotGrain; }
    void setSlotGrain(SlotGrain grain);
    StillRetention stillRetention() const { return m_stillRetention; }
    void setStillRetention(StillRetention retention);
    // True while the retention is a default standing in for a choice lost with
    // the preferences file: nothing is deleted until the user picks one.
    bool stillRetentionAwaitingChoice() const { return m_retentionOnHold; }
    qint64 supportFolderEpoch() const { return m_supportFolderEpoch; }
    bool showsSettings() const { return m_showsSettings; }
    void setShowsSettings(bool shows);
    bool showsBreakdown() const { return m_showsBreakdown; }
    void setShowsBreakdown(bool shows);

    // --- Unobserved state ---
    Date settingsClosedAt() const { return m_settingsClosedAt; }
    bool settingsPendingWindow() const { return m_settingsPendingWindow; }
    FocusCheckInService *checkInService() const { return m_checkInService.get(); }
    ScreenWatcher *watcher() const { return m_watcher.get(); }
    AccessibilityTape *tapeRecorder() const { return m_tapeRecorder.get(); }
    // The shell hands over its main window once it has one.
    void setMainWindowAccess(MainWindowAccess *access) { m_mainWindow = access; }

    // --- Pause, settings, permissions ---
    void togglePause();
    void openSettings();
    void closeSettings();
    void openSettingsWhenReady(int attempt);
    void updateScreenRecordingStatus(bool granted) override;
    void refreshAccessibilityTrust() override;
    // Checks once a second, at most 45 times, until granted.
    void pollScreenRecordingPermission();
    void pollAccessibilityPermission();
    // Polls still checking (for tests and diagnostics).
    int activePollCount() const;

    // --- Store ---
    // Stores a still, its files written on this thread.
    void recordStill(const CapturedJPEG &still, const FrontmostInfo &front);
    void recordStillInBackground(const CapturedJPEG &still, const FrontmostInfo &front,
                                 BackgroundExecutor &executor) override;
    void appendTapeEvent(const TapeEvent &event) override;
    void deleteStills(const QSet<QUuid> &ids);
    void upgradeStillRevisions();
    void applyRetention();
    // Where work that must stay off the main thread runs (tests run it inline).
    void setBackgroundExecutor(BackgroundExecutor *executor) { m_executor = executor; }
    BackgroundExecutor &backgroundExecutor() const { return *m_executor; }
    // Spreads the first listing of the stills folder (the one after the
    // records are read, a month of files) over time: `entries` entries, then
    // a rest of `pause`; quitting stops it. Later listings run at once.
    void paceFirstStillsListing(qsizetype entries, std::chrono::milliseconds pause);

    // --- Days and blocks ---
    void resetDayCaches();
    QList<StillSample> samplesOn(Date day);
    bool endsDayAlone(Date day, const QUuid &id);
    QList<Date> availableDays();
    QList<ActualBlock> inferredBlocks(Date day);

    // --- Day tracking ---
    void selectDay(Date date);
    void refreshToday();

    // --- Slot notes ---
    QString slotNote(Date day, Date slotStart) const override;
    void setSlotNote(const QString &text, Date day, Date slotStart, bool immediately) override;
    void showCheckInSaveBanner(const QList<Date> &slotStarts) override;
    // Writes a note save that is still waiting for its delay (used at quit).
    void flushPendingSlotNotes();
    // The above, then waits for the stills' and the tape's background file
    // writes; at quit and when the model goes away.
    void flushWrites();

    // --- Exclusions ---
    void addPrivacyExclusion(const PrivacyExclusion &exclusion);
    void removePrivacyExclusion(const QUuid &id);
    // Asks the user for an installed app (a desktop entry) and excludes all of
    // its windows; a cancelled dialog changes nothing.
    void chooseAppToExclude();

Q_SIGNALS:
    void statusChanged();
    void recordsLoadedChanged();
    void isPausedChanged();
    void selectedDateChanged();
    void todayChanged();
    void samplesChanged();
    void stillsRevisionChanged();
    // After every change of the stills, with what it was (after
    // samplesChanged and stillsRevisionChanged).
    void stillsChanged(const velmora::StillsChange &change);
    void accessibilityTrustedChanged();
    void tapeChanged();
    void slotSummariesChanged();
    void slotNotesChanged();
    void slotNotesRevisionChanged();
    void checkInSaveBannerChanged();
    void pendingCheckInSlotStartChanged();
    void hasCompletedOnboardingChanged();
    void checkInPromptEnabledChanged();
    void checkInIntervalChanged();
    void checkInModeChanged();
    void checkInMinimumSessionMinutesChanged();
    void privacyExclusionsChanged();
    void slotGrainChanged();
    void stillRetentionChanged();
    void stillRetentionAwaitingChoiceChanged();
    void supportFolderEpochChanged();
    void showsSettingsChanged();
    void showsBreakdownChanged();

private:
    void setStatus(WatcherStatus status);
    void setIsPaused(bool paused);
    // The stills change only through these and replaceStills: one appended,
    // some deleted, some pruned. Each tells the day index, the check-in's
    // still times and observers what it was.
    void appendStill(StillSample still);
    // Removes the stills that match, as `kind` (removed or pruned); gives
    // what was removed.
    StillsChange removeStills(const std::function<bool(const StillSample &)> &matches, StillsChange::Kind kind);
    // The same for the stills at `positions` (ascending).
    StillsChange removeStillsAt(const QList<qsizetype> &positions, StillsChange::Kind kind);
    void stillsDidChange(const StillsChange &change);
    // Drops the records of pruned files and the tape events past the
    // retention, and tells observers.
    void applyPruning(Date now, const QSet<QString> &removedFiles);
    // The pruning pass after a recorded still (and at start-up): from the
    // store's list of still files while it is current, else from a listing
    // of the folder on a worker thread.
    void pruneInBackground();
    // Once at start-up, on a worker: the still files that no record names
    // and that are older than the newest record go (removeUnrecordedStills),
    // unless damaged records are kept aside, which may name them. The
    // pruning's first listing does it in the same pass when it runs; this
    // lists the folder for it only when that listing did not.
    void removeUnrecordedStillsInBackground();
    // The newest record's time, once, while that removal is due and allowed.
    std::optional<Date> takeUnrecordedStillsCutoff();
    void forgetUnrecordedStills(const QStringList &removed);
    // The records read at start-up (on whichever thread).
    struct StoredRecords {
        QList<StillSample> stills;
        QList<TapeEvent> tape;
    };
    // Takes the records in (none: they are in already) and starts what
    // waits for them: the retention hold, the upgrade and pruning passes,
    // the capture loop and the tape.
    void adoptRecords(std::optional<StoredRecords> records);
    // Whether start-up must hold pruning (see m_retentionOnHold).
    bool retentionChoiceWasLost() const;
    void setRetentionOnHold(bool onHold);
    // Runs `check` once a second until it answers true, at most 45 times.
    void runPoll(std::function<bool()> check);
    void setSelectedDate(Date date);
    void setToday(Date date);
    void setSlotNotes(QHash<QString, QString> notes);
    void raiseSlotNotesRevision();
    void raiseSupportFolderEpoch();
    void setPrivacyExclusions(QList<PrivacyExclusion> exclusions, bool notifyAlways);

    void applyTapeRule();
    void checkInSettingsDidChange();
    void scheduleMidnightTimer();
    void installDayObservers();
    void saveSlotNotesAfterDelay();
    void writeSlotNotes();
    int grainMinutes() const { return rawValue(m_slotGrain); }

    Platform &m_platform;
    StillStore m_store;
    DayIndex m_dayIndex;
    MainWindowAccess *m_mainWindow = nullptr;

    WatcherStatus m_status = WatcherStatus::needsScreenRecording;
    bool m_isPaused = false;
    Date m_selectedDate;
    Date m_today;
    QList<StillSample> m_samples;
    // Follows m_samples, for the pruning's look-up of names.
    FileNameHashes m_fileNameHashes;
    qint64 m_stillsRevision = 0;
    bool m_accessibilityTrusted = false;
    QList<TapeEvent> m_tape;
    // Whether m_tape's times never go down, so the pruning finds what is past
    // the retention at its front.
    bool m_tapeInTimeOrder = true;
    QList<SlotSummary> m_slotSummaries;
    QHash<QString, QString> m_slotNotes;
    // What "slot-notes.json" held when last read or written here, so a save
    // keeps what changed in it outside the program.
    SlotNotes m_savedSlotNotes;
    qint64 m_slotNotesRevision = 0;
    std::optional<QString> m_checkInSaveBanner;
    std::optional<Date> m_pendingCheckInSlotStart;
    std::unique_ptr<TimerHandle> m_slotNoteSaveTask;
    bool m_hasCompletedOnboarding = false;
    bool m_checkInPromptEnabled = false;
    FocusCheckInPolicy::Interval m_checkInInterval;
    FocusCheckInPolicy::Mode m_checkInMode = FocusCheckInPolicy::Mode::sessionEnd;
    int m_checkInMinimumSessionMinutes = 2;
    std::unique_ptr<FocusCheckInService> m_checkInService;
    QList<PrivacyExclusion> m_privacyExclusions;
    SlotGrain m_slotGrain = SlotGrain::fifteenMinutes;
    StillRetention m_stillRetention = StillRetention::oneDay;
    qint64 m_supportFolderEpoch = 0;
    bool m_showsSettings = false;
    bool m_showsBreakdown = false;
    bool m_settingsPendingWindow = false;
    Date m_settingsClosedAt = Date::distantPast();
    std::unique_ptr<TimerHandle> m_midnightTimer;
    std::unique_ptr<ScreenWatcher> m_watcher;
    std::unique_ptr<AccessibilityTape> m_tapeRecorder;
    std::unique_ptr<TimerHandle> m_settingsRetry;
    BackgroundExecutor *m_executor = &sharedBackgroundExecutor();
    // Captured stills whose files are being written, oldest first; only the
    // first is handed to its executor.
    struct PendingStill;
    std::deque<std::shared_ptr<PendingStill>> m_pendingStills;
    void startStillWrite();
    void finishStillWrite(const std::shared_ptr<PendingStill> &pending);
    // Takes in every pending still now, waiting for a write under way.
    void finishPendingStills();
    // What follows a new still's writes, on this thread.
    void adoptStill(const CapturedJPEG &still, StillSample record, const StillWrite &write);
    bool m_pruneRunning = false;
    bool m_unrecordedStillsDue = false;
    bool m_listedStills = false;
    qsizetype m_firstListingSlice = 0;
    std::shared_ptr<ListingPauses> m_firstListingPauses;
    bool m_recordsLoaded = false;
    // The background read of the records, waited for when the model goes.
    QFuture<StoredRecords> m_recordsLoad;
    // Nothing is deleted by age while the wall clock's jump forward is new.
    ForwardClockHold m_clockHold;
    // Nothing is pruned while the retention is a default standing in for a
    // choice lost with a missing or damaged preferences file.
    bool m_retentionOnHold = false;
    struct Poll {
        std::unique_ptr<TimerHandle> timer;
        int passes = 0;
        bool done = false;
    };
    std::vector<std::unique_ptr<Poll>> m_polls;
};

} // namespace velmora

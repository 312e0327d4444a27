#pragma once

#include "checkin/FocusCheckInController.h"
#include "checkin/FocusCheckInGate.h"
#include "checkin/FocusCheckInPresenter.h"
#include "checkin/StillTimeIndex.h"
#include "platform/Scheduler.h"

#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <memory>

namespace velmora {

class CheckInModelAccess;
class Clock;
class Displays;
class MediaDevices;
class SessionProbe;
class UserDefaults;
class WindowServer;
struct Platform;

// Connects the check-in to the rest of the program: owns the presenter, the
// gate and the controller, runs the 2-second evaluation timer, and answers
// the controller's questions from the application model, which it holds
// weakly and reads afresh on every call. Main thread only.
class FocusCheckInService : public QObject {
    Q_OBJECT
public:
    static constexpr double tickInterval = 2.0;
    // The longest an idle session-end tick rests: what the service is not
    // told of (a change of time zone, the clock set) is seen within it.
    static constexpr double longestRest = 60.0;
    // Below this many idle seconds the user counts as present.
    static constexpr double idleThreshold = 120.0;
    // While some app keeps the display awake (a video, a presentation), the
    // user counts as present for this long without input.
    static constexpr double idleThresholdWhileDisplayKeptAwake = 1200.0;
    // The work interval when there is no model to read it from.
    static constexpr double fallbackWorkInterval = 900.0;

    // `model` must also be a QObject (see CheckInModelAccess). The platform
    // services must outlive the service.
    FocusCheckInService(CheckInModelAccess *model, const Platform &platform,
                        std::unique_ptr<FocusCheckInPresenter> presenter, QObject *parent = nullptr);
    ~FocusCheckInService() override;

    FocusCheckInController &controller() { return m_controller; }
    const FocusCheckInController &controller() const { return m_controller; }
    FocusCheckInPresenter &presenter() { return *m_presenter; }
    const FocusCheckInGate &gate() const { return m_gate; }

    // Switches check-ins on (restarting the timer) or off (withdrawing a prompt).
    void setEnabled(bool flag);
    bool isTimerRunning() const { return m_timer != nullptr; }
    // Whether the ticks rest: in session-end mode with nothing shown and no
    // finished slot to ask about, nothing can come of a tick until a still,
    // a setting, a note or the current slot changes, so the next one comes
    // at the end of the slot (at most longestRest away).
    bool isResting() const { return m_resting; }
    // Something a question depends on changed (a note, the grain, a check-in
    // setting; stills deleted or loaded are seen in stillsChanged): the ticks
    // come at their usual pace again.
    void reconsider();

    // One firing of the timer: an evaluation, then the timer stops itself once
    // check-ins are off and no prompt is showing.
    void tick();

    // Whether check-ins must stay away now. The cheap rules come first; the
    // gate's system queries run only when none of them blocks.
    bool isBlocked();
    // The gate's four signals of this moment, all read.
    FocusCheckInSignals checkInSignals() const;

    double workInterval() const;
    FocusCheckInPolicy::Mode currentMode() const;
    FocusCheckInPolicy::Interval currentInterval() const;
    std::optional<FocusCheckInSessions::Target> sessionTarget(Date now);
    // Stores the slot key last asked about; an empty key forgets it.
    void rememberPromptedSlot(const QString &key);
    void promptChanged(const std::optional<FocusCheckInController::Prompt> &prompt);
    void saveAnswer(const QString &text);
    // The user closed the prompt: its slot counts as asked about. `closed`
    // is the prompt the panel showed, which a block may have withdrawn.
    void dismissPrompt(const std::optional<FocusCheckInController::Prompt> &closed = std::nullopt);
    // Whether any still, wallpaper-only ones included, lies in [end − window, end).
    bool hasRecordedStill(Date end, double window);
    // Adds a saved answer to the note of the slot it belongs to.
    void writeCheckInNotes(const FocusCheckInController::NoteWrite &write);
    // The model's stills changed as said; `revision` is its stills revision
    // after the change. The still times follow in place.
    void stillsChanged(const StillsChange &change, qint64 revision);

private:
    CheckInModelAccess *model() const;
    void startTimer();
    // How long the ticks may rest after this one; none to go on at pace.
    std::optional<double> restAfterTick() const;
    const StillTimeIndex &syncedStills(const CheckInModelAccess &model);

    CheckInModelAccess *m_model;
    QPointer<QObject> m_modelObject;
    Clock *m_clock;
    Scheduler *m_scheduler;
    UserDefaults *m_defaults;
    SessionProbe *m_session;
    WindowServer *m_windows;
    MediaDevices *m_media;
    Displays *m_displays;

    std::unique_ptr<FocusCheckInPresenter> m_presenter;
    std::unique_ptr<TimerHandle> m_timer;
    bool m_resting = false;
    FocusCheckInGate m_gate;
    FocusCheckInController m_controller;
    // The prompt handed to the presenter last, until it is withdrawn.
    std::optional<FocusCheckInController::Prompt> m_shownPrompt;
    StillTimeIndex m_stills;
    // The model's stills revision the time index has followed; another one
    // means a change went by unseen, and the index checks the list whole.
    std::optional<qint64> m_stillsRevision;

    // The session-end target last worked out, with all it was worked out
    // from. Most ticks change none of it, and working it out reads the
    // calendar in the system zone several times and the slot's note.
    struct KeptSessionTarget {
        struct Inputs {
            qint64 stillsRevision = 0;
            qint64 notesRevision = 0;
            int grainMinutes = 0;
            double minimumSeconds = 0;
            std::optional<QString> rememberedKey;
            QTimeZone zone;
            bool operator==(const Inputs &) const = default;
        };
        Inputs inputs;
        // It holds for the ticks in [from, until): from the moment it was
        // worked out to the end of that moment's slot.
        Date from;
        Date until;
        std::optional<FocusCheckInSessions::Target> target;
    };
    std::optional<KeptSessionTarget> m_keptTarget;
};

} // namespace velmora

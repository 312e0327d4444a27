#pragma once

#include "checkin/FocusCheckInPolicy.h"
#include "checkin/FocusCheckInSessions.h"
#include "platform/Date.h"

#include <QString>
#include <functional>
#include <optional>

namespace velmora {

// Decides when the check-in asks, what it asks, and what becomes of the
// answer. It knows nothing of windows, preferences, stills or the clock: its
// owner wires every input through the closures below. Main thread only.
class FocusCheckInController {
public:
    // The question being shown.
    struct Prompt {
        Date shownAt;
        QString title;
        std::optional<Date> slotStart; // session-end prompts only
        std::optional<QString> slotKey; // session-end prompts only
        friend bool operator==(const Prompt &, const Prompt &) = default;
    };

    // What a saved answer hands to the note writer.
    struct NoteWrite {
        QString text; // trimmed, never empty
        Date end;     // when the answer was saved
        double interval = 0; // the work interval in seconds at that moment
        std::optional<Date> slotStart;
        friend bool operator==(const NoteWrite &, const NoteWrite &) = default;
    };

    // Gaps between stills (and between evaluations) longer than this break
    // the run of work.
    static constexpr double maximumStillGap = 45.0;

    std::function<Date()> now;
    std::function<bool()> isBlocked;
    std::function<double()> workInterval;
    std::function<FocusCheckInPolicy::Mode()> mode;
    std::function<std::optional<FocusCheckInSessions::Target>(Date)> sessionTarget;
    std::function<void(const QString &)> rememberPrompted;
    std::function<FocusCheckInPolicy::Interval()> interval;
    double autoHideTimeout = 60.0;
    std::function<void(const std::optional<Prompt> &)> onPromptChanged;
    std::function<bool(Date end, double window)> hasRecordedStill;
    std::function<void(const NoteWrite &)> fillNotes;
    // Whether the prompt on screen, or one on its way out, holds the keyboard
    // or typed text. Such a prompt is not withdrawn for its age, and no new
    // prompt comes while it is there.
    std::function<bool()> promptInUse;
    bool isEnabled = false;

    // One evaluation at the current time.
    void tick();
    // A still has just been stored; its time is now().
    void recordStill();
    // The panel's answer. Typed text is written even while check-ins are
    // blocked; only an empty answer then leaves the question to come back.
    void submit(const QString &text);
    // What was typed into a prompt that a block or switching check-ins off
    // took away, handed over once the prompt has gone: it is kept as the
    // prompt's answer. Nothing typed leaves the question to come back.
    void keepAnswer(const Prompt &withdrawn, const QString &text);
    // The user closed a prompt without saving: its slot counts as asked
    // about and a new interval is counted. `closed` is the prompt the user
    // closed, for one that a block had taken away before the user was done
    // with it; a prompt still shown is the one closed.
    void dismiss(const std::optional<Prompt> &closed = std::nullopt);
    // Forgets the counted work and the timestamps and withdraws a prompt.
    void reset();

    const std::optional<Prompt> &prompt() const { return m_prompt; }
    double accumulatedWork() const { return m_accumulatedWork; }
    std::optional<Date> lastStillAt() const { return m_lastStillAt; }
    std::optional<Date> lastCheckedAt() const { return m_lastCheckedAt; }

private:
    void clearPrompt();
    void evaluate(Date at);
    void showTimedPrompt(Date at);
    void showSessionPrompt(Date at, const FocusCheckInSessions::Target &target);
    void setPrompt(Prompt prompt);
    bool isPromptInUse() const;
    // Writes a non-empty answer to the prompt's slot and remembers the slot.
    void answer(const Prompt &prompt, const QString &trimmed);

    std::optional<Date> m_lastStillAt;
    std::optional<Date> m_lastCheckedAt;
    double m_accumulatedWork = 0;
    std::optional<Prompt> m_prompt;
};

} // namespace velmora

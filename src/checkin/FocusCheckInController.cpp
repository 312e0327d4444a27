#include "checkin/FocusCheckInController.h"

namespace velmora {

namespace {

// Earlier than `since` (a clock set back) or further after it than a run of
// stills allows.
bool breaksRun(Date at, Date since) {
    const double gap = at.timeIntervalSince(since);
    return gap < 0 || gap > FocusCheckInController::maximumStillGap;
}

} // namespace

void FocusCheckInController::clearPrompt() {
    if (!m_prompt)
        return;
    m_prompt.reset();
    if (onPromptChanged)
        onPromptChanged(std::nullopt);
}

void FocusCheckInController::setPrompt(Prompt prompt) {
    m_prompt = std::move(prompt);
    if (onPromptChanged)
        onPromptChanged(m_prompt);
}

bool FocusCheckInController::isPromptInUse() const { return promptInUse && promptInUse(); }

void FocusCheckInController::reset() {
    m_accumulatedWork = 0;
    m_lastStillAt.reset();
    m_lastCheckedAt.reset();
    clearPrompt();
}

void FocusCheckInController::tick() {
    if (!isEnabled)
        return;
    const Date at = now();
    // In session-end mode, with no prompt and no run of stills, a block
    // changes nothing unless a finished slot waits to be asked about: the
    // block, whose readings question the window server, the sound server and
    // the cameras, is then read only for such a slot.
    std::optional<FocusCheckInSessions::Target> target;
    if (!m_prompt && !m_lastStillAt && mode() == FocusCheckInPolicy::Mode::sessionEnd && !isPromptInUse()) {
        target = sessionTarget(at);
        if (!target) {
            m_lastCheckedAt = at;
            return;
        }
    }
    if (isBlocked()) {
        // The question goes away but the counted work stays, so it can come
        // back once nothing blocks.
        m_lastStillAt.reset();
        clearPrompt();
        m_lastCheckedAt = at;
        return;
    }
    if (m_lastCheckedAt && breaksRun(at, *m_lastCheckedAt))
        m_lastStillAt.reset();
    if (m_lastStillAt && breaksRun(at, *m_lastStillAt))
        m_lastStillAt.reset();

    if (m_prompt) {
        // An unanswered prompt ages out, unless the user is at it: it holds
        // the keyboard or something typed. Its slot then counts as asked about.
        if (at.timeIntervalSince(m_prompt->shownAt) >= autoHideTimeout && !isPromptInUse()) {
            const std::optional<QString> key = m_prompt->slotKey;
            if (key)
                rememberPrompted(*key);
            reset();
        }
    } else if (target) {
        showSessionPrompt(at, *target);
    } else if (isEnabled && !isPromptInUse()) {
        evaluate(at);
    }
    m_lastCheckedAt = at;
}

void FocusCheckInController::evaluate(Date at) {
    switch (mode()) {
    case FocusCheckInPolicy::Mode::timed:
        if (m_accumulatedWork >= workInterval())
            showTimedPrompt(at);
        break;
    case FocusCheckInPolicy::Mode::sessionEnd:
        if (const auto target = sessionTarget(at))
            showSessionPrompt(at, *target);
        break;
    }
}

void FocusCheckInController::recordStill() {
    tick();
    // The blocking rules may query the system, so they come last.
    if (!isEnabled || m_prompt || mode() != FocusCheckInPolicy::Mode::timed || isBlocked())
        return;
    const Date at = now();
    if (m_lastStillAt) {
        const double gap = at.timeIntervalSince(*m_lastStillAt);
        if (gap >= 0 && gap <= maximumStillGap)
            m_accumulatedWork += gap;
    }
    m_lastStillAt = at;
    if (m_accumulatedWork >= workInterval() && !isPromptInUse())
        showTimedPrompt(at);
}

void FocusCheckInController::showTimedPrompt(Date at) {
    const double window = workInterval();
    if (!hasRecordedStill(at, window)) {
        // The work was counted but nothing was captured lately (the clock
        // jumped, say): start over rather than ask about nothing.
        reset();
        return;
    }
    m_lastStillAt.reset();
    setPrompt(Prompt{at,
                     QStringLiteral("What have you done in the last %1?").arg(interval().displayText()),
                     std::nullopt, std::nullopt});
}

void FocusCheckInController::showSessionPrompt(Date at, const FocusCheckInSessions::Target &target) {
    m_lastStillAt.reset();
    setPrompt(Prompt{at, QStringLiteral("What have you done in the last session (%1)?").arg(target.rangeLabel),
                     target.grainStart, target.key});
}

void FocusCheckInController::answer(const Prompt &prompt, const QString &trimmed) {
    if (!trimmed.isEmpty())
        fillNotes(NoteWrite{trimmed, now(), workInterval(), prompt.slotStart});
    if (prompt.slotKey)
        rememberPrompted(*prompt.slotKey);
}

void FocusCheckInController::submit(const QString &text) {
    if (!m_prompt)
        return;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() && isBlocked()) {
        // Not remembered: the question returns after the block.
        m_lastStillAt.reset();
        clearPrompt();
        return;
    }
    const Prompt answered = *m_prompt;
    answer(answered, trimmed);
    reset();
}

void FocusCheckInController::keepAnswer(const Prompt &withdrawn, const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    answer(withdrawn, trimmed);
    // Answered: a new interval is counted, unless another prompt is up by now.
    if (!m_prompt)
        reset();
}

void FocusCheckInController::dismiss(const std::optional<Prompt> &closed) {
    const std::optional<Prompt> &dismissed = m_prompt ? m_prompt : closed;
    if (const std::optional<QString> key = dismissed ? dismissed->slotKey : std::nullopt)
        rememberPrompted(*key);
    reset();
}

} // namespace velmora

#pragma once

#include "checkin/FocusCheckInPresenter.h"

#include <optional>

namespace velmora {

// Holds the prompt without putting anything on screen: used where no panel
// can be shown (tests, a session without a display). The prompt can still be
// answered or dismissed through it.
class HeadlessCheckInPresenter final : public FocusCheckInPresenter {
public:
    void show(const FocusCheckInController::Prompt &prompt, std::function<void(const QString &)> onSave,
              std::function<void()> onDismiss) override {
        m_prompt = prompt;
        m_onSave = std::move(onSave);
        m_onDismiss = std::move(onDismiss);
    }
    // Nothing can be typed into it, so nothing is handed to `onGone`.
    void hide(std::function<void(const QString &)> = {}) override {
        m_prompt.reset();
        m_onSave = nullptr;
        m_onDismiss = nullptr;
    }
    void setTitle(const QString &title) override {
        if (m_prompt)
            m_prompt->title = title;
    }

    const std::optional<FocusCheckInController::Prompt> &shownPrompt() const { return m_prompt; }
    void answer(const QString &text) {
        if (auto save = m_onSave)
            save(text);
    }
    void dismiss() {
        if (auto dismiss = m_onDismiss)
            dismiss();
    }

private:
    std::optional<FocusCheckInController::Prompt> m_prompt;
    std::function<void(const QString &)> m_onSave;
    std::function<void()> m_onDismiss;
};

} // namespace velmora

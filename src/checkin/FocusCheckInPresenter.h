#pragma once

#include "checkin/FocusCheckInController.h"

#include <QString>
#include <functional>

namespace velmora {

// Puts one check-in prompt at a time on screen and takes it away.
class FocusCheckInPresenter {
public:
    virtual ~FocusCheckInPresenter() = default;

    // Shows the prompt; `onSave` receives the typed answer, `onDismiss` is
    // called when the user closes the prompt without saving.
    virtual void show(const FocusCheckInController::Prompt &prompt, std::function<void(const QString &)> onSave,
                      std::function<void()> onDismiss) = 0;
    // Takes the prompt away. Unless the user saved or dismissed it, `onGone`
    // receives what was typed into it once it has gone. A prompt the user is
    // typing into waits for the typing to pause, so no key meant for it
    // reaches the window behind.
    virtual void hide(std::function<void(const QString &typed)> onGone = {}) = 0;
    // Replaces the question of the prompt on screen.
    virtual void setTitle(const QString &title) = 0;
    // Whether the prompt on screen, or one on its way out, holds the keyboard
    // or typed text.
    virtual bool holdsInput() const { return false; }
};

} // namespace velmora

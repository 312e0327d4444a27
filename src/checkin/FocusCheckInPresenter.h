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
    virtual void hide() = 0;
    // Replaces the question of the prompt on screen.
    virtual void setTitle(const QString &title) = 0;
};

} // namespace velmora

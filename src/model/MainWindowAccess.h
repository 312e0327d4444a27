#pragma once

namespace velmora {

// What the model needs of the application shell's main window. The shell
// implements it; without a shell (tests, start-up) the model sees no window.
class MainWindowAccess {
public:
    virtual ~MainWindowAccess() = default;
    // Unhides and activates the application.
    virtual void activateApplication() = 0;
    // Whether the main window exists (visible or minimised).
    virtual bool hasReplayWindow() const = 0;
    // Restores a minimised main window, makes it active and front, and ends
    // any text editing in it. False when there is no main window.
    virtual bool bringReplayWindowForward() = 0;
    // Opens the main window when needed; false when it cannot be opened.
    virtual bool showReplayWindow() = 0;
    // Restores the default arrow cursor.
    virtual void setArrowCursor() = 0;
};

} // namespace velmora

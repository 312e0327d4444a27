#include "shell/ReplayWindowAccess.h"

#include "replay/common/HoverCursorModifier.h"
#include "shell/ReplayWindowLocator.h"

#include <QApplication>
#include <QWidget>

namespace velmora {

void ReplayWindowAccess::activateApplication() {
    // There is no application-wide activation on X11: the application is
    // active when one of its windows is. Raise the window in use unless the
    // user minimised it (activating never restores a minimised window).
    QWidget *window = QApplication::activeWindow();
    if (!window)
        window = findReplayWindow();
    if (window && !window->isMinimized()) {
        window->raise();
        window->activateWindow();
    }
}

bool ReplayWindowAccess::hasReplayWindow() const { return findReplayWindow() != nullptr; }

bool ReplayWindowAccess::bringReplayWindowForward() {
    QWidget *window = findReplayWindow();
    if (!window)
        return false;
    bringWindowForward(window);
    // End any text editing: nothing in the window keeps the keyboard.
    if (QWidget *focus = window->focusWidget())
        focus->clearFocus();
    return true;
}

bool ReplayWindowAccess::showReplayWindow() { return velmora::showReplayWindow(); }

void ReplayWindowAccess::setArrowCursor() {
    restoreArrowCursor();
}

} // namespace velmora

#include "shell/ScriptWindows.h"

#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "shell/ReplayWindowLocator.h"

#include <QPixmap>
#include <QWidget>
#include <algorithm>

namespace velmora {

bool ScriptWindows::isReplayWindowVisible() const {
    const QWidget *window = findReplayWindow();
    return window && window->isVisible() && !window->isMinimized();
}

bool ScriptWindows::canShowReplayWindow() const {
    return findReplayWindow() != nullptr || storedOpenWindowAction().has_value();
}

bool ScriptWindows::showReplayWindow() { return velmora::showReplayWindow(); }

std::variant<QImage, WindowShotError> ScriptWindows::grabMainWindow() {
    QWidget *window = findReplayWindow();
    if (!window)
        return WindowShotError::noWindow;
    if (!window->isVisible() || window->isMinimized())
        return WindowShotError::notOnScreen;
    const auto shown = m_platform.windows->windowList(WindowListScope::onScreen);
    const quint32 number = quint32(window->winId());
    if (!shown || std::none_of(shown->begin(), shown->end(), [number](const WindowInfo &w) { return w.number == number; }))
        return WindowShotError::notOnScreen;
    const QImage image = window->grab().toImage();
    if (image.isNull())
        return WindowShotError::notOnScreen;
    return image;
}

} // namespace velmora

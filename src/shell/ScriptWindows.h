#pragma once

#include "scripting/ScriptWindowAccess.h"

namespace velmora {

struct Platform;

// Scripting's view of the shell's main window, found by findReplayWindow.
class ScriptWindows final : public ScriptWindowAccess {
public:
    explicit ScriptWindows(const Platform &platform) : m_platform(platform) {}

    bool isReplayWindowVisible() const override;
    bool canShowReplayWindow() const override;
    bool showReplayWindow() override;
    // Whether the window is drawn at all is the window server's answer: it
    // must be among the windows on screen now (mapped, not minimised, on the
    // current desktop); Qt's own idea of it lags behind the window manager
    // and knows nothing of desktops. Its pixels are then its widgets'
    // rendering (QWidget::grab), so windows in front of it do not matter and
    // what the last command changed is already drawn.
    std::variant<QImage, WindowShotError> grabMainWindow() override;

private:
    const Platform &m_platform;
};

} // namespace velmora

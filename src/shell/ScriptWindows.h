#pragma once

#include "scripting/ScriptWindowAccess.h"

namespace velmora {

// Scripting's view of the shell's main window, found by findReplayWindow.
class ScriptWindows final : public ScriptWindowAccess {
public:
    bool isReplayWindowVisible() const override;
    bool canShowReplayWindow() const override;
    bool showReplayWindow() override;
    // Renders the main window's widgets (QWidget::grab), so windows in front
    // of it do not matter; a minimised or hidden window has nothing to show.
    std::variant<QImage, WindowShotError> grabMainWindow() override;
};

} // namespace velmora

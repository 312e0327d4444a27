#pragma once

#include "model/MainWindowAccess.h"

namespace velmora {

// The model's view of the shell's main window, found by findReplayWindow.
class ReplayWindowAccess final : public MainWindowAccess {
public:
    void activateApplication() override;
    bool hasReplayWindow() const override;
    bool bringReplayWindowForward() override;
    bool showReplayWindow() override;
    void setArrowCursor() override;
};

} // namespace velmora

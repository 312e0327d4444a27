#pragma once

#include "model/MainWindowAccess.h"

// A main window that is always there, counting how often the application
// was activated.
struct AlwaysThereWindow : velmora::MainWindowAccess {
    void activateApplication() override { ++activations; }
    bool hasReplayWindow() const override { return true; }
    bool bringReplayWindowForward() override { return true; }
    bool showReplayWindow() override { return true; }
    void setArrowCursor() override {}

    int activations = 0;
};

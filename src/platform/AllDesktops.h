#pragma once

class QWindow;

namespace velmora {

// Puts a top-level window of ours on every virtual desktop, so that it stays
// in view when the user switches desktops (the check-in prompt). Called
// before the window is mapped, each time it is shown: the window manager
// reads the hints when it takes the window on. Does nothing off X11.
void showOnAllDesktops(QWindow *window);

} // namespace velmora

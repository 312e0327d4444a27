#pragma once

#include "platform/WindowImages.h"

namespace velmora {

class X11Display;

// Window and screen pixels over a connection of our own. With a compositing
// manager running, a window is read from its own off-screen storage
// (Composite's window pixmap), so nothing above it shows; without one it is
// read from the screen, and only when no other window covers any of it.
// Safe to call from any thread.
class X11WindowImages final : public WindowImages {
public:
    explicit X11WindowImages(const X11Display &display);
    std::optional<QImage> captureWindow(quint32 windowNumber) const override;
    std::optional<QImage> captureScreen(const QRectF &frame) const override;

private:
    const X11Display &m_display;
};

} // namespace velmora

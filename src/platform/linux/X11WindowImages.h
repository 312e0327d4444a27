#pragma once

#include "platform/WindowImages.h"

#include <QMutex>
#include <memory>

namespace velmora {

class X11Connection;
class X11Display;
struct X11SharedImageBuffer;

// Window and screen pixels over a connection of our own. With a compositing
// manager running, a window is read from its own off-screen storage
// (Composite's window pixmap), so nothing above it shows; without one it is
// read from the screen, and only when no other window covers any of it at
// the moment it is read.
// Safe to call from any thread.
//
// Where the server offers it (MIT-SHM 1.2, a local server), pixels arrive in
// a shared-memory buffer that is kept from one capture to the next and lent
// to the image handed out, so a large window costs neither a copy through
// the socket nor fresh memory each time. The buffer lasts as long as this
// object (or the last image over it), or until releaseHeldBuffers, and
// grows to the largest image asked for; a capture made while the buffer is
// still lent reads the plain way.
class X11WindowImages final : public WindowImages {
public:
    explicit X11WindowImages(const X11Display &display);
    ~X11WindowImages() override;
    // From the screen, the covering check, `clear` and the read happen in
    // one hold of the server (a server grab), as in captureScreenIfClear.
    std::optional<QImage> captureWindowIfClear(quint32 windowNumber,
                                               const std::function<bool()> &clear) const override;
    std::optional<QImage> captureScreen(const QRectF &frame) const override;
    // Holds the server (a server grab) for `clear` and the read only; one
    // hold at a time, released on every way out.
    std::optional<QImage> captureScreenIfClear(const QRectF &frame,
                                               const std::function<bool()> &clear) const override;
    // Lets the shared buffer go unless an image still holds it.
    void releaseHeldBuffers() const override;

private:
    std::optional<QImage> readScreen(const std::shared_ptr<X11Connection> &connection, const QRectF &frame) const;
    // Reads `area` of a window or pixmap as an opaque image.
    std::optional<QImage> readPixels(const std::shared_ptr<X11Connection> &connection, quint32 drawable,
                                     const QRect &area, quint32 visual, quint8 depth) const;
    // The shared buffer, taken for one image of `bytes`; none when shared
    // memory cannot be had now.
    std::shared_ptr<X11SharedImageBuffer> takeSharedBuffer(const std::shared_ptr<X11Connection> &connection,
                                                           qsizetype bytes) const;

    const X11Display &m_display;
    mutable QMutex m_bufferMutex;
    // A server grab does not nest: the first release would end both.
    mutable QMutex m_holdMutex;
    mutable std::shared_ptr<X11SharedImageBuffer> m_buffer;
    // The connection shared memory failed on, so it is not tried again.
    mutable std::weak_ptr<X11Connection> m_noSharedMemory;
};

} // namespace velmora

#pragma once

#include <QImage>
#include <QRectF>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace velmora {

// Reads pixels from the screen. Both calls run away from the main thread
// (the capture works on a thread pool), so an implementation must be safe to
// call from any thread, also while another call is in progress. Each call
// reads afresh; nullopt means no image could be had. Images come at the
// display's native pixel density, without alpha, as QImage::Format_RGB32;
// the top byte of a pixel may be padding that is not 0xff (it is left as
// the server sent it), so readers take the colour channels only, as
// scaling and the JPEG and PNG writers do.
class WindowImages {
public:
    virtual ~WindowImages() = default;

    // The contents of one top-level window (by its window number, the X
    // window id), covering the bounds the window list gives for it. The
    // image holds this window's own pixels only: when they cannot be had
    // without other windows' pixels (no compositing manager and the window
    // is overlapped), answer nullopt and let the caller fall back to
    // captureScreen, which checks what overlaps.
    std::optional<QImage> captureWindow(quint32 windowNumber) const { return captureWindowIfClear(windowNumber, {}); }

    // captureWindow, and when the pixels come from the screen (no
    // compositing manager) in one step with `clear` (when given), as
    // captureScreenIfClear: nothing mapped or unmapped over the window from
    // the start of `clear` to the end of the read can slip into the image.
    // No image, and none read, when `clear` answers false. Window pixels of
    // the window's own storage need no check, and `clear` is not asked.
    virtual std::optional<QImage> captureWindowIfClear(quint32 windowNumber,
                                                       const std::function<bool()> &clear) const = 0;

    // What the screen shows inside `frame` (root coordinates, top-left
    // origin; a screen's whole frame in practice), everything on it included.
    virtual std::optional<QImage> captureScreen(const QRectF &frame) const = 0;

    // captureScreen in one step with `clear`, which reads what the screen
    // shows (through the WindowServer) and judges it: no other client can
    // change the screen from the start of `clear` to the end of the read, so
    // the image shows exactly what `clear` saw; a window mapped in between
    // cannot slip into it. No image, and none read, when `clear` answers
    // false. `clear` runs on the calling thread, inside that step: it must
    // be short and wait on nothing but the window server.
    virtual std::optional<QImage> captureScreenIfClear(const QRectF &frame,
                                                       const std::function<bool()> &clear) const = 0;

    // Lets go of memory kept from one capture to the next to make the next
    // one cheaper (a window's worth of pixels): captures have stopped for a
    // while. Memory an image handed out still uses stays until it goes.
    virtual void releaseHeldBuffers() const {}
};

} // namespace velmora

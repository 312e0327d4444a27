#pragma once

#include "core/CapturedJPEG.h"
#include "platform/WindowServer.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QRegion>
#include <functional>
#include <optional>

namespace velmora {

class BackgroundExecutor;
struct Platform;

// Why a capture gave nothing.
enum class CaptureError {
    noImage,       // no such window, no screen holding it, a side panel, a crop outside the image, or refused for privacy
    captureFailed, // the window server gave no pixels
};

// An image, or why there is none.
struct ImageCapture {
    std::optional<QImage> image;
    CaptureError error = CaptureError::noImage;
};

// A captured still, or why there is none.
struct JPEGCapture {
    std::optional<CapturedJPEG> jpeg;
    CaptureError error = CaptureError::noImage;
};

// What the display fallback crops: the screen holding the window.
struct DisplayCrop {
    QRectF screenFrame; // root coordinates
    QRectF window;      // the window's bounds, root coordinates
    // The area the screen's stack gave the window when the crop was
    // planned; none when the stack did not show it.
    std::optional<QRectF> shownArea;
};

// What a check of the screen, made in one step with a read, allows.
struct ScreenCheck {
    bool clear = false; // the read may go ahead
    QRegion blanked;    // root coordinates: what the image keeps blank
    // Windows whose residue lies in the way: asked to go
    // (WindowServer::followResidue), so the next read may be whole.
    QList<quint32> residues;
};

// Turns a window number into a JPEG of that window at native resolution.
// The window is tried up to captureAttempts times, captureRetryDelay apart
// (on the Scheduler); after that, the screen holding the window is captured
// and the window cut out of it. Pixels are read and the first encoding is
// made on the background executor; every result comes back on the main
// thread, and only while `context` lives. No state survives a call: each one
// reads the window list and screens afresh.
class ScreenCaptureClient {
public:
    static constexpr int captureAttempts = 3;
    static constexpr double captureRetryDelay = 0.12;

    // Encodes a captured image scaled down to a maximum width, at a quality
    // in 0...1.
    using Encoder = std::function<std::optional<QByteArray>(const QImage &, int, double)>;

    // `encoder` defaults to encodeDownscaledJPEG.
    ScreenCaptureClient(const Platform &platform, BackgroundExecutor &executor, Encoder encoder = {});

    const Platform &platform() const { return m_platform; }
    BackgroundExecutor &executor() const { return m_executor; }
    const Encoder &encoder() const { return m_encoder; }

    // Side panels are refused; a window the list does not hold is tried all
    // the same. When the window and the fallback all fail, the error of the
    // last window attempt is reported. An encoder that gives nothing yields
    // a CapturedJPEG with empty data, not an error. A JPEG comes with the
    // image it was encoded from.
    void captureWindowJPEG(quint32 windowID, QObject *context, std::function<void(JPEGCapture)> done) const;

    // One attempt at the window alone: noImage when the on-screen list does
    // not hold it.
    void captureSingleWindow(quint32 windowID, QObject *context, std::function<void(ImageCapture)> done) const;
    // The screen holding the window, cropped to it (see planDisplayCrop).
    void captureDisplayCropped(quint32 windowID, QObject *context, std::function<void(ImageCapture)> done) const;

    // The window's bounds from the on-screen list; none when it is not
    // listed, an empty rectangle when it is listed without bounds.
    std::optional<QRectF> windowBounds(quint32 windowID) const;

    // Where the display fallback may crop, read on the main thread: the
    // first screen that wholly holds the listed window. None (so no
    // fallback) when the window or such a screen is missing, when the window
    // list cannot be read, or when a window of an excluded app or title
    // intersects the window: the screen shows those pixels, and they must
    // never be stored. Every window the screen shows is checked (popups and
    // menus outside the manager's list too), and one in front of the window
    // whose app cannot be told refuses the crop as well.
    std::optional<DisplayCrop> planDisplayCrop(quint32 windowID) const;

    // Whether the screen, as `stack` shows it, still lets `crop` of the
    // window be stored: no window of an excluded app or title, and none in
    // front whose app cannot be told, reaches it, and the window is shown
    // where it was when the crop was planned. Residues that may be such a
    // window's (see windowReadCheck) lie on it: the crop is taken with them
    // blanked. The screen is read in one step with this check
    // (WindowImages::captureScreenIfClear), so a popup that appears after the
    // plan is seen here, never in the still.
    static ScreenCheck cropCheck(const QList<WindowInfo> &stack, quint32 windowID, const DisplayCrop &crop);

    // Whether the window may be read from the screen as `stack` shows it: no
    // window of an excluded app or title in front of it reaches it, and no
    // residue of one, or of a window gone whose app cannot be told (it may be
    // anyone's), lies on it, wherever that window is stacked: the screen
    // holds those pixels, not the window. Other windows over it are the
    // window images' to refuse. Asked in one step with the read
    // (WindowImages::captureWindowIfClear).
    static ScreenCheck windowReadCheck(const QList<WindowInfo> &stack, quint32 windowID);

    // Paints `area` (root coordinates) black in an image of the screen at
    // `screenFrame`, scaled as cropToWindow scales, widened to whole pixels.
    static void blank(QImage &screenImage, const QRectF &screenFrame, const QRegion &area);

    // Cuts `window` out of an image of the screen at `screenFrame`, scaling
    // points to the image's pixels and widening to whole pixels. None when
    // that rectangle is not wholly inside the image.
    static std::optional<QImage> cropToWindow(const QImage &screenImage, const QRectF &screenFrame,
                                              const QRectF &window);

private:
    const Platform &m_platform;
    BackgroundExecutor &m_executor;
    Encoder m_encoder;
};

} // namespace velmora

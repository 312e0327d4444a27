#pragma once

#include "platform/WindowImages.h"

#include <QColor>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <cmath>
#include <functional>

namespace velmora {

// Pixels set by the test. A window's image comes from `windowImages` (a
// window without one cannot be captured); a screen image is made on demand,
// `screenScale` pixels per point, with a pattern (screenPixel) that tells a
// crop where it came from. Scripted faults: the first `failWindowCaptures`
// window captures fail, `failScreenCaptures` makes every screen capture
// fail, and `afterWindowCapture` runs after each window capture (a test
// removes the window there to make it vanish between attempts);
// `windowsFromScreen` has window captures ask their check. Calls are
// recorded as "window:<number>" and "screen:<x>,<y> <w>x<h>", and the
// calls of releaseHeldBuffers counted in `releases`.
class SimWindowImages final : public WindowImages {
public:
    // Nothing else happens in the simulated world while this runs, so the
    // check and the read belong to one moment, as on the real server.
    std::optional<QImage> captureWindowIfClear(quint32 windowNumber,
                                               const std::function<bool()> &clear) const override {
        if (windowsFromScreen && clear && !clear())
            return std::nullopt;
        std::optional<QImage> image;
        std::function<void(quint32)> hook;
        {
            QMutexLocker lock(&m_mutex);
            calls.append(QStringLiteral("window:%1").arg(windowNumber));
            if (failWindowCaptures > 0)
                --failWindowCaptures;
            else if (windowImages.contains(windowNumber))
                image = windowImages.value(windowNumber);
            hook = afterWindowCapture;
        }
        if (hook)
            hook(windowNumber);
        return image;
    }

    std::optional<QImage> captureScreen(const QRectF &frame) const override {
        QMutexLocker lock(&m_mutex);
        calls.append(QStringLiteral("screen:%1,%2 %3x%4")
                         .arg(frame.x())
                         .arg(frame.y())
                         .arg(frame.width())
                         .arg(frame.height()));
        if (failScreenCaptures)
            return std::nullopt;
        const int w = static_cast<int>(std::ceil(frame.width() * screenScale));
        const int h = static_cast<int>(std::ceil(frame.height() * screenScale));
        if (w <= 0 || h <= 0)
            return std::nullopt;
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[x] = screenPixel(x, y);
        }
        return image;
    }

    // Nothing else happens in the simulated world while this runs, so the
    // check and the read belong to one moment, as on the real server.
    std::optional<QImage> captureScreenIfClear(const QRectF &frame,
                                               const std::function<bool()> &clear) const override {
        if (!clear())
            return std::nullopt;
        return captureScreen(frame);
    }

    void releaseHeldBuffers() const override {
        QMutexLocker lock(&m_mutex);
        ++releases;
    }

    // The colour of pixel (x, y) of a simulated screen image.
    static QRgb screenPixel(int x, int y) { return qRgb(x % 256, y % 256, (x / 256 + 16 * (y / 256)) % 256); }

    // A plain image of a window, `size` in pixels.
    static QImage solidImage(QSize size, QColor colour = QColor(40, 90, 160)) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

    QHash<quint32, QImage> windowImages;
    mutable int failWindowCaptures = 0;
    bool failScreenCaptures = false;
    // Window pixels come from the screen, as without a compositing manager.
    bool windowsFromScreen = false;
    double screenScale = 1.0;
    std::function<void(quint32)> afterWindowCapture;
    mutable QStringList calls;
    mutable int releases = 0; // calls of releaseHeldBuffers

private:
    mutable QMutex m_mutex;
};

} // namespace velmora

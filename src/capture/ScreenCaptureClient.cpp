#include "capture/ScreenCaptureClient.h"

#include "core/PrivacyExclusions.h"
#include "capture/FrontWindow.h"
#include "store/JpegEncoding.h"
#include "platform/BackgroundExecutor.h"
#include "platform/Displays.h"
#include "platform/Platform.h"
#include "platform/Scheduler.h"
#include "platform/WindowImages.h"
#include "platform/WindowServer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace velmora {

namespace {

// What one background grab gives: the image (or why not) and, when asked
// for, its first encoding.
struct GrabResult {
    ImageCapture capture;
    std::optional<CapturedJPEG> jpeg;
};

using Grab = std::function<ImageCapture()>;

// Runs `grab` and, with an encoder, the encoding on the background executor.
void runGrab(BackgroundExecutor &executor, QObject *context, Grab grab, ScreenCaptureClient::Encoder encoder,
             std::function<void(GrabResult)> done) {
    runInBackground<GrabResult>(
        executor, context,
        [grab = std::move(grab), encoder = std::move(encoder)] {
            GrabResult result{grab(), std::nullopt};
            if (result.capture.image && encoder) {
                const QImage &image = *result.capture.image;
                CapturedJPEG jpeg;
                // A captured still is never wallpaper-only, so the store would
                // replace a full-quality JPEG at once by its re-encoding from
                // these same pixels: encode that stored form now, once, and
                // spare the large encoding and the large write.
                jpeg.data = encoder(image, storedStillMaxWidth, storedStillJPEGQuality).value_or(QByteArray());
                jpeg.width = image.width();
                jpeg.height = image.height();
                jpeg.isWallpaperOnly = false;
                jpeg.isStoredForm = true;
                result.jpeg = std::move(jpeg);
            }
            return result;
        },
        std::move(done));
}

ImageCapture failed(CaptureError error) { return ImageCapture{std::nullopt, error}; }

// Checks the screen with `check` in one step with a read, asking for the
// residues in the way to go; `result` keeps what the check said.
std::function<bool()> checkedStep(const WindowServer *windows, ScreenCheck &result,
                                  std::function<ScreenCheck(const QList<WindowInfo> &)> check) {
    return [windows, &result, check = std::move(check)] {
        const auto stack = windows->screenStack();
        result = stack ? check(*stack) : ScreenCheck{};
        for (quint32 number : result.residues)
            windows->followResidue(number);
        return result.clear;
    };
}

Grab windowGrab(const WindowImages *images, const WindowServer *windows, quint32 windowID) {
    return [images, windows, windowID] {
        if (!images)
            return failed(CaptureError::captureFailed);
        // Read from the screen, the window is checked in the same step: an
        // excluded app's popup over it, or the pixels one left there, would
        // be in its pixels.
        ScreenCheck check{true, {}, {}};
        std::optional<QImage> image = images->captureWindowIfClear(
            windowID, checkedStep(windows, check, [windowID](const QList<WindowInfo> &stack) {
                return ScreenCaptureClient::windowReadCheck(stack, windowID);
            }));
        if (!check.clear)
            return failed(CaptureError::noImage);
        if (!image || image->isNull())
            return failed(CaptureError::captureFailed);
        return ImageCapture{std::move(image), CaptureError::noImage};
    };
}

Grab croppedScreenGrab(const WindowImages *images, const WindowServer *windows, quint32 windowID, DisplayCrop crop) {
    return [images, windows, windowID, crop] {
        if (!images)
            return failed(CaptureError::captureFailed);
        // Checked again in the same step as the read: the screen may have
        // changed since the plan, a popup of an excluded app shown over the
        // window, say.
        ScreenCheck check{true, {}, {}};
        std::optional<QImage> screen = images->captureScreenIfClear(
            crop.screenFrame, checkedStep(windows, check, [windowID, crop](const QList<WindowInfo> &stack) {
                return ScreenCaptureClient::cropCheck(stack, windowID, crop);
            }));
        if (!check.clear)
            return failed(CaptureError::noImage);
        if (!screen || screen->isNull())
            return failed(CaptureError::captureFailed);
        ScreenCaptureClient::blank(*screen, crop.screenFrame, check.blanked);
        std::optional<QImage> cut = ScreenCaptureClient::cropToWindow(*screen, crop.screenFrame, crop.window);
        if (!cut)
            return failed(CaptureError::noImage);
        return ImageCapture{std::move(cut), CaptureError::noImage};
    };
}

bool isListedOnScreen(const Platform &platform, quint32 windowID) {
    const auto list = platform.windows->windowList(WindowListScope::onScreen);
    if (!list)
        return false;
    return std::any_of(list->begin(), list->end(), [windowID](const WindowInfo &w) { return w.number == windowID; });
}

// One call of captureWindowJPEG: the attempts, the fallback and the result.
// A child of the caller's context, so it goes when the caller goes, and its
// timers and background results with it.
class WindowCaptureJob final : public QObject {
public:
    WindowCaptureJob(const ScreenCaptureClient &client, quint32 windowID, QObject *context,
                     std::function<void(JPEGCapture)> done)
        : QObject(context), m_client(client), m_platform(client.platform()), m_windowID(windowID),
          m_done(std::move(done)) {}

    void start() {
        const std::optional<QRectF> bounds = m_client.windowBounds(m_windowID);
        if (bounds && isSidePanel(*bounds, *m_platform.displays))
            return finish(JPEGCapture{std::nullopt, CaptureError::noImage});
        attempt();
    }

private:
    void attempt() {
        ++m_attempts;
        if (!isListedOnScreen(m_platform, m_windowID))
            return attemptFailed(CaptureError::noImage);
        runGrab(m_client.executor(), this, windowGrab(m_platform.windowImages, m_platform.windows, m_windowID), m_client.encoder(),
                [this](GrabResult result) {
                    if (result.jpeg)
                        finish(JPEGCapture{std::move(result.jpeg), CaptureError::noImage});
                    else
                        attemptFailed(result.capture.error);
                });
    }

    void attemptFailed(CaptureError error) {
        m_lastError = error;
        if (m_attempts < ScreenCaptureClient::captureAttempts) {
            m_retry = m_platform.scheduler->after(ScreenCaptureClient::captureRetryDelay, this, [this] { attempt(); });
            return;
        }
        fallback();
    }

    void fallback() {
        const std::optional<DisplayCrop> crop = m_client.planDisplayCrop(m_windowID);
        if (!crop)
            return finish(JPEGCapture{std::nullopt, m_lastError});
        runGrab(m_client.executor(), this,
                croppedScreenGrab(m_platform.windowImages, m_platform.windows, m_windowID, *crop), m_client.encoder(),
                [this](GrabResult result) {
                    // The fallback's own failure is not reported: the window's is.
                    finish(result.jpeg ? JPEGCapture{std::move(result.jpeg), CaptureError::noImage}
                                       : JPEGCapture{std::nullopt, m_lastError});
                });
    }

    void finish(JPEGCapture result) {
        if (m_finished)
            return;
        m_finished = true;
        m_retry.reset();
        auto done = std::move(m_done);
        deleteLater();
        if (done)
            done(std::move(result));
    }

    const ScreenCaptureClient m_client;
    const Platform &m_platform;
    const quint32 m_windowID;
    std::function<void(JPEGCapture)> m_done;
    int m_attempts = 0;
    CaptureError m_lastError = CaptureError::noImage;
    bool m_finished = false;
    std::unique_ptr<TimerHandle> m_retry;
};

} // namespace

ScreenCaptureClient::ScreenCaptureClient(const Platform &platform, BackgroundExecutor &executor, Encoder encoder)
    : m_platform(platform), m_executor(executor), m_encoder(encoder ? std::move(encoder) : Encoder(encodeDownscaledJPEG)) {}

void ScreenCaptureClient::captureWindowJPEG(quint32 windowID, QObject *context,
                                            std::function<void(JPEGCapture)> done) const {
    auto *job = new WindowCaptureJob(*this, windowID, context, std::move(done));
    job->start();
}

void ScreenCaptureClient::captureSingleWindow(quint32 windowID, QObject *context,
                                              std::function<void(ImageCapture)> done) const {
    if (!isListedOnScreen(m_platform, windowID))
        return done(failed(CaptureError::noImage));
    runGrab(m_executor, context, windowGrab(m_platform.windowImages, m_platform.windows, windowID), {},
            [done = std::move(done)](GrabResult result) { done(std::move(result.capture)); });
}

void ScreenCaptureClient::captureDisplayCropped(quint32 windowID, QObject *context,
                                                std::function<void(ImageCapture)> done) const {
    const std::optional<DisplayCrop> crop = planDisplayCrop(windowID);
    if (!crop)
        return done(failed(CaptureError::noImage));
    runGrab(m_executor, context, croppedScreenGrab(m_platform.windowImages, m_platform.windows, windowID, *crop), {},
            [done = std::move(done)](GrabResult result) { done(std::move(result.capture)); });
}

std::optional<QRectF> ScreenCaptureClient::windowBounds(quint32 windowID) const {
    const auto list = m_platform.windows->windowList(WindowListScope::onScreen);
    if (!list)
        return std::nullopt;
    for (const WindowInfo &w : *list)
        if (w.number == windowID)
            return w.bounds.value_or(QRectF());
    return std::nullopt;
}

std::optional<DisplayCrop> ScreenCaptureClient::planDisplayCrop(quint32 windowID) const {
    const auto list = m_platform.windows->windowList(WindowListScope::onScreen);
    if (!list)
        return std::nullopt;
    const auto target = std::find_if(list->begin(), list->end(),
                                     [windowID](const WindowInfo &w) { return w.number == windowID; });
    if (target == list->end() || !target->bounds)
        return std::nullopt;
    const QRectF window = *target->bounds;

    std::optional<QRectF> screenFrame;
    for (const Screen &s : m_platform.displays->screens()) {
        if (s.frame.contains(window)) {
            screenFrame = s.frame;
            break;
        }
    }
    if (!screenFrame)
        return std::nullopt;

    const auto stack = m_platform.windows->screenStack();
    if (!stack)
        return std::nullopt;
    DisplayCrop crop{*screenFrame, window, std::nullopt};
    for (const WindowInfo &w : *stack)
        if (w.number == windowID)
            crop.shownArea = w.bounds.value_or(QRectF());
    if (!cropCheck(*stack, windowID, crop).clear)
        return std::nullopt;
    return crop;
}

namespace {

// A window whose pixels the screen may show of an excluded app or title.
bool isExcludedWindow(const WindowInfo &w) {
    return isExcluded(w.ownerName.value_or(QStringLiteral("Unknown")), w.bundleID, w.title.value_or(QString()));
}

bool isUnknownApp(const WindowInfo &w) { return !w.ownerName && w.bundleID.isEmpty(); }

// The residues on `reach` that may hold an excluded app's pixels: of an
// excluded window, or of one gone whose app cannot be told, wherever it is
// stacked (the pixels are the screen's, not the window's).
void addResidues(const QList<WindowInfo> &stack, const QRectF &reach, ScreenCheck &check) {
    const QRect area = reach.toAlignedRect();
    for (const WindowInfo &w : stack) {
        if (!w.residue.intersects(area) || !(isExcludedWindow(w) || (!w.isOnScreen && isUnknownApp(w))))
            continue;
        check.blanked += w.residue;
        check.residues.append(w.number);
    }
}

} // namespace

ScreenCheck ScreenCaptureClient::windowReadCheck(const QList<WindowInfo> &stack, quint32 windowID) {
    const auto target =
        std::find_if(stack.begin(), stack.end(), [windowID](const WindowInfo &w) { return w.number == windowID; });
    if (target == stack.end() || !target->bounds)
        return {};
    const QRectF reach = target->bounds->adjusted(-1, -1, 1, 1);
    ScreenCheck check;
    addResidues(stack, reach, check);
    // A residue is refused rather than blanked: the window is asked to draw
    // there again, and the next attempt may well be whole.
    check.clear = check.residues.isEmpty() && std::none_of(stack.begin(), target, [&](const WindowInfo &w) {
        return w.isOnScreen && w.bounds && w.bounds->intersects(reach) && isExcludedWindow(w);
    });
    return check;
}

ScreenCheck ScreenCaptureClient::cropCheck(const QList<WindowInfo> &stack, quint32 windowID, const DisplayCrop &crop) {
    // The crop is widened to whole pixels, so look a point beyond the
    // window's edges. Every window the screen shows counts, not only the
    // managed ones: an excluded app's menu or popup over the window would
    // land in the crop. One in front that no app can be told for might be
    // anyone's, so it refuses the crop too.
    const QRectF reach = crop.window.adjusted(-1, -1, 1, 1);
    ScreenCheck check;
    bool inFront = true;
    std::optional<QRectF> shownArea;
    for (const WindowInfo &w : stack) {
        if (w.number == windowID) {
            inFront = false;
            shownArea = w.bounds.value_or(QRectF());
            continue;
        }
        if (!w.isOnScreen || !w.bounds || !w.bounds->intersects(reach))
            continue;
        if (isExcludedWindow(w))
            return {};
        if (inFront && isUnknownApp(w))
            return {};
    }
    // Moved, unmapped or shown anew since the plan: the crop would cut the
    // wrong place.
    if (shownArea != crop.shownArea)
        return {};
    addResidues(stack, reach, check);
    check.clear = true;
    return check;
}

void ScreenCaptureClient::blank(QImage &screenImage, const QRectF &screenFrame, const QRegion &area) {
    if (area.isEmpty())
        return;
    const double sx = screenImage.width() / std::max(1.0, screenFrame.width());
    const double sy = screenImage.height() / std::max(1.0, screenFrame.height());
    QPainter painter(&screenImage);
    for (const QRect &r : area) {
        const double left = std::floor((r.left() - screenFrame.left()) * sx);
        const double top = std::floor((r.top() - screenFrame.top()) * sy);
        const double right = std::ceil((r.left() + r.width() - screenFrame.left()) * sx);
        const double bottom = std::ceil((r.top() + r.height() - screenFrame.top()) * sy);
        painter.fillRect(QRectF(left, top, right - left, bottom - top), Qt::black);
    }
}

std::optional<QImage> ScreenCaptureClient::cropToWindow(const QImage &screenImage, const QRectF &screenFrame,
                                                        const QRectF &window) {
    const int W = screenImage.width();
    const int H = screenImage.height();
    const double sx = W / std::max(1.0, screenFrame.width());
    const double sy = H / std::max(1.0, screenFrame.height());
    const double left = (window.left() - screenFrame.left()) * sx;
    const double top = (window.top() - screenFrame.top()) * sy;
    const double right = left + window.width() * sx;
    const double bottom = top + window.height() * sy;
    // The smallest whole-pixel rectangle that holds the scaled window.
    const double l = std::floor(left), t = std::floor(top), r = std::ceil(right), b = std::ceil(bottom);
    if (!(l >= 0 && t >= 0 && r <= W && b <= H && r > l && b > t))
        return std::nullopt;
    const QImage cut = screenImage.copy(QRect(int(l), int(t), int(r - l), int(b - t)));
    if (cut.isNull())
        return std::nullopt;
    return cut;
}

} // namespace velmora

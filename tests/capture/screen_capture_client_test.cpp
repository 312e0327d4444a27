#include "core/PrivacyExclusions.h"
#include "store/JpegEncoding.h"
#include "capture/ScreenCaptureClient.h"
#include "platform/sim/SimBackgroundExecutor.h"
#include "platform/sim/SimWorld.h"
#include "QtPrinting.h"

#include <QEventLoop>
#include <QImageReader>
#include <QBuffer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

constexpr quint32 kWindow = 42;

WindowInfo appWindow(quint32 number, QRectF bounds, QString owner = "Editor", QString title = "main.cpp") {
    WindowInfo w;
    w.number = number;
    w.ownerPid = 10;
    w.ownerName = owner;
    w.bundleID = "org.example." + owner;
    w.title = title;
    w.layer = 0;
    w.bounds = bounds;
    return w;
}

class ScreenCaptureClientTest : public ::testing::Test {
protected:
    ScreenCaptureClientTest() {
        world.windows.windows = QList<WindowInfo>{appWindow(kWindow, QRectF(200, 100, 1200, 800))};
        world.windowImages.windowImages.insert(kWindow, SimWindowImages::solidImage(QSize(1200, 800)));
        world.windowImages.afterWindowCapture = [this](quint32) {
            captureTimes.append(world.clock.monotonicSeconds() - start);
        };
        start = world.clock.monotonicSeconds();
    }
    ~ScreenCaptureClientTest() override { exclusionRegistry().configure({}, {}); }

    // Starts a capture; its result lands in `result`.
    void capture(ScreenCaptureClient::Encoder encoder = {}) {
        ScreenCaptureClient(world.platform, executor, std::move(encoder))
            .captureWindowJPEG(kWindow, &context, [this](JPEGCapture r) {
                ++results;
                result = std::move(r);
            });
    }
    void exclude(const QString &appName) {
        const QList<PrivacyExclusion> list{PrivacyExclusion{QUuid::createUuid(), appName, "", "", {}, {}}};
        exclusionRegistry().configure([list] { return StoredExclusions{StoredExclusions::State::loaded, list}; },
                                      [](const QList<PrivacyExclusion> &) {});
    }
    QStringList screenCalls() const { return world.windowImages.calls.filter("screen:"); }

    SimWorld world;
    SimBackgroundExecutor executor;
    QObject context;
    double start = 0;
    QList<double> captureTimes;
    int results = 0;
    JPEGCapture result;
};

} // namespace

TEST_F(ScreenCaptureClientTest, RetriesThenFallsBackToTheCroppedScreen) {
    struct Case {
        int failingWindowCaptures;
        bool screenFails;
        QList<double> windowCaptureTimes;
        bool screenCaptured;
        std::optional<CaptureError> error; // none: a JPEG
    };
    const Case cases[] = {
        {0, false, {0}, false, std::nullopt},
        {1, false, {0, 0.12}, false, std::nullopt},
        {2, false, {0, 0.12, 0.24}, false, std::nullopt},
        {3, false, {0, 0.12, 0.24}, true, std::nullopt},  // no pause before the fallback
        {3, true, {0, 0.12, 0.24}, true, CaptureError::captureFailed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failingWindowCaptures);
        world.windowImages.calls.clear();
        world.windowImages.failWindowCaptures = c.failingWindowCaptures;
        world.windowImages.failScreenCaptures = c.screenFails;
        captureTimes.clear();
        results = 0;
        start = world.clock.monotonicSeconds();

        capture();
        world.scheduler.advance(0.11);
        EXPECT_EQ(results, c.failingWindowCaptures == 0 ? 1 : 0);
        world.scheduler.advance(1.0);
        ASSERT_EQ(results, 1);
        ASSERT_EQ(captureTimes.size(), c.windowCaptureTimes.size());
        for (int i = 0; i < captureTimes.size(); ++i)
            EXPECT_NEAR(captureTimes[i], c.windowCaptureTimes[i], 1e-9);
        EXPECT_EQ(screenCalls(), c.screenCaptured ? QStringList{"screen:0,0 1920x1080"} : QStringList{});
        if (c.error) {
            EXPECT_FALSE(result.jpeg);
            EXPECT_EQ(result.error, *c.error);
            continue;
        }
        ASSERT_TRUE(result.jpeg);
        EXPECT_EQ(result.jpeg->width, 1200);
        EXPECT_EQ(result.jpeg->height, 800);
        EXPECT_FALSE(result.jpeg->isWallpaperOnly);
        // Already the stored form (narrower than 1280 pixels: not scaled).
        EXPECT_TRUE(result.jpeg->isStoredForm);
        EXPECT_EQ(QImage::fromData(result.jpeg->data, "JPEG").size(), QSize(1200, 800));
    }
}

TEST_F(ScreenCaptureClientTest, FallbackCutsTheWindowOutOfTheScreenAtItsPixelDensity) {
    world.windowImages.failWindowCaptures = 3;
    world.windowImages.screenScale = 2.0;
    world.displays.screenList = {{QRectF(0, 0, 1920, 1080)}, {QRectF(1920, 0, 1280, 800)}};
    world.windows.windows = QList<WindowInfo>{appWindow(kWindow, QRectF(2020.25, 50.5, 300, 200))};
    capture([](const QImage &image, int maxWidth, double quality) -> std::optional<QByteArray> {
        // Lossless, to look at the pixels: which part of the screen came
        // back (narrower than the stored width, so nothing to scale).
        EXPECT_EQ(maxWidth, storedStillMaxWidth);
        EXPECT_EQ(quality, storedStillJPEGQuality);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    });
    world.scheduler.advance(1.0);
    ASSERT_TRUE(result.jpeg);
    EXPECT_EQ(screenCalls(), QStringList{"screen:1920,0 1280x800"});
    // (100.25, 50.5, 300, 200) points at 2x: (200.5, 101, 600, 400) -> whole pixels (200, 101, 601, 400).
    const QImage image = QImage::fromData(result.jpeg->data, "PNG");
    EXPECT_EQ(QSize(result.jpeg->width, result.jpeg->height), QSize(601, 400));
    EXPECT_EQ(image.pixel(0, 0), SimWindowImages::screenPixel(200, 101));
    EXPECT_EQ(image.pixel(600, 399), SimWindowImages::screenPixel(800, 500));
}

TEST_F(ScreenCaptureClientTest, CropRules) {
    struct Case {
        QSize image;
        QRectF screen;
        QRectF window;
        std::optional<QRect> cut; // in image pixels
    };
    const Case cases[] = {
        {{1920, 1080}, {0, 0, 1920, 1080}, {200, 100, 1200, 800}, QRect(200, 100, 1200, 800)},
        {{3840, 2160}, {0, 0, 1920, 1080}, {200, 100, 1200, 800}, QRect(400, 200, 2400, 1600)},
        {{2880, 1620}, {0, 0, 1920, 1080}, {101, 33, 10, 10}, QRect(151, 49, 16, 16)}, // 151.5..166.5, 49.5..64.5
        {{1280, 800}, {1920, 0, 1280, 800}, {1920, 0, 1280, 800}, QRect(0, 0, 1280, 800)},
        {{1920, 1080}, {0, 0, 1920, 1080}, {1820.5, 0, 99.6, 100}, std::nullopt},  // reaches past the right edge
        {{1920, 1080}, {0, 0, 1920, 1080}, {-0.5, 10, 100, 100}, std::nullopt},    // and the left one
        {{1920, 1080}, {0, 0, 1920, 1080}, {10, 10, 0, 100}, std::nullopt},        // nothing to cut
    };
    for (const Case &c : cases) {
        QImage screen(c.image, QImage::Format_RGB32);
        screen.fill(Qt::gray);
        const std::optional<QImage> cut = ScreenCaptureClient::cropToWindow(screen, c.screen, c.window);
        ASSERT_EQ(cut.has_value(), c.cut.has_value()) << c.window.x();
        if (cut)
            EXPECT_EQ(cut->size(), c.cut->size()) << c.window.x();
    }
}

TEST_F(ScreenCaptureClientTest, RefusalsAndTheErrorReported) {
    struct Case {
        const char *name;
        QList<Screen> screens;
        QRectF bounds;
        bool vanishAfterFirstCapture;
        int failingWindowCaptures;
        QStringList imageCalls;
        CaptureError error;
    };
    const QList<Screen> one{{QRectF(0, 0, 1920, 1080)}};
    const QList<Screen> two{{QRectF(0, 0, 1920, 1080)}, {QRectF(1920, 0, 1920, 1080)}};
    const Case cases[] = {
        {"side panel: nothing is captured", one, QRectF(0, 0, 300, 400), false, 0, {}, CaptureError::noImage},
        {"across two screens: no fallback, the window's error",
         two, QRectF(1700, 100, 600, 500), false, 3, {"window:42", "window:42", "window:42"}, CaptureError::captureFailed},
        {"gone after the first attempt: the third attempt's error",
         one, QRectF(200, 100, 1200, 800), true, 1, {"window:42"}, CaptureError::noImage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        world.displays.screenList = c.screens;
        world.windows.windows = QList<WindowInfo>{appWindow(kWindow, c.bounds)};
        world.windowImages.calls.clear();
        world.windowImages.failWindowCaptures = c.failingWindowCaptures;
        world.windowImages.afterWindowCapture = [this, vanish = c.vanishAfterFirstCapture](quint32) {
            if (vanish)
                world.windows.windows->clear();
        };
        results = 0;
        capture();
        world.scheduler.advance(1.0);
        ASSERT_EQ(results, 1);
        EXPECT_FALSE(result.jpeg);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(world.windowImages.calls, c.imageCalls);
    }

    // A window the list does not hold: no side-panel verdict, the attempts
    // still come, 0.12 s apart, and fail.
    world.windows.windows = QList<WindowInfo>{};
    results = 0;
    capture();
    world.scheduler.advance(0.2);
    EXPECT_EQ(results, 0);
    world.scheduler.advance(0.05);
    ASSERT_EQ(results, 1);
    EXPECT_EQ(result.error, CaptureError::noImage);
}

TEST_F(ScreenCaptureClientTest, ScreenFallbackNeverShowsAnExcludedWindow) {
    exclude("Vault");
    struct Case {
        const char *name;
        QList<WindowInfo> others; // before the target: in front of it
        QList<WindowInfo> behind;
        bool captured;
    };
    const QRectF target(200, 100, 1200, 800);
    const Case cases[] = {
        {"excluded window over it", {appWindow(7, QRectF(300, 200, 400, 300), "Vault")}, {}, false},
        {"excluded window one point off its edge", {appWindow(7, QRectF(1400.5, 100, 300, 300), "Vault")}, {}, false},
        {"excluded window behind it", {}, {appWindow(7, QRectF(300, 200, 400, 300), "Vault")}, false},
        {"excluded window elsewhere", {appWindow(7, QRectF(1500, 200, 300, 300), "Vault")}, {}, true},
        {"other app over it", {appWindow(7, QRectF(300, 200, 400, 300), "Terminal")}, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<WindowInfo> list = c.others;
        list.append(appWindow(kWindow, target));
        list.append(c.behind);
        world.windows.windows = list;
        world.windowImages.calls.clear();
        world.windowImages.failWindowCaptures = 3;
        capture();
        world.scheduler.advance(1.0);
        EXPECT_EQ(result.jpeg.has_value(), c.captured);
        EXPECT_EQ(screenCalls().size(), c.captured ? 1 : 0);
    }
}

TEST_F(ScreenCaptureClientTest, AWideWindowIsEncodedOnceInItsStoredForm) {
    world.windows.windows = QList<WindowInfo>{appWindow(kWindow, QRectF(0, 0, 2560, 1440))};
    world.windowImages.windowImages.insert(kWindow, SimWindowImages::solidImage(QSize(2560, 1440)));
    QList<QSize> encoded;
    QList<int> widths;
    QList<double> qualities;
    capture([&](const QImage &image, int maxWidth, double quality) {
        encoded.append(image.size());
        widths.append(maxWidth);
        qualities.append(quality);
        return encodeDownscaledJPEG(image, maxWidth, quality);
    });
    ASSERT_TRUE(result.jpeg);
    EXPECT_EQ(encoded, QList<QSize>{QSize(2560, 1440)});
    EXPECT_EQ(widths, QList<int>{storedStillMaxWidth});
    EXPECT_EQ(qualities, QList<double>{storedStillJPEGQuality});
    EXPECT_TRUE(result.jpeg->isStoredForm);
    EXPECT_EQ(QImage::fromData(result.jpeg->data, "JPEG").size(), QSize(1280, 720));
    // The still's size is the capture's.
    EXPECT_EQ(QSize(result.jpeg->width, result.jpeg->height), QSize(2560, 1440));
}

// Menus, popups and tooltips bypass the window manager's list; the screen
// shows them all the same.
TEST_F(ScreenCaptureClientTest, ScreenFallbackChecksPopupsOutsideTheManagersList) {
    exclude("Vault");
    WindowInfo unknown;
    unknown.number = 9;
    unknown.bounds = QRectF(300, 200, 200, 100);
    WindowInfo unknownElsewhere = unknown;
    unknownElsewhere.bounds = QRectF(1500, 200, 200, 100);
    // Unmapped now, and drawn over since: nothing of it is left to show.
    WindowInfo hiddenVault = appWindow(8, QRectF(300, 200, 400, 300), "Vault");
    hiddenVault.isOnScreen = false;
    WindowInfo hiddenUnknown = unknown;
    hiddenUnknown.isOnScreen = false;
    struct Case {
        const char *name;
        QList<WindowInfo> popups;
        bool captured;
    };
    const Case cases[] = {
        {"excluded app's popup over it", {appWindow(8, QRectF(300, 200, 400, 300), "Vault")}, false},
        {"popup nobody can be told for over it", {unknown}, false},
        {"popup nobody can be told for elsewhere", {unknownElsewhere}, true},
        {"another app's popup over it", {appWindow(8, QRectF(300, 200, 400, 300), "Terminal")}, true},
        {"excluded app's popup hidden and drawn over", {hiddenVault}, true},
        {"hidden popup nobody can be told for over it", {hiddenUnknown}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        world.windows.windows = QList<WindowInfo>{appWindow(kWindow, QRectF(200, 100, 1200, 800))};
        world.windows.unmanaged = c.popups;
        world.windowImages.calls.clear();
        world.windowImages.failWindowCaptures = 3;
        capture();
        world.scheduler.advance(1.0);
        EXPECT_EQ(result.jpeg.has_value(), c.captured);
        EXPECT_EQ(screenCalls().size(), c.captured ? 1 : 0);
    }
    // A window no app can be told for behind the window is not in the crop.
    world.windows.unmanaged.clear();
    world.windows.windows = QList<WindowInfo>{appWindow(kWindow, QRectF(200, 100, 1200, 800)), unknown};
    world.windowImages.failWindowCaptures = 3;
    capture();
    world.scheduler.advance(1.0);
    EXPECT_TRUE(result.jpeg.has_value());
}

// Without a compositing manager a window's pixels come from the screen: in
// the same step as the read, no excluded app's window may lie over it, shown
// or hidden a moment ago. With one they are the window's own, and nothing
// over it matters.
TEST_F(ScreenCaptureClientTest, AWindowReadFromTheScreenIsCheckedInTheSameStep) {
    exclude("Vault");
    WindowInfo vault = appWindow(8, QRectF(300, 200, 400, 300), "Vault");
    struct Case {
        const char *name;
        QList<WindowInfo> popups;
        bool fromScreen;
        bool captured;
    };
    const Case cases[] = {
        {"nothing over it", {}, true, true},
        {"excluded app's popup over it", {vault}, true, false},
        {"the same beside it", {appWindow(8, QRectF(1500, 200, 300, 300), "Vault")}, true, true},
        {"excluded app's popup over it, composited", {vault}, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        world.windows.unmanaged = c.popups;
        world.windowImages.windowsFromScreen = c.fromScreen;
        world.windowImages.calls.clear();
        world.windows.calls.clear();
        capture();
        world.scheduler.advance(1.0);
        EXPECT_EQ(result.jpeg.has_value(), c.captured);
        EXPECT_EQ(world.windowImages.calls.filter("window:").size(), c.captured ? 1 : 0)
            << "no pixels read when refused";
    }
    // Checked with the read, not before: a popup that shows up between the
    // attempt and the read is seen.
    world.windows.unmanaged.clear();
    world.windowImages.windowsFromScreen = true;
    executor.hold = true;
    std::optional<ImageCapture> got;
    ScreenCaptureClient(world.platform, executor).captureSingleWindow(kWindow, &context, [&](ImageCapture r) {
        got = std::move(r);
    });
    world.windows.unmanaged = {vault};
    executor.finishPending();
    executor.hold = false;
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->image);
}

// A popup hidden, destroyed or moved leaves its pixels on the screen until
// the windows there draw again (its residue). Read from the screen, a window
// under the residue of an excluded app's window, or of one gone whose app
// cannot be told, is refused and the residue asked to go; when it has not
// gone by the last attempt, the crop is taken with it blanked. Stills go on.
TEST_F(ScreenCaptureClientTest, APopupsLeftPixelsAreRefusedThenBlankedAndAskedToGo) {
    exclude("Vault");
    const QRect left(300, 200, 400, 300);
    const auto gone = [&](QString owner, QRegion residue, bool known = true) {
        WindowInfo w = appWindow(8, QRectF(residue.boundingRect()), owner);
        if (!known) {
            w.ownerName.reset();
            w.bundleID.clear();
        }
        w.isOnScreen = false;
        w.residue = residue;
        return w;
    };
    WindowInfo movedAway = appWindow(8, QRectF(1450, 100, 100, 100), "Vault");
    movedAway.residue = QRegion(left);
    struct Case {
        const char *name;
        QList<WindowInfo> popups;
        bool fromScreen;
        QRegion blanked; // root coordinates; the still is read whole without
    };
    const Case cases[] = {
        {"excluded app's popup gone, its pixels left", {gone("Vault", left)}, true, left},
        {"the same, partly drawn over", {gone("Vault", QRegion(left).subtracted(QRect(300, 200, 200, 300)))}, true,
         QRegion(left).subtracted(QRect(300, 200, 200, 300))},
        {"excluded app's popup shown elsewhere now, its pixels left", {movedAway}, true, left},
        {"gone popup nobody can be told for, its pixels left", {gone("", left, false)}, true, left},
        {"another app's popup gone, its pixels left", {gone("Terminal", left)}, true, {}},
        {"excluded app's popup gone, its pixels left beside it", {gone("Vault", QRegion(1500, 200, 50, 50))}, true, {}},
        {"excluded app's popup gone, composited", {gone("Vault", left)}, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        world.windows.unmanaged = c.popups;
        world.windowImages.windowsFromScreen = c.fromScreen;
        world.windowImages.calls.clear();
        world.windows.calls.clear();
        QImage stored;
        capture([&](const QImage &image, int maxWidth, double quality) {
            stored = image;
            return encodeDownscaledJPEG(image, maxWidth, quality);
        });
        world.scheduler.advance(1.0);
        ASSERT_TRUE(result.jpeg) << "stills go on";
        const bool blanked = !c.blanked.isEmpty();
        EXPECT_EQ(world.windowImages.calls.filter("window:").size(), blanked ? 0 : 1) << "refused while left";
        EXPECT_EQ(screenCalls().size(), blanked ? 1 : 0);
        EXPECT_EQ(world.windows.calls.filter("followResidue:8").size(), blanked ? 4 : 0)
            << "asked to go at each attempt and the crop";
        ASSERT_EQ(stored.size(), QSize(1200, 800));
        // The window lies at (200, 100); the screen's pixels tell where a crop came from.
        for (const QPoint at : {QPoint(300, 200), QPoint(699, 499), QPoint(550, 300), QPoint(299, 199),
                                QPoint(700, 500), QPoint(1300, 800)}) {
            const QRgb pixel = stored.pixel(at - QPoint(200, 100));
            if (c.blanked.contains(at))
                EXPECT_EQ(pixel, qRgb(0, 0, 0)) << at.x() << "," << at.y();
            else
                EXPECT_NE(pixel, qRgb(0, 0, 0)) << at.x() << "," << at.y();
        }
    }
    // Drawn over since: read whole, as soon as the next attempt.
    world.windows.unmanaged = {gone("Vault", left)};
    world.windowImages.windowsFromScreen = true;
    world.windowImages.calls.clear();
    world.windows.calls.clear();
    results = 0;
    capture();
    ASSERT_EQ(results, 0) << "the first attempt refused";
    world.windows.unmanaged = {gone("Vault", {})};
    world.scheduler.advance(1.0);
    ASSERT_TRUE(result.jpeg);
    EXPECT_EQ(world.windowImages.calls, QStringList{"window:42"});
    EXPECT_EQ(world.windows.calls.filter("followResidue").size(), 1);
}

// The screen is read after the plan, on another thread: what appears in
// between must be seen by the check made in the same step as the read.
TEST_F(ScreenCaptureClientTest, TheScreenChangingAfterThePlanIsCheckedWithTheRead) {
    exclude("Vault");
    const QList<WindowInfo> planned{appWindow(kWindow, QRectF(200, 100, 1200, 800))};
    struct Case {
        const char *name;
        std::function<void()> change;
        bool captured;
    };
    const Case cases[] = {
        {"nothing changes", [] {}, true},
        {"an excluded app's popup appears over it",
         [this] { world.windows.unmanaged = {appWindow(8, QRectF(300, 200, 400, 300), "Vault")}; }, false},
        {"a popup nobody can be told for appears over it",
         [this] {
             WindowInfo unknown;
             unknown.number = 9;
             unknown.bounds = QRectF(300, 200, 200, 100);
             world.windows.unmanaged = {unknown};
         },
         false},
        {"another app's popup appears over it",
         [this] { world.windows.unmanaged = {appWindow(8, QRectF(300, 200, 400, 300), "Terminal")}; }, true},
        {"the window moves",
         [this] { world.windows.windows = QList<WindowInfo>{appWindow(kWindow, QRectF(260, 100, 1200, 800))}; },
         false},
        {"the window goes", [this] { world.windows.windows = QList<WindowInfo>{}; }, false},
    };
    const ScreenCaptureClient client(world.platform, executor);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        world.windows.windows = planned;
        world.windows.unmanaged.clear();
        world.windowImages.calls.clear();
        std::optional<ImageCapture> got;
        executor.hold = true;
        client.captureDisplayCropped(kWindow, &context, [&](ImageCapture r) { got = std::move(r); });
        c.change();
        executor.finishPending();
        executor.hold = false;
        ASSERT_TRUE(got);
        EXPECT_EQ(got->image.has_value(), c.captured);
        EXPECT_EQ(screenCalls().size(), c.captured ? 1 : 0) << "no pixels read when refused";
    }
}

TEST_F(ScreenCaptureClientTest, EncoderWithoutBytesGivesAnEmptyStillNotAnError) {
    capture([](const QImage &, int, double) { return std::optional<QByteArray>(); });
    ASSERT_TRUE(result.jpeg);
    EXPECT_TRUE(result.jpeg->data.isEmpty());
    EXPECT_TRUE(result.jpeg->image.isNull());
    EXPECT_EQ(result.jpeg->width, 1200);
    EXPECT_EQ(result.jpeg->height, 800);
}

TEST_F(ScreenCaptureClientTest, NothingMoreHappensOnceTheCallerIsGone) {
    auto caller = std::make_unique<QObject>();
    world.windowImages.failWindowCaptures = 1;
    bool called = false;
    ScreenCaptureClient(world.platform, executor).captureWindowJPEG(kWindow, caller.get(), [&](JPEGCapture) {
        called = true;
    });
    caller.reset();
    world.scheduler.advance(1.0);
    EXPECT_FALSE(called);
    EXPECT_EQ(world.windowImages.calls, QStringList{"window:42"});

    // A background result that arrives after the caller went is dropped.
    executor.hold = true;
    caller = std::make_unique<QObject>();
    ScreenCaptureClient(world.platform, executor).captureWindowJPEG(kWindow, caller.get(), [&](JPEGCapture) {
        called = true;
    });
    caller.reset();
    executor.finishPending();
    EXPECT_FALSE(called);
}

TEST_F(ScreenCaptureClientTest, PixelsAndEncodingRunOffTheMainThreadAndTheResultComesBack) {
    QThread *worker = nullptr;
    world.windowImages.afterWindowCapture = [&](quint32) { worker = QThread::currentThread(); };
    QThread *resultThread = nullptr;
    QEventLoop loop;
    ScreenCaptureClient(world.platform, sharedBackgroundExecutor())
        .captureWindowJPEG(kWindow, &context, [&](JPEGCapture r) {
            resultThread = QThread::currentThread();
            result = std::move(r);
            loop.quit();
        });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(result.jpeg);
    EXPECT_NE(worker, QThread::currentThread());
    EXPECT_EQ(resultThread, QThread::currentThread());
}

TEST_F(ScreenCaptureClientTest, SingleStepsGiveImagesWithoutEncoding) {
    const ScreenCaptureClient client(world.platform, executor);
    std::optional<ImageCapture> got;
    const auto keep = [&](ImageCapture c) { got = std::move(c); };

    client.captureSingleWindow(kWindow, &context, keep);
    ASSERT_TRUE(got && got->image);
    EXPECT_EQ(got->image->size(), QSize(1200, 800));

    client.captureSingleWindow(7, &context, keep); // not listed: not even tried
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->image);
    EXPECT_EQ(got->error, CaptureError::noImage);
    EXPECT_EQ(world.windowImages.calls, QStringList{"window:42"});

    client.captureDisplayCropped(kWindow, &context, keep);
    ASSERT_TRUE(got && got->image);
    EXPECT_EQ(got->image->size(), QSize(1200, 800));
    EXPECT_EQ(got->image->pixel(0, 0), SimWindowImages::screenPixel(200, 100));

    world.windowImages.failScreenCaptures = true;
    client.captureDisplayCropped(kWindow, &context, keep);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->error, CaptureError::captureFailed);
}

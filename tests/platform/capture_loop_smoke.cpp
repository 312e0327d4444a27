// One pass of the capture loop against a live (virtual) display: the real
// Linux services, the model and its store in a temporary folder; run by
// tests/run-x11-smoke.sh.
#include "model/AppModel.h"
#include "store/StillStore.h"
#include "capture/ScreenWatcher.h"
#include "capture/ScreenCaptureClient.h"
#include "platform/BackgroundExecutor.h"
#include "store/JpegEncoding.h"
#include "platform/AppCatalog.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/WindowServer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <atomic>
#include <QWidget>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

const QString kName = QStringLiteral("Capture Check");
const QColor kColour(40, 90, 200);
constexpr int kWaitMs = 15000;

// Whether every pixel is within a JPEG's error of `colour`.
bool isNearlySolid(const QImage &image, const QColor &colour) {
    if (image.isNull())
        return false;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) > 12 || std::abs(c.green() - colour.green()) > 12 ||
                std::abs(c.blue() - colour.blue()) > 12)
                return false;
        }
    }
    return true;
}

// The user's earlier "Allow" for screen recording, as the preferences keep it.
void allowScreenRecording(const QString &configHome) {
    QDir().mkpath(configHome + "/Velmora");
    QFile prefs(configHome + "/Velmora/preferences.json");
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write("{\"screenRecordingAllowed\": true}\n");
}

TEST(CaptureLoopSmoke, OneTickStoresTheFrontWindowWithItsAppAndTitle) {
    QTemporaryDir data;
    QTemporaryDir config;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    allowScreenRecording(config.path());
    // Our own desktop entry names the test window's app.
    QDir().mkpath(data.path() + "/applications");
    QFile entry(data.path() + "/applications/" + ownDesktopFileId() + ".desktop");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=" + kName.toUtf8() + "\nExec=true\n");
    entry.close();
    // Velmora excludes itself by default; this user has cleared the list so
    // the test window (ours) can be captured.
    QDir().mkpath(data.path() + "/Velmora");
    QFile privacy(data.path() + "/Velmora/privacy.json");
    ASSERT_TRUE(privacy.open(QIODevice::WriteOnly));
    privacy.write("[]");
    privacy.close();

    // Qt fixes WM_CLASS from the first window it makes; use the class every
    // smoke test of this binary expects.
    QCoreApplication::setApplicationName(QStringLiteral("VelmoraSmokeCheck"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Quarterly plan"));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, kColour);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.setGeometry(120, 100, 400, 300);
    window.show();
    // On a busy machine the window manager may still be taking over the
    // screen when the first request comes and let it go: ask again until the
    // window is active, within a generous bound.
    QElapsedTimer asked;
    asked.start();
    do {
        window.raise();
        window.activateWindow();
    } while (!QTest::qWaitForWindowActive(&window, 1000) && asked.elapsed() < 60000);
    ASSERT_TRUE(window.isActiveWindow());

    // The capture takes the window in front: wait until the window manager
    // lists this one first and has given it the focus.
    LinuxPlatform services;
    const WindowServer &windows = *services.platform().windows;
    const auto inFront = [&] {
        const std::optional<QList<WindowInfo>> list = windows.windowList(WindowListScope::onScreen);
        const std::optional<WindowInfo> active = windows.activeWindow();
        return list && !list->isEmpty() && list->first().number == quint32(window.winId()) && active &&
               active->number == quint32(window.winId());
    };
    ASSERT_TRUE(QTest::qWaitFor(inFront, 60000));
    AppModel model(services.platform());
    ASSERT_EQ(model.status(), WatcherStatus::watching) << "the display answers a root read";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.samples().isEmpty(); }, kWaitMs))
        << "last tick outcome "
        << (model.watcher()->lastTickOutcome() ? int(*model.watcher()->lastTickOutcome()) : -1);

    const StillSample still = model.samples().first();
    EXPECT_EQ(still.appName, kName);
    EXPECT_EQ(still.bundleID, ownDesktopFileId());
    EXPECT_EQ(still.windowTitle, QStringLiteral("Quarterly plan"));
    const QImage image(model.store().stillsFolder() + "/" + still.fileName());
    EXPECT_EQ(image.size(), QSize(400, 300));
    EXPECT_TRUE(isNearlySolid(image, kColour));

    model.flushWrites();
    QFile samples(model.store().supportFilePath(StillStore::samplesFile));
    ASSERT_TRUE(samples.open(QIODevice::ReadOnly));
    const QJsonArray records = QJsonDocument::fromJson(samples.readAll()).array();
    ASSERT_EQ(records.size(), 1);
    const QJsonObject record = records.first().toObject();
    EXPECT_EQ(record.value("appName").toString(), kName);
    EXPECT_EQ(record.value("bundleID").toString(), ownDesktopFileId());
    EXPECT_EQ(record.value("windowTitle").toString(), QStringLiteral("Quarterly plan"));
    EXPECT_EQ(record.value("fileName").toString(), still.fileName());
}

// Quitting while a capture runs on a worker: the platform the worker reads
// (display, window images) goes away only after the capture has ended.
TEST(CaptureLoopSmoke, QuittingMidCaptureWaitsForTheWorkerBeforeThePlatformGoes) {
    QWidget window;
    window.setGeometry(150, 120, 320, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kWaitMs));

    std::atomic<bool> encoding{false};
    std::atomic<bool> goingAway{false};
    std::atomic<bool> captureEnded{false};
    QObject context;
    {
        auto services = std::make_unique<LinuxPlatform>();
        // The encoder runs on the worker after the grab. It holds the
        // worker there until the platform is being destroyed, and a while
        // longer: a platform that did not wait would be gone by then. (A
        // platform that waits is never failed by the hold's length.)
        ScreenCaptureClient client(services->platform(), sharedBackgroundExecutor(),
                                   [&](const QImage &image, int maxWidth, double quality) {
                                       encoding = true;
                                       QElapsedTimer held;
                                       held.start();
                                       while (!goingAway && !held.hasExpired(kWaitMs))
                                           QThread::msleep(5);
                                       QThread::msleep(500);
                                       captureEnded = true;
                                       return encodeDownscaledJPEG(image, maxWidth, quality);
                                   });
        client.captureWindowJPEG(quint32(window.winId()), &context, [](JPEGCapture) {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return encoding.load(); }, kWaitMs));
        goingAway = true;
        services.reset();
        EXPECT_TRUE(captureEnded) << "the platform went away while a capture still ran";
    }
    waitForBackgroundWork();
}

} // namespace

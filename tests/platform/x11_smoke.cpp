// The real X11, D-Bus and /proc layer against a live (virtual) display with
// a window manager; run by tests/run-x11-smoke.sh.
#include "platform/Displays.h"
#include "platform/MediaDevices.h"
#include "platform/SessionProbe.h"
#include "platform/WindowImages.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "platform/AppCatalog.h"
#include "platform/linux/LinuxPlatform.h"
#include "capture/ScreenCaptureClient.h"
#include "core/PrivacyExclusions.h"
#include "platform/BackgroundExecutor.h"
#include "platform/linux/DBusServicePresence.h"
#include "platform/linux/LinuxSessionProbe.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11WindowImages.h"
#include "platform/linux/X11WindowProperties.h"
#include "Requirements.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QtConcurrent>
#include <gtest/gtest.h>

#include <xcb/composite.h>
#include <xcb/xcb.h>

#include <cstring>
#include <iostream>
#include <memory>

#include <unistd.h>

using namespace velmora;

namespace {

const QString kAppName = QStringLiteral("Smoke Check");
const QString kAppClass = QStringLiteral("VelmoraSmokeCheck");
const QColor kFrontColour(200, 40, 120);
const QColor kCoverColour(20, 160, 60);
constexpr int kWaitMs = 5000;

std::unique_ptr<QWidget> showSolidWindow(const QString &title, const QRect &geometry, const QColor &colour) {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(title);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, colour);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setGeometry(geometry);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

std::optional<WindowInfo> findWindow(const QList<WindowInfo> &windows, quint32 number) {
    for (const WindowInfo &w : windows) {
        if (w.number == number)
            return w;
    }
    return std::nullopt;
}

// Every pixel of the image is `colour`.
bool isSolid(const QImage &image, const QColor &colour) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != colour.rgb())
                return false;
        }
    }
    return !image.isNull();
}

template <class T>
std::string describe(const std::optional<T> &value) {
    if (!value)
        return "unreadable (nullopt)";
    if constexpr (std::is_same_v<T, bool>)
        return *value ? "true" : "false";
    else
        return std::to_string(*value);
}

struct FakeInhibitor {
    QString what, who, why, mode;
    uint uid = 0, pid = 0;
};

QDBusArgument &operator<<(QDBusArgument &a, const FakeInhibitor &i) {
    a.beginStructure();
    a << i.what << i.who << i.why << i.mode << i.uid << i.pid;
    a.endStructure();
    return a;
}

const QDBusArgument &operator>>(const QDBusArgument &a, FakeInhibitor &i) {
    a.beginStructure();
    a >> i.what >> i.who >> i.why >> i.mode >> i.uid >> i.pid;
    a.endStructure();
    return a;
}

// The login manager, a screensaver and a session manager, answering on the
// test's own bus the few calls the session probe makes.
class FakeSessionServices : public QDBusVirtualObject {
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &m, const QDBusConnection &connection) override {
        const QString member = m.member();
        QDBusMessage reply;
        if (member == QLatin1String("GetSessionByPID")) {
            reply = m.createReply(QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/session/_31"))));
        } else if (member == QLatin1String("Get") && m.arguments().size() == 2
                   && m.path() == QLatin1String("/org/freedesktop/login1/session/_31")) {
            const QString name = m.arguments().at(1).toString();
            const bool value = name == QLatin1String("LockedHint") ? lockedHint.loadRelaxed() : active.loadRelaxed();
            reply = m.createReply(QVariant::fromValue(QDBusVariant(value)));
        } else if (member == QLatin1String("ListInhibitors")) {
            const QList<FakeInhibitor> list = {{"idle", "player", "video", "block", 1000, 10},
                                               {"sleep:idle", "editor", "saving", "block", 1000, 11},
                                               {"idle", "indexer", "work", "delay", 1000, 12},
                                               {"sleep", "updater", "install", "block", 0, 13}};
            reply = m.createReply(QVariant::fromValue(list));
        } else if (member == QLatin1String("GetIdletime")) {
            reply = m.createReply(QVariant::fromValue(qulonglong(7500)));
        } else if (member == QLatin1String("GetSessionIdleTime")) {
            reply = m.createReply(QVariant::fromValue(uint(42)));
        } else if (member == QLatin1String("GetActive")) {
            reply = m.createReply(screenSaverOn.loadRelaxed());
        } else if (member == QLatin1String("GetInhibitors")) {
            reply = m.createReply(QVariant::fromValue(QList<QDBusObjectPath>{
                QDBusObjectPath(QStringLiteral("/org/gnome/SessionManager/Inhibitor1")),
                QDBusObjectPath(QStringLiteral("/org/gnome/SessionManager/Inhibitor2"))}));
        } else if (member == QLatin1String("GetFlags")) {
            // Idle for the first, log-out only for the second.
            reply = m.createReply(m.path().endsWith(QLatin1Char('1')) ? 8u : 1u);
        } else {
            return false;
        }
        connection.send(reply);
        return true;
    }

    QAtomicInteger<bool> lockedHint = false;
    QAtomicInteger<bool> active = true;
    QAtomicInteger<bool> screenSaverOn = false;
};

// Runs `work` on another thread while this one keeps serving events.
template <class Fn>
auto offThread(Fn work) {
    QFuture<decltype(work())> future = QtConcurrent::run(work);
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, kWaitMs));
    return future.result();
}

} // namespace

Q_DECLARE_METATYPE(FakeInhibitor)

namespace {

class X11Smoke : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Our own desktop entry, installed, names our windows.
        s_data = new QTemporaryDir;
        qputenv("XDG_DATA_HOME", s_data->path().toUtf8());
        QDir().mkpath(s_data->path() + "/applications");
        QFile entry(s_data->path() + "/applications/" + ownDesktopFileId() + ".desktop");
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=" + kAppName.toUtf8() + "\nExec=true\n");
        entry.close();
        QCoreApplication::setApplicationName(kAppClass); // the WM_CLASS class
        s_platform = new LinuxPlatform;
    }
    static void TearDownTestSuite() {
        delete s_platform;
        delete s_data;
    }

    Platform &platform() { return s_platform->platform(); }

    // The window, shown, in front and listed by the window manager.
    std::unique_ptr<QWidget> showInFront(const QString &title, const QRect &geometry, const QColor &colour) {
        auto window = showSolidWindow(title, geometry, colour);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), kWaitMs));
        const quint32 number = static_cast<quint32>(window->winId());
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const auto list = platform().windows->windowList(WindowListScope::onScreen);
            return list && !list->isEmpty() && list->first().number == number
                   && list->first().bounds == QRectF(window->geometry());
        }, kWaitMs)) << "listed first: " << title.toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const auto active = platform().windows->activeWindow();
            return active && active->number == number;
        }, kWaitMs)) << "active: " << title.toStdString() << " " << number << " active "
                     << (platform().windows->activeWindow() ? platform().windows->activeWindow()->number : 0);
        return window;
    }

    // Starts the flickering popup (another program's, shown at 300,200 in
    // 160x120; `mode` as the client takes it) and waits until it is seen
    // named by its own hints (its WM_CLASS, not yet there on a window just
    // made). None when it never is.
    std::optional<WindowInfo> startFlickeringPopup(QProcess &popup, const QStringList &mode) {
        popup.start(QStringLiteral(FLICKER_POPUP_CLIENT), QStringList{"300", "200", "160", "120"} + mode);
        if (!popup.waitForStarted(kWaitMs) || !popup.waitForReadyRead(kWaitMs))
            return std::nullopt;
        std::optional<WindowInfo> popupWindow;
        if (!QTest::qWaitFor([&] {
                for (const WindowInfo &w : platform().windows->screenStack().value_or(QList<WindowInfo>()))
                    if (w.ownerPid == popup.processId() && w.ownerName == QStringLiteral("Vault"))
                        popupWindow = w;
                return popupWindow.has_value();
            }, kWaitMs))
            return std::nullopt;
        return popupWindow;
    }

    // Makes `app` the one excluded app.
    static void exclude(const QString &app) {
        const QList<PrivacyExclusion> list{PrivacyExclusion{QUuid::createUuid(), app, QString(), QString(), {}, {}}};
        exclusionRegistry().configure([list] { return StoredExclusions{StoredExclusions::State::loaded, list}; },
                                      [](const QList<PrivacyExclusion> &) {});
    }

    static inline QTemporaryDir *s_data = nullptr;
    static inline LinuxPlatform *s_platform = nullptr;
};

TEST_F(X11Smoke, ListsTheFrontWindowFirstWithItsOwner) {
    const auto back = showInFront(QStringLiteral("Back window"), QRect(600, 300, 300, 200), kCoverColour);
    const auto front = showInFront(QStringLiteral("Front window ✓"), QRect(200, 150, 320, 200), kFrontColour);
    const quint32 number = static_cast<quint32>(front->winId());

    const auto list = platform().windows->windowList(WindowListScope::onScreen);
    ASSERT_TRUE(list && list->size() >= 2);
    const WindowInfo &first = list->first();
    EXPECT_EQ(first.number, number);
    EXPECT_EQ(first.title, QStringLiteral("Front window ✓"));
    EXPECT_EQ(first.bounds, QRectF(front->geometry()));
    EXPECT_EQ(first.bounds->size(), QSizeF(320, 200));
    EXPECT_EQ(first.ownerPid, qint64(::getpid()));
    EXPECT_EQ(first.layer, 0);
    EXPECT_TRUE(first.isOnScreen);
    EXPECT_EQ(first.bundleID, ownDesktopFileId());
    EXPECT_EQ(first.ownerName, kAppName);
    EXPECT_EQ(list->at(1).number, static_cast<quint32>(back->winId())) << "front to back";

    const auto active = platform().windows->activeWindow();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->number, number);

    const auto app = platform().workspace->frontmostApplication();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->pid, qint64(::getpid()));
    EXPECT_EQ(app->bundleID, ownDesktopFileId());
    EXPECT_EQ(app->name, kAppName);

    // What identifies other apps' windows, read live.
    const auto connection = X11Connection::open();
    ASSERT_TRUE(connection);
    const WindowAppHints hints = x11TakeWindowAppHints(*connection, x11RequestWindowAppHints(*connection, number));
    EXPECT_EQ(hints.wmClass, kAppClass);
    EXPECT_FALSE(hints.wmInstance.isEmpty());
}

TEST_F(X11Smoke, ListsAMinimisedWindowOnlyInTheWholeList) {
    const auto window = showInFront(QStringLiteral("To be minimised"), QRect(100, 100, 200, 150), kCoverColour);
    const quint32 number = static_cast<quint32>(window->winId());
    window->showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const auto list = platform().windows->windowList(WindowListScope::onScreen);
        return list && !findWindow(*list, number);
    }, kWaitMs));
    const auto all = platform().windows->windowList(WindowListScope::all);
    ASSERT_TRUE(all);
    const auto listed = findWindow(*all, number);
    ASSERT_TRUE(listed);
    EXPECT_FALSE(listed->isOnScreen);
}

// The owners and titles read alone are those of the whole list, for every
// window: ours in front, one minimised, one on another desktop, and another
// program's (titled the old way, WM_NAME only, by an app without an entry).
TEST_F(X11Smoke, LabelsEveryWindowAsTheWholeListDoes) {
    VELMORA_REQUIRE_TOOL("xclock");
    VELMORA_REQUIRE_TOOL("xdotool");
    QProcess count;
    count.start(QStringLiteral("xdotool"), {QStringLiteral("get_num_desktops")});
    ASSERT_TRUE(count.waitForFinished(kWaitMs));
    const QString desktops = QString::fromUtf8(count.readAllStandardOutput()).trimmed();
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("set_num_desktops"), QStringLiteral("2")});
    QProcess clock;
    clock.start(QStringLiteral("xclock"), {QStringLiteral("-geometry"), QStringLiteral("120x120+700+100")});
    ASSERT_TRUE(clock.waitForStarted(kWaitMs));
    const qint64 clockPid = clock.processId();
    // A bare window says nothing of its process: its pid comes from the
    // server alone.
    const auto bare = X11Connection::open();
    ASSERT_TRUE(bare);
    xcb_generate_id(bare->raw()); // not the client's first id, which names the client itself
    const xcb_window_t bareWindow = xcb_generate_id(bare->raw());
    xcb_create_window(bare->raw(), XCB_COPY_FROM_PARENT, bareWindow, bare->root(), 50, 500, 100, 80, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_change_property(bare->raw(), XCB_PROP_MODE_REPLACE, bareWindow, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 4,
                        "Bare");
    xcb_map_window(bare->raw(), bareWindow);
    xcb_flush(bare->raw());
    // Both placed before ours, which must each come in front in turn.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto all = platform().windows->windowList(WindowListScope::all);
        return all && findWindow(*all, bareWindow)
               && std::any_of(all->cbegin(), all->cend(), [&](const WindowInfo &w) { return w.ownerPid == clockPid; });
    }, kWaitMs)) << "the window manager lists the bare window and the clock";
    const auto elsewhere = showInFront(QStringLiteral("Elsewhere"), QRect(500, 400, 200, 150), kCoverColour);
    const auto minimised = showInFront(QStringLiteral("Minimised ✓"), QRect(100, 100, 200, 150), kCoverColour);
    const auto front = showInFront(QStringLiteral("Front"), QRect(300, 200, 200, 150), kFrontColour);
    minimised->showMinimized();
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("set_desktop_for_window"),
                                                  QString::number(elsewhere->winId()), QStringLiteral("1")});

    const auto labelOf = [](const WindowInfo &w) {
        return WindowLabel{w.number, w.ownerPid, w.ownerName, w.bundleID, w.title};
    };
    const auto numbered = [](const std::optional<QList<WindowLabel>> &labels, quint32 number) {
        for (const WindowLabel &l : labels.value_or(QList<WindowLabel>()))
            if (l.number == number)
                return std::optional(l);
        return std::optional<WindowLabel>();
    };
    std::optional<QList<WindowLabel>> labels, whole, again;
    // Until the window manager has done all that was asked and nothing
    // changes between the readings: the labels read again with nothing
    // changed (what the last reading found is asked along with the list)
    // are the same as the whole list's and the reading before.
    const bool settled = QTest::qWaitFor([&] {
        const auto all = platform().windows->windowList(WindowListScope::all);
        labels = again;
        again = platform().windows->windowLabels();
        if (!all || !labels || !again)
            return false;
        whole = QList<WindowLabel>();
        int offScreen = 0;
        bool clockSeen = false;
        for (const WindowInfo &w : *all) {
            whole->append(labelOf(w));
            if ((w.number == minimised->winId() || w.number == elsewhere->winId()) && !w.isOnScreen)
                ++offScreen;
            clockSeen = clockSeen || w.ownerPid == clockPid;
        }
        return offScreen == 2 && clockSeen && numbered(whole, bareWindow) && *again == *whole && *labels == *again;
    }, kWaitMs);
    clock.kill();
    clock.waitForFinished(kWaitMs);
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("set_num_desktops"), desktops});
    ASSERT_TRUE(settled);
    ASSERT_TRUE(labels);
    const struct {
        quint32 number;
        const char *title;
    } ours[] = {{quint32(front->winId()), "Front"}, {quint32(minimised->winId()), "Minimised ✓"},
                {quint32(elsewhere->winId()), "Elsewhere"}, {bareWindow, "Bare"}};
    for (const auto &o : ours) {
        SCOPED_TRACE(o.title);
        const auto label = numbered(labels, o.number);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->title, QString::fromUtf8(o.title));
        EXPECT_EQ(label->ownerPid, qint64(::getpid()));
        EXPECT_EQ(label->bundleID, ownDesktopFileId());
        EXPECT_EQ(label->ownerName, kAppName);
    }
    bool clockLabelled = false;
    for (const WindowLabel &l : *labels) {
        if (l.ownerPid == clockPid) {
            clockLabelled = true;
            EXPECT_EQ(l.title, QStringLiteral("xclock"));
            EXPECT_EQ(l.ownerName, QStringLiteral("XClock"));
        }
    }
    EXPECT_TRUE(clockLabelled);
}

TEST_F(X11Smoke, ReadsAWindowsPixelsOnlyWhileNothingCoversIt) {
    const auto front = showInFront(QStringLiteral("Solid"), QRect(200, 150, 320, 200), kFrontColour);
    const quint32 number = static_cast<quint32>(front->winId());
    std::optional<QImage> image;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        image = platform().windowImages->captureWindow(number);
        return image && isSolid(*image, kFrontColour);
    }, kWaitMs));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(320, 200));
    EXPECT_FALSE(image->hasAlphaChannel());

    const QList<Screen> screens = platform().displays->screens();
    ASSERT_FALSE(screens.isEmpty());
    const std::optional<QImage> screen = platform().windowImages->captureScreen(screens.first().frame);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->size(), screens.first().frame.size().toSize());
    EXPECT_EQ(QColor(screen->pixel(front->geometry().center())), kFrontColour);
    const std::optional<QImage> part = platform().windowImages->captureScreen(QRectF(front->geometry()));
    ASSERT_TRUE(part);
    EXPECT_TRUE(isSolid(*part, kFrontColour));

    // Without a compositing manager a covered window's pixels are the cover's.
    const auto cover = showInFront(QStringLiteral("Cover"), QRect(400, 250, 200, 200), kCoverColour);
    EXPECT_EQ(platform().windowImages->captureWindow(number), std::nullopt);
}

// An override-redirect popup (outside the manager's list) of an excluded app
// over the front window: the screen would show it, so the crop fallback is
// refused. The popup is another program's (xclock told to bypass the manager).
TEST_F(X11Smoke, AnExcludedAppsPopupOverTheFrontWindowRefusesTheScreenCrop) {
    VELMORA_REQUIRE_TOOL("xclock");
    const auto front = showInFront(QStringLiteral("Plan"), QRect(150, 120, 500, 350), kFrontColour);
    const quint32 number = static_cast<quint32>(front->winId());
    const ScreenCaptureClient client(platform(), sharedBackgroundExecutor());
    // The front window is listed under its own number, with its frame's area.
    const auto stack = platform().windows->screenStack();
    ASSERT_TRUE(stack);
    const auto listed = findWindow(*stack, number);
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->bounds && listed->bounds->contains(QRectF(front->geometry())));
    ASSERT_TRUE(client.planDisplayCrop(number)) << "nothing over it yet";

    QProcess popup;
    popup.start(QStringLiteral("xclock"), {QStringLiteral("-xrm"), QStringLiteral("*overrideRedirect: true"),
                                          QStringLiteral("-geometry"), QStringLiteral("160x120+300+200")});
    ASSERT_TRUE(popup.waitForStarted(kWaitMs));
    std::optional<WindowInfo> popupWindow;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const auto now = platform().windows->screenStack();
        for (const WindowInfo &w : now.value_or(QList<WindowInfo>()))
            if (w.ownerPid == popup.processId() && w.bounds && w.bounds->intersects(QRectF(front->geometry())))
                popupWindow = w;
        return popupWindow.has_value();
    }, kWaitMs));
    ASSERT_TRUE(popupWindow);
    const auto managed = platform().windows->windowList(WindowListScope::onScreen);
    ASSERT_TRUE(managed);
    EXPECT_FALSE(findWindow(*managed, popupWindow->number)) << "the manager does not list it";
    ASSERT_TRUE(popupWindow->ownerName) << "identified by its process";

    exclude(*popupWindow->ownerName);
    EXPECT_FALSE(client.planDisplayCrop(number)) << popupWindow->ownerName->toStdString();
    exclusionRegistry().configure({}, {});
    EXPECT_TRUE(client.planDisplayCrop(number)) << "another app's popup does not refuse it";

    popup.kill();
    popup.waitForFinished(kWaitMs);
}

// An excluded app's popup that maps and unmaps (or is made and destroyed)
// every 1.5 ms over the window: whatever moment the screen is read at, the
// popup is seen by the check made in the same step, shown or just gone (its
// pixels stay until the window below draws again), so no crop holds any of it.
TEST_F(X11Smoke, AFlickeringExcludedPopupNeverReachesAScreenCrop) {
    for (const QStringList &mode : {QStringList(), QStringList{QStringLiteral("destroy")}}) {
        SCOPED_TRACE(mode.isEmpty() ? "unmapped" : "destroyed");
        const auto front = showInFront(QStringLiteral("Flicker"), QRect(150, 120, 500, 350), kFrontColour);
        const quint32 number = static_cast<quint32>(front->winId());
        QProcess popup;
        const std::optional<WindowInfo> popupWindow = startFlickeringPopup(popup, mode);
        ASSERT_TRUE(popupWindow);
        exclude(*popupWindow->ownerName);

        const ScreenCaptureClient client(platform(), sharedBackgroundExecutor());
        QObject context;
        const QColor popupColour(255, 0, 255);
        int crops = 0, leaked = 0;
        for (int attempt = 0; attempt < 40; ++attempt) {
            std::optional<ImageCapture> got;
            client.captureDisplayCropped(number, &context, [&](ImageCapture r) { got = std::move(r); });
            ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, kWaitMs));
            if (!got->image)
                continue;
            ++crops;
            const QImage image = got->image->convertToFormat(QImage::Format_RGB32);
            bool popupPixels = false;
            for (int y = 0; y < image.height() && !popupPixels; ++y)
                for (int x = 0; x < image.width() && !popupPixels; ++x)
                    popupPixels = QColor(image.pixel(x, y)) == popupColour;
            leaked += popupPixels ? 1 : 0;
        }
        popup.kill();
        popup.waitForFinished(kWaitMs);
        std::cout << "flickering popup, " << (mode.isEmpty() ? "unmapped" : "destroyed") << ": " << crops
                  << " of 40 crops taken, " << leaked << " with its pixels\n";
        EXPECT_EQ(leaked, 0);
        // Refused for the popup's sake: once it is gone, the crop is taken.
        std::optional<ImageCapture> after;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            after.reset();
            client.captureDisplayCropped(number, &context, [&](ImageCapture r) { after = std::move(r); });
            return QTest::qWaitFor([&] { return after.has_value(); }, kWaitMs) && after->image.has_value();
        }, kWaitMs));
        exclusionRegistry().configure({}, {});
    }
}

// The same excluded popup flickering over the window read directly: shown
// at the read, hidden a moment before it or destroyed a moment before it (the
// screen keeps its pixels until the window below draws again, as another
// app's popup shows), it is seen by the check made in the same step as the
// read, so no read holds it.
TEST_F(X11Smoke, AFlickeringExcludedPopupNeverReachesADirectWindowRead) {
    struct Case {
        const char *name;
        QStringList mode; // the flicker client's last argument
    };
    for (const Case &c : {Case{"unmapped", {}}, Case{"destroyed", {QStringLiteral("destroy")}}}) {
        SCOPED_TRACE(c.name);
        const auto front = showInFront(QStringLiteral("Flicker"), QRect(150, 120, 500, 350), kFrontColour);
        const quint32 number = static_cast<quint32>(front->winId());
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const auto image = platform().windowImages->captureWindow(number);
            return image && isSolid(*image, kFrontColour);
        }, kWaitMs));
        QProcess popup;
        const std::optional<WindowInfo> popupWindow = startFlickeringPopup(popup, c.mode);
        ASSERT_TRUE(popupWindow);

        const ScreenCaptureClient client(platform(), sharedBackgroundExecutor());
        QObject context;
        // Reads of the window alone: how many gave an image, and how many of
        // those held anything but the window.
        const auto readAll = [&](int attempts, int &reads, int &leaked) {
            reads = leaked = 0;
            for (int attempt = 0; attempt < attempts; ++attempt) {
                std::optional<ImageCapture> got;
                client.captureSingleWindow(number, &context, [&](ImageCapture r) { got = std::move(r); });
                if (!QTest::qWaitFor([&] { return got.has_value(); }, kWaitMs) || !got->image)
                    continue;
                ++reads;
                leaked += isSolid(got->image->convertToFormat(QImage::Format_RGB32), kFrontColour) ? 0 : 1;
            }
        };
        int reads = 0, leaked = 0;
        readAll(60, reads, leaked);
        std::cout << "flickering popup of another app, " << c.name << ", direct reads: " << reads
                  << " of 60 taken, " << leaked << " with its pixels\n";
        exclude(*popupWindow->ownerName);
        readAll(60, reads, leaked);
        std::cout << "flickering excluded popup, " << c.name << ", direct reads: " << reads << " of 60 taken, "
                  << leaked << " with its pixels\n";
        // While it flickers the window is read only between a hiding and its
        // next showing, once the window has drawn the area again: never its pixels.
        EXPECT_EQ(leaked, 0);
        popup.kill();
        popup.waitForFinished(kWaitMs);
        // Refused for the popup's sake: once it is gone, the window is read again.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            readAll(1, reads, leaked);
            return reads == 1 && leaked == 0;
        }, kWaitMs));
        exclusionRegistry().configure({}, {});
    }
}

// An excluded app's popup shown over the front window, then hidden (its
// client alive, as toolkits keep menus) or destroyed. Without a compositing
// manager its pixels stay on the screen until the window there draws again,
// which a hung window never does. Every still taken after it went holds none
// of them, and stills go on: whole once the window has drawn there again,
// with the place blanked for as long as it has not.
TEST_F(X11Smoke, AnExcludedPopupThatWentLeavesNoPixelsAndStillsGoOn) {
    struct Case {
        const char *name;
        const char *end; // what the popup is told
        bool drawsAgain; // the window under it draws itself when exposed
    };
    const Case cases[] = {
        {"hidden over a window that draws again", "hide", true},
        {"destroyed over a window that draws again", "destroy", true},
        {"hidden over a window that no longer draws", "hide", false},
        {"destroyed over a window that no longer draws", "destroy", false},
    };
    const QRect popupPlace(300, 200, 160, 120);
    const QColor popupColour(255, 0, 255);
    const QColor hungColour(0x30, 0x70, 0xc0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> qtWindow;
        QProcess hung;
        quint32 number = 0;
        if (c.drawsAgain) {
            qtWindow = showInFront(QStringLiteral("Draws again"), QRect(150, 120, 500, 350), kFrontColour);
            number = static_cast<quint32>(qtWindow->winId());
        } else {
            hung.start(QStringLiteral(STALE_PIXELS_CLIENT), {"window", "150", "120", "500", "350"});
            ASSERT_TRUE(hung.waitForStarted(kWaitMs));
            ASSERT_TRUE(QTest::qWaitFor([&] { return hung.canReadLine(); }, kWaitMs));
            const QList<QByteArray> said = hung.readLine().trimmed().split(' ');
            ASSERT_EQ(said.size(), 2);
            number = said[1].toUInt();
            ASSERT_TRUE(QTest::qWaitFor([&] {
                const auto active = platform().windows->activeWindow();
                return active && active->number == number;
            }, kWaitMs)) << "in front";
        }
        const std::optional<QRectF> bounds = ScreenCaptureClient(platform(), sharedBackgroundExecutor())
                                                 .windowBounds(number);
        ASSERT_TRUE(bounds);
        ASSERT_TRUE(bounds->contains(QRectF(popupPlace))) << "the popup lies on the window";
        const QColor frontColour = c.drawsAgain ? kFrontColour : hungColour;

        QProcess popup;
        popup.start(QStringLiteral(STALE_PIXELS_CLIENT),
                    {"popup", QString::number(popupPlace.x()), QString::number(popupPlace.y()),
                     QString::number(popupPlace.width()), QString::number(popupPlace.height())});
        ASSERT_TRUE(popup.waitForStarted(kWaitMs));
        const auto tell = [&](const char *command, const char *answer) {
            popup.write(QByteArray(command) + '\n');
            return QTest::qWaitFor([&] { return popup.canReadLine(); }, kWaitMs)
                   && popup.readLine().trimmed() == answer;
        };
        ASSERT_TRUE(tell("show", "shown"));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (const WindowInfo &w : platform().windows->screenStack().value_or(QList<WindowInfo>()))
                if (w.ownerPid == popup.processId() && w.ownerName == QStringLiteral("Vault") && w.isOnScreen)
                    return true;
            return false;
        }, kWaitMs)) << "seen, named by its own hints";
        exclude(QStringLiteral("Vault"));
        ASSERT_TRUE(tell(c.end, std::strcmp(c.end, "hide") == 0 ? "hidden" : "destroyed"));
        if (!c.drawsAgain) {
            const auto screen = platform().windowImages->captureScreen(QRectF(popupPlace));
            ASSERT_TRUE(screen);
            EXPECT_TRUE(isSolid(*screen, popupColour)) << "the screen keeps the popup's pixels";
        }

        // The stills: the image each was encoded from.
        QImage stored;
        const ScreenCaptureClient client(platform(), sharedBackgroundExecutor(),
                                         [&](const QImage &image, int, double) {
                                             stored = image.convertToFormat(QImage::Format_RGB32);
                                             return std::optional<QByteArray>(QByteArray("still"));
                                         });
        QObject context;
        const QRect popupInWindow = popupPlace.translated(-bounds->topLeft().toPoint());
        // What one still shows where the popup was, and whether the rest is the window's.
        const auto takeStill = [&](bool &whole, bool &blank, bool &popupPixels) {
            std::optional<JPEGCapture> got;
            stored = QImage();
            client.captureWindowJPEG(number, &context, [&](JPEGCapture r) { got = std::move(r); });
            if (!QTest::qWaitFor([&] { return got.has_value(); }, kWaitMs) || !got->jpeg || stored.isNull())
                return false;
            whole = isSolid(stored, frontColour);
            blank = isSolid(stored.copy(popupInWindow), Qt::black);
            popupPixels = false;
            for (int y = 0; y < stored.height(); ++y)
                for (int x = 0; x < stored.width(); ++x)
                    popupPixels = popupPixels || QColor(stored.pixel(x, y)) == popupColour;
            return true;
        };
        // Stills for a good while after the popup went (longer than any
        // memory of it by time alone would last): each is taken and none
        // holds its pixels; a window that draws again is soon whole.
        QElapsedTimer since;
        since.start();
        int stills = 0;
        while (since.elapsed() < 3000 || stills < 3) {
            bool whole = false, blank = false, popupPixels = false;
            ASSERT_TRUE(takeStill(whole, blank, popupPixels)) << "still " << stills << " taken";
            ++stills;
            EXPECT_FALSE(popupPixels) << "still " << stills;
            if (!c.drawsAgain) {
                EXPECT_TRUE(blank) << "still " << stills;
                EXPECT_TRUE(isSolid(stored.copy(0, 0, stored.width(), popupInWindow.top()), frontColour))
                    << "the window's own pixels around it";
            }
        }
        if (c.drawsAgain) {
            EXPECT_TRUE(QTest::qWaitFor([&] {
                bool whole = false, blank = false, popupPixels = false;
                return takeStill(whole, blank, popupPixels) && whole;
            }, kWaitMs)) << "whole once drawn again";
        }
        exclusionRegistry().configure({}, {});
        popup.closeWriteChannel();
        popup.kill();
        popup.waitForFinished(kWaitMs);
        hung.kill();
        hung.waitForFinished(kWaitMs);
    }
}

TEST_F(X11Smoke, ImagesHeldAtOnceKeepTheirOwnPixelsAndMayOutliveTheReader) {
    // A reader of its own, so it can go while its images live on.
    X11Display display;
    auto images = std::make_unique<X11WindowImages>(display);
    const auto small = showInFront(QStringLiteral("Small"), QRect(40, 100, 320, 200), kFrontColour);
    const auto large = showInFront(QStringLiteral("Large"), QRect(400, 100, 800, 500), kCoverColour);
    const quint32 smallNumber = static_cast<quint32>(small->winId());
    const quint32 largeNumber = static_cast<quint32>(large->winId());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto image = images->captureWindow(largeNumber);
        return image && isSolid(*image, kCoverColour);
    }, kWaitMs));

    struct Step {
        quint32 window;
        bool keep;         // held on to until the end, or dropped at once
        bool releaseFirst; // the reader lets go of what it keeps between reads
    };
    // Reads while an earlier image is held, a larger one after smaller ones,
    // and a smaller one after a larger one; after the reader let go of its
    // buffer, also while an image over it was held.
    const Step steps[] = {{smallNumber, true, false},  {largeNumber, true, false}, {smallNumber, false, false},
                          {largeNumber, false, false}, {largeNumber, true, true},  {smallNumber, true, true},
                          {largeNumber, false, true},  {smallNumber, false, false}};
    QList<QImage> held;
    QList<QColor> heldColours;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const bool isSmall = steps[i].window == smallNumber;
        const QColor colour = isSmall ? kFrontColour : kCoverColour;
        if (steps[i].releaseFirst)
            images->releaseHeldBuffers();
        const std::optional<QImage> image = images->captureWindow(steps[i].window);
        ASSERT_TRUE(image) << "step " << i;
        EXPECT_EQ(image->size(), isSmall ? QSize(320, 200) : QSize(800, 500)) << "step " << i;
        EXPECT_EQ(image->format(), QImage::Format_RGB32);
        EXPECT_TRUE(isSolid(*image, colour)) << "step " << i;
        if (steps[i].keep) {
            held.append(*image);
            heldColours.append(colour);
        }
    }
    images.reset();
    for (qsizetype i = 0; i < held.size(); ++i)
        EXPECT_TRUE(isSolid(held.at(i), heldColours.at(i))) << "held image " << i;
}

TEST_F(X11Smoke, AWindowWithAlphaReadsOpaque) {
    // A translucent window gets a visual with alpha; its pixels' alpha
    // bytes say nothing about the colour and must not reach the image.
    auto window = std::make_unique<QWidget>();
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setWindowTitle(QStringLiteral("Translucent"));
    window->setGeometry(QRect(200, 150, 320, 200));
    window->show();
    window->raise();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), kWaitMs));
    std::optional<QImage> image;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        image = platform().windowImages->captureWindow(static_cast<quint32>(window->winId()));
        return image.has_value();
    }, kWaitMs));
    EXPECT_EQ(image->size(), QSize(320, 200));
    // The stored words, not pixel(), which sets the alpha byte itself.
    bool opaque = true;
    for (int y = 0; y < image->height() && opaque; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image->constScanLine(y));
        for (int x = 0; x < image->width() && opaque; ++x)
            opaque = qAlpha(line[x]) == 255;
    }
    EXPECT_TRUE(opaque);
}

TEST_F(X11Smoke, ReadsACoveredWindowFromItsOwnStorageUnderACompositingManager) {
    // Play the compositing manager: own its selection and keep every
    // top-level window off screen in its own storage.
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const QByteArray name = "_NET_WM_CM_S0";
    auto *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, name.size(), name.constData()), nullptr);
    ASSERT_TRUE(atom);
    const xcb_window_t owner = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, owner, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(c, owner, atom->atom, XCB_CURRENT_TIME);
    std::free(atom);
    free(xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
    xcb_composite_redirect_subwindows(c, root, XCB_COMPOSITE_REDIRECT_MANUAL);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // all of it done

    const auto front = showInFront(QStringLiteral("Kept apart"), QRect(200, 150, 320, 200), kFrontColour);
    const auto cover = showInFront(QStringLiteral("Cover"), QRect(400, 250, 200, 200), kCoverColour);
    const quint32 number = static_cast<quint32>(front->winId());
    std::optional<QImage> image;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        image = platform().windowImages->captureWindow(number);
        return image && isSolid(*image, kFrontColour);
    }, kWaitMs));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(320, 200));
    xcb_disconnect(c); // gives the selection and the redirection up
}

TEST_F(X11Smoke, DisplaysSessionAndDevicesAnswer) {
    const QRect qtScreen = QGuiApplication::primaryScreen()->geometry();
    const QList<Screen> screens = platform().displays->screens();
    ASSERT_FALSE(screens.isEmpty());
    EXPECT_EQ(screens.first().frame, QRectF(qtScreen));
    const auto online = platform().displays->onlineDisplays();
    ASSERT_TRUE(online);
    ASSERT_FALSE(online->isEmpty());
    for (const OnlineDisplay &display : *online)
        EXPECT_FALSE(display.isInMirrorSet) << display.id.toStdString();

    const SessionProbe &session = *platform().session;
    const std::optional<double> idle = session.inputIdleSeconds();
    ASSERT_TRUE(idle) << "MIT-SCREEN-SAVER answers";
    EXPECT_GE(*idle, 0.0);

    const MediaDevices &media = *platform().media;
    // Sound is unknown while the first connection to a sound server is
    // being made (here there is none).
    EXPECT_TRUE(QTest::qWaitFor([&] { return media.audioDevices().has_value(); }, kWaitMs));
    EXPECT_TRUE(media.videoDevices());

    // What the rest reads here, for whoever runs this by hand.
    std::cout << "screen locked: " << describe(session.screenLocked()) << '\n'
              << "session on console: " << describe(session.sessionOnConsole()) << '\n'
              << "main display asleep: " << describe(session.mainDisplayAsleep()) << '\n'
              << "input idle seconds: " << describe(idle) << '\n'
              << "display sleep inhibitors: " << describe(session.displaySleepInhibitorCount()) << '\n'
              << "online displays: " << online->size() << ", first " << online->first().id.toStdString() << '\n'
              << "audio devices: " << media.audioDevices()->size()
              << ", video devices: " << media.videoDevices()->size() << std::endl;
}

TEST_F(X11Smoke, ReadsTheLoginSessionAndItsInhibitors) {
    qDBusRegisterMetaType<FakeInhibitor>();
    qDBusRegisterMetaType<QList<FakeInhibitor>>();
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_FALSE(address.isEmpty()) << "run under dbus-run-session";
    QDBusConnection services = QDBusConnection::connectToBus(address, QStringLiteral("velmora-fake-services"));
    ASSERT_TRUE(services.isConnected());
    FakeSessionServices fake;
    ASSERT_TRUE(services.registerVirtualObject(QStringLiteral("/"), &fake, QDBusConnection::SubPath));
    for (const char *name : {"org.freedesktop.login1", "org.freedesktop.ScreenSaver", "org.gnome.SessionManager"})
        ASSERT_TRUE(services.registerService(QString::fromLatin1(name))) << name;

    // The login manager lives on the system bus; here it shares the test's bus.
    const X11Display display;
    const LinuxSessionProbe probe(display,
                                  QDBusConnection::connectToBus(address, QStringLiteral("velmora-fake-system")),
                                  QDBusConnection::sessionBus());

    struct Case {
        bool lockedHint, active, screenSaverOn;
        bool locked;
    };
    for (const Case &c : {Case{false, true, false, false}, Case{true, true, false, true},
                          Case{false, false, true, true}}) {
        fake.lockedHint.storeRelaxed(c.lockedHint);
        fake.active.storeRelaxed(c.active);
        fake.screenSaverOn.storeRelaxed(c.screenSaverOn);
        EXPECT_EQ(offThread([&] { return probe.screenLocked(); }), c.locked);
        EXPECT_EQ(offThread([&] { return probe.sessionOnConsole(); }), c.active);
    }
    // Two blocking idle holds from the login manager, one from the session manager.
    EXPECT_EQ(offThread([&] { return probe.displaySleepInhibitorCount(); }), 3);

    services.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
    QDBusConnection::disconnectFromBus(QStringLiteral("velmora-fake-services"));
    QDBusConnection::disconnectFromBus(QStringLiteral("velmora-fake-system"));
}

TEST_F(X11Smoke, AServiceFoundMissingCountsAsAbsentUntilTheBusSaysItCame) {
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_FALSE(address.isEmpty()) << "run under dbus-run-session";
    QDBusConnection owner = QDBusConnection::connectToBus(address, QStringLiteral("velmora-fake-owner"));
    ASSERT_TRUE(owner.isConnected());
    const QString name = QStringLiteral("org.velmora.Test.Presence");
    QDBusConnection bus = QDBusConnection::sessionBus();
    DBusServicePresence presence(bus, {name});
    EXPECT_FALSE(presence.knownAbsent(name)) << "never asked";

    // What the bus answers a call to a name nobody owns.
    const quint64 beforeCall = presence.stamp();
    QDBusMessage message = QDBusMessage::createMethodCall(name, QStringLiteral("/"),
                                                          QStringLiteral("org.freedesktop.DBus.Peer"),
                                                          QStringLiteral("Ping"));
    message.setAutoStartService(false);
    const QDBusMessage reply = bus.call(message, QDBus::Block, kWaitMs);
    ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(DBusServicePresence::isNoOwnerError(reply.errorName())) << reply.errorName().toStdString();
    presence.noOwner(name, beforeCall);
    EXPECT_TRUE(presence.knownAbsent(name));

    ASSERT_TRUE(owner.registerService(name));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !presence.knownAbsent(name); }, kWaitMs)) << "came";
    owner.unregisterService(name);
    EXPECT_TRUE(QTest::qWaitFor([&] { return presence.knownAbsent(name); }, kWaitMs)) << "left";

    // A call that found no owner while the owner was coming: its answer is
    // stale once the bus has said the name has one.
    const quint64 stale = presence.stamp();
    ASSERT_TRUE(owner.registerService(name));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presence.knownAbsent(name); }, kWaitMs));
    presence.noOwner(name, stale);
    EXPECT_FALSE(presence.knownAbsent(name));

    owner.unregisterService(name);
    QDBusConnection::disconnectFromBus(QStringLiteral("velmora-fake-owner"));
}

TEST_F(X11Smoke, IdleTimeFallsBackToTheDesktopsIdleServicesInTurn) {
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_FALSE(address.isEmpty()) << "run under dbus-run-session";
    QDBusConnection services = QDBusConnection::connectToBus(address, QStringLiteral("velmora-fake-idle"));
    ASSERT_TRUE(services.isConnected());
    FakeSessionServices fake;
    ASSERT_TRUE(services.registerVirtualObject(QStringLiteral("/"), &fake, QDBusConnection::SubPath));

    // No X server to ask (as on a Wayland session): the D-Bus sources answer.
    const X11Display noDisplay(QByteArrayLiteral(":9999"));
    const LinuxSessionProbe probe(noDisplay, QDBusConnection::sessionBus(), QDBusConnection::sessionBus());
    const auto idleIs = [&](std::optional<double> expected) {
        // A service that was found missing is asked again once the bus has
        // told the probe that it came, which takes a moment.
        return QTest::qWaitFor([&] { return offThread([&] { return probe.inputIdleSeconds(); }) == expected; },
                               kWaitMs);
    };
    EXPECT_EQ(offThread([&] { return probe.inputIdleSeconds(); }), std::nullopt) << "no source: unreadable";
    ASSERT_TRUE(services.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    EXPECT_TRUE(idleIs(42.0));
    ASSERT_TRUE(services.registerService(QStringLiteral("org.gnome.Mutter.IdleMonitor")));
    EXPECT_TRUE(idleIs(7.5)) << "Mutter first";
    services.unregisterService(QStringLiteral("org.gnome.Mutter.IdleMonitor"));
    EXPECT_TRUE(idleIs(42.0)) << "Mutter gone";
    ASSERT_TRUE(services.registerService(QStringLiteral("org.gnome.Mutter.IdleMonitor")));
    EXPECT_TRUE(idleIs(7.5)) << "Mutter back";

    // The X server, when there is one, comes before both.
    const X11Display display;
    const LinuxSessionProbe x11Probe(display, QDBusConnection::sessionBus(), QDBusConnection::sessionBus());
    const std::optional<double> x11 = offThread([&] { return x11Probe.inputIdleSeconds(); });
    ASSERT_TRUE(x11.has_value());
    EXPECT_NE(*x11, 7.5);

    services.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    services.unregisterService(QStringLiteral("org.gnome.Mutter.IdleMonitor"));
    services.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
    QDBusConnection::disconnectFromBus(QStringLiteral("velmora-fake-idle"));
}

} // namespace
